// Points reach the score with the skill, speed, multi-ball and wave factors,
// and the score stops at its limit instead of wrapping.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/score.h"
#include "game/state.h"

namespace {

class ScoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameStateInit();
    // Every skill row gets the same normal speed, so a game speed of 1.0 adds no factor whichever
    // skill a case picks.
    for (SkillRow& row : GameState().skillRows) row.GameSpeedNorm = 1.0f;
    GameState().gameSpeed = 1.0f;
    GameState().wave = 1;
    SetCurrentSkill(SkillBeginner);
  }
  // Writes every slot, so balls left active by an earlier case don't count in the next.
  void SetBalls(int n) {
    for (int i = 0; i < BallCount; ++i) GameState().BallTable[i].active = i < n ? 1 : 0;
  }
};

TEST_F(ScoreTest, EachFactorMultiplies) {
  struct Case {
    SkillLevel skill;
    float speed;
    int balls;
    int32_t wave;
    int32_t want;
  } cases[] = {
      {SkillBeginner, 1.0f, 1, 1, 100},   {SkillNormal, 1.0f, 1, 1, 200},
      {SkillExpert, 1.0f, 1, 1, 400},     {SkillHero, 1.0f, 1, 1, 800},
      {SkillCrazy, 1.0f, 1, 1, 1000},     {SkillBeginner, 1.5f, 1, 1, 200},
      {SkillBeginner, 1.0f, 2, 1, 200},   {SkillBeginner, 1.0f, 0, 1, 100},
      {SkillHero, 1.5f, 2, 3, 9600},      {SkillCrazy, 1.0f, 16, 9, 18000},
  };
  // The factors multiply: Hero at speed 1.5 with two balls on wave 3 gives 100 * 8 * 2 * 2 * 3 =
  // 9600. Sixteen balls still only double. Starting from 5 shows that points are added, not
  // stored.
  for (const Case& c : cases) {
    GameState().score = 5;
    SetCurrentSkill(c.skill);
    GameState().gameSpeed = c.speed;
    GameState().wave = c.wave;
    SetBalls(c.balls);
    ScoreAdd(100);
    EXPECT_EQ(GameState().score, 5 + c.want) << c.skill << " " << c.speed << " " << c.balls << " " << c.wave;
  }
}

TEST_F(ScoreTest, SpeedMustExceedTheNormalSpeedByMoreThanTheMargin) {
  SetBalls(2);
  GameState().gameSpeed = GameState().skillRows[0].GameSpeedNorm + 0.001f;
  ScoreAdd(10);
  EXPECT_EQ(GameState().score, 20);  // doubled once, for the balls
}

TEST_F(ScoreTest, TheScoreSaturatesInsteadOfWrapping) {
  SetCurrentSkill(SkillCrazy);
  GameState().wave = 9;
  // Only 50 points of room remain, while 1000 * 10 * 9 is 90000.
  GameState().score = INT32_MAX - 50;
  ScoreAdd(1000);
  EXPECT_EQ(GameState().score, INT32_MAX);
  // Here the multiplied points alone exceed 32 bits, before the score is added.
  ScoreAdd(INT32_MAX);
  EXPECT_EQ(GameState().score, INT32_MAX);
  GameState().score = 0;
  // Negative points stop at the lower limit in the same way.
  ScoreAdd(INT32_MIN);
  EXPECT_EQ(GameState().score, INT32_MIN);
}

}  // namespace
