#include <gtest/gtest.h>

#include <string>

#include "game/clock.h"
#include "game/frame_driver.h"
#include "game/state.h"
#include "platform/clock.h"

namespace {

std::string gTrace;

void TraceGame() { gTrace += 'G'; }
void TracePaddle() { gTrace += 'P'; }
void TracePresent() { gTrace += 'F'; }
void TraceDemo() { gTrace += 'D'; }
void TraceSleep(uint32_t ms) {
  gTrace += 'S';
  PlatformSleep(ms);
}

// The driver with its calls recorded. The game step, paddle and presentation
// are recorded only as calls: their own behaviour is tested with them.
struct FrameDriverTest : ::testing::Test {
  VirtualClock clock{1'000'000};
  void SetUp() override {
    ClockInstall(&clock);
    ClockReset();
    GameStateInit();
    FrameDriverReset();
    FrameDriverSetHooks(FrameCalls{TraceGame, TracePaddle, TracePresent, TraceDemo, TraceSleep});
    ShellFlagsSetActive(1);
    gTrace.clear();
  }
  void TearDown() override {
    FrameDriverReset();
    ClockInstall(nullptr);
  }
  std::string Run(uint64_t advanceUs = 10000) {
    clock.AdvanceMicroseconds(advanceUs);
    gTrace.clear();
    FrameRun();
    return gTrace;
  }
};

}  // namespace

TEST_F(FrameDriverTest, PlayRunsTheFullFrameInOrder) {
  ShellFlagsSetNoGameRunning(0);
  GameState().screen = GameScreenPlaying;
  EXPECT_EQ(Run(), "GPFS");
  const GameStateBlock& g = GameState();
  EXPECT_EQ(g.clockPrevious, g.clockNow);  // the frame ended the clock
  EXPECT_EQ(g.realFrameMs, 33.0);          // the first frame after start-up
  EXPECT_EQ(Run(12000), "GPFS");
  EXPECT_NEAR(g.realFrameMs, 13.0, 1e-9);  // 12 ms plus the 1 ms sleep
  // The wave-select screen counts as a running game.
  GameState().screen = GameScreenWaveMenu;
  EXPECT_EQ(Run(), "GPFS");
}

TEST_F(FrameDriverTest, StartupPictureOnlyPresents) {
  ShellFlagsSetStartupPicture(1);
  ShellFlagsSetNoGameRunning(0);
  EXPECT_EQ(Run(), "FS");
  EXPECT_EQ(GameState().clockNow, 0.0);  // the clock does not run
}

TEST_F(FrameDriverTest, PauseMenuAndTenFrozenFramesAfterIt) {
  const ShellFlags& shell = ShellFlagsView();
  ShellFlagsSetNoGameRunning(0);
  GameState().screen = GameScreenPlaying;
  GameState().skillRows[0].GameSpeedMin = 2.0f;
  GameState().skillRows[0].GameSpeedMax = 2.0f;
  ShellFlagsSetPauseMenu(1);
  EXPECT_EQ(Run(), "FS");
  EXPECT_EQ(GameState().gameFrameMs, GameState().realFrameMs);
  ShellFlagsSetPauseMenu(0);
  ShellFlagsSetResumeCountdown(10);  // set by the pause menu as it closes
  // Frozen: no game step, although the clock (and with it the speed
  // controller, the pause menu being closed) runs.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Run(), "FS") << i;
  EXPECT_EQ(shell.resumeCountdown, 0);
  EXPECT_EQ(Run(), "GPFS");
  EXPECT_NEAR(GameState().gameFrameMs, 2.0 * GameState().realFrameMs, 1e-9);
}

TEST_F(FrameDriverTest, MenusCountDownPastZeroWithoutPlay) {
  ShellFlagsSetNoGameRunning(1);
  GameState().screen = GameScreenGameOver;
  EXPECT_EQ(Run(), "FS");
  EXPECT_EQ(Run(), "FS");
  EXPECT_EQ(ShellFlagsView().resumeCountdown, -2);
}

TEST_F(FrameDriverTest, FifteenIdleSecondsInTheMainMenuStartTheDemo) {
  ShellFlagsSetNoGameRunning(1);
  GameState().screen = GameScreenMainMenu;
  // 33 ms of game time per frame (each frame a stall): the 455th frame
  // passes 15000 ms.
  int frames = 0;
  std::string t;
  do {
    t = Run(100000);
    ++frames;
  } while (t == "FS" && frames < 1000);
  EXPECT_EQ(frames, 455);
  EXPECT_EQ(t, "FD");  // no sleep on the frame that starts the demo
  EXPECT_EQ(MainMenuIdleTime(), 0u);
  const GameStateBlock& g = GameState();
  EXPECT_NE(g.clockPrevious, g.clockNow);  // and no end of the clock

  // Another screen clears the idle time.
  EXPECT_EQ(Run(100000), "FS");
  EXPECT_EQ(MainMenuIdleTime(), 33u);
  GameState().screen = GameScreenStartup;
  Run();
  EXPECT_EQ(MainMenuIdleTime(), 0u);
}

TEST_F(FrameDriverTest, OnIdleRunsFramesOnlyWhenActive) {
  const ShellFlags& shell = ShellFlagsView();
  EXPECT_EQ(shell.firstIdlePass, 1);
  EXPECT_EQ(shell.menusNotLive, 1);
  ShellFlagsSetActive(0);
  EXPECT_EQ(FrameOnIdle(), 1);
  EXPECT_EQ(gTrace, "");
  EXPECT_EQ(shell.firstIdlePass, 0);  // the first pass happens even so
  EXPECT_EQ(shell.menusNotLive, 0);
  ShellFlagsSetActive(1);
  ShellFlagsSetSystemMenuLoop(1);
  EXPECT_EQ(FrameOnIdle(), 1);
  EXPECT_EQ(gTrace, "");
  ShellFlagsSetSystemMenuLoop(0);
  EXPECT_EQ(FrameOnIdle(), 0);
  EXPECT_EQ(gTrace, "FS");
}

TEST_F(FrameDriverTest, DefaultCallsUseThePlatformSleep) {
  FrameDriverReset();
  ShellFlagsSetActive(1);
  uint64_t before = clock.NowMicroseconds();
  EXPECT_EQ(FrameOnIdle(), 0);
  EXPECT_EQ(clock.NowMicroseconds() - before, 1000u);
}
