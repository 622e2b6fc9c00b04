// Test access to the game flow's state: tests that start with a briefing up
// or the demo near its end.
#pragma once
#include "game/game_flow.h"

GameFlowState& GameFlowStateForTest();
