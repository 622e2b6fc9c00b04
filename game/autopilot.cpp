#include "game/autopilot.h"

#include "game/state.h"

namespace {
AutopilotState gPilot{};
}

AutopilotState& Autopilot() { return gPilot; }
void AutopilotReset() { gPilot = AutopilotState{}; }

void DefenderPredictBall() {
  GameStateBlock& g = GameState();
  g.defenderPeriod = g.AITime0 > 0 ? uint32_t(g.AITime0) : 0u;
  ++gPilot.defenderCalls;
}

void AutopilotMove() {
  gPilot.period = AutopilotPeriodMs;
  ++gPilot.moveCalls;
}
