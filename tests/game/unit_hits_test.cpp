// Balls against units and the hits on units: the sweep and the point test,
// the energy ladder, destruction with its drop, sound, shake and points,
// the damage rules of the special types, area damage and the reflections.
#include <gtest/gtest.h>

#include <cmath>

#include "balls_play_table.h"
#include "core/geometry.h"
#include "game/balls.h"
#include "game/capsules_testing.h"
#include "game/score.h"

namespace {

using play_table::PlayTable;

class UnitHits : public PlayTable {
 protected:
  // A ball rising into the bottom of the box of a unit at (400, 200).
  BallRecord& RiseInto(int32_t slot = 0) { return AddBall(slot, 400.0f, 230.0f, 400.0f, 260.0f, 0.0f, -300.0f); }
};

TEST_F(UnitHits, ABallDestroysALadderUnitAlongTheWholeRoad) {
  GameStateBlock& g = GameState();
  SetCurrentSkill(SkillHero);
  g.gameSpeed = 1.5f;
  g.wave = 3;
  AddBall(1, 150.0f, 500.0f, 150.0f, 500.0f, 0.0f, -100.0f);  // a second ball, far away
  UnitRecord& u = AddUnit(7, 33, 400.0f, 200.0f, 35.0f);
  SpriteObject* o = SpriteObjectAt(u.spriteObject);
  SpriteObjectSetFrame(o, 2);

  const int32_t wantTypes[] = {32, 31, 30};
  const float wantEnergy[] = {25.0f, 15.0f, 5.0f};
  for (int hit = 0; hit < 3; ++hit) {
    EffectLogReset();
    BallRecord& b = RiseInto();
    BallCollideUnits();
    EXPECT_FLOAT_EQ(u.energy, wantEnergy[hit]);
    EXPECT_EQ(u.type, wantTypes[hit]);
    EXPECT_EQ(u.typeData.spriteSet, 60 + (wantTypes[hit] - 30));
    EXPECT_EQ(o->sprite, SpriteSetTable() + u.typeData.spriteSet);
    EXPECT_EQ(o->frame, 2);  // the frame survives the change of set
    // Reflected off the bottom side and put just outside it.
    EXPECT_GT(b.vy, 0.0f);
    EXPECT_NEAR(b.y, 0.1f * 260.0f + 0.9f * 240.0f, 1e-3f);
    EXPECT_NEAR(b.previousY, b.y - 0.001f * b.vy, 1e-3f);
    // The hit effect halfway between the unit and the ball, with its sound.
    ASSERT_EQ(EffectLogView().count, 1u);
    EXPECT_EQ(EffectLogView().entries[0].type, 3u);
    EXPECT_FLOAT_EQ(EffectLogView().entries[0].y, 215.0f + 5.0f);
    EXPECT_EQ(EffectLogView().entries[0].sound, 1);
    EXPECT_EQ(g.score, 0);
    Later();
  }

  EffectLogReset();
  RiseInto();
  BallCollideUnits();
  EXPECT_EQ(u.state, UnitRemoved);
  EXPECT_EQ(u.active, 1);  // the slot stays taken
  EXPECT_EQ(o->layer, -1);
  ASSERT_GE(EffectLogView().count, 1u);
  const EffectLogEntry& boom = EffectLogView().entries[0];
  EXPECT_EQ(boom.type, 0u);
  EXPECT_EQ(boom.drop, 1);  // a random capsule: fewer than two are falling
  EXPECT_EQ(boom.bonusKind, -1);
  EXPECT_EQ(boom.sound, 0);
  const SoundRecorder::Play* s = LastSound(9);
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->x, 400.0f);
  EXPECT_FLOAT_EQ(s->y, 200.0f);
  // 100 points x 8 (hero) x 2 (fast) x 2 (two balls) x 3 (wave).
  EXPECT_EQ(g.score, 9600);
  EXPECT_EQ(g.shakeAmplitude, 0.0f);  // a small unit does not shake the table
}

TEST_F(UnitHits, SweepCatchesAFastBallThatThePointTestMisses) {
  // Through the whole box in one step.
  UnitRecord& u = AddUnit(0, 0, 400.0f, 200.0f, 100.0f);
  AddBall(0, 400.0f, 100.0f, 400.0f, 300.0f, 0.0f, -2000.0f);
  BallCollideUnits();
  EXPECT_FLOAT_EQ(u.energy, 90.0f);

  Later();
  GameState().ReflectionRect = 0;
  BallRecord& b = AddBall(0, 400.0f, 100.0f, 400.0f, 300.0f, 0.0f, -2000.0f);
  BallCollideUnits();
  EXPECT_FLOAT_EQ(u.energy, 90.0f);
  EXPECT_FLOAT_EQ(b.vy, -2000.0f);
}

