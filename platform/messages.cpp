/*
 * Keeps the window procedures, waiting messages, timers and modal loops in one global state and
 * runs the program's message loop on it. PeekMessage lets the backend queue what is due, then
 * Retrieve picks one message in a fixed order: posted, quit, input, paint, timer. GetMessage adds
 * waiting, and DispatchMessage or a modal loop hands the result to a window procedure through
 * SendMessage. A window exists only while it has a procedure; entries for any other window are
 * dropped when retrieval meets them.
 */
#include "platform/messages.h"

#include <deque>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/message_queue.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

// Far more than a frame's worth of anything the game posts; a runaway poster
// is refused rather than eating the memory.
constexpr size_t kPostedLimit = 10000;
constexpr size_t kInputLimit = 10000;
constexpr unsigned kMaxTimers = 16;
constexpr unsigned kMaxModalDepth = 16;

struct QueuedInput {
  QueuedInputKind kind;
  PlatformMessage msg;
};

// A slot is free while its window is kNoWindow. Pending is a flag, not a count, so ticks that pile
// up give one WM_TIMER.
struct TimerSlot {
  WindowId window = kNoWindow;
  uint32_t id = 0;
  uint32_t period = 0;
  bool pending = false;
};

// Ending a loop only marks its entry; ModalLoopRun sees the mark on its next pass and returns the
// result.
struct ModalEntry {
  WindowId window = kNoWindow;
  bool ended = false;
  intptr_t result = 0;
};

struct MessageState {
  WindowProc procs[kMaxWindows] = {};
  std::deque<PlatformMessage> posted;
  bool quit = false;
  int quitCode = 0;
  std::deque<QueuedInput> input;
  bool paint[kMaxWindows] = {};
  TimerSlot timers[kMaxTimers];
  ModalEntry modal[kMaxModalDepth];
  unsigned modalDepth = 0;
};

MessageState g_msg;

// The range test must come before the array access.
bool ValidWindow(WindowId w) { return w != kNoWindow && w < kMaxWindows && g_msg.procs[w] != nullptr; }

bool IsInputMessage(uint32_t m) {
  return (m >= WM_KEYDOWN && m <= WM_SYSKEYUP) || (m >= WM_MOUSEMOVE && m <= WM_MBUTTONUP);
}

PlatformMessage Make(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
  PlatformMessage m;
  m.window = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = PlatformTickCount();
  return m;
}

void SendSetCursor(WindowId window, uint32_t mouseMessage) {
  SendMessage(window, WM_SETCURSOR, window, MakeLParam(HTCLIENT, mouseMessage));
}

// Where an input event goes: a disabled window passes it to the innermost
// modal window; with none, it is lost, as for any disabled window.
WindowId InputTarget(WindowId window) {
  if (WindowIsEnabled(window)) return window;
  WindowId top = ModalLoopTop();
  // A disabled window that is itself the top modal window has nowhere to pass its input.
  return top != kNoWindow && top != window ? top : kNoWindow;
}

