// Ball physics: reset, launch, split, minimum speed and the free step with
// its walls, bumper, bottom, paddle bounce, side push and magnet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "support/sound_recorder.h"
#include "core/random.h"
#include "game/balls.h"
#include "game/effects.h"
#include "game/state.h"

namespace {

// Runs the ball routines against the global game state and checks position, velocity, return code
// and the sound and effect logs after a step. SetUp rebuilds that state before each test, with a
// play plane of 100..700 by 50..560 and a paddle 100 wide centred at 400, 500. A test then changes
// the few tunables it is about, places balls with Free and calls the routine directly, with no
// frame loop. The logs add up until cleared, so tests that step several balls clear them before
// counting or count the running total.
class BallsTest : public ::testing::Test {
 protected:
  SoundRecorder sounds;

  void SetUp() override {
    GameStateInit();
    BallsReset();
    // A fixed seed makes the random lock offsets, split directions and jitter the same on each
    // run.
    RandomSetState(12345);
    sounds.Clear();
    EffectLogReset();
    PlayPlane() = PlayPlaneRect{100, 50, 700, 560};
    GameStateBlock& g = GameState();
    g.MaxBallSpeed = 400.0f;
    g.BoundKX = 0.8f;
    g.BoundKY = 0.6f;
    g.MinBoundKY = 0.5f;
    g.BallRadius0 = 8.0f;
    g.StartLockTime = 3;
    g.BallLockDY = -10;
    g.PaddleRandomStart = 0.5f;
    g.PaddleW23 = 40;
    g.halfWidth = 50;
    g.paddleX = 400.0f;
    g.previousPaddleX = 400.0f;
    g.paddleY = 500.0f;
    g.SafetyY0 = 530;
    g.MinBallSpeedX = 5.0f;
    g.MinBallSpeedY = 50.0f;
    g.BallSpeedXAdd = 3.0f;
    g.BallSpeedYAdd = 20.0f;
    g.BallRotSpeedDecayWall = 0.5f;
    g.BallRotSpeedDecayPaddle = 0.25f;
    g.BallSplitRandK = 0.5f;
  }

  // A free ball at (x, y) moving (vx, vy), no spin.
  BallRecord& Free(int slot, float x, float y, float vx, float vy) {
    // The reference points into the live table, so later steps and splits are seen through it. The
    // record is cleared first so that no lock, fireball time or spin is left over when a slot is
    // used again.
    BallRecord& b = GameState().BallTable[slot];
    b = BallRecord{};
    b.active = 1;
    b.radius = 8.0f;
    b.x = b.previousX = x;
    b.y = b.previousY = y;
    b.vx = vx;
    b.vy = vy;
    b.ballMap.textureSlot = 4;  // no texture: no roll
    return b;
  }

