// The application's flags: what the message loop, the window procedure, the
// menus, the dialogs and the game flow share. The flags the frame driver
// reads too (active, no game running, start-up picture, first idle pass,
// menus not live, system menu loop, pause menu, resume countdown) live in
// its ShellFlags; the rest are here.
#pragma once
#include <cstdint>

#include "game/frame_driver.h"
#include "platform/accelerators.h"
#include "platform/messages.h"

struct AppState {
  WindowId window;
  const AcceleratorTable* accelerators;
  int32_t dismissAllowed;    // the start-up picture may be dismissed (first active tick)
  int32_t dismissRequested;  // a key or button came before that
  int32_t modalDialog;       // a modal dialog runs
  int32_t savedCursorX, savedCursorY;  // where the pause menu found the cursor
  int32_t restartRequested;  // a new video mode asks for a restart at exit
  int32_t safeMode;          // "/0" on the command line
  int32_t restarted;         // "/R" on the command line
  int32_t cursorKeepAliveTicks;
  int32_t firstActivation;   // cleared at the end of every activation
  int32_t imeDetached;       // text entry was switched off at WM_CREATE
  char windowTitle[120];
};
const AppState& AppView();
// The shell's changes, each by the module that owns the moment.
void AppSetWindow(WindowId window);
void AppSetAccelerators(const AcceleratorTable* accelerators);
void AppSetCommandLine(int32_t safeMode, int32_t restarted);
void AppSetWindowTitle(const char (&title)[sizeof(AppState::windowTitle)]);
void AppSetDismissAllowed(int32_t allowed);
void AppSetDismissRequested(int32_t requested);
void AppSetModalDialog(int32_t open);
void AppSetSavedCursor(int32_t x, int32_t y);
void AppSetRestartRequested(int32_t requested);
void AppSetFirstActivation(int32_t first);
void AppSetImeDetached(int32_t detached);
// One timer tick of the cursor keep-alive; returns the ticks counted so far.
int32_t AppCursorKeepAliveTick();
void AppCursorKeepAliveRestart();

// Every flag back to its initial value (active, no game running, start-up
// picture up, menus not live and first idle pass set; the rest cleared).
void AppStateReset();
