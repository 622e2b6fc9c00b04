// Scripted joysticks for tests: a device count, a reading per joystick, and
// failures and read times that a test sets.
#pragma once
#include <cstdint>

#include "platform/clock.h"
#include "platform/joystick.h"

class HeadlessJoystick final : public JoystickSource {
 public:
  int devices = 2;
  JoystickReading readings[2] = {{32768, 32768, 0, JoystickPovCentred}, {32768, 32768, 0, JoystickPovCentred}};
  int fail[2] = {0, 0};        // the next N reads of a joystick fail; -1 always
  uint32_t readMs[2] = {0, 0};  // virtual time each read takes (needs a VirtualClock)
  VirtualClock* clock = nullptr;
  int reads[2] = {0, 0};

  int DeviceCount() override { return devices; }
  int Read(int index, JoystickReading* out) override;
};
