#include "game/hud.h"

#include "game/state.h"

namespace {
uint32_t g_refreshes;
}

void ScoreAdd(int32_t points) {
  GameState().score = int32_t(uint32_t(GameState().score) + uint32_t(points));
}
void HudRefresh() { ++g_refreshes; }
uint32_t HudRefreshCount() { return g_refreshes; }
void HudStubReset() { g_refreshes = 0; }