TEST_F(UnitHits, PointTestFindsABallAlreadyInsideAndBouncesItRadially) {
  UnitRecord& u = AddUnit(0, 0, 400.0f, 200.0f, 100.0f);
  // Resting inside the box: the sweep starts inside and finds no entry.
  AddBall(0, 420.0f, 200.0f, 420.0f, 200.0f, 0.0f, -100.0f);
  BallCollideUnits();
  EXPECT_FLOAT_EQ(u.energy, 100.0f);

  GameState().ReflectionRect = 0;
  BallRecord& b = AddBall(0, 420.0f, 200.0f, 420.0f, 200.0f, 0.0f, -100.0f);
  BallCollideUnits();
  EXPECT_FLOAT_EQ(u.energy, 90.0f);
  EXPECT_NEAR(b.vx, 100.0f, 1e-3f);
  EXPECT_NEAR(b.vy, 0.0f, 1e-3f);
}

TEST_F(UnitHits, PointModeHitsOverlappingUnitsAndLeavesFromTheLast) {
  GameState().ReflectionRect = 0;
  UnitRecord& a = AddUnit(0, 0, 400.0f, 200.0f, 100.0f);
  UnitRecord& c = AddUnit(1, 0, 430.0f, 200.0f, 100.0f);
  BallRecord& b = AddBall(0, 415.0f, 200.0f, 415.0f, 200.0f, 0.0f, -100.0f);
  BallCollideUnits();
  EXPECT_FLOAT_EQ(a.energy, 90.0f);
  EXPECT_FLOAT_EQ(c.energy, 90.0f);
  EXPECT_NEAR(b.vx, -100.0f, 1e-3f);
  EXPECT_NEAR(b.vy, 0.0f, 1e-3f);
}

TEST_F(UnitHits, OneBallHitsOneUnitOncePer50Ms) {
  GameState().ReflectionRect = 0;
  UnitRecord& u = AddUnit(0, 0, 400.0f, 200.0f, 100.0f);
  AddBall(0, 410.0f, 200.0f, 410.0f, 200.0f, 0.0f, -100.0f);
  BallCollideUnits();
  BallCollideUnits();  // the second pass of the same frame
  EXPECT_FLOAT_EQ(u.energy, 90.0f);
  GameState().clockNowRounded += 49;
  BallCollideUnits();
  EXPECT_FLOAT_EQ(u.energy, 90.0f);
  GameState().clockNowRounded += 1;
  BallCollideUnits();
  EXPECT_FLOAT_EQ(u.energy, 80.0f);
  // Other sources are not limited.
  UnitHit(0, -1, 400.0f, 200.0f, 5.0f, nullptr, nullptr, nullptr);
  UnitHit(0, -1, 400.0f, 200.0f, 5.0f, nullptr, nullptr, nullptr);
  EXPECT_FLOAT_EQ(u.energy, 70.0f);
}

TEST_F(UnitHits, AFireballFliesOnThroughWhatItDestroysAndBouncesOffTheRest) {
  UnitRecord& weak = AddUnit(0, 30, 400.0f, 200.0f, 30.0f);
  BallRecord& b = RiseInto();
  b.fireballTime = 500;
  BallCollideUnits();
  EXPECT_EQ(weak.state, UnitRemoved);
  EXPECT_FLOAT_EQ(b.vy, -300.0f);
  EXPECT_FLOAT_EQ(b.y, 230.0f);

  b.active = 0;
  UnitRecord& strong = AddUnit(1, 0, 400.0f, 200.0f, 100.0f);
  BallRecord& f = RiseInto(1);
  f.fireballTime = 500;
  BallCollideUnits();
  EXPECT_FLOAT_EQ(strong.energy, 60.0f);
  EXPECT_GT(f.vy, 0.0f);
}

