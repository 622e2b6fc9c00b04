// A log of what reached the sound device, in the shape tests of the game
// flow, the effects and the shell read: the real sound system on a headless
// device (see sound_recorder.h), one entry per play or stop that reached it.
// SoundLogReset starts a fresh recorder, so a test calls it before it acts.
#pragma once
#include <cstdint>
#include <memory>

#include "support/sound_recorder.h"

struct SoundLogEntry {
  uint32_t slot;
  float x, y;
  int32_t restart, loop;
  int32_t stop;  // 1 for a stop of a playing sound
};
inline constexpr int SoundLogCapacity = 256;
struct SoundLog {
  uint32_t count;
  SoundLogEntry entries[SoundLogCapacity];
};

inline std::unique_ptr<SoundRecorder>& SoundLogRecorder() {
  static std::unique_ptr<SoundRecorder> recorder;
  return recorder;
}

inline void SoundLogReset() {
  SoundLogRecorder().reset();
  SoundLogRecorder() = std::make_unique<SoundRecorder>();
}

inline const SoundLog& SoundLogGet() {
  static SoundLog log;
  log.count = 0;
  if (!SoundLogRecorder()) SoundLogReset();
  SoundRecorder& r = *SoundLogRecorder();
  const std::vector<SoundRecorder::Play>& plays = r.Plays();
  size_t next = 0;
  const std::vector<SoundCallRecord>& calls = r.Device().Calls();
  // Plays come from the recorder in call order; stops are read from the
  // calls between them.
  for (size_t i = 0; i < calls.size() && log.count < uint32_t(SoundLogCapacity); ++i) {
    const SoundCallRecord& c = calls[i];
    if (c.call == SoundCall::Play && next < plays.size()) {
      const SoundRecorder::Play& p = plays[next++];
      log.entries[log.count++] = {p.slot, p.x, p.y, p.restart, p.loop, 0};
    } else if (c.call == SoundCall::Stop) {
      bool rewindForRestart = i + 2 < calls.size() && calls[i + 2].call == SoundCall::SetPan && calls[i + 2].id == c.id;
      if (rewindForRestart) continue;
      for (uint32_t k = 0; k < uint32_t(SoundSlotCount); ++k)
        if (SoundSlotBuffer(k) == c.id) {
          log.entries[log.count++] = {k, 0, 0, 0, 0, 1};
          break;
        }
    }
  }
  return log;
}

inline int SoundLogCount(uint32_t slot) {
  const SoundLog& log = SoundLogGet();
  int n = 0;
  for (uint32_t i = 0; i < log.count; ++i) n += log.entries[i].slot == slot && !log.entries[i].stop;
  return n;
}
