// The mixer behind both sound devices: it owns the buffers and their play
// state and renders the sum of the playing buffers, each resampled to the
// output rate, as interleaved stereo 16-bit frames. One game thread calls
// the buffer operations and the output (an audio thread, or a test) calls
// Mix; one mutex guards the play state, held by either side only for the
// time of one call or one block of output (copies of samples into buffers
// that are not playing run outside it), so a busy game thread never starves
// the output and the music plays on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound.h"

class SoundMixerDevice : public SoundDevice {
 public:
  SoundMixerDevice();
  ~SoundMixerDevice() override;

  int HasOutput() const override;
  int SetPrimaryFormat(uint32_t rate, int channels, int bits) override;
  uint32_t OutputRate() const override;

  SoundBufferId CreateBuffer(const SoundBufferDesc& desc) override;
  void ReleaseBuffer(SoundBufferId id) override;
  int GetBufferDesc(SoundBufferId id, SoundBufferDesc* out) const override;
  int Lock(SoundBufferId id, uint32_t offset, uint32_t bytes, SoundLockRegions* out) override;
  int Unlock(SoundBufferId id, const SoundLockRegions& regions) override;
  int Play(SoundBufferId id, int loop) override;
  int Stop(SoundBufferId id) override;
  int SetPosition(SoundBufferId id, uint32_t byteOffset) override;
  int GetPosition(SoundBufferId id, uint32_t* byteOffset) const override;
  int GetStatus(SoundBufferId id, uint32_t* status) const override;
  int SetVolume(SoundBufferId id, int32_t volume) override;
  int SetPan(SoundBufferId id, int32_t pan) override;
  int GetVolume(SoundBufferId id, int32_t* volume) const override;
  int GetPan(SoundBufferId id, int32_t* pan) const override;
  int Restore(SoundBufferId id) override;
  int Set3DPosition(SoundBufferId id, SoundVector position, int deferred) override;
  int SetListenerPosition(SoundVector position, int deferred) override;
  int SetListenerOrientation(SoundVector front, SoundVector top, int deferred) override;
  int SetListenerDistanceFactor(float factor, int deferred) override;
  int SetListenerRolloffFactor(float factor, int deferred) override;
  int CommitDeferred() override;
  SoundListenerState Listener() const override;

  // Renders frames of stereo output at the output rate, advancing every
  // playing buffer; silence when nothing plays. Called by one thread only,
  // the output's.
  void Mix(int16_t* out, uint32_t frames);
  // Buffers playing now.
  int PlayingCount() const;
  // The requested primary format (for whoever looks).
  uint32_t PrimaryRate() const { return primaryRate_; }

 protected:
  // The derived device says whether output runs and at which rate.
  void SetOutput(int active, uint32_t rate);
  // Marks a buffer lost (the platform took its memory).
  int MarkLost(SoundBufferId id);

 private:
  struct Voice;
  Voice* Find(SoundBufferId id) const;
  // Where a buffer's bytes live in the format it was made in.
  static uint8_t* Bytes(Voice& v);
  // The channel gains of a buffer from its volume and pan, or from its
  // volume and place for a positioned one (the mutex held).
  void UpdateGains(Voice& v) const;
  void RegainPositioned();
  template <typename F>
  int ChangeListener(int deferred, F change);
  static void MixVoice(Voice& v, float* acc, uint32_t frames, uint32_t outRate);

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Voice>> voices_;
  int output_ = 0;
  uint32_t outRate_ = 48000;
  uint32_t primaryRate_ = 0;
  SoundListenerState listener_;
  SoundListenerState pendingListener_;
  int listenerPending_ = 0;
  std::vector<float> acc_;
};
