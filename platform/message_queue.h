// Inside the platform layer only: how input, window and cursor code put
// their events into the queue of platform/messages.h.
#pragma once
#include "platform/messages.h"

enum class QueuedInputKind {
  Plain,          // retrieved as it stands
  Mouse,          // WM_SETCURSOR is sent to the window before it is retrieved
  CursorRefresh,  // only sends WM_SETCURSOR; never retrieved itself
};

void QueueInput(QueuedInputKind kind, WindowId window, uint32_t message, WParam wParam, LParam lParam);
// 1 when an input event with this message is waiting for the window.
int QueueHasInput(WindowId window, uint32_t message);
// One coalesced WM_PAINT for the window.
void QueuePaint(WindowId window);
// Drops what waits for the window (posted, input, paint, timers).
void QueueForgetWindow(WindowId window);
