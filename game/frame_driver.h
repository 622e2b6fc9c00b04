// The frame driver: the place where each frame enters the game. The message
// loop calls FrameOnIdle whenever its queue is empty; FrameRun advances the
// clock, runs the game step and the paddle update in play, presents, and in
// the main menu counts the idle time that starts the attract demo.
#pragma once
#include <cstdint>

// The shell's flags the frame driver reads. The shell owns their meaning and
// sets them through the setters below; they are kept here so that the driver
// and its tests need no window.
struct ShellFlags {
  int32_t active;          // the window is the active one
  int32_t noGameRunning;   // 1 in the menus; 0 in play, demo and wave select
  int32_t startupPicture;  // the start-up picture is up
  int32_t firstIdlePass;   // set until the first idle pass ran
  int32_t menusNotLive;    // menus get no input before the first idle pass
  int32_t systemMenuLoop;  // a system menu loop runs
  int32_t pauseMenu;       // the pause menu is open
  int32_t resumeCountdown; // frames the game stays frozen after the pause menu
};
const ShellFlags& ShellFlagsView();
void ShellFlagsSetActive(int32_t active);
void ShellFlagsSetNoGameRunning(int32_t noGameRunning);
void ShellFlagsSetStartupPicture(int32_t up);
void ShellFlagsSetFirstIdlePass(int32_t pending);
void ShellFlagsSetMenusNotLive(int32_t notLive);
void ShellFlagsSetSystemMenuLoop(int32_t running);
void ShellFlagsSetPauseMenu(int32_t open);
void ShellFlagsSetResumeCountdown(int32_t frames);

// The operations a frame calls, in their fixed order. They default to the
// real modules; tests may swap them to watch the order.
struct FrameCalls {
  void (*gameUpdate)();
  void (*paddleUpdate)();
  void (*present)();
  void (*demoStart)();
  void (*sleep)(uint32_t milliseconds);
};
// Installs the calls; returns the ones they replace.
FrameCalls FrameDriverSetHooks(const FrameCalls& hooks);
// The blocking screens present and sleep through the same calls, so that a
// test that watches the frames sees theirs too.
void FrameDriverPresent();
void FrameDriverSleep(uint32_t milliseconds);

// Milliseconds of game time spent in the main menu without mouse or menu
// input; cleared by mouse movement, menu input and the end of the demo.
uint32_t MainMenuIdleTime();
void MainMenuIdleClear();
inline constexpr uint32_t DemoIdleStartMs = 15000;

// Shell flags and idle time cleared (first idle pass pending), calls back to
// the real modules.
void FrameDriverReset();

void FrameRun();
// 0 when a frame ran, 1 when the message loop should wait for messages.
int32_t FrameOnIdle();