TEST_F(UnitHits, DropsFollowTheBonusTheTypeAndTheFallingCapsules) {
  struct Case {
    int32_t type, bonus, falling, explosions;
    int32_t drop, kind;
    uint32_t spawns;
  } cases[] = {
      {0, 5, 0, 1, 1, 5, 1},    // its own bonus
      {0, -1, 1, 1, 1, -1, 1},  // a random capsule while fewer than two fall
      {0, -1, 2, 1, 0, -1, 1},  // two falling: nothing
      {37, -1, 2, 1, 1, 4, 1},  // the bonus carrier always drops a chosen kind
      {0, -1, 0, 3, 0, -1, 8},  // a burst: no drop, the main blast and 1 + 2 x 3 more
  };
  int32_t slot = 0;
  for (const Case& c : cases) {
    EffectLogReset();
    for (int32_t i = 0; i < CapsuleSlots; ++i) CapsuleTableStateForTest()[i].active = i < c.falling ? 1 : 0;
    UnitRecord& u = AddUnit(slot, c.type, 300.0f, 200.0f, 10.0f);
    u.bonus = c.bonus;
    u.typeData.explosionCount = c.explosions;
    float k = 0.0f;
    int32_t points = -1, value = -1;
    EXPECT_EQ(UnitHit(slot, -1, 300.0f, 200.0f, 1000.0f, &k, &points, &value), 1);
    EXPECT_EQ(points, 100);
    ASSERT_EQ(EffectLogView().count, c.spawns) << c.type << " " << c.explosions;
    EXPECT_EQ(EffectLogView().entries[0].drop, c.drop) << c.type << " " << c.falling;
    if (c.drop) {
      EXPECT_EQ(EffectLogView().entries[0].bonusKind, c.kind);
    }
    for (uint32_t i = 1; i < c.spawns; ++i) {
      EXPECT_EQ(EffectLogView().entries[i].drop, 0);
      EXPECT_LE(std::fabs(EffectLogView().entries[i].x - 300.0f), 40.0f);
    }
    ++slot;
  }
}

TEST_F(UnitHits, BigUnitsShakeTheTableButTheDragonTailDoesNot) {
  GameStateBlock& g = GameState();
  AddUnit(0, 55, 300.0f, 200.0f, 1.0f);
  UnitHit(0, -1, 300.0f, 200.0f, 100.0f, nullptr, nullptr, nullptr);
  EXPECT_EQ(UnitTableStateForTest().units[0].state, UnitRemoved);
  EXPECT_EQ(g.shakeAmplitude, 0.0f);
  AddUnit(1, 50, 300.0f, 200.0f, 1.0f);
  UnitHit(1, -1, 300.0f, 200.0f, 100.0f, nullptr, nullptr, nullptr);
  EXPECT_EQ(g.shakeAmplitude, 10.0f);
  EXPECT_EQ(g.shakePhase, 0.5f);
}

TEST_F(UnitHits, ABombQueuesDamageGrowingTowardsTheRimOfItsBlast) {
  AddUnit(0, 4, 400.0f, 200.0f, 10.0f);
  UnitRecord& nearU = AddUnit(1, 0, 450.0f, 200.0f, 100.0f);
  UnitRecord& farU = AddUnit(2, 0, 400.0f, 350.0f, 100.0f);
  UnitRecord& outside = AddUnit(3, 0, 400.0f, 410.0f, 100.0f);
  EXPECT_EQ(UnitHit(0, -1, 400.0f, 200.0f, 100.0f, nullptr, nullptr, nullptr), 1);
  EXPECT_FLOAT_EQ(nearU.queuedDamageAmount, 30.0f * 50.0f / 200.0f);
  EXPECT_EQ(nearU.queuedDamageDelay, 100u);
  EXPECT_FLOAT_EQ(farU.queuedDamageAmount, 30.0f * 150.0f / 200.0f);
  EXPECT_EQ(farU.queuedDamageDelay, 300u);
  EXPECT_FLOAT_EQ(outside.queuedDamageAmount, 0.0f);
  EXPECT_FLOAT_EQ(nearU.energy, 100.0f);  // spent later by the unit update
  EXPECT_FLOAT_EQ(UnitTableStateForTest().units[0].queuedDamageAmount, 0.0f);
}

TEST_F(UnitHits, OneSidedUnitsAreSoftOnlyOnTheirOpenSide) {
  UnitRecord& u = AddUnit(0, 21, 400.0f, 200.0f, 10.0f);
  RiseInto();  // from below: a closed side
  BallCollideUnits();
  EXPECT_FLOAT_EQ(u.energy, 9.0f);
  Later();
  AddBall(0, 430.0f, 200.0f, 460.0f, 200.0f, -300.0f, 0.0f);  // from the right: open
  BallCollideUnits();
  EXPECT_EQ(u.state, UnitRemoved);
}

