/*
 * Turns key, mouse and window events from a backend into queued messages, and keeps the input
 * state that the program can ask for directly. That state lives in g_in and changes as events
 * arrive, so KeyIsDown can be ahead of the message being handled. Mouse buttons share the key
 * table under their virtual key codes, and MouseFlags reads them from there. InputSetScreenSize
 * must come before mouse moves, since a screen of size 0 clamps each position to 0.
 */
#include "platform/input.h"

#include "platform/backend.h"
#include "platform/message_queue.h"
#include "platform/messages.h"

namespace {

struct InputState {
  bool keys[256] = {};
  int x = 0, y = 0;
  int width = 0, height = 0;
  CursorShape shape = CursorShape::Arrow;
  // Being neither 0 nor 1, the start value lets the first activation through whichever way it
  // goes.
  int lastActive = -1;  // nothing delivered yet
  bool textEntry = false;
};

InputState g_in;

// With size 640, 700 becomes 639 and -5 becomes 0.
int Clamp(int v, int size) {
  if (size <= 0 || v < 0) return 0;
  return v >= size ? size - 1 : v;
}

WParam MouseFlags() {
  WParam f = 0;
  if (g_in.keys[VK_LBUTTON]) f |= MK_LBUTTON;
  if (g_in.keys[VK_RBUTTON]) f |= MK_RBUTTON;
  if (g_in.keys[VK_MBUTTON]) f |= MK_MBUTTON;
  if (g_in.keys[VK_SHIFT]) f |= MK_SHIFT;
  if (g_in.keys[VK_CONTROL]) f |= MK_CONTROL;
  return f;
}

void QueueMove() {
  QueueInput(QueuedInputKind::Mouse, kMainWindow, WM_MOUSEMOVE, MouseFlags(), MakeLParam(uint32_t(g_in.x), uint32_t(g_in.y)));
}

}  // namespace

void InputPostKey(uint32_t vk, int down, int repeat) {
  vk &= 0xFFu;
  if (vk == 0) return;
  bool wasDown = g_in.keys[vk];
  if (!down && !wasDown) return;  // a release we never saw pressed (focus came back mid-press)
  // Alt itself counts as a system key, both down and up. If Alt is released before F4, the F4
  // release arrives as a plain WM_KEYUP.
  bool sys = vk == VK_MENU || g_in.keys[VK_MENU];
  g_in.keys[vk] = down != 0;
  uint32_t data = 1;
  if (down) {
    if (wasDown || repeat) data |= kKeyDataWasDown;
  } else {
    data |= kKeyDataWasDown | kKeyDataReleased;
  }
  uint32_t message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  QueueInput(QueuedInputKind::Plain, kMainWindow, message, vk, LParam(data));
}

void InputPostChar(uint32_t ch) {
  if (ch == 0 || ch > 255 || !g_in.textEntry) return;
  QueueInput(QueuedInputKind::Plain, kMainWindow, WM_CHAR, ch, 1);
}

void InputPostMouseMove(int x, int y) {
  x = Clamp(x, g_in.width);
  y = Clamp(y, g_in.height);
  if (x == g_in.x && y == g_in.y) return;
  g_in.x = x;
  g_in.y = y;
  QueueMove();
}

void InputPostButton(MouseButton button, int down, int x, int y) {
  // The move goes first, so the button message carries the clamped position and follows a mouse
  // move if the position changed.
  InputPostMouseMove(x, y);
  uint32_t vk = VK_LBUTTON, msgDown = WM_LBUTTONDOWN, msgUp = WM_LBUTTONUP;
  if (button == MouseButton::Right) {
    vk = VK_RBUTTON;
    msgDown = WM_RBUTTONDOWN;
    msgUp = WM_RBUTTONUP;
  } else if (button == MouseButton::Middle) {
    vk = VK_MBUTTON;
    msgDown = WM_MBUTTONDOWN;
    msgUp = WM_MBUTTONUP;
  }
  // Updated before MouseFlags is read: a press includes its own button in the flags, a release
  // does not.
  g_in.keys[vk] = down != 0;
  QueueInput(QueuedInputKind::Mouse, kMainWindow, down ? msgDown : msgUp, MouseFlags(),
             MakeLParam(uint32_t(g_in.x), uint32_t(g_in.y)));
}

void InputPostActivate(int active) {
  active = active ? 1 : 0;
  if (active == g_in.lastActive) return;
  g_in.lastActive = active;
  // Keys held while the focus went elsewhere never report their release.
  if (!active)
    for (bool& k : g_in.keys) k = false;
  QueueInput(QueuedInputKind::Plain, kMainWindow, WM_ACTIVATEAPP, WParam(active), 0);
}

void InputPostClose() {
  if (QueueHasInput(kMainWindow, WM_CLOSE)) return;
  QueueInput(QueuedInputKind::Plain, kMainWindow, WM_CLOSE, 0, 0);
}

void InputPostSize(int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  QueueInput(QueuedInputKind::Plain, kMainWindow, WM_SIZE, 0, MakeLParam(uint32_t(width), uint32_t(height)));
  QueuePaint(kMainWindow);
}

void InputPostPaint() { QueuePaint(kMainWindow); }

int KeyIsDown(uint32_t vk) { return vk < 256 && g_in.keys[vk] ? 1 : 0; }

void CursorGetPos(int* x, int* y) {
  if (x) *x = g_in.x;
  if (y) *y = g_in.y;
}

void CursorSetPos(int x, int y) {
  // The position is stored before the backend warps, so if the warp comes back as a mouse move to
  // the same place, it queues nothing.
  g_in.x = Clamp(x, g_in.width);
  g_in.y = Clamp(y, g_in.height);
  Backend().CursorWarp(g_in.x, g_in.y);
  QueueInput(QueuedInputKind::CursorRefresh, kMainWindow, WM_SETCURSOR, 0, 0);
}

void CursorSet(CursorShape shape) {
  if (shape == g_in.shape) return;
  g_in.shape = shape;
  Backend().CursorShow(shape != CursorShape::None);
}

CursorShape CursorCurrent() { return g_in.shape; }

void InputTextEntry(int on) {
  g_in.textEntry = on != 0;
  Backend().TextEntry(on != 0);
}

int InputTextEntryOn() { return g_in.textEntry ? 1 : 0; }

void InputSetScreenSize(int width, int height) {
  g_in.width = width > 0 ? width : 0;
  g_in.height = height > 0 ? height : 0;
  // A cursor outside the new bounds is pulled in silently, with no message queued.
  g_in.x = Clamp(g_in.x, g_in.width);
  g_in.y = Clamp(g_in.y, g_in.height);
}

int InputIsActive() { return g_in.lastActive != 0 ? 1 : 0; }

// The screen size goes back to 0 as well, so it must be set again before the mouse can move.
void InputReset() { g_in = InputState{}; }
