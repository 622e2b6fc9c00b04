// The message model the whole program is written against: window procedures
// taking (window, message, wParam, lParam), a posted FIFO, direct sends, the
// quit request, window timers, the default procedure and the modal loop of
// dialogs. Also the program's own numbering of messages and virtual keys.
//
// Retrieval order of PeekMessage/GetMessage: posted messages first, then the
// quit message once the posted FIFO is empty, then input and window events
// (keys, mouse, characters, activation, close, size), then one coalesced
// paint, then timer ticks (at most one pending tick per timer).
//
// One thread. Backends (platform/backend.h) feed input through
// platform/input.h and signal timers through TimerSignal.
#pragma once
#include <cstdint>

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

// A window: 0 is none, 1 the main window; dialogs register more.
using WindowId = uint32_t;
inline constexpr WindowId kNoWindow = 0;
inline constexpr WindowId kMainWindow = 1;
inline constexpr unsigned kMaxWindows = 16;

using WindowProc = LResult (*)(WindowId window, uint32_t message, WParam wParam, LParam lParam);

struct PlatformMessage {
  WindowId window = kNoWindow;
  uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  uint32_t time = 0;  // PlatformTickCount() when the message entered the queue
};

// ---- Message numbers (our own) ----
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_ENDSESSION = 0x0016;  // wParam 1, lParam a SessionEnd (platform/system.h)
inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
inline constexpr uint32_t WM_HELP = 0x0053;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_INITDIALOG = 0x0110;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_HSCROLL = 0x0114;
inline constexpr uint32_t WM_VSCROLL = 0x0115;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_ENTERMENULOOP = 0x0211;
inline constexpr uint32_t WM_EXITMENULOOP = 0x0212;
inline constexpr uint32_t WM_QUERYNEWPALETTE = 0x030F;
inline constexpr uint32_t WM_PALETTECHANGED = 0x0311;
inline constexpr uint32_t MM_MCINOTIFY = 0x03B9;
inline constexpr uint32_t WM_USER = 0x0400;  // first number free for the program

// WM_SYSCOMMAND codes (wParam AND 0xFFF0).
inline constexpr uint32_t SC_MOVE = 0xF010;
inline constexpr uint32_t SC_MINIMIZE = 0xF020;
inline constexpr uint32_t SC_CLOSE = 0xF060;
inline constexpr uint32_t SC_KEYMENU = 0xF100;
inline constexpr uint32_t SC_RESTORE = 0xF120;

// WM_SETCURSOR: low word of lParam is the hit area; the high word the mouse
// message that caused it.
inline constexpr uint32_t HTCLIENT = 1;

// Mouse message wParam flags.
inline constexpr uint32_t MK_LBUTTON = 0x0001;
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;

// Dialog results and button ids.
inline constexpr uint32_t IDOK = 1;
inline constexpr uint32_t IDCANCEL = 2;

// Key message lParam bits: repeat count in bits 0..15, 30 when the key was
// already down, 31 on release.
inline constexpr uint32_t kKeyDataWasDown = 1u << 30;
inline constexpr uint32_t kKeyDataReleased = 1u << 31;

// ---- Virtual keys ('0'..'9' and 'A'..'Z' are their ASCII codes) ----
inline constexpr uint32_t VK_LBUTTON = 0x01;
inline constexpr uint32_t VK_RBUTTON = 0x02;
inline constexpr uint32_t VK_MBUTTON = 0x04;
inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;  // Alt
inline constexpr uint32_t VK_PAUSE = 0x13;
inline constexpr uint32_t VK_CAPITAL = 0x14;
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_SPACE = 0x20;
inline constexpr uint32_t VK_PRIOR = 0x21;
inline constexpr uint32_t VK_NEXT = 0x22;
inline constexpr uint32_t VK_END = 0x23;
inline constexpr uint32_t VK_HOME = 0x24;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_SNAPSHOT = 0x2C;
inline constexpr uint32_t VK_INSERT = 0x2D;
inline constexpr uint32_t VK_DELETE = 0x2E;
inline constexpr uint32_t VK_NUMPAD0 = 0x60;  // .. VK_NUMPAD9 = 0x69
inline constexpr uint32_t VK_MULTIPLY = 0x6A;
inline constexpr uint32_t VK_ADD = 0x6B;
inline constexpr uint32_t VK_SUBTRACT = 0x6D;
inline constexpr uint32_t VK_DECIMAL = 0x6E;
inline constexpr uint32_t VK_DIVIDE = 0x6F;
inline constexpr uint32_t VK_F1 = 0x70;  // .. VK_F12 = 0x7B
inline constexpr uint32_t VK_F4 = 0x73;
inline constexpr uint32_t VK_F10 = 0x79;
inline constexpr uint32_t VK_F12 = 0x7B;
inline constexpr uint32_t VK_NUMLOCK = 0x90;
inline constexpr uint32_t VK_SCROLL = 0x91;
inline constexpr uint32_t VK_OEM_1 = 0xBA;       // ;:
inline constexpr uint32_t VK_OEM_PLUS = 0xBB;    // =+
inline constexpr uint32_t VK_OEM_COMMA = 0xBC;   // ,<
inline constexpr uint32_t VK_OEM_MINUS = 0xBD;   // -_
inline constexpr uint32_t VK_OEM_PERIOD = 0xBE;  // .>
inline constexpr uint32_t VK_OEM_2 = 0xBF;       // /?
inline constexpr uint32_t VK_OEM_3 = 0xC0;       // `~
inline constexpr uint32_t VK_OEM_4 = 0xDB;       // [{
inline constexpr uint32_t VK_OEM_5 = 0xDC;       // backslash |
inline constexpr uint32_t VK_OEM_6 = 0xDD;       // ]}
inline constexpr uint32_t VK_OEM_7 = 0xDE;       // '"

