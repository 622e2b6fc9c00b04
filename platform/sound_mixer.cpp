/*
 * Keeps each buffer as a Voice and sums the playing ones into stereo output. A buffer's id is its
 * slot in voices_ plus one, and released slots stay empty, so an id is not given out twice.
 * Volume, pan, position and listener changes are turned into two channel gains when they are made,
 * which leaves the mixing loop only multiplications. Samples enter through a Lock and Unlock pair
 * that works on a staging copy. Mix takes the mutex afresh for each block, so changes from the
 * game thread take effect between blocks.
 */
#include "platform/sound_mixer.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint32_t kBlock = 256;  // output frames mixed per pass
// 2^-32, which turns the low half of a 32.32 position into a fraction of a frame.
constexpr float kFracScale = 1.0f / 4294967296.0f;

// Rounds to the nearest integer, halves away from zero (1.5 to 2, -1.5 to -2). The limits are
// tested first because converting a float that int16_t cannot hold is undefined.
inline int16_t Saturate(float v) {
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return int16_t(v >= 0 ? v + 0.5f : v - 0.5f);
}

// Bytes in one frame: 4 for 16-bit stereo, 1 for 8-bit mono.
uint32_t BlockAlign(const SoundBufferDesc& d) { return uint32_t(d.channels) * uint32_t(d.bits / 8); }
}  // namespace

struct SoundMixerDevice::Voice {
  SoundBufferDesc desc;
  std::vector<int16_t> samples;  // what is mixed
  // An 8-bit buffer keeps its bytes as written, so that a lock reads back
  // what was put there; samples holds them widened.
  std::vector<uint8_t> bytes8;
  uint32_t frames = 0;
  int32_t volume = 0;
  int32_t pan = 0;
  // Derived from volume and pan, or from volume, place and listener; UpdateGains must run after
  // any of these changes.
  float gainLeft = 1.0f;
  float gainRight = 1.0f;
  bool playing = false;
  bool looping = false;
  bool lost = false;
  uint64_t pos = 0;  // frames, 32.32 fixed point
  SoundVector position3d;
  // Counts only while pending3dSet is true; CommitDeferred moves it into position3d.
  SoundVector pending3d;
  bool pending3dSet = false;
  // Lock hands out this copy; Unlock writes it back under the mutex, so the
  // output never reads a buffer while the game thread writes into it.
  std::vector<uint8_t> staging;
  // The range being locked, kept here because Unlock works out the wrapped copy from it.
  uint32_t lockOffset = 0;
  uint32_t lockBytes = 0;
  bool locked = false;
};

// Two floats per output frame, allocated once, so that Mix needs no allocation on the output's
// thread.
SoundMixerDevice::SoundMixerDevice() : acc_(size_t(kBlock) * 2) {}

uint8_t* SoundMixerDevice::Bytes(Voice& v) {
  return v.desc.bits == 8 ? v.bytes8.data() : reinterpret_cast<uint8_t*>(v.samples.data());
}

void SoundMixerDevice::UpdateGains(Voice& v) const {
  if (v.desc.control3d)
    SoundPositionGains(v.volume, v.position3d, listener_, &v.gainLeft, &v.gainRight);
  else
    SoundChannelGains(v.volume, v.pan, &v.gainLeft, &v.gainRight);
}
SoundMixerDevice::~SoundMixerDevice() = default;

// The mutex must be held, as voices_ may grow in CreateBuffer. Null stands for id 0, an id never
// given out and a released buffer alike.
SoundMixerDevice::Voice* SoundMixerDevice::Find(SoundBufferId id) const {
  if (id == 0 || id > voices_.size()) return nullptr;
  return voices_[id - 1].get();
}

void SoundMixerDevice::SetOutput(int active, uint32_t rate) {
  std::lock_guard<std::mutex> lock(mutex_);
  output_ = active;
  // A rate outside the range leaves the old one in place, so outRate_ is never zero when MixVoice
  // divides by it.
  if (rate >= 1000 && rate <= 384000) outRate_ = rate;
  // Without output nothing advances the positions, so a buffer left playing would report that for
  // ever. The positions themselves are kept.
  if (!active)
    for (auto& v : voices_)
      if (v) v->playing = false;
}