// One retrieval pass in the fixed order. Cursor refreshes are handled on the
// way, whatever the flags, since they are never seen by the caller.
int Retrieve(PlatformMessage* out, bool remove) {
  for (;;) {
    if (!g_msg.posted.empty()) {
      // A copy, because the front element may be popped before it is handed out.
      PlatformMessage m = g_msg.posted.front();
      if (!ValidWindow(m.window)) {
        g_msg.posted.pop_front();
        continue;
      }
      if (remove) g_msg.posted.pop_front();
      *out = m;
      return 1;
    }
    // Quit waits until the posted messages are drained but goes ahead of input, paint and timers.
    // A peek without removal leaves it set.
    if (g_msg.quit) {
      *out = Make(kNoWindow, WM_QUIT, WParam(intptr_t(g_msg.quitCode)), 0);
      if (remove) g_msg.quit = false;
      return 1;
    }
    if (!g_msg.input.empty()) {
      // A copy is needed: sending WM_SETCURSOR runs a window procedure, which may change the
      // queue.
      QueuedInput item = g_msg.input.front();
      WindowId target = ValidWindow(item.msg.window) ? item.msg.window : kNoWindow;
      if (target == kNoWindow) {
        g_msg.input.pop_front();
        continue;
      }
      if (item.kind == QueuedInputKind::CursorRefresh) {
        g_msg.input.pop_front();
        SendSetCursor(target, WM_MOUSEMOVE);
        continue;
      }
      // Whether a window takes input is decided here, at retrieval, so input queued before a
      // window was disabled is lost too if no modal window can take it.
      if (IsInputMessage(item.msg.message) && InputTarget(target) == kNoWindow) {
        g_msg.input.pop_front();
        continue;
      }
      // A mere peek sends no WM_SETCURSOR; it goes out once, when the mouse message is removed.
      if (!remove) {
        *out = item.msg;
        return 1;
      }
      // Popped before the send, since the procedure may itself retrieve messages or drop this
      // window's, and the front would then be another item.
      g_msg.input.pop_front();
      if (item.kind == QueuedInputKind::Mouse) SendSetCursor(target, item.msg.message);
      *out = item.msg;
      return 1;
    }
    for (WindowId w = 1; w < kMaxWindows; ++w) {
      if (!g_msg.paint[w]) continue;
      if (!ValidWindow(w)) {
        g_msg.paint[w] = false;
        continue;
      }
      if (remove) g_msg.paint[w] = false;
      *out = Make(w, WM_PAINT, 0, 0);
      return 1;
    }
    // Timers come last, so a tick waits while anything else is queued.
    for (TimerSlot& t : g_msg.timers) {
      if (!t.pending) continue;
      if (!ValidWindow(t.window)) {
        t = TimerSlot{};
        continue;
      }
      if (remove) t.pending = false;
      *out = Make(t.window, WM_TIMER, t.id, 0);
      return 1;
    }
    return 0;
  }
}

TimerSlot* FindTimer(WindowId window, uint32_t id) {
  // Free slots also hold an id, so the kNoWindow test keeps them from matching.
  for (TimerSlot& t : g_msg.timers)
    if (t.window == window && t.window != kNoWindow && t.id == id) return &t;
  return nullptr;
}

}  // namespace

// ---- Windows ----

WindowId WindowProcAdd(WindowProc proc) {
  if (!proc) return kNoWindow;
  // The search starts past kMainWindow, which is therefore never handed out here; its procedure is
  // set through WindowProcSet.
  for (WindowId w = kMainWindow + 1; w < kMaxWindows; ++w) {
    if (!g_msg.procs[w]) {
      g_msg.procs[w] = proc;
      return w;
    }
  }
  return kNoWindow;
}

void WindowProcSet(WindowId window, WindowProc proc) {
  if (window == kNoWindow || window >= kMaxWindows) return;
  g_msg.procs[window] = proc;
  // Clearing the procedure also drops the window's waiting messages and timers, so that a later
  // window with the same number does not inherit them.
  if (!proc) QueueForgetWindow(window);
}

void WindowProcRemove(WindowId window) { WindowProcSet(window, nullptr); }

int WindowExists(WindowId window) { return ValidWindow(window) ? 1 : 0; }

