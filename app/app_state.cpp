/*
 * Keeps the application's single AppState: other modules read it through AppView and change it
 * through the small setters here.
 */
#include "app/app_state.h"

#include <cstring>

namespace {
AppState gApp;
}

const AppState& AppView() { return gApp; }

void AppSetWindow(WindowId window) { gApp.window = window; }
void AppSetAccelerators(const AcceleratorTable* accelerators) { gApp.accelerators = accelerators; }
void AppSetCommandLine(int32_t safeMode, int32_t restarted) {
  gApp.safeMode = safeMode;
  gApp.restarted = restarted;
}
// The array reference lets the compiler reject a buffer of another length, so copying the full
// size cannot read past the source.
void AppSetWindowTitle(const char (&title)[sizeof(AppState::windowTitle)]) {
  std::memcpy(gApp.windowTitle, title, sizeof gApp.windowTitle);
}
void AppSetDismissAllowed(int32_t allowed) { gApp.dismissAllowed = allowed; }
void AppSetDismissRequested(int32_t requested) { gApp.dismissRequested = requested; }
void AppSetModalDialog(int32_t open) { gApp.modalDialog = open; }
void AppSetSavedCursor(int32_t x, int32_t y) {
  gApp.savedCursorX = x;
  gApp.savedCursorY = y;
}
void AppSetRestartRequested(int32_t requested) { gApp.restartRequested = requested; }
void AppSetFirstActivation(int32_t first) { gApp.firstActivation = first; }
void AppSetImeDetached(int32_t detached) { gApp.imeDetached = detached; }
// Counts before returning: the first tick after a restart of the count gives 1.
int32_t AppCursorKeepAliveTick() { return ++gApp.cursorKeepAliveTicks; }
void AppCursorKeepAliveRestart() { gApp.cursorKeepAliveTicks = 0; }

void AppStateReset() {
  // Clears everything first; the nonzero starting values must follow. The ShellFlags calls below
  // write state kept by the frame driver, so resetting that module later could undo them.
  gApp = {};
  gApp.firstActivation = 1;
  ShellFlagsSetActive(1);
  ShellFlagsSetNoGameRunning(1);
  ShellFlagsSetStartupPicture(1);
  ShellFlagsSetFirstIdlePass(1);
  ShellFlagsSetMenusNotLive(1);
  ShellFlagsSetSystemMenuLoop(0);
  ShellFlagsSetPauseMenu(0);
  ShellFlagsSetResumeCountdown(0);
}