// ---- Packing helpers ----
inline LParam MakeLParam(uint32_t low, uint32_t high) {
  return LParam(uint32_t((low & 0xFFFFu) | ((high & 0xFFFFu) << 16)));
}
inline WParam MakeWParam(uint32_t low, uint32_t high) { return WParam(MakeLParam(low, high)); }
inline uint32_t LoWord(uintptr_t v) { return uint32_t(v) & 0xFFFFu; }
inline uint32_t HiWord(uintptr_t v) { return (uint32_t(v) >> 16) & 0xFFFFu; }

// ---- Windows and their procedures ----

// Gives a window id to a procedure (dialogs); kNoWindow when the table is full.
WindowId WindowProcAdd(WindowProc proc);
// Sets the procedure of a known id (the main window uses kMainWindow).
void WindowProcSet(WindowId window, WindowProc proc);
// Forgets a window: its queued messages are dropped when retrieved.
void WindowProcRemove(WindowId window);
int WindowExists(WindowId window);

// The default handling of what a procedure does not handle itself: closing
// destroys the window, Alt+F4 and the close command close it, the cursor
// message shows the arrow, everything else gives 0.
LResult DefaultWindowProc(WindowId window, uint32_t message, WParam wParam, LParam lParam);

// ---- Sending, posting, retrieving ----

// Calls the window's procedure at once and returns its result; may nest.
// 0 for an unknown window.
LResult SendMessage(WindowId window, uint32_t message, WParam wParam, LParam lParam);
// Appends to the posted FIFO; 0 when the window is unknown or the FIFO is full.
int PostMessage(WindowId window, uint32_t message, WParam wParam, LParam lParam);
// Asks for WM_QUIT (wParam = code) once the posted FIFO is empty.
void PostQuit(int exitCode);

inline constexpr uint32_t PM_NOREMOVE = 0;
inline constexpr uint32_t PM_REMOVE = 1;
// 1 and the next message in retrieval order, or 0 when none is waiting.
int PeekMessage(PlatformMessage* msg, uint32_t flags);
// Blocks until a message is waiting: 1, or 0 when none can ever come (a
// backend with nothing scripted and no timer running).
int WaitMessage();
// 1 for a message, 0 for WM_QUIT, -1 when none can ever come.
int GetMessage(PlatformMessage* msg);
// Hands a retrieved message to its window's procedure.
LResult DispatchMessage(const PlatformMessage& msg);

// ---- Timers ----

// Starts (or restarts) the timer `id` of a window: every period, one WM_TIMER
// with wParam = id becomes pending; while one is pending no more queue up.
int TimerStart(WindowId window, uint32_t id, uint32_t periodMs);
void TimerStop(WindowId window, uint32_t id);
// Backends: the timer's period has elapsed (idempotent while pending).
void TimerSignal(WindowId window, uint32_t id);
// For backends that count periods themselves: 1 and the period when running.
int TimerPeriod(WindowId window, uint32_t id, uint32_t* periodMs);

// ---- Modal loops (dialogs) ----

// Runs a loop of its own until ModalLoopEnd(window, ...) is called: keys,
// characters and mouse input go to `window` (the innermost modal window when
// loops nest), F1 arrives there as WM_HELP, everything else (timer ticks,
// paint, activation, messages posted to the main window) goes on to its own
// window. Accelerators are not translated here. On WM_QUIT the loop ends with
// 0 and the quit request stays for the outer loop. Returns the value given to
// ModalLoopEnd, or 0 when the window is unknown or no message can ever come.
intptr_t ModalLoopRun(WindowId window);
void ModalLoopEnd(WindowId window, intptr_t result);
// The innermost window running a modal loop, kNoWindow when none.
WindowId ModalLoopTop();

// Clears the queue, timers, windows and modal loops (tests start from here).
void MessagesReset();