TEST_F(UnitHits, SwitchUnitsTakeNoDamageAndRaiseTheFlagUntilTheNextHit) {
  UnitRecord& sw = AddUnit(0, 72, 300.0f, 200.0f, 250.0f);
  AddUnit(1, 0, 500.0f, 200.0f, 100.0f);
  EXPECT_EQ(UnitHit(0, -1, 300.0f, 200.0f, 1000.0f, nullptr, nullptr, nullptr), 0);
  EXPECT_FLOAT_EQ(sw.energy, 250.0f);
  EXPECT_EQ(SwitchHitFlag(), 1);
  UnitHit(1, -1, 500.0f, 200.0f, 1.0f, nullptr, nullptr, nullptr);
  EXPECT_EQ(SwitchHitFlag(), 0);
}

TEST_F(UnitHits, TheUnitsSpeedFactorSlowsTheBallWithItsSound) {
  AddUnit(0, 35, 400.0f, 200.0f, 100.0f);
  BallRecord& b = RiseInto();
  BallCollideUnits();
  EXPECT_NEAR(std::hypot(b.vx, b.vy), 300.0f * 0.9f, 0.5f);
  EXPECT_EQ(SoundCount(33), 1);
  EXPECT_EQ(SoundCount(34), 0);
}

TEST_F(UnitHits, IndicesOutsideTheTableAreRefused) {
  float k = 0.0f;
  int32_t p = -1, v = -1;
  EXPECT_EQ(UnitHit(400, 0, 0, 0, 10, &k, &p, &v), 0);
  EXPECT_EQ(k, HitSpeedFactorNone);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(UnitHit(-1, 0, 0, 0, 10, &k, &p, &v), 0);
  EXPECT_EQ(UnitHitTestPoint(0, 0, nullptr, nullptr, -1), 0);
  EXPECT_EQ(UnitHitTestPoint(0, 0, nullptr, nullptr, 400), 0);
  EXPECT_EQ(UnitQueueDamage(-1, 5.0f, 10), 0);
  EXPECT_EQ(UnitQueueDamage(400, 5.0f, 10), 0);
  // A ball index past the table counts as another source.
  AddUnit(0, 0, 300.0f, 200.0f, 100.0f);
  UnitHit(0, 16, 300.0f, 200.0f, 10.0f, nullptr, nullptr, nullptr);
  UnitHit(0, 16, 300.0f, 200.0f, 10.0f, nullptr, nullptr, nullptr);
  EXPECT_FLOAT_EQ(UnitTableStateForTest().units[0].energy, 80.0f);
}

TEST_F(UnitHits, CountersSeeOnlyLiveTargets) {
  AddUnit(0, 0, 300.0f, 200.0f, 10.0f).loopMark = 1;
  AddUnit(1, 19, 300.0f, 200.0f, 10.0f);  // a defender
  AddUnit(2, 20, 300.0f, 200.0f, 10.0f);  // not a target
  AddUnit(3, 0, 300.0f, 200.0f, 10.0f).state = UnitRemoved;
  EXPECT_EQ(UnitsCountLooped(), 1);
  EXPECT_EQ(UnitsCountAliveNonDefenders(), 1);
  EXPECT_EQ(UnitsCountDestructible(), 2);
  EXPECT_EQ(UnitsCountOfType(0), 1);
  EXPECT_EQ(UnitGroupCountDestructible(0), 2);
}

TEST_F(UnitHits, TheSixPartBossRaisesThenBreaksItsPartsBeforeItCanDie) {
  UnitRecord& boss = AddUnit(0, 60, 400.0f, 200.0f, 1000.0f);
  boss.group = 1;
  auto hitAt = [](float x) { UnitHit(0, -1, x, 200.0f, 10.0f, nullptr, nullptr, nullptr); };
  hitAt(150.0f);  // part 0 up
  hitAt(150.0f);  // and down again
  EXPECT_EQ(boss.partState[0], 0);
  EXPECT_EQ(boss.partFrame[0], 3);
  for (int p = 0; p < 6; ++p) hitAt(150.0f + 100.0f * p);
  EXPECT_EQ(boss.bossPhase, 1);
  EXPECT_FLOAT_EQ(boss.energy, 1000.0f - 8 * 10.0f * 0.5f);  // halved while parts remain
  EffectLogReset();
  for (int p = 0; p < 6; ++p) hitAt(150.0f + 100.0f * p);
  EXPECT_EQ(boss.bossPartsGone, 1);
  EXPECT_EQ(EffectLogCount(uint32_t(boss.typeData.explosionKind)), 6);
  EXPECT_FLOAT_EQ(boss.queuedDamageAmount, 1000.0f);
  EXPECT_EQ(boss.queuedDamageDelay, 1000u);
  // The hit effect sits at the hit point itself.
  const EffectLogEntry& last = EffectLogView().entries[EffectLogView().count - 1];
  EXPECT_FLOAT_EQ(last.x, 650.0f);
  EXPECT_FLOAT_EQ(last.y, 205.0f);
  float before = boss.energy;
  hitAt(400.0f);
  EXPECT_FLOAT_EQ(boss.energy, before - 10.0f);  // full damage now
}

