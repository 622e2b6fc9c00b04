#include "audio/mpeg/frame_buffer.h"

#include <cstring>

#include "core/memory.h"

int PcmFrameBuffer::Init(uint32_t channelCount, const MpegParams* /*params*/) {
  channelCount_ = channelCount == 1 ? 1 : 2;
  // Room for the longest frame of any layer, since the layer may change
  // from frame to frame.
  storage_ = static_cast<float*>(MemAlloc(MaxSamples * channelCount_ * sizeof(float)));
  offset_[0] = offset_[1] = 0;
  return storage_ != nullptr;
}

void PcmFrameBuffer::Release() {
  MemFree(storage_);
  storage_ = nullptr;
}

void PcmFrameBuffer::Append(uint32_t channel, float value) {
  if (float* p = Reserve(channel, 1)) *p = value;
}

void PcmFrameBuffer::AppendBlock(uint32_t channel, const float* values, uint32_t count) {
  if (float* p = Reserve(channel, count)) std::memcpy(p, values, count * sizeof(float));
}

uint32_t PcmFrameBuffer::Take(float* dest) {
  uint32_t n = offset_[0];
  if (channelCount_ == 1) {
    std::memcpy(dest, storage_, n * sizeof(float));
  } else {
    // Both channels advance together; take the shorter when they do not.
    if (offset_[1] < n) n = offset_[1];
    const float* l = storage_;
    const float* r = storage_ + MaxSamples;
    uint32_t i = 0;
    typedef float V4 __attribute__((vector_size(16)));
    for (; i + 4 <= n; i += 4) {
      V4 a, b;
      std::memcpy(&a, l + i, sizeof a);
      std::memcpy(&b, r + i, sizeof b);
      V4 lo = __builtin_shufflevector(a, b, 0, 4, 1, 5), hi = __builtin_shufflevector(a, b, 2, 6, 3, 7);
      std::memcpy(dest + 2 * i, &lo, sizeof lo);
      std::memcpy(dest + 2 * i + 4, &hi, sizeof hi);
    }
    for (; i < n; ++i) {
      dest[2 * i] = l[i];
      dest[2 * i + 1] = r[i];
    }
  }
  uint32_t bytes = n * channelCount_ * 4;
  offset_[0] = offset_[1] = 0;
  return bytes;
}
