/*
 * Drives single units through straight moves, path flights and overlays, and checks the shots that
 * groups fire. A start call puts the unit into a moving state, and UnitMove then advances it by
 * seconds until it falls back to UnitIdle. The path time, the clock and the projectile log are
 * shared by the units, so the tests set or reset them before they count on them. A flight works on
 * the unit's own copy of a path, which leaves the level's path intact for the next start.
 */
#include <gtest/gtest.h>

#include "units_world.h"

namespace {

class UnitMotionTest : public UnitWorld {
 protected:
  void SetUp() override {
    UnitWorld::SetUp();
    Level("ACTIONS\nWAIT 100\nENDLEVEL\n");
  }
};

TEST_F(UnitMotionTest, StraightMoveAndPathTimeZero) {
  UnitRecord& u = Put(0, 1, 1, 100, 100);
  UnitMotionSetPathTime(2.0f);
  UnitMoveToStart(&u, 300, 500);
  EXPECT_EQ(u.state, UnitMoveTo);
  // Half of the 2 s path time covers half the way from (100, 100) to (300, 500), which is (200,
  // 300).
  UnitMove(&u, 1.0f);
  EXPECT_FLOAT_EQ(u.x, 200);
  EXPECT_FLOAT_EQ(u.y, 300);
  UnitMove(&u, 1.0f);
  EXPECT_EQ(u.state, UnitIdle);
  EXPECT_FLOAT_EQ(u.x, 300);

  // With a path time of 0 the first step already ends the move on its target, without a division
  // by zero showing up in the position.
  UnitMotionSetPathTime(0);
  UnitMoveToStart(&u, 10, 20);
  UnitMove(&u, 0.02f);
  EXPECT_EQ(u.state, UnitIdle);
  EXPECT_FLOAT_EQ(u.x, 10);
  EXPECT_FLOAT_EQ(u.y, 20);

  // A removed unit does not start.
  u.state = UnitRemoved;
  UnitMoveToStart(&u, 500, 500);
  EXPECT_EQ(u.state, UnitRemoved);
}

TEST_F(UnitMotionTest, PathStartNeedsAUsablePath) {
  UnitRecord& u = Put(0, 1, 1, 100, 100);
  Path(2, {{0, 0}});
  // Index 2 is in range but has a single point, which PathEvaluate would accept and a path start
  // does not. The others lie outside the table, and the state must stay idle for all of them.
  for (int32_t index : {2, -1, 16, 1000, INT32_MIN}) {
    u.pathIndex = index;
    EXPECT_EQ(UnitPathStart(&u, 0), 0) << index;
    EXPECT_EQ(u.state, UnitIdle);
  }
  Path(3, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  u.pathIndex = 3;
  // Starting with 1 selects the waiting state and keeps pathIndex, whereas the start with 0 in the
  // next test clears it to -1.
  ASSERT_EQ(UnitPathStart(&u, 1), 1);
  EXPECT_EQ(u.state, UnitPathByWait);
  EXPECT_EQ(u.pathIndex, 3);
  UnitMotionSetPathTime(8.0f);
  EXPECT_FLOAT_EQ(u.duration, 8.0f);
  // Half the flight: point 2 of the four.
  UnitMove(&u, 4.0f);
  // Path points are offsets from where the unit stood: (100, 100) plus point 2, also (100, 100),
  // gives (200, 200).
  EXPECT_NEAR(u.x, 200, 1e-3);
  EXPECT_NEAR(u.y, 200, 1e-3);
  UnitMove(&u, 4.0f);
  EXPECT_EQ(u.state, UnitIdle);
}

TEST_F(UnitMotionTest, NonTargetFliesItsLastPathAgain) {
  UnitRecord& u = Put(0, 20, 1, 100, 100);
  Path(1, {{0, 0}, {50, 0}, {50, 50}});
  u.pathIndex = 1;
  ASSERT_EQ(UnitPathStart(&u, 0), 1);
  EXPECT_EQ(u.pathIndex, -1);
  EXPECT_EQ(u.path.count, 3u);
  UnitMove(&u, 9.0f);
  EXPECT_EQ(u.state, UnitIdle);
  u.x = 400;
  // pathIndex is -1 by now, so this start can rely only on the path kept in the unit.
  ASSERT_EQ(UnitPathStart(&u, 0), 1);
  EXPECT_EQ(u.state, UnitPathByMoveCPath);
  EXPECT_FLOAT_EQ(u.x, 400);  // from where it is
}

TEST_F(UnitMotionTest, FirePointFiresOncePerFlight) {
  Path(0, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {-50, 50}}, {3});
  UnitRecord& u = Put(0, 1, 4, 100, 100);
  UnitMotionSetPathTime(5.0f);
  for (int flight = 0; flight < 2; ++flight) {
    u.pathIndex = 0;
    ASSERT_EQ(UnitPathStart(&u, 0), 1);
    int fired = 0;
    // Sixty steps of 0.1 s outlast the 5 s flight, so a second shot near its end would be counted
    // too. Clearing firing before each step makes the sum count the steps that raise it.
    for (int step = 0; step < 60; ++step) {
      u.firing = 0;
      UnitMove(&u, 0.1f);
      fired += u.firing;
    }
    EXPECT_EQ(fired, 1) << flight;
    // The fire point is used up in the unit's copy, while the level still holds 3. The second
    // flight fires again because its start takes a fresh copy.
    EXPECT_EQ(u.path.firePoints[0], -1);
    EXPECT_EQ(CurrentLevelView().paths[0].firePoints[0], 3);
  }
}

TEST_F(UnitMotionTest, OverlayOutOfRangeOrEmptyRunsPlain) {
  UnitRecord& u = Put(0, 1, 1, 0, 0);
  UnitMotionSetPathTime(2.0f);
  for (int32_t overlay : {-1, -7, 16, 5}) {  // path 5 is empty
    u.x = u.y = 0;
    u.overlayIndex = overlay;
    u.overlayRepeats = 2;
    UnitMoveToStart(&u, 100, 0);
    UnitMove(&u, 1.0f);
    EXPECT_FLOAT_EQ(u.x, 50) << overlay;
    EXPECT_FLOAT_EQ(u.y, 0) << overlay;
  }
  // Three equal points make the blend constant, so the overlay adds 10 to y at whatever phase it
  // is read.
  Path(4, {{0, 10}, {0, 10}, {0, 10}});
  u.x = u.y = 0;
  u.overlayIndex = 4;
  UnitMoveToStart(&u, 100, 0);
  UnitMove(&u, 1.0f);
  EXPECT_NEAR(u.y, 10, 1e-4);
}

TEST_F(UnitMotionTest, ShotsByMode) {
  struct Case {
    int32_t mode;
    uint32_t soundLo;
  } cases[] = {{1, 14}, {2, 12}, {3, 16}};
  // Both sounds of the pair already play: the shot must start one again.
  sounds.Device().Config().endOneShotsAtOnce = 0;
  for (const Case& c : cases) {
    SoundPlay(c.soundLo, 0, 0, 0, 0);
    SoundPlay(c.soundLo + 1, 0, 0, 0, 0);
    // Empties the record of the two sounds just started, so that Plays() holds the shot's own
    // sound alone.
    sounds.Clear();
    ProjectileLogReset();
    UnitFireShot(7, c.mode, 300, 200);
    ASSERT_EQ(ProjectileLogView().count, 1u);
    const ProjectileLogEntry& p = ProjectileLogView().entries[0];
    EXPECT_EQ(p.type, 7);
    EXPECT_EQ(p.hostile, 1);
    // The target height is 1080 in all three modes; the mode decides the target's x.
    EXPECT_FLOAT_EQ(p.targetY, 900 * 1.2f);
    if (c.mode == 1) {
      EXPECT_FLOAT_EQ(p.targetX, 300);
    }
    if (c.mode == 2) {
      EXPECT_FLOAT_EQ(p.targetX, 500);
    }
    if (c.mode == 3) {
      EXPECT_GE(p.targetX, 50);
      EXPECT_LT(p.targetX, 950);
    }
    ASSERT_EQ(sounds.Plays().size(), 1u);
    EXPECT_GE(sounds.Plays()[0].slot, c.soundLo);
    EXPECT_LE(sounds.Plays()[0].slot, c.soundLo + 1);
    EXPECT_EQ(sounds.Plays()[0].restart, 1);
  }
  ProjectileLogReset();
  UnitFireShot(7, 0, 1, 1);
  UnitFireShot(7, 9, 1, 1);
  EXPECT_EQ(ProjectileLogView().count, 0u);
}

TEST_F(UnitMotionTest, FireChoosesTheNearestWithAShotMode) {
  Put(0, 4, 2, 500, 100);  // shot mode 0
  EXPECT_EQ(UnitTypeRow(4)->shotMode, 0);
  // A unit whose type has shot mode 0 is no candidate: it is neither marked nor set firing.
  UnitGroupStartFiring(2);
  EXPECT_EQ(UnitTableStateForTest().units[0].loopMark, 0);
  EXPECT_EQ(UnitTableStateForTest().units[0].firing, 0);

  UnitRecord& far = Put(1, 0, 3, 500, 100);
  UnitRecord& nearer = Put(2, 0, 3, 500, 800);
  UnitRecord& tie = Put(3, 0, 3, 500, 1000);  // as near as slot 2: the lower slot wins
  UnitGroupStartFiring(3);
  // Candidates that lose the choice are still marked. Slots 2 and 3 tie because 800 and 1000 are
  // both 100 away from 900.
  EXPECT_EQ(far.loopMark, 1);
  EXPECT_EQ(tie.loopMark, 1);
  EXPECT_EQ(nearer.firing, 1);
  EXPECT_EQ(nearer.fireStarting, 1);
  EXPECT_EQ(nearer.animFrame, 2);  // first of the start-of-firing animation
  EXPECT_EQ(far.firing, 0);
  EXPECT_EQ(tie.firing, 0);
}

TEST_F(UnitMotionTest, FireFastFanOfTheCounterUnit) {
  UnitRecord& u = Put(0, 57, 6, 400, 300);
  // The hit count sets the number of shots, here three, spread 30 apart in x with the middle one
  // lower.
  u.hitCount = 3;
  GameState().clockNowRounded = 10000;
  UnitGroupFireNow(6);
  ASSERT_EQ(ProjectileLogView().count, 3u);
  const float dx[3] = {-45, -15, 15}, dy[3] = {-30, 0, -30};
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(ProjectileLogView().entries[k].x, 400 + dx[k]);
    EXPECT_FLOAT_EQ(ProjectileLogView().entries[k].y, 300 + dy[k]);
  }
  // Within the interval nothing more; a hit count of 0 fires nothing but
  // restarts the interval.
  GameState().clockNowRounded = 10100;
  UnitGroupFireNow(6);
  EXPECT_EQ(ProjectileLogView().count, 3u);
  u.hitCount = 0;
  GameState().clockNowRounded = 10600;
  UnitGroupFireNow(6);
  EXPECT_EQ(ProjectileLogView().count, 3u);
  EXPECT_EQ(UnitMotionView().lastFanTime, 10600u);
}

}  // namespace
