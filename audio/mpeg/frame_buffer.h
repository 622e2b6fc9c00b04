// The float PCM of one decoded frame, which the synthesis filters of every
// layer write and the decoder hands out interleaved; and the stream facts it
// is made from. Kept apart from the decoder so that the filters and the
// Layer III decoder need not know the decoder object.
#pragma once
#include <cstdint>

#include "audio/mpeg/bitstream.h"

// Floats one frame can yield: 1152 samples of 2 channels.
inline constexpr uint32_t MpegMaxFrameFloats = 2304;

class MpegParamsBase {
 public:
  virtual ~MpegParamsBase() = default;
};

class MpegParams : public MpegParamsBase {
 public:
  ~MpegParams() override = default;
  const MpegFrameHeader* header = nullptr;
  int32_t channelSelect = 0;
};

// The float PCM of one frame: kept per channel while the filters write it,
// handed out interleaved.
class PcmFrameBuffer {
 public:
  int Init(uint32_t channelCount, const MpegParams* params);
  void Release();
  void Append(uint32_t channel, float value);
  void AppendBlock(uint32_t channel, const float* values, uint32_t count);
  // Room for the next count samples of a channel, contiguous; null when
  // the frame is full.
  float* Reserve(uint32_t channel, uint32_t count) {
    uint32_t c = channel & 1u;
    if (c >= channelCount_ || offset_[c] + count > MaxSamples) return nullptr;
    float* p = storage_ + c * MaxSamples + offset_[c];
    offset_[c] += count;
    return p;
  }
  void FrameDone(int /*flag*/) {}
  // Copies this frame's samples, interleaved, to dest and returns their
  // bytes; the frame starts again.
  uint32_t Take(float* dest);
  uint32_t ChannelCount() const { return channelCount_; }

 private:
  static constexpr uint32_t MaxSamples = 1152;  // per channel and frame
  uint32_t offset_[2] = {0, 0};                 // samples written per channel
  uint32_t channelCount_ = 0;
  float* storage_ = nullptr;  // MaxSamples per channel, channel after channel
};

PcmFrameBuffer* PcmFrameBufferCreate(const MpegParams* params);
