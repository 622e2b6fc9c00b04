/*
 * Polls joysticks through SDL and turns their state into unsigned axes, a button mask and a hat
 * angle. The constructor starts SDL's joystick subsystem, and unless that worked DeviceCount and
 * Read give 0. Read opens a stick when first asked and keeps it for later calls.
 */
#include "platform/sdl/sdl_joystick.h"

SdlJoystick::SdlJoystick() { ready_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0; }

SdlJoystick::~SdlJoystick() {
  // Sticks are closed before the subsystem that owns them shuts down.
  for (SDL_Joystick*& s : sticks_)
    if (s) SDL_JoystickClose(s), s = nullptr;
  if (ready_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

int SdlJoystick::DeviceCount() { return ready_ ? SDL_NumJoysticks() : 0; }

int SdlJoystick::Read(int index, JoystickReading* out) {
  if (!ready_ || index < 0 || index > 1 || index >= SDL_NumJoysticks()) return 0;
  SDL_Joystick*& s = sticks_[index];
  // An unplugged stick's handle is dropped so that a fresh one can be opened below.
  if (s && !SDL_JoystickGetAttached(s)) {
    SDL_JoystickClose(s);
    s = nullptr;
  }
  if (!s) s = SDL_JoystickOpen(index);
  if (!s) return 0;
  SDL_JoystickUpdate();
  // Shifts SDL's -32768..32767 to 0..65535; a missing axis reads 32768, the centre.
  auto axis = [&](int a) { return uint32_t(int32_t(SDL_JoystickGetAxis(s, a)) + 32768); };
  out->x = SDL_JoystickNumAxes(s) > 0 ? axis(0) : 32768u;
  out->y = SDL_JoystickNumAxes(s) > 1 ? axis(1) : 32768u;
  out->buttons = 0;
  const int buttons = SDL_JoystickNumButtons(s);
  for (int b = 0; b < buttons && b < 32; ++b)
    if (SDL_JoystickGetButton(s, b)) out->buttons |= 1u << b;
  out->pov = JoystickPovCentred;
  if (SDL_JoystickNumHats(s) > 0) {
    // The hat's eight positions as angles, clockwise from up.
    switch (SDL_JoystickGetHat(s, 0)) {
      case SDL_HAT_UP: out->pov = 0; break;
      case SDL_HAT_RIGHTUP: out->pov = 4500; break;
      case SDL_HAT_RIGHT: out->pov = 9000; break;
      case SDL_HAT_RIGHTDOWN: out->pov = 13500; break;
      case SDL_HAT_DOWN: out->pov = 18000; break;
      case SDL_HAT_LEFTDOWN: out->pov = 22500; break;
      case SDL_HAT_LEFT: out->pov = 27000; break;
      case SDL_HAT_LEFTUP: out->pov = 31500; break;
      default: break;
    }
  }
  return 1;
}
