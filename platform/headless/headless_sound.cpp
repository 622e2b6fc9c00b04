/*
 * Puts recording, injected failures and captured output around the shared mixer, which does the
 * actual sound work. Calls that change what is heard are recorded first and then passed to
 * SoundMixerDevice, so the record also holds calls that fail. Output grows only through Render,
 * and only between Open and Close.
 */
#include "platform/headless/headless_sound.h"

#include "platform/headless/fail_counter.h"

HeadlessSound::HeadlessSound() = default;
HeadlessSound::HeadlessSound(const HeadlessSoundConfig& config) : config_(config) {}

int HeadlessSound::Open() {
  if (HeadlessFailNow(config_.failOpen)) {
    SetOutput(0, config_.rate);
    return 0;
  }
  open_ = 1;
  SetOutput(1, config_.rate);
  return 1;
}

void HeadlessSound::Close() {
  open_ = 0;
  SetOutput(0, config_.rate);
}

SoundBufferId HeadlessSound::CreateBuffer(const SoundBufferDesc& desc) {
  if (HeadlessFailNow(config_.failCreate)) return 0;
  return SoundMixerDevice::CreateBuffer(desc);
}

int HeadlessSound::Play(SoundBufferId id, int loop) {
  calls_.push_back({SoundCall::Play, id, loop, {}});
  if (HeadlessFailNow(config_.failPlay)) return 0;
  // The one-shot is never started in the mixer: a known buffer is just rewound and reported as
  // played, and an unknown id still fails.
  if (config_.endOneShotsAtOnce && !loop) {
    SoundBufferDesc desc;
    return GetBufferDesc(id, &desc) && SoundMixerDevice::SetPosition(id, 0);
  }
  return SoundMixerDevice::Play(id, loop);
}

int HeadlessSound::Stop(SoundBufferId id) {
  calls_.push_back({SoundCall::Stop, id, 0, {}});
  return SoundMixerDevice::Stop(id);
}

int HeadlessSound::SetPosition(SoundBufferId id, uint32_t byteOffset) {
  calls_.push_back({SoundCall::SetPosition, id, int32_t(byteOffset), {}});
  return SoundMixerDevice::SetPosition(id, byteOffset);
}

int HeadlessSound::SetVolume(SoundBufferId id, int32_t volume) {
  calls_.push_back({SoundCall::SetVolume, id, volume, {}});
  return SoundMixerDevice::SetVolume(id, volume);
}

int HeadlessSound::SetPan(SoundBufferId id, int32_t pan) {
  calls_.push_back({SoundCall::SetPan, id, pan, {}});
  return SoundMixerDevice::SetPan(id, pan);
}

int HeadlessSound::Set3DPosition(SoundBufferId id, SoundVector position, int deferred) {
  calls_.push_back({SoundCall::Set3DPosition, id, deferred, position});
  return SoundMixerDevice::Set3DPosition(id, position, deferred);
}

void HeadlessSound::Render(uint32_t frames) {
  if (!open_ || frames == 0) return;
  const size_t at = output_.size();
  // Two samples per frame, so 100 frames add 200 values. The pointer for Mix is taken after the
  // resize, which may move the storage.
  output_.resize(at + size_t(frames) * 2);
  Mix(output_.data() + at, frames);
}
