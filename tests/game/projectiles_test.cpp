// Projectiles: which shots fire, their flight, end and perspective frames,
// the balls sweeping enemy shots, player shots against units (the lower slot
// first, a rocket's blast radius), and the full pool.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects_table.h"
#include "game/projectiles_testing.h"
#include "game/units/unit_motion.h"

namespace {

using effects_table::EffectsTable;

class Projectiles : public EffectsTable {
 protected:
  // The perspective frame of every frame of the shot's flight.
  std::vector<int32_t> Flight(int32_t type, float y0, float y1, int32_t hostile) {
    std::vector<int32_t> frames;
    EXPECT_EQ(ProjectileSpawn(type, 400, y0, 400, y1, hostile, 0), 1);
    const ProjectileRecord& p = ProjectilePoolView()[0];
    for (int i = 0; i < 1000 && p.active; ++i) {
      Run(1, 20);
      if (p.active) frames.push_back(SpriteObjectAt(p.spriteObject)->frame);
    }
    return frames;
  }

  int Sparks() { return EffectLogCount(3); }
};

TEST_F(Projectiles, OnlyLoadedTypesFireAndAFullPoolFiresNothing) {
  ProjectileTypeTableStateForTest()[3].loaded = 0;
  struct Case {
    int32_t type;
    int fired;
  } cases[] = {{0, 1}, {5, 1}, {10, 1}, {19, 1}, {3, 0}, {6, 0}, {20, 0}, {40, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(ProjectileSpawn(c.type, 400, 100, 400, 500, 1, 0), c.fired) << c.type;
  ProjectilesClear();
  EXPECT_EQ(ActiveShots(), 0);
  for (int i = 0; i < ProjectilePoolSize; ++i) ASSERT_EQ(ProjectileSpawn(0, float(i), 100, float(i), 500, 1, 0), 1);
  EXPECT_EQ(ProjectileSpawn(0, 999, 100, 999, 500, 1, 0), 0);
  for (int i = 0; i < ProjectilePoolSize; ++i) EXPECT_FLOAT_EQ(ProjectilePoolView()[i].x, float(i));
}

TEST_F(Projectiles, AShotTakesItsTypesSpeedEnergyAndLaunchSound) {
  CurrentLevelForTest().enemyAttack = 1.5f;
  ProjectileTypeTableStateForTest()[16].speed = 0.1f;  // too slow to mean anything: 500
  struct Case {
    int32_t type, hostile;
    float energy, speed;
  } cases[] = {{0, 1, 60.0f, 1000.0f}, {2, 1, 30.0f, 1000.0f}, {10, 0, 200.0f, 1000.0f}, {15, 0, 10.0f, 1500.0f},
               {16, 0, 10.0f, 500.0f}};
  for (const Case& c : cases) {
    sounds.Clear();
    ASSERT_EQ(ProjectileSpawn(c.type, 100, 400, 400, 0, c.hostile, 7), 1);
    const ProjectileRecord& p = ProjectilePoolView()[0];
    EXPECT_FLOAT_EQ(p.energy, c.energy) << c.type;
    EXPECT_FLOAT_EQ(p.vx, 300.0f / 500.0f * c.speed);
    EXPECT_FLOAT_EQ(p.vy, -400.0f / 500.0f * c.speed);
    ASSERT_EQ(sounds.Plays().size(), 1u);
    EXPECT_EQ(sounds.Plays()[0].slot, uint32_t(ProjectileTypeTableView()[c.type].launchSound));
    EXPECT_FLOAT_EQ(sounds.Plays()[0].x, 100.0f);
    EXPECT_FLOAT_EQ(sounds.Plays()[0].y, 0.0f);
    ProjectilesClear();
  }
  // A shot aimed at its own launch point still has a direction to fly.
  ASSERT_EQ(ProjectileSpawn(0, 100, 400, 100, 400, 1, 0), 1);
  EXPECT_FLOAT_EQ(ProjectilePoolView()[0].vx, 0.0f);
}

TEST_F(Projectiles, AShotEndsWithASparkWherePassingItsTargetBegins) {
  ASSERT_EQ(ProjectileSpawn(0, 400, 100, 400, 145, 1, 0), 1);
  const ProjectileRecord& p = ProjectilePoolView()[0];
  Run(2, 20);  // 120, then 140: 5 short of the target
  EXPECT_EQ(p.active, 1);
  EXPECT_EQ(Sparks(), 0);
  Run(1, 20);  // 160 would be farther off again
  EXPECT_EQ(p.active, 0);
  ASSERT_EQ(Sparks(), 1);
  EXPECT_FLOAT_EQ(EffectLogView().entries[0].y, 140.0f);
  EXPECT_EQ(EffectLogView().entries[0].sound, 1);
  EXPECT_EQ(SpriteObjectAt(p.spriteObject)->layer, -1);
}

TEST_F(Projectiles, AUnitsShotAtThePaddleReachesItsHitZone) {
  // The paddle at (400, 500) tests the shots within y 500..560 and x within
  // its half width + 20; a hit ends the shot there without a spark.
  GameStateBlock& g = GameState();
  CurrentLevelForTest().enemyAttack = 2.0f;
  UnitFireShot(1, 2, 250, 100);
  const ProjectileRecord& p = ProjectilePoolView()[0];
  ASSERT_EQ(p.active, 1);
  EXPECT_FLOAT_EQ(p.energy, 60.0f);
  int inZone = 0;
  while (p.active && inZone == 0) {
    Run(1, 20);
    inZone = p.active && p.hostile && g.paddleY <= p.y && p.y <= g.paddleY + 60.0f &&
             std::fabs(p.x - g.paddleX) <= float(g.halfWidth) + 20.0f;
  }
  ASSERT_EQ(inZone, 1);
  EffectLogReset();
  ProjectileDestroy(ProjectilePoolStateForTest(), 0);
  EXPECT_EQ(p.active, 0);
  EXPECT_EQ(EffectLogView().count, 0u);
  EXPECT_EQ(SpriteObjectAt(p.spriteObject)->layer, -1);
}

TEST_F(Projectiles, PerspectiveFramesRiseTowardsTheViewerForShotsAndAwayForLasers) {
  // An enemy shot down the whole table: reversed frames from far (0) to
  // near (99), with its animation wobbling each frame by -1..+1.
  std::vector<int32_t> down = Flight(0, -650, 1250, 1);
  ASSERT_GT(down.size(), 60u);
  EXPECT_LE(down.front(), 2);
  EXPECT_GE(down.back(), 96);
  for (size_t i = 3; i < down.size(); ++i) EXPECT_GE(down[i], down[i - 3]) << i;
  ProjectilesClear();
  // A laser up the table: frames from near (0) to far (9), no animation.
  std::vector<int32_t> up = Flight(15, 1250, -650, 0);
  ASSERT_GT(up.size(), 40u);
  EXPECT_EQ(up.front(), 0);
  EXPECT_GE(up.back(), 8);
  for (size_t i = 1; i < up.size(); ++i) EXPECT_GE(up[i], up[i - 1]) << i;
}

TEST_F(Projectiles, ABallSweepsOnlyEnemyShotsNearIt) {
  struct Case {
    float dx, dy;
    int32_t hostile;
    int hit;
  } cases[] = {{29.9f, 0, 1, 1}, {0, -29.9f, 1, 1}, {30, 0, 1, 0}, {0, 30, 1, 0}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    EffectLogReset();
    ASSERT_EQ(ProjectileSpawn(c.hostile ? 0 : 15, 300 + c.dx, 300 + c.dy, 300 + c.dx, 900, c.hostile, 0), 1);
    EXPECT_EQ(ProjectilesHitPoint(300, 300), c.hit) << c.dx << " " << c.dy;
    EXPECT_EQ(ProjectilePoolView()[0].active, 1 - c.hit);
    EXPECT_EQ(Sparks(), c.hit);
    ProjectilesClear();
  }
}

TEST_F(Projectiles, APlayerShotHitsTheLowerSlotOfTwoUnitsOnItsPath) {
  UnitRecord& far = AddUnit(5, 30, 400.0f, 300.0f, 5.0f);
  UnitRecord& near = AddUnit(2, 30, 400.0f, 260.0f, 5.0f);
  ASSERT_EQ(ProjectileSpawn(15, 400, 340, 400, 0, 0, 0), 1);
  ProjectileRecord& p = ProjectilePoolStateForTest()[0];
  p.y = 220;  // this frame's path runs through both boxes
  EffectLogReset();
  EXPECT_EQ(ProjectilesHitUnits(), 0);
  EXPECT_EQ(near.state, UnitRemoved);
  EXPECT_EQ(far.state, UnitIdle);
  EXPECT_EQ(GameState().score, 100);
  EXPECT_EQ(p.active, 0);
  EXPECT_GE(Sparks(), 1);
  // A shot that misses flies on; an enemy shot is not tested against units.
  ASSERT_EQ(ProjectileSpawn(15, 200, 340, 200, 0, 0, 0), 1);
  ASSERT_EQ(ProjectileSpawn(0, 400, 340, 400, 220, 1, 0), 1);
  ProjectilePoolStateForTest()[1].previousY = 200;
  ProjectilesHitUnits();
  EXPECT_EQ(ProjectilePoolView()[0].active, 1);
  EXPECT_EQ(ProjectilePoolView()[1].active, 1);
  EXPECT_EQ(far.state, UnitIdle);
}

TEST_F(Projectiles, ARocketDamagesItsTargetAtOnceAndTheUnitsAroundThroughItsBlast) {
  GameStateBlock& g = GameState();
  g.RocketHitEnergy = 60.0f;
  g.RocketHitRadius = 150.0f;
  g.RocketHitDelayK = 2.0f;
  UnitRecord& target = AddUnit(0, 30, 400.0f, 205.0f, 1000.0f);
  struct Around {
    int32_t slot;
    float x;
    float amount;
    uint32_t delay;
  } around[] = {{1, 500.0f, 40.0f, 200u}, {2, 251.0f, 59.6f, 298u},
                {3, 250.0f, 0.0f, 0u},  // on the rim: outside
                {6, 551.0f, 0.0f, 0u}};
  for (const Around& a : around) AddUnit(a.slot, 30, a.x, 205.0f, 1000.0f);
  ASSERT_EQ(ProjectileSpawn(10, 400, 205, 400, 0, 0, 0), 1);
  ProjectilePoolStateForTest()[0].y = 100;
  ProjectilesHitUnits();
  EXPECT_FLOAT_EQ(target.energy, 800.0f);
  EXPECT_EQ(ProjectilePoolView()[0].active, 0);
  for (const Around& a : around) {
    const UnitRecord& u = UnitTableStateForTest().units[a.slot];
    EXPECT_NEAR(u.queuedDamageAmount, a.amount, 1e-3f) << a.x;
    EXPECT_EQ(u.queuedDamageDelay, a.delay) << a.x;
    EXPECT_FLOAT_EQ(u.energy, 1000.0f);
  }
  // A laser has no blast.
  AddUnit(4, 30, 400.0f, 405.0f, 1000.0f);
  AddUnit(5, 30, 480.0f, 405.0f, 1000.0f);
  ASSERT_EQ(ProjectileSpawn(15, 400, 405, 400, 0, 0, 0), 1);
  ProjectilesHitUnits();
  EXPECT_FLOAT_EQ(UnitTableStateForTest().units[4].energy, 990.0f);
  EXPECT_FLOAT_EQ(UnitTableStateForTest().units[5].queuedDamageAmount, 0.0f);
}

TEST_F(Projectiles, ClearingAndDestroyingAll) {
  ASSERT_EQ(ProjectileSpawn(0, 100, 100, 100, 500, 1, 0), 1);
  ASSERT_EQ(ProjectileSpawn(15, 300, 500, 300, 0, 0, 0), 1);
  EffectLogReset();
  ProjectilesDestroyAll();
  EXPECT_EQ(ActiveShots(), 0);
  EXPECT_EQ(Sparks(), 2);
  ASSERT_EQ(ProjectileSpawn(0, 100, 100, 100, 500, 1, 0), 1);
  ProjectilesClear();
  EXPECT_EQ(ActiveShots(), 0);
  EXPECT_EQ(Sparks(), 2);
  // The unused shot-against-shot test: a close pair ends with one spark,
  // a shot far down the table without one.
  ASSERT_EQ(ProjectileSpawn(0, 100, 100, 100, 500, 1, 0), 1);
  ASSERT_EQ(ProjectileSpawn(15, 110, 120, 110, 0, 0, 0), 1);
  ASSERT_EQ(ProjectileSpawn(0, 500, 2101, 500, 2500, 1, 0), 1);
  ProjectilesCollide();
  EXPECT_EQ(ActiveShots(), 0);
  EXPECT_EQ(Sparks(), 3);
}

}  // namespace
