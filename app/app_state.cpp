#include "app/app_state.h"

namespace {
AppState gApp;
}

AppState& App() { return gApp; }

void AppStateReset() {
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
