// Real joysticks through SDL's joystick interface: the first two opened on
// first use, axes, 32 buttons and the first hat in the multimedia joystick
// interface's terms.
#pragma once
#include <SDL.h>

#include "platform/joystick.h"

class SdlJoystick final : public JoystickSource {
 public:
  SdlJoystick();
  ~SdlJoystick() override;
  int DeviceCount() override;
  int Read(int index, JoystickReading* out) override;

 private:
  SDL_Joystick* sticks_[2] = {nullptr, nullptr};
  int ready_ = 0;
};
