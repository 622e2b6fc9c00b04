// The sound device in memory, for tests and tools. It mixes exactly like the
// real device, but only when told to: Render(frames) mixes that many frames
// and keeps them, so a test can measure levels, see loops loop and stops
// stop. It also records the calls that change what is heard, and can be
// told to have no device, to refuse buffers or plays, or to lose a buffer.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/sound_mixer.h"

enum class SoundCall { Play, Stop, SetPosition, SetVolume, SetPan, Set3DPosition };

struct SoundCallRecord {
  SoundCall call;
  SoundBufferId id;
  int32_t value;  // loop flag, byte offset, volume or pan; the deferred flag of a place
  SoundVector place{};  // where Set3DPosition put the buffer
};

struct HeadlessSoundConfig {
  uint32_t rate = 22050;  // the output rate
  // Failure counters: the next N calls fail; -1 makes every call fail.
  int failOpen = 0;
  int failCreate = 0;
  int failPlay = 0;
  // A buffer played once ends at once, as if shorter than any frame: every
  // later request finds it idle again. Looping plays are unaffected.
  int endOneShotsAtOnce = 0;
};

class HeadlessSound final : public SoundMixerDevice {
 public:
  HeadlessSound();
  explicit HeadlessSound(const HeadlessSoundConfig& config);

  HeadlessSoundConfig& Config() { return config_; }

  int Open() override;
  void Close() override;
  SoundBufferId CreateBuffer(const SoundBufferDesc& desc) override;
  int Play(SoundBufferId id, int loop) override;
  int Stop(SoundBufferId id) override;
  int SetPosition(SoundBufferId id, uint32_t byteOffset) override;
  int SetVolume(SoundBufferId id, int32_t volume) override;
  int SetPan(SoundBufferId id, int32_t pan) override;
  int Set3DPosition(SoundBufferId id, SoundVector position, int deferred) override;

  // Mixes frames of output (nothing while closed) and appends them to
  // Output(): interleaved left, right.
  void Render(uint32_t frames);
  const std::vector<int16_t>& Output() const { return output_; }
  void ClearOutput() { output_.clear(); }
  const std::vector<SoundCallRecord>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // The platform takes the buffer's memory.
  int LoseBuffer(SoundBufferId id) { return MarkLost(id); }

 private:
  HeadlessSoundConfig config_;
  int open_ = 0;
  std::vector<int16_t> output_;
  std::vector<SoundCallRecord> calls_;
};
