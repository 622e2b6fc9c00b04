// The game step: one frame of play on game time, in its fixed order: the
// mission clock and the table shake, the end of a mission, the paddle, shots
// and hits, the balls, the units, projectiles, effects and capsules, the
// countdown timers, and the loss of a ball, of a life or of the game.
#pragma once
#include <cstdint>

// Points for a completed mission.
inline constexpr int32_t MissionCompletePoints = 1000;
// Real milliseconds the play goes on after the last life is lost.
inline constexpr int32_t GameOverDelayMs = 2000;
// Game milliseconds the attract demo runs.
inline constexpr uint32_t DemoLengthMs = 30000;
// A new paddle materialises for this long after a lost life.
inline constexpr int32_t PaddleAppearMs = 300;

// Runs one frame of play; returns at once outside play.
void GameUpdate();
