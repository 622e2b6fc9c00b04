#include "game/score.h"

#include "game/state.h"

namespace {

constexpr float SpeedMargin = 0.001f;

int64_t Clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return v;
}

}  // namespace

int32_t ScoreSkillFactor(int32_t skill) {
  static const int32_t factors[SkillCount] = {1, 2, 4, 8, 10};
  if (skill < 0) skill = 0;
  if (skill >= SkillCount) skill = SkillCount - 1;
  return factors[skill];
}

void ScoreAdd(int32_t points) {
  GameStateBlock& g = GameState();
  // Every product is held within 32 bits, so a huge award or a long game
  // pins the score at its limit rather than turning it negative.
  int64_t p = Clamp32(int64_t(points) * ScoreSkillFactor(CurrentSkill()));
  if (g.gameSpeed > CurrentSkillRow().GameSpeedNorm + SpeedMargin) p = Clamp32(p * 2);
  int32_t balls = 0;
  for (const BallRecord& b : g.BallTable)
    if (b.active != 0) ++balls;
  if (balls > 1) p = Clamp32(p * 2);
  p = Clamp32(p * int64_t(g.wave));
  g.score = int32_t(Clamp32(int64_t(g.score) + p));
}
