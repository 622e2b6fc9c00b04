/*
 * Checks that GameStateInit clears the shared state block and the play plane but keeps the chosen
 * skill, and that this skill selects a row of the block.
 */
#include <gtest/gtest.h>

#include "game/state.h"

TEST(GameState, InitLeavesOnlySizeWordAndBeginnerMinimumSpeed) {
  // Dirty the state first, or the zero checks below could pass even if the reset did nothing.
  GameState().score = 1234;
  GameState().skillRows[3].GameSpeedNorm = 2.0f;
  PlayPlane().Plane2Dx2 = 900;
  SetCurrentSkill(SkillHero);
  GameStateInit();
  // The skill is an option, not play state: it outlives the reset.
  EXPECT_EQ(CurrentSkill(), SkillHero);
  SetCurrentSkill(SkillBeginner);
  const GameStateBlock& g = GameState();
  EXPECT_EQ(g.sizeWord, 6912u);
  EXPECT_EQ(g.skillRows[0].GameSpeedMin, 1.0f);
  EXPECT_EQ(g.score, 0);
  EXPECT_EQ(g.skillRows[3].GameSpeedNorm, 0.0f);
  EXPECT_EQ(g.screen, GameScreenStartup);
  EXPECT_EQ(PlayPlane().Plane2Dx2, 0);
  // Every byte but the two words above is zero.
  GameStateBlock copy = g;
  copy.sizeWord = 0;
  copy.skillRows[0].GameSpeedMin = 0.0f;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&copy);
  // ASSERT stops at the first stray byte instead of reporting thousands.
  for (size_t i = 0; i < sizeof copy; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(GameState, SkillRowFollowsCurrentSkillAndStaysInRange) {
  GameStateInit();
  GameState().skillRows[2].GameSpeedNorm = 1.5f;
  SetCurrentSkill(SkillExpert);
  EXPECT_EQ(CurrentSkillRow().GameSpeedNorm, 1.5f);
  SetCurrentSkill(static_cast<SkillLevel>(77));
  // Compare addresses, since several rows hold identical zeros: 77 is clamped to row 4, and -3
  // below to row 0.
  EXPECT_EQ(&CurrentSkillRow(), &GameState().skillRows[4]);
  SetCurrentSkill(static_cast<SkillLevel>(-3));
  EXPECT_EQ(&CurrentSkillRow(), &GameState().skillRows[0]);
  EXPECT_STREQ(SkillNames[SkillCrazy], "CRAZY");
}
