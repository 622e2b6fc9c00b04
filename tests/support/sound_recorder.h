// The real sound system on a headless device, set up so that a test can
// read back what the game asked to hear: every slot holds a short silent
// sound, both levels are at their loudest, and the scales are 1, so the pan
// gives x - 450 and the volume y - 700 (for y up to 700). One-shot sounds end
// at once, so every request for an idle sound reaches the device; looping
// sounds keep playing. Lives as long as the test fixture that holds it.
#pragma once
#include <cstdint>
#include <vector>

#include "audio/sound_system.h"
#include "audio/sound_system_testing.h"
#include "platform/headless/headless_sound.h"

class SoundRecorder {
 public:
  struct Play {
    uint32_t slot;
    float x, y;
    int32_t restart;  // it stopped and rewound a playing sound
    int32_t loop;
  };

  SoundRecorder() {
    SoundSystemReset();
    SoundTunablesInit();
    SoundTunables& t = SoundTunablesStateForTest();
    t.SoundPanoScale = 1.0f;
    t.SoundVolumeScale = 1.0f;
    SoundSetOptionsReader([] { return SoundOptions{1, 1, 0, 0}; });
    device_.Config().endOneShotsAtOnce = 1;
    SoundDeviceInstall(&device_);
    SoundInit();
    SoundSetCreate3DForTest(0);  // flat, as the table loads them
    silence_.assign(64, 0);
    PcmSound s{};
    s.rate = 22050;
    s.channels = 1;
    s.byteSize = uint32_t(silence_.size() * 2);
    s.pcm = silence_.data();
    for (uint32_t k = 0; k < uint32_t(SoundSlotCount); ++k) SoundSlotLoadPcm(&s, k);
    device_.ClearCalls();
  }
  ~SoundRecorder() {
    SoundSystemReset();
    SoundTunablesInit();
    SoundDeviceInstall(nullptr);
  }
  SoundRecorder(const SoundRecorder&) = delete;
  SoundRecorder& operator=(const SoundRecorder&) = delete;

  HeadlessSound& Device() { return device_; }
  void Clear() { device_.ClearCalls(); }

  // Every request that reached the device, in order.
  const std::vector<Play>& Plays() {
    plays_.clear();
    const std::vector<SoundCallRecord>& calls = device_.Calls();
    int32_t pan = 0, volume = 0, restart = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
      const SoundCallRecord& c = calls[i];
      if (c.call == SoundCall::SetPan) {
        pan = c.value;
        restart = i > 0 && calls[i - 1].call == SoundCall::SetPosition && calls[i - 1].id == c.id;
      } else if (c.call == SoundCall::SetVolume) {
        volume = c.value;
      } else if (c.call == SoundCall::Play) {
        plays_.push_back({SlotOf(c.id), float(pan + 450), float(volume + 700), restart, c.value});
      }
    }
    return plays_;
  }
  int Count(uint32_t slot) {
    int n = 0;
    for (const Play& p : Plays()) n += p.slot == slot;
    return n;
  }
  // The last request for a slot, or null.
  const Play* Last(uint32_t slot) {
    const Play* found = nullptr;
    for (const Play& p : Plays())
      if (p.slot == slot) found = &p;
    return found;
  }
  // SoundStop calls that stopped a playing slot.
  int Stops(uint32_t slot) {
    int n = 0;
    const std::vector<SoundCallRecord>& calls = device_.Calls();
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i].call == SoundCall::Stop && calls[i].id == SoundSlotBuffer(slot) &&
          !(i + 2 < calls.size() && calls[i + 2].call == SoundCall::SetPan && calls[i + 2].id == calls[i].id))
        ++n;
    return n;
  }

 private:
  static uint32_t SlotOf(SoundBufferId id) {
    for (uint32_t k = 0; k < uint32_t(SoundSlotCount); ++k)
      if (SoundSlotBuffer(k) == id) return k;
    return uint32_t(SoundSlotCount);
  }

  HeadlessSound device_;
  std::vector<int16_t> silence_;
  std::vector<Play> plays_;
};
