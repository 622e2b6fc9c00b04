// The game's two clocks. Real time is the millisecond clock limited to
// 0.001..33 ms per frame; game time is real time times the game speed, which
// the speed controller moves towards the skill's normal speed within the
// skill's bounds while a game runs. Both live in the GameStateBlock.
#pragma once
#include "game/state.h"

// Milliseconds from the performance counter, or from the tick count when the
// counter reports no frequency (decided on the first call, for the run).
double ClockReadMs();
// Reads the clock and fills this frame's real and game frame times.
void ClockBeginFrame();
void ClockEndFrame();

// One step of the speed controller over `realSeconds` on the given row: the
// speed and target are held within the row's bounds (the minimum wins when
// they cross), the target drifts towards the normal speed and the speed
// towards the target. Leaves the game frame time alone.
void GameSpeedStep(GameStateBlock* g, const SkillRow& row, float realSeconds);

// Forgets the counter decision of ClockReadMs (tests install a new clock).
void ClockReset();
