/*
 * Keeps the state of the single main window and passes each change on to the backend, the input
 * layer and the message queue. Calls that act on the main window do nothing until WindowCreate has
 * succeeded, and again after WindowDestroy. The enabled flags are kept per window id, so dialogs
 * share them with the main window.
 */
#include "platform/window.h"

#include "platform/dialogs/dialog_manager.h"

#include "platform/input.h"
#include "platform/message_queue.h"

namespace {

struct WindowState {
  bool created = false;
  bool minimized = false;
  // Indexed by window id; an id of kMaxWindows or above has no entry and counts as enabled while
  // it exists.
  bool disabled[kMaxWindows] = {};
  int width = 0, height = 0;
};

WindowState g_win;
// Borrowed, and held outside WindowState so that the fresh state assigned in WindowCreate does not
// lose an icon set beforehand.
const WindowIcon* g_classIcon = nullptr;

}  // namespace

int WindowCreate(const char* title, int screenWidth, int screenHeight, WindowProc proc) {
  if (g_win.created || !proc || screenWidth <= 0 || screenHeight <= 0) return 0;
  if (!Backend().WindowCreate(title ? title : "", screenWidth, screenHeight)) return 0;
  if (g_classIcon) Backend().WindowSetIcon(*g_classIcon);
  g_win = WindowState{};
  g_win.created = true;
  g_win.width = screenWidth;
  g_win.height = screenHeight;
  InputSetScreenSize(screenWidth, screenHeight);
  // State and procedure are in place before WM_CREATE goes out, so its handler can already read
  // the screen size.
  WindowProcSet(kMainWindow, proc);
  SendMessage(kMainWindow, WM_CREATE, 0, 0);
  // The new top-most window takes the focus; the first activation is the
  // one the program sees as its start.
  InputPostActivate(1);
  QueuePaint(kMainWindow);
  return 1;
}

void WindowSetClassIcon(const WindowIcon* icon) {
  g_classIcon = icon && icon->argb && icon->width > 0 && icon->height > 0 ? icon : nullptr;
  if (g_win.created && g_classIcon) Backend().WindowSetIcon(*g_classIcon);
}

void WindowDestroy(WindowId window) {
  if (!WindowExists(window)) return;
  if (window == kMainWindow && !g_win.created) return;
  // Sent while the procedure is still registered and the main window still counts as created;
  // after the removal no handler would get it.
  SendMessage(window, WM_DESTROY, 0, 0);
  WindowProcRemove(window);
  // A later window that reuses this id must start enabled.
  if (window < kMaxWindows) g_win.disabled[window] = false;
  if (window == kMainWindow) {
    g_win.created = false;
    Backend().WindowDestroy();
  }
}

void WindowShow(WindowId window, WindowShowCommand command) {
  if (window != kMainWindow || !g_win.created) return;
  // Any command other than Minimize clears the flag.
  g_win.minimized = command == WindowShowCommand::Minimize;
  Backend().WindowShow(command);
}

int WindowIsMinimized(WindowId window) { return window == kMainWindow && g_win.created && g_win.minimized ? 1 : 0; }

void WindowRaise() {
  if (!g_win.created) return;
  g_win.minimized = false;
  Backend().WindowRaise();
}

void WindowInvalidate(WindowId window) { QueuePaint(window); }

void WindowEnable(WindowId window, int enabled) {
  if (window < kMaxWindows) g_win.disabled[window] = !enabled;
}

int WindowIsEnabled(WindowId window) {
  return WindowExists(window) && !(window < kMaxWindows && g_win.disabled[window]) ? 1 : 0;
}

void WindowScreenSize(int* width, int* height) {
  if (width) *width = g_win.created ? g_win.width : 0;
  if (height) *height = g_win.created ? g_win.height : 0;
}

void WindowSetScreenSize(int width, int height) {
  if (!g_win.created || width <= 0 || height <= 0) return;
  g_win.width = width;
  g_win.height = height;
  InputSetScreenSize(width, height);
  Backend().WindowScreenSizeChanged(width, height);
  QueuePaint(kMainWindow);
}

void WindowNoteMinimized(int minimized) {
  if (g_win.created) g_win.minimized = minimized != 0;
}

void WindowReset() {
  if (g_win.created) Backend().WindowDestroy();
  g_win = WindowState{};
}

void PlatformReset() {
  DialogsReset();
  WindowReset();
  g_classIcon = nullptr;
  MessagesReset();
  InputReset();
}
