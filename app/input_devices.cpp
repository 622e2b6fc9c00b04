/*
 * Keeps one shared record, s, holding the keyboard, two joysticks and the sticky-keys settings,
 * which callers see through a const view. A keyboard read rebuilds a table of scan codes from the
 * key state of the window system, and needs KeyboardInputInit first. A joystick poll turns one raw
 * reading into joypad codes, and skips a stick whose present flag an earlier failed read has
 * cleared. StickyKeysSave has to run before StickyKeysDisable or StickyKeysRestore has any effect.
 */
#include "app/input_devices.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/joystick.h"

namespace {

InputDevicesState s{};

constexpr uint32_t StickyKeysRecordSize = 8;
constexpr uint32_t JoystickSlowReadMs = 4;

// The scan codes the keyboard state reports, with the key each stands for.
struct ScanKey {
  uint8_t scan;
  uint8_t vk;
};
// A key left out of this table, F1 for instance, never shows as down in s.keyboard.
constexpr ScanKey kScanKeys[] = {
    {1, VK_ESCAPE}, {2, '1'}, {3, '2'}, {4, '3'}, {5, '4'}, {6, '5'}, {7, '6'}, {8, '7'}, {9, '8'}, {10, '9'},
    {11, '0'}, {12, VK_OEM_MINUS}, {13, VK_OEM_PLUS}, {14, VK_BACK}, {15, VK_TAB}, {16, 'Q'}, {17, 'W'}, {18, 'E'},
    {19, 'R'}, {20, 'T'}, {21, 'Y'}, {22, 'U'}, {23, 'I'}, {24, 'O'}, {25, 'P'}, {26, VK_OEM_4}, {27, VK_OEM_6},
    {28, VK_RETURN}, {29, VK_CONTROL}, {30, 'A'}, {31, 'S'}, {32, 'D'}, {33, 'F'}, {34, 'G'}, {35, 'H'}, {36, 'J'},
    {37, 'K'}, {38, 'L'}, {39, VK_OEM_1}, {40, VK_OEM_7}, {41, VK_OEM_3}, {42, VK_SHIFT}, {43, VK_OEM_5}, {44, 'Z'},
    {45, 'X'}, {46, 'C'}, {47, 'V'}, {48, 'B'}, {49, 'N'}, {50, 'M'}, {51, VK_OEM_COMMA}, {52, VK_OEM_PERIOD},
    {53, VK_OEM_2}, {55, VK_MULTIPLY}, {57, VK_SPACE}, {74, VK_SUBTRACT}, {78, VK_ADD}, {199, VK_HOME},
    {200, VK_UP}, {201, VK_PRIOR}, {203, VK_LEFT}, {205, VK_RIGHT}, {207, VK_END}, {208, VK_DOWN}, {209, VK_NEXT},
    {210, VK_INSERT}, {211, VK_DELETE},
};

// The code is not range-checked; callers here pass 0 to 51, inside the 64 entries.
void Mark(uint8_t state[JoystickStateSize], int32_t code) { state[code] = 0x80; }

}  // namespace

const InputDevicesState& InputDevicesView() { return s; }

// Both sticks count as present after a reset, so JoystickPoll tries them even when JoystickDetect
// has not run.
void InputDevicesReset() {
  s = InputDevicesState{};
  s.joystickPresent[0] = s.joystickPresent[1] = 1;
}

// No keyboard device of its own exists on this platform: the device is an
// object made at start-up and released at shutdown; its state comes from the
// keys the window system reports.
int KeyboardInputInit(WindowId) {
  s.keyboardObject = 1;
  s.keyboardDevice = 1;
  s.keyboardAcquired = 0;
  return 1;
}

void KeyboardInputShutdown() {
  if (s.keyboardDevice) {
    s.keyboardAcquired = 0;
    s.keyboardDevice = 0;
  }
  s.keyboardObject = 0;
}

int KeyboardInputRead() {
  if (!s.keyboardDevice) return 0;
  if (!s.keyboardAcquired) s.keyboardAcquired = 1;  // the read's own acquire
  // Clearing first is what drops released keys, since the loop only ever sets entries.
  std::memset(s.keyboard, 0, sizeof s.keyboard);
  for (const ScanKey& k : kScanKeys)
    if (KeyIsDown(k.vk)) s.keyboard[k.scan] = 0x80;
  return 1;
}

void KeyboardInputAcquire(int32_t on) {
  if (s.keyboardDevice) s.keyboardAcquired = on ? 1 : 0;
}

void InputPoll() {
  // The joystick switches of the poll are always off.
  KeyboardInputRead();
}

