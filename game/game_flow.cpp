#include "game/game_flow.h"

#include "game/state.h"

namespace {

GameFlowState MakeInitial() {
  GameFlowState s{};
  s.displayNudge = 1;
  s.shownPicture = -1;
  return s;
}

GameFlowState gFlow = MakeInitial();

}  // namespace

GameFlowState& GameFlow() { return gFlow; }

void GameFlowReset() { gFlow = MakeInitial(); }

void DemoStart() {}

int DemoStop() {
  if (GameState().screen != GameScreenDemo) return 0;
  ++gFlow.demoStops;
  gFlow.demoTime = 0;
  return 1;
}

void GameAdvanceMission(uint32_t) {
  GameStateBlock& g = GameState();
  ++gFlow.missionAdvances;
  if (g.missionCounter < INT32_MAX) ++g.missionCounter;
}

void GameClearField() { ++gFlow.fieldClears; }

void GameEnterHighScore() { ++gFlow.highScoreEntries; }

int BackgroundLoad(int32_t) { return 0; }

int ScreenShowPicture(int32_t picture) {
  gFlow.shownPicture = picture;
  return 0;
}

int32_t OptionsDisplayNudge() { return gFlow.displayNudge; }
