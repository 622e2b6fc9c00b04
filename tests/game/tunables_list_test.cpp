/*
 * Checks the list that ties tunable names to game variables: its order, its kinds and bounds, the
 * starting values, and the effect of text lines. The fixture rebuilds the registry and its target
 * variables before each test, and the tests then look entries up by their place in the list. Text
 * applied through the registry writes straight into the game state, the play plane and the sound
 * and hue values, where the tests read it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/tunables.h"
#include "game/state.h"
#include "game/tunables_list.h"

namespace {

struct TunablesListTest : ::testing::Test {
  void SetUp() override {
    // The registry is emptied before the list is added, so entries from an earlier test cannot
    // shift the numbering. The variables get their starting values first, and registering must
    // leave them as they are.
    TunablesReset();
    GameStateInit();
    TunableValuesInit();
    ASSERT_EQ(TunablesRegisterAll(), 1);
  }
  int Apply(const std::string& text) { return TunablesApplyText(text.data(), uint32_t(text.size())); }
  // Numbers count from 1 in registration order, so entry 1 sits at index 0.
  const Tunable& Entry(int number) { return TunablesView().entries[number - 1]; }
};

}  // namespace

TEST_F(TunablesListTest, CountOrderAndDistinctNames) {
  const TunableRegistry& reg = TunablesView();
  std::set<std::string> names;
  int used = 0;
  while (used < TunableCount && reg.entries[used].kind != TunableFree) names.insert(reg.entries[used++].name);
  EXPECT_EQ(used, TunableRegistrationCount);
  // Two names are registered twice, SoundVolumeScale and SoundScaleSizeX, so 139 entries give 137
  // names.
  EXPECT_EQ(names.size(), 137u);
  EXPECT_STREQ(Entry(1).name, "SOUNDSCALE");
  EXPECT_STREQ(Entry(32).name, "REFLECTIONRECT");
  EXPECT_STREQ(Entry(84).name, "BALLRADIUS0");
  EXPECT_STREQ(Entry(94).name, "DEFHUEHITMOVESPEED");
  // From here on there are nine entries per skill, five skills in a row: the block of skill n
  // starts at 95 + 9 * n. Skill 1 therefore starts at 104 and skill 4 ends at 139.
  EXPECT_STREQ(Entry(95).name, "GAMESPEEDMIN0");
  EXPECT_STREQ(Entry(103).name, "HITENERGYMULT0");
  EXPECT_STREQ(Entry(104).name, "GAMESPEEDMIN1");
  EXPECT_STREQ(Entry(139).name, "HITENERGYMULT4");
  EXPECT_EQ(Entry(3).target, Entry(4).target);  // SoundVolumeScale twice
  EXPECT_NE(Entry(5).target, Entry(6).target);  // SoundScaleSizeX: width, height
}

// Samples entries from across the list. A new entry in the middle moves the numbers after it, so
// this table has to follow.
TEST_F(TunablesListTest, KindsBoundsAndTargets) {
  GameStateBlock& g = GameState();
  struct Case {
    int number;
    TunableKind kind;
    double min, max;
    const void* target;
  } cases[] = {
      {7, TunableInt, 1, 50, &g.NumLives0},
      {10, TunableInt, 20, 1000000, &g.PongShotTime},
      {13, TunableFloat, 1, 100, &g.Shield0},
      {17, TunableFloat, -6.2831855, 6.2831855, &g.NudgePhase0},
      {21, TunableBool, 0, 1, &g.KamikazeSelfExplode},
      {22, TunableFloat, -500, 1000000, &g.KamikazeExplodeDY},
      {24, TunableInt, -1, 200, &g.PaddleW20},
      {30, TunableInt, -1, 200, &g.PaddleW26},
      {33, TunableFloat, 0.01, 1, &g.OneSideEnegyFactor},
      {45, TunableFloat, 0.001, 1000, &g.BrickShapeXYK},
      {50, TunableInt, -5000, 100000, &g.SafetyZ},
      {58, TunableFloat, 5, 100000, &g.PaddleSpeed},
      {60, TunableInt, -5000, 5000, &PlayPlane().Plane2Dx1},
      {63, TunableInt, -5000, 5000, &PlayPlane().Plane2Dy2},
      {65, TunableFloat, 1, 2.5, &g.MaxBallSpeedGrowKMax},
      {68, TunableFloat, 0, 0.999, &g.PaddleRandomStart},
      {87, TunableFloat, 0.001, 10, &g.MinBoundKY},
      {88, TunableFloat, 0, 1000, &HueTunablesView().defaultRecord[1]},
      {91, TunableFloat, 0, 1000, &HueTunablesView().defaultRecord[0]},
      {93, TunableFloat, -1000, 1000, &HueTunablesView().hitImpulse[1]},
      {99, TunableFloat, 0, 1, &g.skillRows[0].GameSpeedGrow},
      {101, TunableFloat, 0.001, 10, &g.skillRows[0].BonusProbMult},
      {102, TunableInt, 1, 10, &g.skillRows[0].ScoreMult},
      {121, TunableFloat, 0.001, 2, &g.skillRows[2].HitEnergyMult},
      {132, TunableFloat, 0, 100, &g.skillRows[4].GameSpeedNorm},
  };
  for (const Case& c : cases) {
    const Tunable& t = Entry(c.number);
    EXPECT_EQ(t.kind, c.kind) << c.number;
    EXPECT_EQ(t.target, c.target) << c.number << " " << t.name;
    // The bounds are read through the member that fits the kind; a bool uses the integer one. The
    // cast to float matters, since a double such as 0.01 would not compare equal to the stored
    // float.
    if (c.kind == TunableFloat) {
      EXPECT_EQ(t.min.f, float(c.min)) << c.number;
      EXPECT_EQ(t.max.f, float(c.max)) << c.number;
    } else {
      EXPECT_EQ(t.min.i, int32_t(c.min)) << c.number;
      EXPECT_EQ(t.max.i, int32_t(c.max)) << c.number;
    }
  }
  // Every target of the list is a distinct field but for the one duplicate.
  std::set<const void*> targets;
  for (int i = 1; i <= TunableRegistrationCount; ++i) targets.insert(Entry(i).target);
  // One less than the 139 entries, because both SoundVolumeScale entries share a variable. The two
  // SoundScaleSizeX entries have different ones.
  EXPECT_EQ(targets.size(), 138u);
}

// Registering does not pull values into their bounds: NumLives0 stays at 0 although its minimum is
// 1. Bounds act when a text line is applied.
TEST_F(TunablesListTest, BuiltInInitialValues) {
  const GameStateBlock& g = GameState();
  EXPECT_EQ(g.skillRows[0].GameSpeedMin, 1.0f);
  EXPECT_EQ(g.skillRows[1].GameSpeedMin, 0.0f);
  EXPECT_EQ(g.PaddleW23, 0);
  EXPECT_EQ(g.NumLives0, 0);
  const SoundTunables& s = SoundTunablesView();
  EXPECT_EQ(s.SoundScale, 0.02f);
  EXPECT_EQ(s.SoundPanoScale, 4.0f);
  EXPECT_EQ(s.SoundVolumeScale, 0.01f);
  EXPECT_EQ(s.fieldWidth, 900);
  EXPECT_EQ(s.fieldHeight, 600);
  const HueTunables& h = HueTunablesView();
  for (float v : h.defaultRecord) EXPECT_EQ(v, 20.0f);
  EXPECT_EQ(h.hitImpulse[0], 60.0f);
  EXPECT_EQ(h.hitImpulse[1], 150.0f);
  EXPECT_EQ(h.hitImpulse[2], 800.0f);
}

TEST_F(TunablesListTest, FileLinesReachTheirVariables) {
  // Names match regardless of case, since the registry holds them in capitals. Out-of-range values
  // are moved to the nearest bound and the call still returns 1.
  EXPECT_EQ(Apply("SoundScaleSizeX 800\nShield0 0\nPaddleW23 500\nGameSpeedNorm2 1.25\n"
                  "ReflectionRect 1\nPlane2Dx2 4000\nDefHueDataAmplMin 33\nScoreMult3 0\n"),
            1);
  const GameStateBlock& g = GameState();
  // One SoundScaleSizeX line sets width and height alike, because it reaches both entries of that
  // name.
  EXPECT_EQ(SoundTunablesView().fieldWidth, 800);
  EXPECT_EQ(SoundTunablesView().fieldHeight, 800);
  // Shield0 0 is raised to its minimum 1; likewise PaddleW23 500 drops to 200 and ScoreMult3 0
  // rises to 1.
  EXPECT_EQ(g.Shield0, 1.0f);
  EXPECT_EQ(g.PaddleW23, 200);
  EXPECT_EQ(g.skillRows[2].GameSpeedNorm, 1.25f);
  EXPECT_EQ(g.skillRows[1].GameSpeedNorm, 0.0f);
  EXPECT_EQ(g.ReflectionRect, 1u);
  EXPECT_EQ(PlayPlane().Plane2Dx2, 4000);
  EXPECT_EQ(HueTunablesView().defaultRecord[0], 33.0f);
  EXPECT_EQ(g.skillRows[3].ScoreMult, 1);
}
