// Scoring: the one place where points reach the score, with the factors of
// the skill, the game speed, multi-ball play and the wave.
#pragma once
#include <cstdint>

// The skill's factor: 1, 2, 4, 8 or 10 from "BEGINNER" to "CRAZY".
int32_t ScoreSkillFactor(int32_t skill);
// Adds points x skill factor, doubled above the skill's normal speed, doubled
// again with more than one ball in play, times the wave. The score stops at
// the ends of its range instead of wrapping.
void ScoreAdd(int32_t points);
