// Capsules and bonuses: the weighted choice against its weights and its
// exclusions, the spawn rules with the full table, the drift and expiry on
// the frame clock, catches (each kind once, a miss, the useless Freeze) and
// the drop decision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "display/messages.h"
#include "effects_table.h"
#include "game/capsules_testing.h"

namespace {

using effects_table::EffectsTable;

// Checks how bonus kinds are chosen and how capsules live, from spawn or drop through the drift to
// a catch, an expiry or a clear. Choices are random, so they are judged by shares or by long runs
// of draws, after Neutral has removed the conditions that leave a kind out. Capsules are followed
// through the table view and the counts, with Run moving the clock, and a catch is read back from
// the sound log, the effect log and the message layers. These are all shared global state, so
// loops over cases reset what the previous case left behind.
class Capsules : public EffectsTable {
 protected:
  // Shares of each kind over n choices; every choice must succeed.
  std::vector<double> Shares(int n) {
    // There is a counter for each table row, the empty ones included, so a choice that landed on
    // an empty row would show up as a share.
    std::vector<double> count(BonusKindRows, 0.0);
    for (int i = 0; i < n; ++i) {
      int32_t kind = -1;
      EXPECT_EQ(BonusChooseKind(&kind), 1);
      // An empty result keeps a bad kind from indexing the vector; the caller must check the size
      // before reading shares.
      if (kind < 0 || kind >= BonusKindRows) return {};
      count[size_t(kind)] += 1.0;
    }
    for (double& c : count) c /= n;
    return count;
  }

  // Nothing that would leave a kind out: three lives, an early mission, no
  // ball, no capsule, inside the level's loop, at the start speed, wave 1.
  void Neutral() {
    GameStateBlock& g = GameState();
    // A falling capsule can itself leave out a kind, so the table is emptied along with the other
    // conditions.
    CapsulesClear(0);
    g.lives = 3;
    g.missionCounter = 0;
    g.continuedGame = 0;
    g.MaxBalls0 = 16;
    for (BallRecord& b : g.BallTable) b.active = 0;
    g.freezeTime = 0;
    g.gameSpeed = 1.0f;
    g.wave = 1;
    CurrentLevelForTest().loopSeen = 1;
    CurrentLevelForTest().loopDone = 0;
    CurrentLevelForTest().listEnded = 0;
  }

  // The one timed message on show, or null.
  static const TextLayer* ShownMessage() {
    const TextLayer* shown = nullptr;
    for (int i = 0; i < MessageLayerCount; ++i)
      if (MessageLayers()[i].remainingMs > 0) {
        // Null also stands for two messages at once, so a test that expects one message fails on a
        // duplicate too.
        if (shown) return nullptr;
        shown = MessageLayers() + i;
      }
    return shown;
  }