int SoundMixerDevice::HasOutput() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return output_;
}

// Channels and bits are only checked; the rate is recorded for PrimaryRate and does not change the
// mixing rate.
int SoundMixerDevice::SetPrimaryFormat(uint32_t rate, int channels, int bits) {
  if (rate < 1000 || rate > 192000 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  primaryRate_ = rate;
  return 1;
}

uint32_t SoundMixerDevice::OutputRate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return outRate_;
}

SoundBufferId SoundMixerDevice::CreateBuffer(const SoundBufferDesc& desc) {
  if (desc.channels != 1 && desc.channels != 2) return 0;
  if (desc.rate < 1000 || desc.rate > 192000) return 0;
  if (desc.bits != 8 && desc.bits != 16) return 0;
  const uint32_t align = BlockAlign(desc);
  // The upper limit is 2^30 bytes, hence at most 2^30 frames, so a length shifted left by 32 bits
  // still fits in 64.
  if (desc.bytes == 0 || desc.bytes % align != 0 || desc.bytes > 0x40000000u) return 0;
  auto v = std::make_unique<Voice>();
  v->desc = desc;
  v->frames = desc.bytes / align;
  // One int16_t per sample in either format: 1000 bytes make 1000 samples at 8 bits and 500 at 16.
  // Both arrays are filled before the mutex is taken, so a large buffer does not hold up the
  // output.
  v->samples.assign(desc.bytes / uint32_t(desc.bits / 8), 0);
  if (desc.bits == 8) v->bytes8.assign(desc.bytes, 128);
  std::lock_guard<std::mutex> lock(mutex_);
  UpdateGains(*v);
  voices_.push_back(std::move(v));
  return SoundBufferId(voices_.size());
}

void SoundMixerDevice::ReleaseBuffer(SoundBufferId id) {
  // Declared outside the locked scope so that the samples are freed after the mutex is released.
  // Regions handed out by Lock for this buffer die with it.
  std::unique_ptr<Voice> gone;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (id == 0 || id > voices_.size()) return;
    gone = std::move(voices_[id - 1]);
  }
}

int SoundMixerDevice::GetBufferDesc(SoundBufferId id, SoundBufferDesc* out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* v = Find(id);
  if (!v || !out) return 0;
  *out = v->desc;
  return 1;
}

// Only the game thread writes samples and the output only reads them, so the
// copies run outside the mutex, except into a buffer that is playing: the
// loader fills buffers while the music plays, and the output must not wait
// for megabytes of copying.
int SoundMixerDevice::Lock(SoundBufferId id, uint32_t offset, uint32_t bytes, SoundLockRegions* out) {
  Voice* v;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    v = Find(id);
    const uint32_t size = v ? v->desc.bytes : 0;
    // An offset equal to the size is refused here, though SetPosition accepts one. A buffer has
    // one lock at a time, since there is only one staging copy.
    if (!v || !out || v->locked || v->lost || bytes == 0 || bytes > size || offset >= size) return 0;
    v->locked = true;
  }
  // In a buffer of 1000 bytes, 300 bytes from offset 900 split into 100 up to the end and 200 from
  // the start.
  const uint32_t firstBytes = std::min(bytes, v->desc.bytes - offset);
  v->staging.resize(bytes);
  const uint8_t* base = Bytes(*v);
  // The staging copy begins with the present contents, so bytes the caller leaves alone are
  // written back unchanged.
  std::memcpy(v->staging.data(), base + offset, firstBytes);
  std::memcpy(v->staging.data() + firstBytes, base, bytes - firstBytes);
  v->lockOffset = offset;
  v->lockBytes = bytes;
  out->first = v->staging.data();
  out->firstBytes = firstBytes;
  out->second = bytes > firstBytes ? v->staging.data() + firstBytes : nullptr;
  out->secondBytes = bytes - firstBytes;
  return 1;
}

