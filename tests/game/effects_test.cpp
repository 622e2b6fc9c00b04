// Effects: which types start, the explosion family, the variant chosen by
// the distance up the table, the lifetime of an animation on the frame
// clock, the drop released where an effect ends, and the full pool.
#include <gtest/gtest.h>

#include <set>

#include "effects_table.h"
#include "display/sprite_set_testing.h"

namespace {

using effects_table::EffectsTable;

class Effects : public EffectsTable {};

TEST_F(Effects, OnlyLoadedTypesWithArtStart) {
  struct Case {
    uint32_t type;
    int started;
  } cases[] = {
      {2, 1},           {13, 1},  {19, 1},
      {5, 0},           // no art (its set number is past the table)
      {20, 0},          // an empty row
      {50, 0},          {0xFFFFFFFFu, 0},  // the kind -1 some units carry
  };
  for (const Case& c : cases) EXPECT_EQ(EffectSpawn(c.type, 300, 300, 0, 0, 0, -1, 0), c.started) << c.type;
  EXPECT_EQ(ActiveEffects(), 3);

  // A type whose set the start-up list did not load.
  EffectsClear();
  SpriteSetsStateForTest().listCount = 0;
  EffectsInit();
  EXPECT_EQ(EffectSpawn(13, 300, 300, 0, 0, 0, -1, 0), 0);
}

TEST_F(Effects, AnExplosionShowsAnyOfTheFamilyWithItsOwnSound) {
  std::set<int32_t> seen;
  for (int i = 0; i < 60; ++i) {
    sounds.Clear();
    ASSERT_EQ(EffectSpawn(0, 300, 300, 0, 0, 1, -1, 0), 1);
    const EffectRecord& e = EffectPool()[0];
    seen.insert(e.type);
    ASSERT_EQ(sounds.Plays().size(), 1u);
    EXPECT_EQ(sounds.Plays()[0].slot, e.type == 0 ? 12u : 13u);
    EXPECT_FLOAT_EQ(sounds.Plays()[0].x, 300.0f);
    EXPECT_FLOAT_EQ(sounds.Plays()[0].y, 600.0f);  // the bottom of the sound field
    EffectsClear();
  }
  EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 4}));
  // Without the sound flag the capsule pop is silent.
  sounds.Clear();
  ASSERT_EQ(EffectSpawn(13, 300, 300, 0, 0, 0, -1, 0), 1);
  EXPECT_EQ(sounds.Plays().size(), 0u);
}

TEST_F(Effects, TheVariantFollowsTheDistanceUpTheTable) {
  // Type 2: six variants of 15 frames; world y -600 is next to the paddle.
  struct Case {
    float worldY;
    int32_t shift;
    int32_t first;
  } cases[] = {
      {-650.0f, 0, 75},  // nearer than the scale: the highest variant
      {-590.0f, 0, 75},
      {700.0f, 0, 30},   // 3.56 steps up the scale
      {700.0f, 1, 45},
      {700.0f, -10, 0},  // the shift is limited to the variants there are
      {1225.0f, 0, 0},
      {1800.0f, 0, 0},   // beyond the far end
  };
  for (const Case& c : cases) {
    ASSERT_EQ(EffectSpawn(2, 400, PlaneYAtWorld(c.worldY), 0, 0, 0, -1, c.shift), 1);
    const EffectRecord& e = EffectPool()[0];
    EXPECT_EQ(e.firstFrame, c.first) << c.worldY << " " << c.shift;
    EXPECT_EQ(e.endFrame, c.first + 15);
    EXPECT_EQ(SpriteObjectAt(e.spriteObject)->frame, c.first);
    EffectsClear();
  }
  // One variant: the whole set from frame 0.
  ASSERT_EQ(EffectSpawn(13, 400, 1200, 0, 0, 0, -1, 5), 1);
  EXPECT_EQ(EffectPool()[0].firstFrame, 0);
  EXPECT_EQ(EffectPool()[0].endFrame, 0);
}

TEST_F(Effects, AnEffectLivesForItsFramesOnTheGameClock) {
  // Type 13: 7 frames of 60 ms. Type 2 far up the table: its variant's 15
  // frames of 30 ms, and a frame lasts whole clock frames, so 40 ms at 20 ms.
  ASSERT_EQ(EffectSpawn(13, 300, 300, 0, 0, 0, -1, 0), 1);
  ASSERT_EQ(EffectSpawn(2, 300, PlaneYAtWorld(1500.0f), 0, 0, 0, -1, 0), 1);
  const EffectRecord& sparkle = EffectPool()[0];
  const EffectRecord& blast = EffectPool()[1];
  const SpriteObject* o = SpriteObjectAt(sparkle.spriteObject);
  EXPECT_GT(o->layer, 0);
  Run(2, 20);
  EXPECT_EQ(o->frame, 0);
  Run(1, 20);
  EXPECT_EQ(o->frame, 1);
  Run(17, 20);  // 400 ms
  EXPECT_EQ(sparkle.active, 1);
  Run(1, 20);  // 420 ms: the frame wraps to 0
  EXPECT_EQ(sparkle.active, 0);
  EXPECT_EQ(o->layer, -1);
  Run(8, 20);  // 580 ms
  EXPECT_EQ(blast.active, 1);
  EXPECT_EQ(SpriteObjectAt(blast.spriteObject)->frame, 14);
  Run(1, 20);  // 600 ms: the next variant's first frame ends it
  EXPECT_EQ(blast.active, 0);
}

TEST_F(Effects, ADropIsReleasedWhereTheEffectEndsAndNotWhenCleared) {
  ASSERT_EQ(EffectSpawn(13, 320, 240, 0, 1, 0, BonusFireball, 0), 1);
  Run(20, 20);
  EXPECT_EQ(CapsulesCount(-1), 0);
  Run(1, 20);
  ASSERT_EQ(CapsulesCount(BonusFireball), 1);
  EXPECT_FLOAT_EQ(CapsuleTable()[0].startX, 320.0f);
  EXPECT_FLOAT_EQ(CapsuleTable()[0].startY, 240.0f);

  ASSERT_EQ(EffectSpawn(13, 320, 240, 0, 1, 0, BonusFireball, 0), 1);
  EffectsClear();
  Run(30, 20);
  EXPECT_EQ(CapsulesCount(BonusFireball), 1);
}

TEST_F(Effects, AFullPoolDropsTheNewEffectAndItsBonus) {
  for (int i = 0; i < EffectPoolSize; ++i) ASSERT_EQ(EffectSpawn(13, float(i), 300, 0, 0, 0, -1, 0), 1);
  EXPECT_EQ(EffectSpawn(13, 999, 300, 0, 1, 0, BonusFireball, 0), 0);
  for (int i = 0; i < EffectPoolSize; ++i) EXPECT_FLOAT_EQ(EffectPool()[i].x, float(i));
  Run(30, 20);
  EXPECT_EQ(ActiveEffects(), 0);
  EXPECT_EQ(CapsulesCount(-1), 0);
  // A slot that frees up is taken again, the first one first.
  EXPECT_EQ(EffectSpawn(13, 5, 300, 0, 0, 0, -1, 0), 1);
  EXPECT_EQ(EffectPool()[0].active, 1);
}

}  // namespace
