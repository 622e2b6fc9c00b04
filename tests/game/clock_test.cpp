#include <gtest/gtest.h>

#include "game/clock.h"
#include "game/frame_driver.h"
#include "game/state.h"
#include "platform/clock.h"

namespace {

struct ClockTest : ::testing::Test {
  VirtualClock clock{5'000'000};  // 5 s after boot
  void SetUp() override {
    ClockInstall(&clock);
    ClockReset();
    GameStateInit();
    FrameDriverReset();
  }
  void TearDown() override { ClockInstall(nullptr); }
  // One frame with `us` microseconds between the readings.
  void Frame(uint64_t us) {
    clock.AdvanceMicroseconds(us);
    ClockBeginFrame();
    ClockEndFrame();
  }
  void InGame(SkillLevel skill) {
    ShellFlagsSetNoGameRunning(0);
    SetCurrentSkill(skill);
  }
};

// A counter that reports no frequency: the clock falls back to the tick count.
struct NoCounterClock final : PlatformClock {
  uint32_t ticks = 1000;
  uint32_t TickCount() override { return ticks; }
  uint64_t PerfCounter() override { return 123456789; }
  uint64_t PerfFrequency() override { return 0; }
  void Sleep(uint32_t ms) override { ticks += ms; }
};

}  // namespace

TEST_F(ClockTest, RealFrameTimeIsClampedTo33AndAtLeastOneMicrosecond) {
  const GameStateBlock& g = GameState();
  // The first frame after start-up.
  ClockBeginFrame();
  EXPECT_EQ(g.clockNow, 5000.0);
  EXPECT_EQ(g.realFrameMs, 33.0);
  EXPECT_EQ(g.clockPrevious, 5000.0 - 33.0);
  EXPECT_EQ(g.clockNowRounded, 5000u);
  EXPECT_EQ(g.clockPreviousRounded, 4967u);
  ClockEndFrame();
  EXPECT_EQ(g.clockPrevious, 5000.0);

  struct Case {
    uint64_t us;
    double ms;
    uint32_t whole;
  } cases[] = {{16500, 16.5, 17}, {0, 0.001, 0}, {1, 0.001, 0}, {2000000, 33.0, 33}, {33000, 33.0, 33},
               {32999, 32.999, 33}, {7400, 7.4, 7}};
  for (const Case& c : cases) {
    Frame(c.us);
    EXPECT_NEAR(g.realFrameMs, c.ms, 1e-9) << c.us;
    EXPECT_EQ(g.realFrameWholeMs, c.whole) << c.us;
    EXPECT_FLOAT_EQ(g.realFrameSeconds, float(c.ms * 0.001)) << c.us;
    // Outside play game time is real time.
    EXPECT_EQ(g.gameFrameMs, g.realFrameMs);
    EXPECT_EQ(g.gameFrameWholeMs, g.realFrameWholeMs);
  }
}

TEST_F(ClockTest, BackwardsClockRestartsThePreviousReading) {
  GameStateBlock& g = GameState();
  g.clockNow = 10.0;
  g.clockPrevious = 50.0;
  g.clockPreviousRounded = 50;
  ClockBeginFrame();
  EXPECT_EQ(g.realFrameMs, 33.0);
  EXPECT_EQ(g.clockPrevious, 5000.0 - 33.0);
}

TEST_F(ClockTest, FallsBackToTheTickCountWithoutACounter) {
  NoCounterClock ticks;
  ClockInstall(&ticks);
  ClockReset();
  EXPECT_EQ(ClockReadMs(), 1000.0);
  ticks.ticks = 0xFFFFFFF0u;
  EXPECT_EQ(ClockReadMs(), 4294967280.0);
  // The decision holds for the run, even when a counter appears later.
  ClockInstall(&clock);
  EXPECT_EQ(ClockReadMs(), 5000.0);  // the virtual tick count
  ClockReset();
  clock.AdvanceMicroseconds(250);
  EXPECT_DOUBLE_EQ(ClockReadMs(), 5000.25);
}