int SoundMixerDevice::Unlock(SoundBufferId id, const SoundLockRegions& regions) {
  std::unique_lock<std::mutex> lock(mutex_);
  Voice* v = Find(id);
  // The first pointer shows that the regions come from the current lock. Their byte counts are not
  // used: the whole locked range is written back.
  if (!v || !v->locked || regions.first != v->staging.data()) return 0;
  // A buffer that does not play is not read by the output until the next
  // Play, which comes from this thread after the copy.
  if (!v->playing) lock.unlock();
  const uint32_t firstBytes = std::min(v->lockBytes, v->desc.bytes - v->lockOffset);
  uint8_t* base = Bytes(*v);
  std::memcpy(base + v->lockOffset, v->staging.data(), firstBytes);
  std::memcpy(base, v->staging.data() + firstBytes, v->lockBytes - firstBytes);
  if (v->desc.bits == 8) {
    auto widen = [&](uint32_t from, uint32_t count) {
      // Moves the silence level 128 to 0 and scales to 16 bits: 0 becomes -32768 and 255 becomes
      // 32512.
      for (uint32_t k = from; k < from + count; ++k) v->samples[k] = int16_t((int32_t(v->bytes8[k]) - 128) * 256);
    };
    widen(v->lockOffset, firstBytes);
    widen(0, v->lockBytes - firstBytes);
  }
  v->staging.clear();
  // Gives the memory back, so the pointers from Lock are dead from here on.
  v->staging.shrink_to_fit();
  // The mutex is taken again if it was dropped for the copy, as locked is tested and set under it.
  if (!lock.owns_lock()) lock.lock();
  v->locked = false;
  return 1;
}

int SoundMixerDevice::Play(SoundBufferId id, int loop) {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* v = Find(id);
  if (!v || v->lost) return 0;
  if (!output_) return 1;  // nothing to hear it on: succeed and stay silent
  v->looping = loop != 0;
  v->playing = true;
  return 1;
}

int SoundMixerDevice::Stop(SoundBufferId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* v = Find(id);
  if (!v) return 0;
  v->playing = false;
  return 1;
}

int SoundMixerDevice::SetPosition(SoundBufferId id, uint32_t byteOffset) {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* v = Find(id);
  // The very end is a valid position: at the next block a loop goes on from the start and a single
  // play stops at once.
  if (!v || byteOffset > v->desc.bytes) return 0;
  // Rounds down to a whole frame: byte 7 of 16-bit stereo is frame 1.
  v->pos = uint64_t(byteOffset / BlockAlign(v->desc)) << 32;
  return 1;
}

// A looping buffer may stand past its end between two blocks, as MixVoice wraps it only when it
// needs the next frame. The frame is therefore limited to the length, and the result can equal the
// buffer's size.
int SoundMixerDevice::GetPosition(SoundBufferId id, uint32_t* byteOffset) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* v = Find(id);
  if (!v || !byteOffset) return 0;
  *byteOffset = uint32_t(std::min<uint64_t>(v->pos >> 32, v->frames)) * BlockAlign(v->desc);
  return 1;
}

int SoundMixerDevice::GetStatus(SoundBufferId id, uint32_t* status) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* v = Find(id);
  if (!v || !status) return 0;
  uint32_t s = 0;
  if (v->playing) s |= kSoundStatusPlaying | (v->looping ? uint32_t(kSoundStatusLooping) : 0u);
  if (v->lost) s |= kSoundStatusLost;
  *status = s;
  return 1;
}

int SoundMixerDevice::SetVolume(SoundBufferId id, int32_t volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* v = Find(id);
  if (!v) return 0;
  v->volume = std::clamp(volume, kSoundVolumeMin, kSoundVolumeMax);
  UpdateGains(*v);
  return 1;
}

int SoundMixerDevice::SetPan(SoundBufferId id, int32_t pan) {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* v = Find(id);
  if (!v || v->desc.control3d) return 0;
  v->pan = std::clamp(pan, kSoundPanLeft, kSoundPanRight);
  UpdateGains(*v);
  return 1;
}

int SoundMixerDevice::GetVolume(SoundBufferId id, int32_t* volume) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* v = Find(id);
  if (!v || !volume) return 0;
  *volume = v->volume;
  return 1;
}

