// The one main window of the game: created at game-screen size with its
// procedure, shown, minimised, raised, invalidated, enabled or disabled
// around dialogs, and destroyed (which sends WM_DESTROY).
#pragma once
#include "platform/backend.h"
#include "platform/messages.h"

// Creates the main window (kMainWindow) through the backend, sends WM_CREATE
// and queues the first activation. 1 or 0 (a second window: 0).
int WindowCreate(const char* title, int screenWidth, int screenHeight, WindowProc proc);
// The icon of the window class: the main window shows it, from its making
// on or at once when it exists. The pixels must outlive the window; null
// means none.
void WindowSetClassIcon(const WindowIcon* icon);
// Sends WM_DESTROY to the window and forgets it; for the main window the
// backend's window goes too. A second call does nothing.
void WindowDestroy(WindowId window);

void WindowShow(WindowId window, WindowShowCommand command);
int WindowIsMinimized(WindowId window);
// Brings the main window to the front, restoring it when minimised.
void WindowRaise();
// Asks for one WM_PAINT (coalesced).
void WindowInvalidate(WindowId window);
// A disabled window takes no input; it goes to the innermost modal window.
void WindowEnable(WindowId window, int enabled);
int WindowIsEnabled(WindowId window);

// The game-screen size of the main window (0 x 0 before it exists).
void WindowScreenSize(int* width, int* height);
// The display chose another screen size: cursor clamp and backend follow.
void WindowSetScreenSize(int width, int height);

// Backends: the window system minimised (1) or restored (0) the window.
void WindowNoteMinimized(int minimized);

// Forgets the main window without sending anything (tests).
void WindowReset();

// Everything of the platform layer back to its start: messages, windows,
// input, the backend's window. Tests begin with it.
void PlatformReset();
