// The sound system: every sound slot of the game, played at a play-table
// point (pan and volume from the point) and stopped by slot.
//
// Until the sound system itself lands, playing only notes the request in a
// small log that tests read; nothing is heard.
#pragma once
#include <cstdint>

inline constexpr int SoundSlotCount = 256;

// Plays slot at (x, y); z is ignored. Returns 1 when the request was taken.
int SoundPlayAt(uint32_t slot, float x, float y, float z, int32_t restart, int32_t loop);
// 1, or 0 for a slot of 256 or more.
int SoundStop(uint32_t slot);

// The request log: the last SoundLogCapacity requests in order.
struct SoundLogEntry {
  uint32_t slot;
  float x, y;
  int32_t restart, loop;
  int32_t stop;  // 1 for a SoundStop
};
inline constexpr int SoundLogCapacity = 256;
struct SoundLog {
  uint32_t count;  // requests since the last reset (entries kept: at most the capacity)
  SoundLogEntry entries[SoundLogCapacity];
};
const SoundLog& SoundLogGet();
void SoundLogReset();
// Number of logged plays of a slot.
int SoundLogCount(uint32_t slot);