int SoundMixerDevice::GetPan(SoundBufferId id, int32_t* pan) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* v = Find(id);
  if (!v || !pan) return 0;
  *pan = v->pan;
  return 1;
}

int SoundMixerDevice::MarkLost(SoundBufferId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* v = Find(id);
  if (!v) return 0;
  v->lost = true;
  v->playing = false;
  return 1;
}

int SoundMixerDevice::Restore(SoundBufferId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* v = Find(id);
  if (!v) return 0;
  // A buffer that was not lost keeps its samples and position, and the call still succeeds.
  if (v->lost) {
    std::fill(v->samples.begin(), v->samples.end(), int16_t(0));
    std::fill(v->bytes8.begin(), v->bytes8.end(), uint8_t(128));
    v->pos = 0;
    v->lost = false;
  }
  return 1;
}

int SoundMixerDevice::Set3DPosition(SoundBufferId id, SoundVector position, int deferred) {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* v = Find(id);
  if (!v || !v->desc.control3d) return 0;
  if (deferred) {
    v->pending3d = position;
    v->pending3dSet = true;
  } else {
    v->position3d = position;
    UpdateGains(*v);
  }
  return 1;
}

// Every positioned gain depends on the listener, so all are computed again when it changes. The
// mutex must be held.
void SoundMixerDevice::RegainPositioned() {
  for (auto& v : voices_)
    if (v && v->desc.control3d) UpdateGains(*v);
}

// A deferred change goes into the pending state (a copy of the current one
// at the first), an immediate one into both and is heard at once.
template <typename F>
int SoundMixerDevice::ChangeListener(int deferred, F change) {
  if (deferred) {
    // Copied only at the first deferred change, so that later ones add to it instead of discarding
    // it.
    if (!listenerPending_) pendingListener_ = listener_;
    listenerPending_ = 1;
    change(pendingListener_);
    return 1;
  }
  change(listener_);
  // Without this a later CommitDeferred would bring back the value from before the immediate
  // change.
  if (listenerPending_) change(pendingListener_);
  RegainPositioned();
  return 1;
}

int SoundMixerDevice::SetListenerPosition(SoundVector position, int deferred) {
  std::lock_guard<std::mutex> lock(mutex_);
  return ChangeListener(deferred, [&](SoundListenerState& s) { s.position = position; });
}

int SoundMixerDevice::SetListenerOrientation(SoundVector front, SoundVector top, int deferred) {
  std::lock_guard<std::mutex> lock(mutex_);
  return ChangeListener(deferred, [&](SoundListenerState& s) {
    s.front = front;
    s.top = top;
  });
}

int SoundMixerDevice::SetListenerDistanceFactor(float factor, int deferred) {
  // Written as a negation so that NaN is refused too.
  if (!(factor > 0.0f)) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  return ChangeListener(deferred, [&](SoundListenerState& s) { s.distanceFactor = factor; });
}

int SoundMixerDevice::SetListenerRolloffFactor(float factor, int deferred) {
  if (!(factor >= 0.0f)) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  return ChangeListener(deferred, [&](SoundListenerState& s) { s.rolloffFactor = factor; });
}

int SoundMixerDevice::CommitDeferred() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (listenerPending_) listener_ = pendingListener_;
  listenerPending_ = 0;
  for (auto& v : voices_)
    if (v && v->pending3dSet) {
      v->position3d = v->pending3d;
      v->pending3dSet = false;
    }
  // Runs once the listener and all the buffers have moved. The mutex is held throughout, so no
  // block is mixed with only part of the changes.
  RegainPositioned();
  return 1;
}

SoundListenerState SoundMixerDevice::Listener() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return listener_;
}

int SoundMixerDevice::PlayingCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (const auto& v : voices_)
    if (v && v->playing) ++n;
  return n;
}