  // A bounce counts whichever of the two sound slots it played.
  int Bounces() { return sounds.Count(0) + sounds.Count(1); }
};

TEST_F(BallsTest, ResetOnPaddleRidesThePaddleAndIgnoresSlotsPastTheTable) {
  GameStateBlock& g = GameState();
  g.BallTable[3].vx = 7.0f;
  BallResetOnPaddle(3);
  const BallRecord& b = g.BallTable[3];
  EXPECT_EQ(b.active, 1);
  // StartLockTime is in seconds and the lock in milliseconds: 3 becomes 3000. The y below is
  // paddleY plus BallLockDY, 500 - 10 = 490.
  EXPECT_EQ(b.lockTime, 3000u);
  EXPECT_FLOAT_EQ(b.x, 400.0f);
  EXPECT_FLOAT_EQ(b.y, 490.0f);
  EXPECT_FLOAT_EQ(b.previousY, 490.0f);
  EXPECT_FLOAT_EQ(b.radius, 8.0f);
  // The random start offset is bounded by PaddleRandomStart times PaddleW23, here 20 units to
  // either side.
  EXPECT_LE(std::fabs(b.lockOffset), 0.5f * 40.0f);
  EXPECT_FLOAT_EQ(b.vx, 7.0f);  // velocity kept until the launch

  // Comparing the whole state block shows that a bad slot writes nothing anywhere, not just
  // nothing in the table. Slot 16 is the first one past the end, and 0xFFFFFFFF is what -1 becomes
  // as an unsigned slot.
  GameStateBlock before = g;
  BallResetOnPaddle(16);
  BallResetOnPaddle(0xFFFFFFFFu);
  EXPECT_EQ(0, std::memcmp(&before, &g, sizeof g));
}

TEST_F(BallsTest, LaunchLeansWithTheOffsetAndGoesStraightUpWithoutPaddle) {
  // With r = offset / halfWidth, vx is r x BoundKX x MaxBallSpeed and vy is -(1 - |r| x BoundKY) x
  // MaxBallSpeed, the bracket never below MinBoundKY. For offset -25, r is -0.5, which gives vx
  // -160 and vy -0.7 x 400 = -280.
  struct Case {
    int32_t halfWidth;
    float offset, vx, vy;
  } cases[] = {
      {50, 0.0f, 0.0f, -400.0f},                     // centre: straight up at full speed
      {50, 50.0f, 0.8f * 400.0f, -400.0f * 0.5f},    // edge: 1 - 0.6 is raised to 0.5
      {50, -25.0f, -0.4f * 400.0f, -400.0f * 0.7f},  // half way to the left edge
      {0, 30.0f, 0.0f, -400.0f},                     // no paddle: no division by zero
  };
  for (const Case& c : cases) {
    GameState().halfWidth = c.halfWidth;
    BallRecord b{};
    BallLaunch(&b, c.offset);
    EXPECT_FLOAT_EQ(b.vx, c.vx) << c.halfWidth << " " << c.offset;
    EXPECT_FLOAT_EQ(b.vy, c.vy) << c.halfWidth << " " << c.offset;
  }
}

TEST_F(BallsTest, SplitIntoEightFansOverTheUpperHalfCircle) {
  // The speed is 50 (a 30-40-50 triangle), and the new balls must keep it whatever their
  // direction.
  BallRecord& src = Free(0, 300.0f, 300.0f, 30.0f, -40.0f);
  src.fireballTime = 500;
  src.spinZ = 2.0f;
  EXPECT_EQ(BallSplit(&src, 8), 1);
  for (int i = 0; i < 8; ++i) {
    const BallRecord& b = GameState().BallTable[1 + i];
    EXPECT_EQ(b.active, 1);
    // Fireball time and spin stay with the source ball; the new ones start without them.
    EXPECT_EQ(b.fireballTime, 0u);
    EXPECT_EQ(b.spinZ, 0.0f);
    EXPECT_FLOAT_EQ(b.x, 300.0f);
    // Screen y grows downwards, so vy is negated to get an ordinary angle. Eight balls share 180
    // degrees in steps of 22.5, starting half a step in, so they run from 11.25 to 168.75 and none
    // flies flat.
    double deg = std::atan2(-b.vy, b.vx) * 180.0 / M_PI;
    EXPECT_NEAR(deg, 11.25 + 22.5 * i, 1e-3);
    EXPECT_NEAR(std::hypot(b.vx, b.vy), 50.0, 1e-3);
  }
  EXPECT_EQ(GameState().BallTable[9].active, 0);
}

TEST_F(BallsTest, SplitStopsWhenTheTableIsFull) {
  // Slots 0 to 14 are taken, which leaves room for one of the eight. The split reports 0, yet the
  // ball that did fit stays in play, so a 0 does not mean that nothing was made.
  for (int i = 0; i < 15; ++i) Free(i, 300.0f, 300.0f, 10.0f, -100.0f);
  EXPECT_EQ(BallSplit(&GameState().BallTable[0], 8), 0);
  EXPECT_EQ(GameState().BallTable[15].active, 1);
}

TEST_F(BallsTest, SplitIntoOneMirrorsAFastBallAndPushesASlowOneSideways) {
  BallRecord& fast = Free(0, 300.0f, 300.0f, 100.0f, -200.0f);
  EXPECT_EQ(BallSplit(&fast, 1), 1);
  const BallRecord& made = GameState().BallTable[1];
  // The fast ball's x speed is mirrored, and its y speed is scaled by a random factor between
  // BallSplitRandK (0.5) and 1.
  EXPECT_FLOAT_EQ(made.vx, -100.0f);
  EXPECT_LE(made.vy, -100.0f);  // drawn in [-200, -100]
  EXPECT_GE(made.vy, -200.0f);

  BallRecord& slow = Free(2, 300.0f, 300.0f, 10.0f, -200.0f);
  EXPECT_EQ(BallSplit(&slow, 1), 1);
  float vx = GameState().BallTable[3].vx;
  // The push is 160 to a random side: 10 + 160 = 170 or 10 - 160 = -150. Slots 0 to 2 are in use,
  // so the new ball lands in slot 3.
  EXPECT_TRUE(std::fabs(vx - 170.0f) < 1e-3f || std::fabs(vx + 150.0f) < 1e-3f) << vx;
}

TEST_F(BallsTest, MinimumSpeedPushesFlatBallsAndJittersTheRest) {
  float vx = 2.0f, vy = -10.0f;
  // Both parts are under their minimum, so each gets its add once, in the direction it already
  // has: 2 + 3 = 5 and -10 - 20 = -30. The y speed is still under 50 afterwards, so one call need
  // not reach the minimum.
  BallEnforceMinSpeed(0.0f, &vx, &vy);
  EXPECT_FLOAT_EQ(vx, 5.0f);
  EXPECT_FLOAT_EQ(vy, -30.0f);

  // Above both minimums the speed is only jittered, by up to a tenth of each part: 10 on x and 20
  // on y.
  GameState().BallRandomReflK = 0.1f;
  vx = -100.0f;
  vy = 200.0f;
  BallEnforceMinSpeed(0.0f, &vx, &vy);
  EXPECT_NEAR(vx, -100.0f, 10.0f);
  EXPECT_NEAR(vy, 200.0f, 20.0f);
}

TEST_F(BallsTest, WallsAndTopReflectWithSoundAndSparkOnlyWhenMovingIntoThem) {
  struct Case {
    float x, y, vx, vy;
    float wantX, wantY, wantVx, wantVy;
    int sounds;
    float sparkX, sparkY;
  } cases[] = {
      {105.0f, 300.0f, -100.0f, -100.0f, 100.0f, 300.0f - 10.0f, 100.0f, -100.0f, 1, 100.0f - 8.0f + 7.0f, 290.0f},
      {50.0f, 300.0f, 100.0f, -100.0f, 100.0f, 290.0f, 100.0f, -100.0f, 0, 0, 0},  // already leaving
      {695.0f, 300.0f, 100.0f, 100.0f, 700.0f, 310.0f, -100.0f, 100.0f, 1, 700.0f + 8.0f - 7.0f, 310.0f},
      {400.0f, 55.0f, 100.0f, -100.0f, 410.0f, 50.0f, 100.0f, 100.0f, 1, 410.0f, 50.0f},
  };
  for (const Case& c : cases) {
    sounds.Clear();
    EffectLogReset();
    BallRecord& b = Free(0, c.x, c.y, c.vx, c.vy);
    b.spinX = 1.0f;
    b.spinZ = 1.0f;  // decays to 0 first (decay 0), then scaled on a bounce
    GameState().BallRotSpeedDecay = 0.0f;
    EXPECT_EQ(BallStep(&b, 0.1f), BallStepWall);
    EXPECT_NEAR(b.x, c.wantX, 1e-2f);
    EXPECT_NEAR(b.y, c.wantY, 1e-2f);
    EXPECT_NEAR(b.vx, c.wantVx, 1.0f);
    EXPECT_NEAR(b.vy, c.wantVy, 1.0f);
    EXPECT_FLOAT_EQ(b.previousX, c.x);
    EXPECT_EQ(Bounces(), c.sounds);
    ASSERT_EQ(EffectLogView().count, uint32_t(c.sounds));
    if (c.sounds) {
      EXPECT_EQ(EffectLogView().entries[0].type, 3u);
      EXPECT_EQ(EffectLogView().entries[0].drop, 0);
      EXPECT_NEAR(EffectLogView().entries[0].x, c.sparkX, 1e-2f);
      EXPECT_NEAR(EffectLogView().entries[0].y, c.sparkY, 1e-2f);
      EXPECT_LT(b.spinZ, 0.6f);  // halved by the wall
    }
  }
}

TEST_F(BallsTest, SafetyBumperServesOnce) {
  GameState().safetyBumper = 1;
  GameState().halfWidth = 0;  // no paddle in the way
  // 520 + 20 = 540 passes the bumper line at 530 but not the bottom at 560, so the bounce can come
  // only from the bumper.
  BallRecord& b = Free(0, 400.0f, 520.0f, 0.0f, 200.0f);
  EXPECT_EQ(BallStep(&b, 0.1f), BallStepWall);
  EXPECT_FLOAT_EQ(b.y, 530.0f);
  EXPECT_LT(b.vy, 0.0f);
  EXPECT_EQ(GameState().safetyBumper, 0u);
  EXPECT_EQ(Bounces(), 1);

  // The bumper is now used up: 525 + 20 = 545 flies on freely, and the next step reaches 565, past
  // the bottom, which frees the slot.
  b.vy = 200.0f;
  b.y = 525.0f;
  EXPECT_EQ(BallStep(&b, 0.1f), BallStepFree);
  EXPECT_GT(b.y, 530.0f);
  EXPECT_EQ(BallStep(&b, 0.1f), BallStepLost);  // past 560
  EXPECT_EQ(b.active, 0);
}

TEST_F(BallsTest, InactiveBallOnlyTakesItsPositionAsPrevious) {
  BallRecord& b = Free(0, 300.0f, 300.0f, 100.0f, 100.0f);
  b.active = 0;
  b.previousX = 0.0f;
  EXPECT_EQ(BallStep(&b, 0.1f), BallStepFree);
  EXPECT_FLOAT_EQ(b.x, 300.0f);
  EXPECT_FLOAT_EQ(b.previousX, 300.0f);
}

TEST_F(BallsTest, PaddleBouncesABallThatCrossedTheLineEvenFarBelowIt) {
  GameStateBlock& g = GameState();
  g.paddleX = 410.0f;
  g.previousPaddleX = 400.0f;  // moving right by 10 units in 0.1 s
  g.BallRotSpeedFactorZ = 0.01f;
  // The ball ends at 490 + 160 = 650, which would be past the usual bottom at 560.
  PlayPlane().Plane2Dy2 = 800;  // room below the paddle for the whole zone
  // From 10 above the line to 150 below it in one step: still within 20 radii.
  BallRecord& b = Free(0, 430.0f, 490.0f, 0.0f, 1600.0f);
  EXPECT_EQ(BallStep(&b, 0.1f), BallStepPaddle);
  EXPECT_FLOAT_EQ(b.y, 500.0f);
  // The bounce uses the offset from the paddle's new place: 430 - 410 = 20 of a half width of 50,
  // so vx is 0.4 x 0.8 x 400 = 128.
  EXPECT_FLOAT_EQ(b.vx, 20.0f / 50.0f * 0.8f * 400.0f);
  EXPECT_LT(b.vy, 0.0f);
  EXPECT_FLOAT_EQ(b.previousY, 490.0f);
  EXPECT_NEAR(b.spinZ, 100.0f * 0.01f, 1e-4f);  // paddle speed 100 units/s
  EXPECT_EQ(Bounces(), 1);
  ASSERT_EQ(EffectLogView().count, 1u);
  EXPECT_FLOAT_EQ(EffectLogView().entries[0].y, 500.0f + 8.0f - 7.0f);

  // 21 radii below the line is out of the paddle's reach.
  BallRecord& far = Free(1, 430.0f, 490.0f, 0.0f, 1780.0f);
  EXPECT_EQ(BallStep(&far, 0.1f), BallStepFree);
  EXPECT_FLOAT_EQ(far.y, 668.0f);
}

TEST_F(BallsTest, BallBelowTheLineIsPushedOutSidewaysNotBounced) {
  // The ball starts at y 505, already under the paddle line at 500, so it has not crossed it in
  // this step. It is moved to the paddle's edge plus its radius, 410 + 50 + 8 = 468 in the first
  // row, and vx changes sign.
  struct Case {
    float paddleX, previousPaddleX, ballX, previousBallX, vx;
    float wantX, wantVx;
  } cases[] = {
      {410.0f, 400.0f, 450.0f, 460.0f, -30.0f, 410.0f + 50.0f + 8.0f, 30.0f},   // paddle right, ball right
      {410.0f, 400.0f, 360.0f, 350.0f, -30.0f, 410.0f - 50.0f - 8.0f, 30.0f},   // paddle right, ball left
      {390.0f, 400.0f, 350.0f, 350.0f, 30.0f, 390.0f - 50.0f - 8.0f, -30.0f},   // paddle left, ball left
      {400.0f, 400.0f, 440.0f, 440.0f, -30.0f, 400.0f + 50.0f + 8.0f, 30.0f},   // paddle at rest, ball right
  };
  for (const Case& c : cases) {
    GameStateBlock& g = GameState();
    g.paddleX = c.paddleX;
    g.previousPaddleX = c.previousPaddleX;
    BallRecord& b = Free(0, c.ballX, 505.0f, c.vx, 0.0f);
    b.previousX = c.previousBallX;
    // Without this the minimum y speed could act on a ball that flies flat.
    g.MinBallSpeedY = 0.0f;
    sounds.Clear();
    EXPECT_EQ(BallStep(&b, 0.01f), BallStepFree);
    EXPECT_NEAR(b.x, c.wantX, 1e-3f) << c.ballX;
    EXPECT_NEAR(b.vx, c.wantVx, 1e-3f) << c.ballX;
    EXPECT_EQ(Bounces(), 0);
  }
}

TEST_F(BallsTest, MagnetCatchesTheFirstBallAndFireballPassesToIt) {
  GameStateBlock& g = GameState();
  g.magnetTime = 2500;
  g.fireballTime = 900;
  // 495 + 20 = 515 crosses the line at 500. The catch puts the ball back at the lock height of 490
  // and keeps its distance from the paddle centre, 420 - 400 = 20, as the lock offset.
  BallRecord& b = Free(0, 420.0f, 495.0f, 0.0f, 200.0f);
  EXPECT_EQ(BallStep(&b, 0.1f), BallStepPaddle);
  EXPECT_EQ(b.lockTime, 2500u);
  EXPECT_FLOAT_EQ(b.y, 490.0f);
  EXPECT_FLOAT_EQ(b.previousY, 490.0f);
  EXPECT_FLOAT_EQ(b.lockOffset, 20.0f);
  EXPECT_EQ(b.fireballTime, 900u);
  EXPECT_EQ(BallCountLocked(), 1);

  // With one ball held already the next one bounces on.
  BallRecord& c = Free(1, 380.0f, 495.0f, 0.0f, 200.0f);
  EXPECT_EQ(BallStep(&c, 0.1f), BallStepPaddle);
  EXPECT_EQ(c.lockTime, 0u);
  EXPECT_LT(c.vy, 0.0f);
}

TEST_F(BallsTest, TheFakeSpeedFactorGrowsUpTheTable) {
  GameStateBlock& g = GameState();
  g.halfWidth = 0;
  g.MinBallSpeedY = 0.0f;
  g.BallSpeedFakeK = 0.0f;
  BallRecord& b = Free(0, 400.0f, 300.0f, 0.0f, 100.0f);
  BallStep(&b, 0.1f);
  EXPECT_FLOAT_EQ(b.y, 310.0f);

  g.BallSpeedFakeK = 0.5f;
  // The ball starts at the top of the plane, where the factor is 1 + BallSpeedFakeK = 1.5, so a
  // step of 10 becomes 15. It moves down, so the top wall does not reflect it.
  BallRecord& top = Free(1, 400.0f, 50.0f, 0.0f, 100.0f);
  BallStep(&top, 0.1f);
  EXPECT_FLOAT_EQ(top.y, 50.0f + 10.0f * 1.5f);
}

TEST_F(BallsTest, SpinTurnsTheFlightAndRollsTheTexture) {
  GameStateBlock& g = GameState();
  g.halfWidth = 0;
  g.BallDZAdAngleK = 1.0f;
  g.BallRotSpeedDecay = 0.0f;
  BallTextureSetExtent(0, 64, 32);
  BallRecord& b = Free(0, 400.0f, 300.0f, 100.0f, 0.0f);
  // Free gives slot 4, which has no texture; rolling needs the slot whose extent was set above.
  b.ballMap.textureSlot = 0;
  b.spinZ = 1.0f;
  b.spinX = 0.5f;
  BallStep(&b, 0.1f);
  // spin z after the motion term: 1 + 100 x 0.002 x 0.1 = 1.02; turn 0.102 rad
  EXPECT_NEAR(std::atan2(-b.vy, b.vx), 0.102, 1e-4);
  EXPECT_NEAR(std::hypot(b.vx, b.vy), 100.0, 1e-3);
  EXPECT_NEAR(b.ballMap.angle, 1.5f, 1e-5f);
  // k is about 7.6, under half the texture height of 32, so v is not wrapped in this run.
  float k = 64.0f / (2.0f * 3.1415927f) * 0.5f * 1.5f;
  EXPECT_NEAR(b.ballMap.u, 0.0f, 1e-4f);  // sin(0) x k, before the turn
  EXPECT_NEAR(b.ballMap.v, k > 16.0f ? k - 32.0f : k, 1e-3f);
}

}  // namespace
