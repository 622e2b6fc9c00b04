// The keyboard device and the joysticks in joypad codes.
#include <gtest/gtest.h>

#include <vector>

#include "app/input_devices.h"
#include "platform/clock.h"
#include "platform/headless/headless_joystick.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

// Checks how raw joystick readings become 0x80 marks in a state array, then how polling, detection
// and the keyboard device update the state seen through InputDevicesView. Marked turns a state
// array into the ascending list of its set indices, which the joystick tests compare with the
// codes they expect. The fixture installs its own clock and joystick source, so slow reads and
// pauses pass in virtual time.
std::vector<int> Marked(const uint8_t* state) {
  std::vector<int> out;
  for (int i = 0; i < JoystickStateSize; ++i)
    if (state[i]) {
      EXPECT_EQ(state[i], 0x80);
      out.push_back(i);
    }
  return out;
}

TEST(JoystickState, HatSectorsAxesAndButtons) {
  struct Case {
    uint32_t x, y, buttons, pov;
    std::vector<int> want;
  };
  // The hat angle is in hundredths of a degree. A sector reaches 22.5 degrees to each side of its
  // direction: 2250 is still up, 2251 is already up and right. Axes count only when more than 4000
  // away from the centre 32768. The codes in want must be in ascending order, as Marked collects
  // them.
  const Case cases[] = {
      {32768, 32768, 0, 0, {JoypadHatUp}},
      {32768, 32768, 0, 4500, {JoypadHatRight, JoypadHatUp}},
      {32768, 32768, 0, 2250, {JoypadHatUp}},
      {32768, 32768, 0, 2251, {JoypadHatRight, JoypadHatUp}},
      {32768, 32768, 0, 9000, {JoypadHatRight}},
      {32768, 32768, 0, 18000, {JoypadHatDown}},
      {32768, 32768, 0, 22500, {JoypadHatLeft, JoypadHatDown}},
      {32768, 32768, 0, 27000, {JoypadHatLeft}},
      {32768, 32768, 0, 33751, {JoypadHatUp}},
      {32768, 32768, 0, 36000, {}},
      {32768, 32768, 0, 65535, {}},
      {28768, 36768, 0, 65535, {}},  // exactly on the dead-zone edges
      {28767, 36769, 0, 65535, {JoypadLeft, JoypadDown}},
      {36769, 28767, 0, 65535, {JoypadRight, JoypadUp}},
      {32768, 32768, 0x80000001u, 65535, {0, 31}},
  };
  for (const Case& c : cases) {
    uint8_t state[JoystickStateSize];
    JoystickStateFromReading(state, c.x, c.y, c.buttons, c.pov);
    EXPECT_EQ(Marked(state), c.want) << c.x << " " << c.y << " " << c.pov;
  }
}

class InputDevicesTest : public ::testing::Test {
 protected:
  VirtualClock clock{5000000};
  HeadlessJoystick joystick;
  void SetUp() override {
    ClockInstall(&clock);
    PlatformReset();
    InputDevicesReset();
    joystick.clock = &clock;
    JoystickSourceInstall(&joystick);
  }
  void TearDown() override {
    // The joystick source and the clock are members of the fixture, so both are uninstalled before
    // they are destroyed.
    JoystickSourceInstall(nullptr);
    InputDevicesReset();
    PlatformReset();
    ClockInstall(nullptr);
  }
};

TEST_F(InputDevicesTest, PollFillsTheStateAndMarksFailingJoysticksAbsent) {
  // x at 0 is fully left, y is centred, 0x4 is bit 2 and so button 2, and 9000 is the hat to the
  // right.
  joystick.readings[0] = {0, 32768, 0x4, 9000};
  EXPECT_EQ(JoystickPoll(0), 1);
  EXPECT_EQ(Marked(InputDevicesView().joystick[0]), (std::vector<int>{2, JoypadLeft, JoypadHatRight}));
  EXPECT_EQ(JoystickPoll(2), 0);
  joystick.fail[1] = 1;
  EXPECT_EQ(JoystickPoll(1), 0);
  EXPECT_EQ(InputDevicesView().joystickPresent[1], 0);
  joystick.readings[1] = {0, 0, 1, 0};
  EXPECT_EQ(JoystickPoll(1), 0);  // absent stays absent until detected again
  EXPECT_TRUE(Marked(InputDevicesView().joystick[1]).empty());
}

TEST_F(InputDevicesTest, ASlowReadIsTakenAgain) {
  // 5 ms is too slow and 4 ms is accepted. The second read is just as slow here, yet it is not
  // repeated again: two reads in all.
  joystick.readMs[0] = 5;
  EXPECT_EQ(JoystickPoll(0), 1);
  EXPECT_EQ(joystick.reads[0], 2);
  joystick.readMs[0] = 4;
  joystick.reads[0] = 0;
  EXPECT_EQ(JoystickPoll(0), 1);
  EXPECT_EQ(joystick.reads[0], 1);
}

TEST_F(InputDevicesTest, DetectWarmsUpAndReportsTheFirstJoystick) {
  const uint64_t before = clock.NowMicroseconds();
  joystick.fail[1] = -1;
  EXPECT_EQ(JoystickDetect(), 1);
  EXPECT_EQ(InputDevicesView().joystickPresent[1], 0);
  // Ten pauses, one after every tenth call, make a hundred warm-up reads; one more read gives 101.
  EXPECT_EQ(joystick.reads[0], 101);
  EXPECT_EQ(clock.NowMicroseconds() - before, 2u * 10 * 1000);  // 1 ms after every tenth call, both sticks
  joystick.devices = 0;
  EXPECT_EQ(JoystickDetect(), 0);
  EXPECT_EQ(InputDevicesView().joystickPresent[0], 0);
}

TEST_F(InputDevicesTest, KeyboardDeviceLivesFromStartUpToShutdown) {
  EXPECT_EQ(KeyboardInputRead(), 0);  // no device yet
  EXPECT_EQ(KeyboardInputInit(kMainWindow), 1);
  EXPECT_EQ(InputDevicesView().keyboardAcquired, 0);
  InputPostKey(VK_SPACE, 1, 0);
  InputPostKey('A', 1, 0);
  EXPECT_EQ(KeyboardInputRead(), 1);
  // The state is indexed by scan code, not by virtual key: Space is 57 and A is 30.
  EXPECT_EQ(InputDevicesView().keyboard[57], 0x80);
  EXPECT_EQ(InputDevicesView().keyboard[30], 0x80);
  EXPECT_EQ(InputDevicesView().keyboard[31], 0);
  KeyboardInputShutdown();
  EXPECT_EQ(InputDevicesView().keyboardDevice, 0);
  EXPECT_EQ(KeyboardInputRead(), 0);
  KeyboardInputShutdown();  // twice is harmless
}

}  // namespace
