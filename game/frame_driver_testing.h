// Test access to the frame driver's state: tests of the idle-time resets
// start from a main menu that has already been idle a while.
#pragma once
#include <cstdint>

#include "game/frame_driver.h"

struct FrameModule {
  ShellFlags shell;
  FrameCalls calls;
  uint32_t mainMenuIdle;
};
FrameModule& FrameDriverStateForTest();
