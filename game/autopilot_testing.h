// Test access to the autopilot's state: tests start a move with a chosen
// jitter or a period that has not run out.
#pragma once
#include "game/autopilot.h"

AutopilotState& AutopilotStateForTest();