  // A kind that is never chosen in n tries.
  bool NeverChosen(int32_t kind, int n = 400) {
    // The result of the choice is ignored, as only the kind matters here. With 400 draws, a kind
    // with a share of 1 in 35 would be missed by chance about once in 100000 runs.
    for (int i = 0; i < n; ++i) {
      int32_t k = -1;
      BonusChooseKind(&k);
      if (k == kind) return false;
    }
    return true;
  }
};

TEST_F(Capsules, TheChoiceFollowsTheWeightsWithTheLifeAndShieldFactors) {
  // With both factors at 1 the weights add up to 17.5, so a weight of 3 gives a share of about
  // 0.171. The last kind has weight 0 and must not turn up.
  const float base[BonusKindCount] = {1, 3, 1, 1.5f, 2, 2, 0.5f, 3, 1, 0.5f, 1, 0.5f, 0.5f, 0};
  struct Case {
    int32_t lives;
    float shield;
    float lifeK, repairK;
  } cases[] = {{2, 60.0f, 1.0f, 1.0f}, {6, 10.0f, 0.25f, 4.0f}, {0, 85.0f, 3.0f, 0.5f}};
  for (const Case& c : cases) {
    GameState().lives = c.lives;
    GameState().shield = c.shield;
    float w[BonusKindCount];
    float total = 0;
    for (int k = 0; k < BonusKindCount; ++k) {
      // The total is summed again for each case, because a changed weight for one kind moves the
      // shares of all the others.
      w[k] = base[k] * (k == BonusExtraLife ? c.lifeK : k == BonusPaddleRepair ? c.repairK : 1.0f);
      total += w[k];
    }
    // Over 20000 draws the standard deviation of a share is at most 0.0035, so the tolerance of
    // 0.015 is more than four of them.
    std::vector<double> share = Shares(20000);
    ASSERT_EQ(share.size(), size_t(BonusKindRows));
    for (int k = 0; k < BonusKindCount; ++k)
      EXPECT_NEAR(share[size_t(k)], w[k] / total, 0.015) << "kind " << k << " lives " << c.lives;
    for (int k = BonusKindCount; k < BonusKindRows; ++k) EXPECT_EQ(share[size_t(k)], 0.0);
  }
}

TEST_F(Capsules, TheChoiceLeavesOutWhatWouldBeWastedHere) {
  // Each row sets one condition on top of Neutral and names the kind that it must keep out. A
  // falling capsule of either multi ball kind blocks BonusMultiBall, so both get a row.
  struct Case {
    const char* what;
    int32_t kind;
    void (*set)();
  } cases[] = {
      {"ten lives", BonusExtraLife, [] { GameState().lives = 10; }},
      {"mission 128", BonusExtraLife, [] { GameState().missionCounter = 128; }},
      {"mission 123 with 3 lives", BonusExtraLife, [] { GameState().missionCounter = 123; }},
      {"a continued game", BonusExtraLife, [] { GameState().continuedGame = 1; }},
      {"a multi ball falling", BonusMultiBall, [] { CapsuleSpawn(BonusMultiBall, 300, 100, 0, 0); }},
      {"a super multi ball falling", BonusMultiBall, [] { CapsuleSpawn(BonusSuperMultiBall, 300, 100, 0, 0); }},
      {"half the balls in play", BonusMultiBall, [] { GameState().MaxBalls0 = 1; }},
      {"three balls", BonusSuperMultiBall,
       [] {
         for (int i = 0; i < 3; ++i) GameState().BallTable[i].active = 1;
       }},
      {"a multi ball falling", BonusSuperMultiBall, [] { CapsuleSpawn(BonusMultiBall, 300, 100, 0, 0); }},
      {"before the first loop", BonusFreeze, [] { CurrentLevelForTest().loopSeen = 0; }},
      {"the loop done", BonusFreeze, [] { CurrentLevelForTest().loopDone = 1; }},
      {"the list ended", BonusFreeze, [] { CurrentLevelForTest().listEnded = 1; }},
      {"a freeze running", BonusFreeze, [] { GameState().freezeTime = 100; }},
      {"a freeze falling", BonusFreeze, [] { CapsuleSpawn(BonusFreeze, 300, 100, 0, 0); }},
      {"slower than the start", BonusSlowDown, [] { GameState().gameSpeed = 0.9f; }},
      {"weight 0 from wave 4", BonusTimeExtend, [] { GameState().wave = 4; }},
  };
  for (const Case& c : cases) {
    // Without this the conditions would pile up from row to row, and a later row could pass
    // because of an earlier one.
    Neutral();
    c.set();
    EXPECT_TRUE(NeverChosen(c.kind)) << c.what;
  }
  // The same draws with nothing left out give each of those kinds.
  Neutral();
  for (int32_t kind : {BonusExtraLife, BonusMultiBall, BonusFreeze, BonusSlowDown, BonusSuperMultiBall})
    EXPECT_FALSE(NeverChosen(kind, 2000)) << kind;
}

TEST_F(Capsules, ExplodeWaitsWhileManyUnitsAreYoung) {
  // Eleven units are one more than the rule allows in the first 60000 ms. The test checks both
  // edges: 59999 against 60000 ms, and eleven units against ten. A unit in the UnitRemoved state
  // no longer counts.
  for (int i = 0; i < 11; ++i) AddUnit(i, 30, 150.0f + 40.0f * float(i), 200.0f, 10.0f);
  GameState().missionTime = 59999;
  EXPECT_TRUE(NeverChosen(BonusExplode));
  GameState().missionTime = 60000;
  EXPECT_FALSE(NeverChosen(BonusExplode, 2000));
  GameState().missionTime = 0;
  UnitTableStateForTest().units[0].state = UnitRemoved;  // ten left
  EXPECT_FALSE(NeverChosen(BonusExplode, 2000));
}

TEST_F(Capsules, WhenEveryDrawIsRefusedTheChoiceFailsWithPaddleRepair) {
  // Row 0 alone stays loaded, and ten lives rule it out, so no draw can be accepted. The fallback
  // is BonusPaddleRepair even though its own row is unloaded here.
  for (int k = 1; k < BonusKindRows; ++k) BonusKindTableStateForTest()[k].loaded = 0;
  GameState().lives = 10;
  int32_t kind = -1;
  const uint32_t before = RandomGetState();
  EXPECT_EQ(BonusChooseKind(&kind), 0);
  EXPECT_EQ(kind, BonusPaddleRepair);
  // The generator is wound back and stepped a hundred times by hand to get the expected state.
  // This holds as long as each try takes exactly one random number.
  RandomSetState(before);
  for (int i = 0; i < 100; ++i) RandomFloat(1.0f);
  const uint32_t after100 = RandomGetState();
  RandomSetState(before);
  BonusChooseKind(&kind);
  EXPECT_EQ(RandomGetState(), after100);  // a hundred draws, then it gives up
}

TEST_F(Capsules, SpawnRefusesWhatNoTableRowHolds) {
  BonusKindTableStateForTest()[BonusFireball].loaded = 0;
  // A kind must lie inside the table and have a loaded row, and y may be at most 1000: 1000 starts
  // and 1000.5 does not. The two rows that start make up the count of 2 below, where -1 counts
  // capsules of any kind.
  struct Case {
    int32_t kind;
    float y;
    int started;
  } cases[] = {{BonusExtraLife, 100, 1}, {BonusTimeExtend, 1000, 1}, {-1, 100, 0}, {20, 100, 0},
               {14, 100, 0},  // an empty row
               {BonusFireball, 100, 0}, {BonusMultiBall, 1000.5f, 0}};
  for (const Case& c : cases) EXPECT_EQ(CapsuleSpawn(c.kind, 300, c.y, 0, 1), c.started) << c.kind << " " << c.y;
  EXPECT_EQ(CapsulesCount(-1), 2);
}

TEST_F(Capsules, AFullTableTakesAUnitsOwnBonusButLosesARandomDrop) {
  for (int i = 0; i < CapsuleSlots; ++i) ASSERT_EQ(CapsuleSpawn(BonusSafetyBumper, 300, 100, 0, 0), 1);
  // Slots 3 and 9 tie at 5000 ms and all the others have at least 5100, so the choice between
  // equals is tested as well.
  for (int i = 0; i < CapsuleSlots; ++i) CapsuleTableStateForTest()[i].timeLeft = 5000 + (i == 3 || i == 9 ? 0 : 100u * uint32_t(i + 1));
  EXPECT_EQ(CapsuleSpawn(BonusFireball, 300, 100, 0, 0), 0);
  // A certain chance and a unit as target leave the full table as the only reason for the random
  // drop to fail. The -1 passed to BonusDrop means that the unit has no bonus of its own.
  GameState().bonusChance = 1.0f;
  CurrentSkillRow().BonusProbMult = 1.0f;
  AddUnit(0, 30, 400.0f, 200.0f, 10.0f);
  EXPECT_EQ(BonusDrop(300, 100, -1), 0);
  EXPECT_EQ(CapsulesCount(BonusSafetyBumper), CapsuleSlots);
  // The unit's own bonus replaces the capsule with the least time left,
  // the lower slot of two equals.
  EXPECT_EQ(BonusDrop(300, 100, BonusFireball), 1);
  EXPECT_EQ(CapsuleTableView()[3].kind, BonusFireball);
  EXPECT_EQ(CapsuleTableView()[3].timeLeft, 10000u);
  EXPECT_EQ(CapsuleTableView()[9].kind, BonusSafetyBumper);
}

TEST_F(Capsules, ACapsuleDriftsToItsTargetAndExpires) {
  ASSERT_EQ(CapsuleSpawn(BonusFireball, 400, 200, 0, 0), 1);
  // This refers to the table slot, not to a copy, so it follows the capsule through the runs and
  // later shows the second capsule, which takes the same slot.
  const CapsuleRecord& c = CapsuleTableView()[0];
  const PlayPlaneRect& p = PlayPlane();
  EXPECT_GE(c.targetX, float(p.Plane2Dx1 + 20));
  EXPECT_LT(c.targetX, float(p.Plane2Dx2 - 20));
  // The target lies a quarter of the plane's bottom coordinate below the bottom edge, so an
  // uncaught capsule drifts out of the plane.
  EXPECT_FLOAT_EQ(c.targetY, float(p.Plane2Dy2) * 1.25f);
  const SpriteObject* o = SpriteObjectAt(c.spriteObject);
  Run(1, 20);
  EXPECT_GT(o->layer, 0);
  EXPECT_EQ(o->frame, 0);
  Run(2, 20);
  EXPECT_EQ(o->frame, 1);  // a frame every 60 ms
  Run(3, 20);
  EXPECT_EQ(o->frame, 2);
  // The target is reached after 1/1.35 of the lifetime (7407 ms).
  Run(370 - 6, 20);
  EXPECT_NEAR(c.x, c.targetX, 2.0f);
  EXPECT_NEAR(c.y, c.targetY, 2.0f);
  Run(129, 20);  // 9980 ms
  EXPECT_EQ(c.active, 1);
  Run(1, 20);  // 10000 ms
  // Expiry comes on the frame that reaches the full 10000 ms, and it also hides the sprite by
  // setting its layer to -1.
  EXPECT_EQ(c.active, 0);
  EXPECT_EQ(o->layer, -1);

  // A kind that lives 5 s or less stays where it appeared.
  BonusKindTableStateForTest()[BonusFireball].lifetime = 5000;
  ASSERT_EQ(CapsuleSpawn(BonusFireball, 400, 200, 0, 0), 1);
  Run(100, 20);
  EXPECT_FLOAT_EQ(c.x, 400.0f);
  EXPECT_FLOAT_EQ(c.y, 200.0f);
}

TEST_F(Capsules, EachKindCaughtGivesItsValueSoundEffectAndName) {
  GameState().wave = 4;
  TimedMessagesReset();
  for (int32_t k = 0; k < BonusKindCount; ++k) {
    const BonusKindRecord& row = BonusKindTableView()[k];
    sounds.Clear();
    EffectLogReset();
    EffectsClear();
    ASSERT_EQ(CapsuleSpawn(k, 400, 505, 0, 0), 1);
    Run(1, 20);
    // A copy is needed because the catch frees the slot, while the screen position, depth and
    // sprite are compared afterwards. The frame before it brings those fields up to date.
    const CapsuleRecord c = CapsuleTableView()[0];
    int32_t kind = -1;
    float value = -1;
    ASSERT_EQ(CapsuleCatch(400, 500, 50, 80, &kind, &value), 1) << k;
    EXPECT_EQ(kind, k);
    EXPECT_FLOAT_EQ(value, row.value);
    EXPECT_EQ(CapsulesCount(-1), 0);
    EXPECT_EQ(SpriteObjectAt(c.spriteObject)->layer, -1);
    // The catch sound at the UI point; the sparkle's own sound where it is.
    ASSERT_GE(sounds.Plays().size(), 1u);
    const SoundRecorder::Play last = sounds.Plays().back();
    EXPECT_EQ(last.slot, uint32_t(row.sound));
    EXPECT_FLOAT_EQ(last.x, 510.0f);
    EXPECT_FLOAT_EQ(last.y, 500.0f);
    ASSERT_EQ(EffectLogView().count, 1u);
    EXPECT_EQ(EffectLogView().entries[0].type, uint32_t(row.effect));
    EXPECT_EQ(EffectLogView().entries[0].sound, 1);
    EXPECT_EQ(EffectPoolView()[0].active, k == BonusRockets ? 0 : 1);  // effect 53 shows nothing
    const TextLayer* m = ShownMessage();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->x, c.screenX + 3);
    // The message sits 10 above the capsule but never below 505: a screenY of 530 is cut to 515
    // first.
    EXPECT_EQ(m->y, std::min(c.screenY, 515) - 10);
    EXPECT_EQ(m->layer, c.depth + 5);
    EXPECT_EQ(m->remainingMs, 1000u);
    // Cleared so that the next kind's message is the only one that ShownMessage finds.
    TimedMessagesReset();
  }
  EXPECT_STREQ(BonusKindTableView()[BonusSuperMultiBall].name, "Super Multi Ball");
  EXPECT_EQ(BonusKindTableView()[BonusRockets].sound, 112);
}

