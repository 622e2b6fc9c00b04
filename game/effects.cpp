#include "game/effects.h"

namespace {
EffectLog g_log;
}

int EffectSpawn(uint32_t type, float x, float y, float z, int32_t drop, int32_t sound, int32_t bonusKind,
                int32_t) {
  if (g_log.count < uint32_t(EffectLogCapacity)) g_log.entries[g_log.count] = {type, x, y, z, drop, sound, bonusKind};
  if (g_log.count < UINT32_MAX) ++g_log.count;
  return 1;
}

const EffectLog& EffectLogGet() { return g_log; }
void EffectLogReset() { g_log = EffectLog{}; }

int EffectLogCount(uint32_t type) {
  int n = 0;
  uint32_t kept = g_log.count < uint32_t(EffectLogCapacity) ? g_log.count : uint32_t(EffectLogCapacity);
  for (uint32_t i = 0; i < kept; ++i)
    if (g_log.entries[i].type == type) ++n;
  return n;
}

void EffectsUpdate() {}
