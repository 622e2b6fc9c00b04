#include "game/hud.h"

namespace {
uint32_t g_refreshes;
}

void HudRefresh() { ++g_refreshes; }
uint32_t HudRefreshCount() { return g_refreshes; }
void HudStubReset() { g_refreshes = 0; }
