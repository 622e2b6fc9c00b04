// The small device layer beside the window messages: the keyboard device
// that start-up creates and shutdown releases (never acquired during a run,
// so play takes no input from it), its state reader, joystick detection and
// polling in joypad codes, and the sticky-keys guard. Only creating and
// releasing the keyboard device take part in a run.
#pragma once
#include <cstdint>

#include "platform/messages.h"

inline constexpr uint32_t JoystickDeadZone = 4000;
inline constexpr uint32_t JoystickCentre = 0x8000;
inline constexpr int32_t JoystickStateSize = 64;
// Joypad codes of the joystick state (and of key bindings).
inline constexpr int32_t JoypadLeft = 32, JoypadRight = 33, JoypadUp = 34, JoypadDown = 35;
inline constexpr int32_t JoypadHatLeft = 48, JoypadHatRight = 49, JoypadHatUp = 50, JoypadHatDown = 51;

struct InputDevicesState {
  int32_t keyboardObject;   // the device layer's object exists
  int32_t keyboardDevice;   // the keyboard device exists
  int32_t keyboardAcquired;
  uint8_t keyboard[256];    // high bit while the key (scan code) is down
  int32_t joystickPresent[2];
  uint8_t joystick[2][JoystickStateSize];  // 0x80 while active
  uint32_t stickyKeysSaved[2];  // size, flags
  int32_t stickyKeysHaveSaved;
  uint32_t systemStickyKeys[2];  // what the system holds (no such setting here)
};
const InputDevicesState& InputDevicesView();
void InputDevicesReset();

int KeyboardInputInit(WindowId window);
void KeyboardInputShutdown();
int KeyboardInputRead();
void KeyboardInputAcquire(int32_t on);
void InputPoll();
int32_t JoystickDetect();
int32_t JoystickPoll(int32_t index);
// The joystick state of one reading (exposed for tests of the rules).
void JoystickStateFromReading(uint8_t state[JoystickStateSize], uint32_t x, uint32_t y, uint32_t buttons,
                              uint32_t pov);
int32_t StickyKeysSave();
void StickyKeysDisable();
void StickyKeysRestore();
int32_t InputStub();