TEST_F(ClockTest, SpeedControllerDriftsTowardsNormalWithinBounds) {
  GameStateBlock& g = GameState();
  SkillRow& row = g.skillRows[SkillNormal];
  row = SkillRow{};
  row.GameSpeedMin = 0.5f;
  row.GameSpeedNorm = 1.5f;
  row.GameSpeedMax = 2.0f;
  row.GameSpeedGrow = 0.5f;       // target: 0.5 per second
  row.GameSpeedGrowFast = 2.0f;   // speed: 2 per second
  InGame(SkillNormal);
  g.gameSpeed = 1.0f;
  g.targetSpeed = 1.0f;
  Frame(33000);  // 0.033 s
  EXPECT_FLOAT_EQ(g.targetSpeed, 1.0f + 0.033f * 0.5f);
  EXPECT_FLOAT_EQ(g.gameSpeed, g.targetSpeed);  // caught up within the step
  EXPECT_NEAR(g.gameFrameMs, 33.0 * g.gameSpeed, 1e-9);
  EXPECT_EQ(g.gameFrameWholeMs, uint32_t(33.0 * g.gameSpeed + 0.5));
  EXPECT_FLOAT_EQ(g.gameFrameSeconds, float(33.0 * g.gameSpeed * 0.001));
  EXPECT_EQ(g.realFrameMs, 33.0);
  // In the long run both settle on the normal speed and stay there.
  for (int i = 0; i < 200; ++i) Frame(33000);
  EXPECT_EQ(g.targetSpeed, 1.5f);
  EXPECT_EQ(g.gameSpeed, 1.5f);
  Frame(33000);
  EXPECT_EQ(g.gameSpeed, 1.5f);
  // From above the maximum: clamped first, then drifting down.
  g.gameSpeed = 9.0f;
  g.targetSpeed = 9.0f;
  Frame(10000);
  EXPECT_FLOAT_EQ(g.targetSpeed, 2.0f - 0.01f * 0.5f);
  EXPECT_FLOAT_EQ(g.gameSpeed, g.targetSpeed);
  // The speed lags a fast-moving target by at most GrowFast per second.
  row.GameSpeedGrowFast = 0.1f;
  g.gameSpeed = 0.5f;
  g.targetSpeed = 1.5f;
  Frame(20000);
  EXPECT_FLOAT_EQ(g.gameSpeed, 0.5f + 0.02f * 0.1f);
}

TEST_F(ClockTest, SpeedControllerCornerCases) {
  GameStateBlock g{};
  SkillRow crossed{};
  crossed.GameSpeedMin = 1.2f;
  crossed.GameSpeedMax = 0.8f;
  crossed.GameSpeedNorm = 1.0f;
  crossed.GameSpeedGrow = 1.0f;
  crossed.GameSpeedGrowFast = 1.0f;
  g.gameSpeed = 5.0f;
  g.targetSpeed = 0.0f;
  for (int i = 0; i < 100; ++i) GameSpeedStep(&g, crossed, 0.033f);
  // Each step starts from the minimum, which wins over the maximum.
  GameSpeedStep(&g, crossed, 0.0f);
  EXPECT_EQ(g.gameSpeed, 1.2f);
  EXPECT_EQ(g.targetSpeed, 1.2f);

  SkillRow still{};
  still.GameSpeedMin = 0.5f;
  still.GameSpeedNorm = 1.0f;
  still.GameSpeedMax = 2.0f;
  still.GameSpeedGrow = 1.0f;
  still.GameSpeedGrowFast = 1.0f;
  g.gameSpeed = 1.0f;
  g.targetSpeed = 1.0f;
  GameSpeedStep(&g, still, 0.033f);
  EXPECT_EQ(g.targetSpeed, 1.0f);
  EXPECT_EQ(g.gameSpeed, 1.0f);
}

TEST_F(ClockTest, WithoutTunablesOnlyBeginnerTimeRuns) {
  GameStateBlock& g = GameState();
  Frame(0);  // past the first, limited frame
  InGame(SkillBeginner);
  Frame(20000);
  EXPECT_EQ(g.gameSpeed, 1.0f);
  EXPECT_NEAR(g.gameFrameMs, 20.0, 1e-9);
  InGame(SkillNormal);
  Frame(20000);
  EXPECT_EQ(g.gameSpeed, 0.0f);
  EXPECT_EQ(g.gameFrameMs, 0.0);
  EXPECT_EQ(g.gameFrameWholeMs, 0u);
  EXPECT_NEAR(g.realFrameMs, 20.0, 1e-9);
}

TEST_F(ClockTest, PauseMenuKeepsGameTimeAtRealTime) {
  GameStateBlock& g = GameState();
  InGame(SkillBeginner);
  g.skillRows[0].GameSpeedMin = 3.0f;
  g.skillRows[0].GameSpeedNorm = 3.0f;
  g.skillRows[0].GameSpeedMax = 3.0f;
  ShellFlagsSetPauseMenu(1);
  Frame(10000);
  EXPECT_EQ(g.gameFrameMs, g.realFrameMs);
  EXPECT_EQ(g.gameSpeed, 0.0f);  // the controller did not run
  ShellFlagsSetPauseMenu(0);
  Frame(10000);
  EXPECT_NEAR(g.gameFrameMs, 30.0, 1e-9);
}
