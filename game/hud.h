// The HUD texts. Points reach the score through ScoreAdd (game/score.h).
//
// Until the HUD lands, HudRefresh only counts its calls.
#pragma once
#include <cstdint>

#include "game/score.h"

void HudRefresh();
uint32_t HudRefreshCount();
void HudStubReset();
