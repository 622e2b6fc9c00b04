// HUD and scoring: points added with their factors, and the HUD texts.
//
// Until the HUD lands, ScoreAdd adds the plain points to the score and
// HudRefresh only counts its calls.
#pragma once
#include <cstdint>

void ScoreAdd(int32_t points);
void HudRefresh();
uint32_t HudRefreshCount();
void HudStubReset();