void SoundMixerDevice::MixVoice(Voice& v, float* acc, uint32_t n, uint32_t outRate) {
  // Buffer frames per output frame in 32.32 fixed point: 22050 played at 48000 advances about
  // 0.459 of a frame each time.
  const uint64_t step = (uint64_t(v.desc.rate) << 32) / outRate;
  const uint64_t frames = v.frames;
  const uint64_t end = frames << 32;
  const int16_t* s = v.samples.data();
  const bool stereo = v.desc.channels == 2;
  const float gl = v.gainLeft, gr = v.gainRight;
  // A silent buffer skips the arithmetic but still advances, so it ends on time and is at the
  // right place when turned up again.
  const bool silent = gl == 0.0f && gr == 0.0f;
  uint32_t i = 0;
  while (i < n) {
    if (v.pos >= end) {
      if (v.looping) {
        // Subtracting keeps the overshoot, so the loop stays in time. The test then runs again,
        // because one step can be longer than a very short buffer.
        v.pos -= end;
        continue;
      }
      // A single play ends and rewinds; the rest of the block keeps what other buffers added.
      v.playing = false;
      v.pos = 0;
      return;
    }
    const uint64_t idx = v.pos >> 32;
    if (idx + 1 < frames) {
      // Every frame made here has its right-hand neighbour inside the buffer.
      const uint64_t limit = (frames - 1) << 32;
      // The number of steps, rounded up, that start before the last frame. With 4 frames, position
      // 0 and a step of 0.75 it is 4: positions 0, 0.75, 1.5 and 2.25. It is at least 1 here, so
      // the loop always moves on.
      const uint64_t can = (limit - v.pos + step - 1) / step;
      const uint32_t m = uint32_t(std::min<uint64_t>(n - i, can));
      uint64_t p = v.pos;
      float* a = acc + 2 * size_t(i);
      if (silent) {
        p += step * m;
      } else if (stereo) {
        for (uint32_t k = 0; k < m; ++k, p += step) {
          const size_t j = size_t(p >> 32) * 2;
          // The cast drops the whole frames and leaves the fraction. Between samples 100 and 200 a
          // fraction of 0.25 gives 125.
          const float f = float(uint32_t(p)) * kFracScale;
          const float l = float(s[j]) + float(s[j + 2] - s[j]) * f;
          const float r = float(s[j + 1]) + float(s[j + 3] - s[j + 1]) * f;
          a[2 * k] += l * gl;
          a[2 * k + 1] += r * gr;
        }
      } else {
        for (uint32_t k = 0; k < m; ++k, p += step) {
          const size_t j = size_t(p >> 32);
          const float f = float(uint32_t(p)) * kFracScale;
          const float x = float(s[j]) + float(s[j + 1] - s[j]) * f;
          a[2 * k] += x * gl;
          a[2 * k + 1] += x * gr;
        }
      }
      v.pos = p;
      i += m;
    } else {
      // The last frame: a loop leans towards its first frame, a single play
      // holds its last sample.
      const float f = float(uint32_t(v.pos)) * kFracScale;
      const size_t j = size_t(idx) * (stereo ? 2 : 1);
      float l = s[j], r = stereo ? s[j + 1] : s[j];
      if (v.looping) {
        l += (float(s[0]) - l) * f;
        r += (float(stereo ? s[1] : s[0]) - r) * f;
      }
      acc[2 * size_t(i)] += l * gl;
      acc[2 * size_t(i) + 1] += r * gr;
      v.pos += step;
      ++i;
    }
  }
}

void SoundMixerDevice::Mix(int16_t* out, uint32_t frames) {
  while (frames > 0) {
    const uint32_t n = std::min(frames, kBlock);
    std::fill(acc_.begin(), acc_.begin() + 2 * n, 0.0f);
    {
      // Held for one block and released before the conversion to 16 bits. A new output rate counts
      // from the next block.
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& v : voices_)
        if (v && v->playing) MixVoice(*v, acc_.data(), n, outRate_);
    }
    // Limiting comes after the whole sum, so 30000 + 10000 - 20000 gives 20000 undistorted, while
    // 30000 + 10000 alone stops at 32767.
    for (uint32_t k = 0; k < 2 * n; ++k) out[k] = Saturate(acc_[k]);
    out += 2 * size_t(n);
    frames -= n;
  }
}
