#include "audio/sound_system.h"

namespace {
SoundLog g_log;

void Note(const SoundLogEntry& e) {
  if (g_log.count < uint32_t(SoundLogCapacity)) g_log.entries[g_log.count] = e;
  if (g_log.count < UINT32_MAX) ++g_log.count;
}
}  // namespace

int SoundPlayAt(uint32_t slot, float x, float y, float, int32_t restart, int32_t loop) {
  if (slot >= uint32_t(SoundSlotCount)) return 0;
  Note({slot, x, y, restart, loop, 0});
  return 1;
}

int SoundStop(uint32_t slot) {
  if (slot >= uint32_t(SoundSlotCount)) return 0;
  Note({slot, 0, 0, 0, 0, 1});
  return 1;
}

const SoundLog& SoundLogGet() { return g_log; }
void SoundLogReset() { g_log = SoundLog{}; }

int SoundLogCount(uint32_t slot) {
  int n = 0;
  uint32_t kept = g_log.count < uint32_t(SoundLogCapacity) ? g_log.count : uint32_t(SoundLogCapacity);
  for (uint32_t i = 0; i < kept; ++i)
    if (g_log.entries[i].slot == slot && !g_log.entries[i].stop) ++n;
  return n;
}
