// The ball predictors: the ray and its reach, the defenders' target for
// riding, falling and rising balls, and the demo's autopilot (launch and
// fire, following a falling ball, parking away from the enemy shots, the
// jitter, and a plane without width).
#include <gtest/gtest.h>

#include "effects_table.h"
#include "game/autopilot_testing.h"
#include "game/balls.h"

namespace {

using effects_table::EffectsTable;

class Predictors : public EffectsTable {
 protected:
  void SetUp() override {
    EffectsTable::SetUp();
    PlayPlane() = PlayPlaneRect{0, 0, 1000, 1000};
    GameStateBlock& g = GameState();
    g.screen = GameScreenDemo;
    g.paddleY = 900.0f;
    g.paddleX = 500.0f;
    g.paddleAppearTime = 0;
    g.AIMoveStepDX = 10;
    g.defenderRowY = 100.0f;
  }

  void ShotAimedAt(float targetX) {
    ASSERT_EQ(ProjectileSpawn(0, targetX, 100, targetX, 900, 1, 0), 1);
  }
};

TEST_F(Predictors, TheRayReachesFarWhateverTheVerticalSpeed) {
  struct Case {
    float vy, k;
  } cases[] = {{150, 50},  {-150, 50},   {100, 500},    {10.5f, 500}, {10, 5000},
               {1, 50000}, {0.2f, 50000}, {0.1f, 500000}, {0, 500000}};
  for (const Case& c : cases) {
    float ex = 0, ey = 0;
    BallRayEnd(10, 20, 2, c.vy, &ex, &ey);
    EXPECT_FLOAT_EQ(ex, 10 + 2 * c.k) << c.vy;
    EXPECT_FLOAT_EQ(ey, 20 + c.vy * c.k) << c.vy;
  }
}

TEST_F(Predictors, DefendersMoveInFrontOfARisingBallAndAsideOfAFallingOne) {
  GameStateBlock& g = GameState();
  struct Case {
    float x, y, vx, vy;
    uint32_t lock;
    float targetBefore;
    uint32_t flag;
    float target;
  } cases[] = {
      {300, 500, 100, -200, 0, 0, 1, 495},         // rising: where it enters the row's box
      {300, 500, 100, 200, 0, 0, 0, 0},            // falling below the row: no move
      {300, 50, 100, 200, 0, 0, 1, 1000},          // falling, will cross left of the middle
      {700, 50, 100, 200, 0, 0, 1, 0},             // ... right of it
      {700, 50, 5000, 20, 0, 77, 1, 77},           // falling past the row's far end: flag only
      {420, 880, 0, 0, 3000, 400, 1, 420},         // riding: above the ball
      {405, 880, 0, 0, 3000, 400, 0, 400},         // riding, close enough already
  };
  for (const Case& c : cases) {
    AddBall(0, c.x, c.y, c.x, c.y, c.vx, c.vy).lockTime = c.lock;
    g.defenderTargetX = c.targetBefore;
    g.defenderPeriod = 0;
    DefenderPredictBall();
    EXPECT_EQ(g.defenderAimFlag, c.flag) << c.x << " " << c.vy;
    EXPECT_NEAR(g.defenderTargetX, c.target, 1e-3f) << c.x << " " << c.vy;
    EXPECT_EQ(g.defenderPeriod, uint32_t(g.AITime0));
  }
}

TEST_F(Predictors, WithNoActiveBallSlotZerosLastValuesAreTracked) {
  GameStateBlock& g = GameState();
  BallRecord& zero = AddBall(0, 300, 500, 300, 500, 0, -200);
  zero.active = 0;
  DefenderPredictBall();
  EXPECT_EQ(g.defenderAimFlag, 1u);
  EXPECT_FLOAT_EQ(g.defenderTargetX, 300.0f);
  // An active ball in a later slot is tracked instead.
  AddBall(3, 600, 500, 600, 500, 0, -200);
  DefenderPredictBall();
  EXPECT_FLOAT_EQ(g.defenderTargetX, 600.0f);
}

TEST_F(Predictors, TheAutopilotFollowsAFallingBallEvenANearlyLevelOne) {
  // From y 750 to the paddle line at 900; a vertical speed of 0.001 gets
  // there only through the longest ray.
  struct Case {
    float x, y, vx, vy;
    int32_t aiming;
    float aim;
  } cases[] = {
      {500, 750, 100, 300, 1, (550.0f) * 0.8f},
      {500, 750, 0.0005f, 0.001f, 1, (575.0f) * 0.8f},
      {500, 690, 100, 300, 1, 400.0f},   // not yet low enough: parks instead
      {500, 750, 100, -300, 1, 400.0f},  // rising: parks
  };
  for (const Case& c : cases) {
    AutopilotAimAt(-1);
    AddBall(0, c.x, c.y, c.x, c.y, c.vx, c.vy);
    AutopilotMove();
    EXPECT_EQ(AutopilotView().aiming, c.aiming) << c.vy;
    EXPECT_NEAR(AutopilotView().aim, c.aim, 1e-2f) << c.vy;
    EXPECT_EQ(AutopilotView().period, AutopilotPeriodMs);
  }
  // A falling ball that misses the paddle line's box keeps the aim.
  AutopilotAimAt(123);
  AddBall(0, 500, 750, 500, 750, 1e5f, 300);
  AutopilotMove();
  EXPECT_EQ(AutopilotView().aiming, 0);
  EXPECT_FLOAT_EQ(AutopilotView().aim, 123.0f);
}

TEST_F(Predictors, TheDemoParksWhereNoShotIsAimed) {
  // Candidates in order: the middle (500), then 100, 200, ... 900; a shot
  // aimed less than 200 from one makes it unsafe.
  struct Case {
    std::vector<float> targets;
    float aim;
  } cases[] = {
      {{}, 400.0f},
      {{699}, 80.0f},   // 199 from the middle: x 100
      {{700}, 400.0f},  // 200 is far enough
      {{500, 100, 300}, 560.0f},
      {{100, 290, 500, 710, 900}, 320.0f},  // none safe: x 400 has most room, 100
  };
  AddBall(0, 500, 300, 500, 300, 0, -300);
  for (const Case& c : cases) {
    ProjectilesClear();
    for (float t : c.targets) ShotAimedAt(t);
    ASSERT_EQ(ProjectileSpawn(15, 50, 900, 50, 0, 0, 0), 1);  // the player's own shots do not count
    AutopilotMove();
    EXPECT_EQ(AutopilotView().aiming, 1);
    EXPECT_FLOAT_EQ(AutopilotView().aim, c.aim) << c.targets.size();
  }
}

TEST_F(Predictors, APlaneWithoutWidthAimsAtTheMiddle) {
  for (PlayPlaneRect plane : {PlayPlaneRect{500, 0, 500, 1000}, PlayPlaneRect{600, 0, 400, 1000}}) {
    PlayPlane() = plane;
    AddBall(0, 500, 750, 500, 750, 100, 300);  // falling towards the paddle line
    AutopilotMove();
    EXPECT_FLOAT_EQ(AutopilotView().aim, 400.0f);
    AddBall(0, 500, 300, 500, 300, 0, -300);  // parking
    ShotAimedAt(500);
    AutopilotMove();
    EXPECT_FLOAT_EQ(AutopilotView().aim, 400.0f);
    ProjectilesClear();
  }
}

TEST_F(Predictors, TheDemoLaunchesARidingBallAndFiresOnce) {
  GameStateBlock& g = GameState();
  g.MaxBallSpeed = 400.0f;
  struct Case {
    uint32_t appear;
    int32_t halfWidth, rockets, lasers;
    uint32_t laserTimer;
    bool launched;
    uint32_t rocketTimer, laserTimerAfter;
    int sound32, sound20;
  } cases[] = {
      {0, 50, 2, 5, 0, true, 1, 0, 1, 0},    // a rocket first
      {0, 50, 0, 5, 0, true, 0, 1, 0, 1},    // else a laser pair
      {0, 50, 0, 5, 40, true, 0, 40, 0, 0},  // a laser salvo already running
      {0, 0, 2, 5, 0, true, 0, 0, 0, 0},     // no paddle: launch only
      {300, 50, 2, 5, 0, false, 0, 0, 0, 0}, // the paddle still materialises
  };
  for (const Case& c : cases) {
    sounds.Clear();
    BallRecord& b = AddBall(0, 500, 890, 500, 890, 0, 0);
    b.lockTime = 3000;
    b.lockOffset = 10;
    AddBall(4, 520, 890, 520, 890, 0, 0).lockTime = 3000;
    g.startLockTime = 3000;
    g.paddleAppearTime = int32_t(c.appear);
    g.halfWidth = c.halfWidth;
    g.rocketsLeft = c.rockets;
    g.laserShotsLeft = c.lasers;
    g.rocketSalvoTimer = 0;
    g.laserSalvoTimer = c.laserTimer;
    AutopilotAimAt(77);
    AutopilotMove();
    EXPECT_EQ(b.lockTime == 0, c.launched) << c.appear;
    EXPECT_EQ(g.BallTable[4].lockTime == 0, c.launched);
    if (c.launched) {
      EXPECT_LT(b.vy, 0.0f);
      EXPECT_EQ(g.startLockTime, 0u);
    }
    EXPECT_EQ(g.rocketSalvoTimer, c.rocketTimer);
    EXPECT_EQ(g.laserSalvoTimer, c.laserTimerAfter);
    EXPECT_EQ(SoundCount(32), c.sound32);
    EXPECT_EQ(SoundCount(20), c.sound20);
    EXPECT_FLOAT_EQ(AutopilotView().aim, 77.0f);
    EXPECT_EQ(AutopilotView().aiming, 0);
  }
}

TEST_F(Predictors, TheJitterIsRenewedEveryFourthMoveAndOnlyInTheDemo) {
  GameStateBlock& g = GameState();
  g.halfWidth = 60;
  AddBall(0, 500, 300, 500, 300, 0, -300);
  AutopilotStateForTest().jitter = -1.0f;
  for (int call = 1; call <= 12; ++call) {
    const float before = AutopilotView().jitter;
    AutopilotMove();
    if (call % 4 == 0) {
      EXPECT_GE(AutopilotView().jitter, 0.0f);
      EXPECT_LE(AutopilotView().jitter, 42.0f);
    } else {
      EXPECT_EQ(AutopilotView().jitter, before) << call;
    }
  }
  g.screen = GameScreenPlaying;
  AutopilotReset();
  AutopilotMove();
  EXPECT_EQ(AutopilotView().period, 0u);
  EXPECT_EQ(AutopilotView().jitterCounter, 0u);
}

}  // namespace