int32_t JoystickDetect() {
  s.joystickPresent[0] = s.joystickPresent[1] = 1;
  if (JoystickDeviceCount() <= 0) {
    s.joystickPresent[0] = s.joystickPresent[1] = 0;
    return 0;
  }
  for (int j = 0; j < 2; ++j) {
    JoystickReading r{};
    // The stick is read 100 times with ten short sleeps between, and those results are ignored;
    // only the read after the loop decides presence.
    for (int call = 0; call < 100; ++call) {
      JoystickRead(j, &r);
      if (call % 10 == 0) PlatformSleep(1);
    }
    if (!JoystickRead(j, &r)) s.joystickPresent[j] = 0;
  }
  // Answers for the first stick only; the second is known just from joystickPresent[1].
  return s.joystickPresent[0];
}

void JoystickStateFromReading(uint8_t state[JoystickStateSize], uint32_t x, uint32_t y, uint32_t buttons,
                              uint32_t pov) {
  std::memset(state, 0, JoystickStateSize);
  // Buttons take codes 0 to 31, right below JoypadLeft at 32, so they never overlap the
  // directions.
  for (int32_t b = 0; b < 32; ++b)
    if (buttons & (1u << b)) Mark(state, b);
  // With centre 32768 and dead zone 4000, values 28768 to 36768 count as centred: x = 28767 marks
  // left, x = 36769 marks right.
  if (x < JoystickCentre - JoystickDeadZone) Mark(state, JoypadLeft);
  if (x > JoystickCentre + JoystickDeadZone) Mark(state, JoypadRight);
  if (y < JoystickCentre - JoystickDeadZone) Mark(state, JoypadUp);
  if (y > JoystickCentre + JoystickDeadZone) Mark(state, JoypadDown);
  // The hat angle is in hundredths of a degree, clockwise from up; 36000 or more marks no
  // direction. Each sector is 45 degrees wide, so 4500 falls in 2251 to 6750 and marks both up and
  // right.
  if (pov >= 36000) return;
  if (pov <= 2250) {
    Mark(state, JoypadHatUp);
  } else if (pov <= 6750) {
    Mark(state, JoypadHatUp), Mark(state, JoypadHatRight);
  } else if (pov <= 11250) {
    Mark(state, JoypadHatRight);
  } else if (pov <= 15750) {
    Mark(state, JoypadHatDown), Mark(state, JoypadHatRight);
  } else if (pov <= 20250) {
    Mark(state, JoypadHatDown);
  } else if (pov <= 24750) {
    Mark(state, JoypadHatDown), Mark(state, JoypadHatLeft);
  } else if (pov <= 29250) {
    Mark(state, JoypadHatLeft);
  } else if (pov <= 33750) {
    Mark(state, JoypadHatUp), Mark(state, JoypadHatLeft);
  } else {
    Mark(state, JoypadHatUp);
  }
}

// Returns 1 with a fresh state, or 0 with the state cleared for a valid index. After a failed read
// the stick stays absent until JoystickDetect or InputDevicesReset sets its flag again.
int32_t JoystickPoll(int32_t index) {
  if (index < 0 || index >= 2) return 0;
  std::memset(s.joystick[index], 0, JoystickStateSize);
  if (!s.joystickPresent[index]) return 0;
  for (int pass = 0; pass < 2; ++pass) {
    const uint32_t before = PlatformTickCount();
    JoystickReading r{};
    if (!JoystickRead(index, &r)) {
      s.joystickPresent[index] = 0;
      std::memset(s.joystick[index], 0, JoystickStateSize);
      return 0;
    }
    JoystickStateFromReading(s.joystick[index], r.x, r.y, r.buttons, r.pov);
    // A slow read may be stale: read once more.
    if (pass == 0 && PlatformTickCount() - before <= JoystickSlowReadMs) break;
  }
  return 1;
}

// No system setting of sticky keys exists here: the guard keeps its own
// record of what it would have saved and set.
int32_t StickyKeysSave() {
  s.stickyKeysSaved[0] = StickyKeysRecordSize;
  s.stickyKeysSaved[1] = s.systemStickyKeys[1];
  s.stickyKeysHaveSaved = 1;
  return 1;
}

// Does nothing without a saved record, so the flags are never cleared unless they can be put back.
void StickyKeysDisable() {
  if (!s.stickyKeysHaveSaved) return;
  s.systemStickyKeys[0] = StickyKeysRecordSize;
  s.systemStickyKeys[1] = 0;
}

void StickyKeysRestore() {
  if (!s.stickyKeysHaveSaved) return;
  s.systemStickyKeys[0] = s.stickyKeysSaved[0];
  s.systemStickyKeys[1] = s.stickyKeysSaved[1];
}

int32_t InputStub() { return 1; }
