// The game on the SDL backend: SDL's window, display and sound devices
// around the shared start-up of AppMain.
#include <cstdio>

#include "app/app_main.h"
#include "platform/joystick.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_joystick.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/sdl/sdl_window.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  // The desktop logging out or the user ending the program quits the game
  // in order, saved, from whatever screen.
  SessionSignalsWatch();
  if (!SdlPlatformInit()) {
    std::fprintf(stderr, "kestro: no window system to run in: %s\n", SDL_GetError());
    return AppExitStartupFailed;
  }
  int status = AppExitStartupFailed;
  {
    // The display exists before the window: the start-up lists its modes
    // to choose the one the window is made for. It takes the window when
    // that is made and lets go of it before it goes.
    SdlDisplay display;
    SdlSetWindowHook(SdlDisplay::WindowHook, &display);
    SdlSetEventHook(SdlDisplay::EventHook, &display);
    SdlSound sound;
    SdlJoystick joystick;
    JoystickSourceInstall(&joystick);
    const AppPlatform platform{nullptr, &display, &sound};
    status = AppMain(argc, argv, platform);
    JoystickSourceInstall(nullptr);
    SdlSetEventHook(nullptr, nullptr);
    SdlSetWindowHook(nullptr, nullptr);
    DisplayDeviceInstall(nullptr);
  }
  SdlPlatformShutdown();
  return status;
}
