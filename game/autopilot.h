// The two ball predictors: where the defender units should stand, and the
// attract demo's autopilot.
//
// Not written yet. Until they land both only count their calls and arm
// their periods again, so that the game step does not call them every frame.
#pragma once
#include <cstdint>

inline constexpr uint32_t AutopilotPeriodMs = 100;

struct AutopilotState {
  float aim;        // design pixels; the demo's paddle steers towards it
  uint32_t period;  // ms until the next move
  uint32_t defenderCalls;
  uint32_t moveCalls;
};
AutopilotState& Autopilot();
void AutopilotReset();

void DefenderPredictBall();
void AutopilotMove();
