// The game on the SDL backend: SDL's window, display and sound devices
// around the shared start-up of AppMain.
#include <cstdio>
#include <memory>

#include "app/app_main.h"
#include "platform/joystick.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_joystick.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/sdl/sdl_window.h"
#include "platform/system.h"

namespace {

std::unique_ptr<SdlDisplay> gDisplay;

// The display device draws into the game's window, so it is made once the
// window exists.
DisplayDevice* DisplayOnMainWindow() {
  if (!gDisplay && SdlMainWindow()) {
    gDisplay = std::make_unique<SdlDisplay>(SdlMainWindow());
    SdlSetEventHook(SdlDisplay::EventHook, gDisplay.get());
  }
  return gDisplay.get();
}

}  // namespace

int main(int argc, char** argv) {
  // The desktop logging out or the user ending the program quits the game
  // in order, saved, from whatever screen.
  SessionSignalsWatch();
  if (!SdlPlatformInit()) {
    std::fprintf(stderr, "kestro: no window system to run in: %s\n", SDL_GetError());
    return AppExitStartupFailed;
  }
  SdlSound sound;
  SdlJoystick joystick;
  JoystickSourceInstall(&joystick);
  const AppPlatform platform{nullptr, nullptr, DisplayOnMainWindow, &sound};
  const int status = AppMain(argc, argv, platform);
  SdlSetEventHook(nullptr, nullptr);
  JoystickSourceInstall(nullptr);
  gDisplay.reset();
  SdlPlatformShutdown();
  return status;
}
