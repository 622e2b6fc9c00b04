// The joysticks as the multimedia joystick interface shows them: how many
// the machine has, and one reading of a joystick's axes (0..65535, centre
// 32768), its 32 buttons and its hat (hundredths of a degree clockwise from
// up, 65535 when centred). The source is installed by the program: the SDL
// backend reads real joysticks, the headless one plays a script.
#pragma once
#include <cstdint>

struct JoystickReading {
  uint32_t x, y;
  uint32_t buttons;  // bit n: button n + 1 held
  uint32_t pov;
};
inline constexpr uint32_t JoystickPovCentred = 0xFFFFu;

class JoystickSource {
 public:
  virtual ~JoystickSource() = default;
  // Joysticks the machine offers (joyGetNumDevs).
  virtual int DeviceCount() = 0;
  // One reading (joyGetPosEx): 1, or 0 when the joystick cannot be read.
  virtual int Read(int index, JoystickReading* out) = 0;
};

// Null: no joysticks.
void JoystickSourceInstall(JoystickSource* source);
int JoystickDeviceCount();
int JoystickRead(int index, JoystickReading* out);
