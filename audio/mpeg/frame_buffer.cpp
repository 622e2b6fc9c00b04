#include "audio/mpeg/frame_buffer.h"

#include <cstring>

#include "core/memory.h"

int PcmFrameBuffer::Init(uint32_t channelCount, const MpegParams* /*params*/) {
  channelCount_ = channelCount == 1 ? 1 : 2;
  // Room for the longest frame of any layer, since the layer may change
  // from frame to frame.
  own_ = storage_ = static_cast<float*>(MemAlloc(MaxSamples * channelCount_ * sizeof(float)));
  offset_[0] = offset_[1] = 0;
  return storage_ != nullptr;
}

void PcmFrameBuffer::Release() {
  MemFree(own_);
  own_ = storage_ = nullptr;
}

void PcmFrameBuffer::Append(uint32_t channel, float value) {
  if (float* p = Reserve(channel, 1)) *p = value;
}

void PcmFrameBuffer::AppendBlock(uint32_t channel, const float* values, uint32_t count) {
  if (float* p = Reserve(channel, count))
    for (uint32_t i = 0; i < count; ++i) p[i * channelCount_] = values[i];
}

uint32_t PcmFrameBuffer::Take(float* dest) {
  uint32_t n = offset_[0];
  // Both channels advance together; take the shorter when they do not.
  if (channelCount_ == 2 && offset_[1] < n) n = offset_[1];
  if (dest != storage_) std::memcpy(dest, storage_, size_t(n) * channelCount_ * sizeof(float));
  uint32_t bytes = n * channelCount_ * 4;
  offset_[0] = offset_[1] = 0;
  return bytes;
}