TEST_F(Capsules, OnlyACapsuleInsideTheBoxIsCaught) {
  // The box is 50 to each side of x 400 and reaches from y 500 down to 580, edges included. Half a
  // unit outside is a miss. No frame runs between spawn and catch, so the capsule is still exactly
  // where it was put.
  struct Case {
    float x, y;
    int caught;
  } cases[] = {{350, 500, 1}, {450, 580, 1}, {349.5f, 520, 0}, {450.5f, 520, 0}, {400, 499.5f, 0}, {400, 580.5f, 0}};
  for (const Case& c : cases) {
    CapsulesClear(0);
    ASSERT_EQ(CapsuleSpawn(BonusFireball, c.x, c.y, 0, 0), 1);
    int32_t kind = -1;
    float value = 0;
    EXPECT_EQ(CapsuleCatch(400, 500, 50, 80, &kind, &value), c.caught) << c.x << " " << c.y;
    EXPECT_EQ(CapsulesCount(-1), 1 - c.caught);
  }
}

TEST_F(Capsules, AFreezeWithNothingToFreezeIsUsedUpWithoutEffect) {
  // A freeze works only with the loop seen, not yet done, and the list not ended; each of the
  // other rows breaks one of these.
  struct Case {
    int32_t loopSeen, loopDone, listEnded;
    int works;
  } cases[] = {{1, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}};
  for (const Case& c : cases) {
    CurrentLevelForTest().loopSeen = c.loopSeen;
    CurrentLevelForTest().loopDone = c.loopDone;
    CurrentLevelForTest().listEnded = c.listEnded;
    sounds.Clear();
    EffectLogReset();
    TimedMessagesReset();
    ASSERT_EQ(CapsuleSpawn(BonusFreeze, 400, 520, 0, 0), 1);
    int32_t kind = -1;
    float value = 0;
    // A 0 here does not mean that nothing was touched: the kind is still reported and the capsule
    // is gone, so callers cannot take 0 as a plain miss.
    EXPECT_EQ(CapsuleCatch(400, 500, 50, 80, &kind, &value), c.works);
    EXPECT_EQ(kind, BonusFreeze);
    EXPECT_EQ(CapsulesCount(-1), 0);  // caught either way
    // Two sounds are the catch sound and the one that belongs to the effect.
    EXPECT_EQ(sounds.Plays().size(), c.works ? 2u : 0u);
    EXPECT_EQ(EffectLogView().count, c.works ? 1u : 0u);
    EXPECT_EQ(ShownMessage() != nullptr, c.works == 1);
  }
}