LResult DefaultWindowProc(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
  (void)lParam;
  switch (message) {
    case WM_CLOSE:
      WindowDestroy(window);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 becomes SC_CLOSE, then WM_CLOSE, then WindowDestroy. Each message goes through
      // SendMessage, so the window's own procedure can step in on the way.
      if (wParam == VK_F4) SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are not part of its number: 0xF063 is handled as
      // 0xF060, SC_CLOSE.
      switch (uint32_t(wParam) & 0xFFF0u) {
        case SC_CLOSE:
          SendMessage(window, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          WindowShow(window, WindowShowCommand::Minimize);
          break;
        case SC_RESTORE:
          WindowShow(window, WindowShowCommand::Restore);
          break;
        default:  // there is no system menu and nothing to move
          break;
      }
      return 0;
    case WM_SETCURSOR:
      CursorSet(CursorShape::Arrow);
      return 0;
    default:
      return 0;
  }
}

// ---- Sending, posting, retrieving ----

LResult SendMessage(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
  if (!ValidWindow(window)) return 0;
  return g_msg.procs[window](window, message, wParam, lParam);
}

int PostMessage(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
  if (!ValidWindow(window) || g_msg.posted.size() >= kPostedLimit) return 0;
  g_msg.posted.push_back(Make(window, message, wParam, lParam));
  return 1;
}

void PostQuit(int exitCode) {
  // One flag and one code: a second call before retrieval replaces the first exit code.
  g_msg.quit = true;
  g_msg.quitCode = exitCode;
}

int PeekMessage(PlatformMessage* msg, uint32_t flags) {
  // Pumping comes first, so events already due are found by this very call.
  Backend().Pump();
  InstanceServicePoll();
  SessionEndPoll();
  PlatformMessage m;
  if (!Retrieve(&m, (flags & PM_REMOVE) != 0)) return 0;
  if (msg) *msg = m;
  return 1;
}

int WaitMessage() {
  for (;;) {
    PlatformMessage m;
    if (PeekMessage(&m, PM_NOREMOVE)) return 1;
    // When the backend can wait for nothing more, one last peek decides between 1 and 0.
    if (!Backend().Wait()) return PeekMessage(&m, PM_NOREMOVE);
  }
}

int GetMessage(PlatformMessage* msg) {
  for (;;) {
    PlatformMessage m;
    if (PeekMessage(&m, PM_REMOVE)) {
      if (msg) *msg = m;
      // The result is 0 for WM_QUIT, 1 for any other message, and -1 below when nothing can arrive
      // any more.
      return m.message == WM_QUIT ? 0 : 1;
    }
    if (!WaitMessage()) return -1;
  }
}

LResult DispatchMessage(const PlatformMessage& msg) {
  if (msg.message == WM_QUIT) return 0;
  return SendMessage(msg.window, msg.message, msg.wParam, msg.lParam);
}

// ---- Timers ----

int TimerStart(WindowId window, uint32_t id, uint32_t periodMs) {
  if (!ValidWindow(window) || periodMs == 0) return 0;
  TimerSlot* slot = FindTimer(window, id);
  if (!slot) {
    for (TimerSlot& t : g_msg.timers) {
      if (t.window == kNoWindow) {
        slot = &t;
        break;
      }
    }
  }
  // A new timer is refused when all slots are taken; restarting a known one needs no free slot.
  if (!slot) return 0;
  slot->window = window;
  slot->id = id;
  slot->period = periodMs;
  // A restart discards a tick of the old period that was not yet retrieved.
  slot->pending = false;
  Backend().TimerStart(window, id, periodMs);
  return 1;
}

void TimerStop(WindowId window, uint32_t id) {
  TimerSlot* slot = FindTimer(window, id);
  if (!slot) return;
  *slot = TimerSlot{};
  Backend().TimerStop(window, id);
}

void TimerSignal(WindowId window, uint32_t id) {
  // A signal for a timer already stopped finds no slot and is ignored.
  if (TimerSlot* slot = FindTimer(window, id)) slot->pending = true;
}

int TimerPeriod(WindowId window, uint32_t id, uint32_t* periodMs) {
  TimerSlot* slot = FindTimer(window, id);
  if (!slot) return 0;
  if (periodMs) *periodMs = slot->period;
  return 1;
}

// ---- Modal loops ----

intptr_t ModalLoopRun(WindowId window) {
  if (!ValidWindow(window) || g_msg.modalDepth >= kMaxModalDepth) return 0;
  // The index is kept because nested loops raise modalDepth while this one is running.
  unsigned mine = g_msg.modalDepth++;
  g_msg.modal[mine] = ModalEntry{window, false, 0};
  intptr_t result = 0;
  for (;;) {
    // Checked before each retrieval, since the message just handled may have ended this loop.
    if (g_msg.modal[mine].ended) {
      result = g_msg.modal[mine].result;
      break;
    }
    if (!ValidWindow(window)) break;  // the dialog went away without ending
    PlatformMessage m;
    if (!PeekMessage(&m, PM_REMOVE)) {
      if (!WaitMessage()) break;
      continue;
    }
    if (m.message == WM_QUIT) {
      // Retrieval cleared the quit flag, so it is set again for the loop outside; nested modal
      // loops thus unwind one by one, each returning 0.
      PostQuit(int(intptr_t(m.wParam)));
      break;
    }
    if (IsInputMessage(m.message) || m.message == WM_CHAR) {
      // Keys and mouse go to the innermost modal window, whichever window they were queued for;
      // other messages go to their own window.
      WindowId target = ModalLoopTop();
      if (m.message == WM_KEYDOWN && m.wParam == VK_F1)
        SendMessage(target, WM_HELP, 0, 0);
      else
        SendMessage(target, m.message, m.wParam, m.lParam);
      continue;
    }
    DispatchMessage(m);
  }
  // Loops end innermost first; an outer one that was ended early waits here.
  g_msg.modalDepth = mine;
  return result;
}

void ModalLoopEnd(WindowId window, intptr_t result) {
  // Searches from the innermost loop outwards and skips ended ones, so if a window runs two loops,
  // a second call ends the outer one. Without a match nothing happens.
  for (unsigned i = g_msg.modalDepth; i-- > 0;) {
    if (g_msg.modal[i].window == window && !g_msg.modal[i].ended) {
      g_msg.modal[i].ended = true;
      g_msg.modal[i].result = result;
      return;
    }
  }
}

WindowId ModalLoopTop() {
  for (unsigned i = g_msg.modalDepth; i-- > 0;)
    if (!g_msg.modal[i].ended && ValidWindow(g_msg.modal[i].window)) return g_msg.modal[i].window;
  return kNoWindow;
}

void MessagesReset() {
  // The backend is told first, while the slots still hold the window and id it needs.
  for (const TimerSlot& t : g_msg.timers)
    if (t.window != kNoWindow) Backend().TimerStop(t.window, t.id);
  g_msg.posted.clear();
  g_msg.input.clear();
  g_msg.quit = false;
  g_msg.quitCode = 0;
  for (WindowId w = 0; w < kMaxWindows; ++w) {
    g_msg.procs[w] = nullptr;
    g_msg.paint[w] = false;
  }
  for (TimerSlot& t : g_msg.timers) t = TimerSlot{};
  for (ModalEntry& e : g_msg.modal) e = ModalEntry{};
  g_msg.modalDepth = 0;
}

// ---- Inside the layer ----

void QueueInput(QueuedInputKind kind, WindowId window, uint32_t message, WParam wParam, LParam lParam) {
  // When the queue is full the new event is dropped without notice and the older ones stay.
  if (g_msg.input.size() >= kInputLimit) return;
  g_msg.input.push_back(QueuedInput{kind, Make(window, message, wParam, lParam)});
}

int QueueHasInput(WindowId window, uint32_t message) {
  // Cursor refreshes do not count, as no caller ever retrieves them.
  for (const QueuedInput& q : g_msg.input)
    if (q.msg.window == window && q.msg.message == message && q.kind != QueuedInputKind::CursorRefresh) return 1;
  return 0;
}

void QueuePaint(WindowId window) {
  // A flag, so several requests before retrieval give one WM_PAINT. Whether the window has a
  // procedure is checked only in Retrieve.
  if (window != kNoWindow && window < kMaxWindows) g_msg.paint[window] = true;
}

// Modal entries are left alone: a running ModalLoopRun notices by itself that its window has lost
// its procedure.
void QueueForgetWindow(WindowId window) {
  std::erase_if(g_msg.posted, [window](const PlatformMessage& m) { return m.window == window; });
  std::erase_if(g_msg.input, [window](const QueuedInput& q) { return q.msg.window == window; });
  if (window < kMaxWindows) g_msg.paint[window] = false;
  for (TimerSlot& t : g_msg.timers) {
    if (t.window == window && window != kNoWindow) {
      Backend().TimerStop(t.window, t.id);
      t = TimerSlot{};
    }
  }
}
