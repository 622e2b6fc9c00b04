/*
 * Runs one frame per idle call and keeps the shell's flags, the menu idle time and the replaceable
 * calls together in gFrame. FrameOnIdle makes the menus live on its first pass, then enters
 * FrameRun if the window is active and no system menu loop runs. FrameRun takes one of three
 * paths: the start-up picture, a frame of play, or a menu or frozen frame that only presents. The
 * work goes through function pointers, so swapped hooks see the same order as the real modules.
 */
#include "game/frame_driver.h"

#include "display/frame_present.h"
#include "game/clock.h"
#include "game/game_flow.h"
#include "game/frame_driver_testing.h"
#include "game/game_step.h"
#include "game/paddle.h"
#include "game/state.h"
#include "platform/clock.h"

namespace {

void SleepMs(uint32_t ms) { PlatformSleep(ms); }


FrameModule MakeInitial() {
  FrameModule m{};
  m.shell.firstIdlePass = 1;
  m.shell.menusNotLive = 1;
  m.shell.noGameRunning = 1;
  m.calls = FrameCalls{GameUpdate, PaddleUpdate, FramePresent, DemoStart, SleepMs};
  return m;
}

FrameModule gFrame = MakeInitial();

}  // namespace

const ShellFlags& ShellFlagsView() { return gFrame.shell; }
void ShellFlagsSetActive(int32_t active) { gFrame.shell.active = active; }
void ShellFlagsSetNoGameRunning(int32_t noGameRunning) { gFrame.shell.noGameRunning = noGameRunning; }
void ShellFlagsSetStartupPicture(int32_t up) { gFrame.shell.startupPicture = up; }
void ShellFlagsSetFirstIdlePass(int32_t pending) { gFrame.shell.firstIdlePass = pending; }
void ShellFlagsSetMenusNotLive(int32_t notLive) { gFrame.shell.menusNotLive = notLive; }
void ShellFlagsSetSystemMenuLoop(int32_t running) { gFrame.shell.systemMenuLoop = running; }
void ShellFlagsSetPauseMenu(int32_t open) { gFrame.shell.pauseMenu = open; }
void ShellFlagsSetResumeCountdown(int32_t frames) { gFrame.shell.resumeCountdown = frames; }

FrameCalls FrameDriverSetHooks(const FrameCalls& hooks) {
  const FrameCalls previous = gFrame.calls;
  gFrame.calls = hooks;
  return previous;
}

void FrameDriverPresent() { gFrame.calls.present(); }
void FrameDriverSleep(uint32_t milliseconds) { gFrame.calls.sleep(milliseconds); }

uint32_t MainMenuIdleTime() { return gFrame.mainMenuIdle; }
void MainMenuIdleClear() { gFrame.mainMenuIdle = 0; }
FrameModule& FrameDriverStateForTest() { return gFrame; }

void FrameDriverReset() { gFrame = MakeInitial(); }

void FrameRun() {
  ShellFlags& shell = gFrame.shell;
  // A reference, not a copy: hooks swapped by one of these calls are used for the rest of the same
  // frame.
  FrameCalls& call = gFrame.calls;
  if (shell.startupPicture) {
    call.present();
    call.sleep(1);
    return;
  }
  // A countdown of 3 freezes three frames: they find 3, 2 and 1 here and each lowers it below; the
  // fourth finds 0 and plays.
  if (!shell.pauseMenu && shell.resumeCountdown <= 0 && !shell.noGameRunning) {
    ClockBeginFrame();
    call.gameUpdate();
    call.paddleUpdate();
    call.present();
    call.sleep(1);
    ClockEndFrame();
    return;
  }
  // Menus, the pause menu and the frozen frames after it. The countdown
  // goes on below 0; only "at most 0" matters.
  if (shell.resumeCountdown > INT32_MIN) --shell.resumeCountdown;
  ClockBeginFrame();
  call.present();
  GameStateBlock& g = GameState();
  if (g.screen == GameScreenMainMenu) {
    gFrame.mainMenuIdle += g.gameFrameWholeMs;
    // The limit must be passed, not just met. At 16 ms a frame, 937 frames give 14992 and the
    // 938th gives 15008, which starts the demo.
    if (gFrame.mainMenuIdle > DemoIdleStartMs) {
      call.demoStart();
      gFrame.mainMenuIdle = 0;
      return;
    }
  } else {
    gFrame.mainMenuIdle = 0;
  }
  call.sleep(1);
  ClockEndFrame();
}

int32_t FrameOnIdle() {
  ShellFlags& shell = gFrame.shell;
  if (shell.firstIdlePass) {
    shell.firstIdlePass = 0;
    shell.menusNotLive = 0;
    if (DisplayIsPalette8()) DisplayUploadPalette(0);
  }
  if (shell.active && !shell.systemMenuLoop) {
    FrameRun();
    return 0;
  }
  return 1;
}