TEST_F(Capsules, ARandomDropNeedsTargetsAndTheChance) {
  GameStateBlock& g = GameState();
  g.bonusChance = 1.0f;
  CurrentSkillRow().BonusProbMult = 1.0f;
  // Type 19 does not count as a target, so even a certain chance drops nothing until the type 30
  // unit is added.
  AddUnit(0, 19, 400.0f, 100.0f, 10.0f);  // a defender alone
  EXPECT_EQ(BonusDrop(300, 100, -1), 0);
  AddUnit(1, 30, 400.0f, 200.0f, 10.0f);
  EXPECT_EQ(BonusDrop(300, 100, -1), 1);
  CapsulesClear(0);
  g.bonusChance = 0.0f;
  EXPECT_EQ(BonusDrop(300, 100, -1), 0);

  // From the 128th mission the chance is a fifth.
  g.bonusChance = 0.5f;
  CurrentSkillRow().BonusProbMult = 2.0f;
  g.missionCounter = 128;
  int dropped = 0;
  for (int i = 0; i < 2000; ++i) {
    dropped += BonusDrop(300, 100, -1);
    // Emptied after each try, or the table would fill up and refuse random drops, which would
    // lower the measured rate.
    CapsulesClear(0);
  }
  EXPECT_NEAR(dropped / 2000.0, 0.2, 0.04);
}

TEST_F(Capsules, ClearingPopsTheFallingCapsules) {
  ASSERT_EQ(CapsuleSpawn(BonusFreeze, 300, 100, 0, 0), 1);
  ASSERT_EQ(CapsuleSpawn(BonusFireball, 350, 100, 0, 0), 1);
  EffectLogReset();
  // This takes the freeze alone and logs effect 13 where it was. The CapsulesClear(0) further down
  // removes the fireball without logging an effect, so the count stays at 1.
  CapsulesClearFreeze(1);
  EXPECT_EQ(CapsulesCount(BonusFreeze), 0);
  EXPECT_EQ(CapsulesCount(BonusFireball), 1);
  ASSERT_EQ(EffectLogView().count, 1u);
  EXPECT_EQ(EffectLogView().entries[0].type, 13u);
  EXPECT_FLOAT_EQ(EffectLogView().entries[0].x, 300.0f);
  CapsulesClear(0);
  EXPECT_EQ(CapsulesCount(-1), 0);
  EXPECT_EQ(EffectLogView().count, 1u);
}

}  // namespace
