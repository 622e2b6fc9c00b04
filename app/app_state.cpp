#include "app/app_state.h"

namespace {
AppState gApp;
}

AppState& App() { return gApp; }

void AppStateReset() {
  gApp = {};
  gApp.firstActivation = 1;
  ShellFlags& f = FrameShellFlags();
  f = {};
  f.active = 1;
  f.noGameRunning = 1;
  f.startupPicture = 1;
  f.firstIdlePass = 1;
  f.menusNotLive = 1;
}