TEST_F(UnitHits, TheSerpentTakesReducedDamageForItsFirstTenHits) {
  UnitRecord& s = AddUnit(0, 57, 400.0f, 200.0f, 100.0f);
  for (int i = 0; i < 12; ++i) UnitHit(0, -1, 400.0f, 200.0f, 2.0f, nullptr, nullptr, nullptr);
  EXPECT_EQ(s.hitCount, 11);
  EXPECT_FLOAT_EQ(s.energy, 100.0f - 10 * 1.0f - 2 * 2.0f);
}

TEST_F(UnitHits, DragonSegmentsAreToughWhileOthersLiveAheadOfThem) {
  GameState().DragonTailTailAliveEnegyFactor = 0.25f;
  struct Case {
    int32_t type, group, otherType, otherGroup;
    float want;
  } cases[] = {
      {56, 1, 55, 7, 95.0f},            // a head while a tail segment lives
      {56, 1, 0, 7, 90.0f},             // a head alone
      {55, 3, 0, 1, 97.5f},             // a segment with a target in a group ahead
      {55, 3, 0, 3, 90.0f},             // its own group is not ahead
      {55, 2000000000, 0, 5, 97.5f},    // a huge group id from a script
      {55, 2000000000, 0, -1, 90.0f},   // negative groups are never ahead
  };
  for (const Case& c : cases) {
    UnitRecord& u = AddUnit(0, c.type, 300.0f, 200.0f, 100.0f);
    u.group = c.group;
    AddUnit(1, c.otherType, 500.0f, 200.0f, 100.0f).group = c.otherGroup;
    UnitHit(0, -1, 300.0f, 200.0f, 10.0f, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(u.energy, c.want) << c.type << " " << c.group << " " << c.otherGroup;
  }
}

TEST_F(UnitHits, TheSweepTakesTheFirstBoxOnThePath) {
  UnitRecord& upper = AddUnit(0, 0, 400.0f, 100.0f, 100.0f);
  UnitRecord& lower = AddUnit(1, 0, 400.0f, 200.0f, 100.0f);
  AddBall(0, 400.0f, 90.0f, 400.0f, 290.0f, 0.0f, -3000.0f);
  int32_t unit = -1;
  ASSERT_EQ(UnitFindBallHit(400.0f, 90.0f, 400.0f, 290.0f, &unit), 1);
  EXPECT_EQ(unit, 1);
  BallCollideUnits();
  EXPECT_FLOAT_EQ(lower.energy, 90.0f);
  EXPECT_FLOAT_EQ(upper.energy, 100.0f);
}

TEST_F(UnitHits, AUnitThatMovedOntoTheBallIsStillFoundByTheRefinement) {
  // The box now holds the ball's previous position; from where the unit was
  // a fraction of the frame earlier the ball enters it from below.
  UnitRecord& u = AddUnit(0, 0, 400.0f, 200.0f, 100.0f);
  u.previousY = 150.0f;
  BallRecord& b = AddBall(0, 400.0f, 228.0f, 400.0f, 238.0f, 0.0f, -500.0f);
  int32_t unit = -1;
  ASSERT_EQ(UnitFindBallHit(b.x, b.y, b.previousX, b.previousY, &unit), 1);
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(u.sweepSide, SegmentHitBottom);
  EXPECT_NEAR(u.sweepHitY, 230.0f, 1e-3f);  // the box bottom at t = 0.8
  BallCollideUnits();
  EXPECT_FLOAT_EQ(u.energy, 90.0f);
  EXPECT_GT(b.vy, 0.0f);
}

}  // namespace
