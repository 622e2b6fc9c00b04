// Effects: explosions, sparks and trails, optionally with a sound and a bonus
// drop released when the animation ends.
//
// Until the effects module lands, a spawn is only noted in a small log that
// tests read; nothing is shown.
#pragma once
#include <cstdint>

// Returns 1 when the effect started.
int EffectSpawn(uint32_t type, float x, float y, float z, int32_t drop, int32_t sound, int32_t bonusKind,
                int32_t variantShift);

struct EffectLogEntry {
  uint32_t type;
  float x, y, z;
  int32_t drop, sound, bonusKind;
};
inline constexpr int EffectLogCapacity = 256;
struct EffectLog {
  uint32_t count;
  EffectLogEntry entries[EffectLogCapacity];
};
const EffectLog& EffectLogGet();
void EffectLogReset();
int EffectLogCount(uint32_t type);

// Steps the running effects; until the module lands there are none.
void EffectsUpdate();
