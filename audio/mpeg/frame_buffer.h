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

// The float PCM of one frame, kept interleaved as it is handed out: the
// filters of a two-channel stream write their steps side by side.
class PcmFrameBuffer {
 public:
  int Init(uint32_t channelCount, const MpegParams* params);
  void Release();
  void Append(uint32_t channel, float value);
  void AppendBlock(uint32_t channel, const float* values, uint32_t count);
  // Room for the next count samples of a channel, one every Stride()
  // floats; null when the frame is full.
  float* Reserve(uint32_t channel, uint32_t count) {
    uint32_t c = channel & 1u;
    if (c >= channelCount_ || offset_[c] + count > MaxSamples) return nullptr;
    float* p = storage_ + offset_[c] * channelCount_ + c;
    offset_[c] += count;
    return p;
  }
  // Room for the next count samples of both channels, interleaved (left
  // first); null unless both channels have reached the same place and the
  // frame has room.
  float* ReservePair(uint32_t count) {
    if (channelCount_ != 2 || offset_[0] != offset_[1] || offset_[0] + count > MaxSamples) return nullptr;
    float* p = storage_ + 2 * offset_[0];
    offset_[0] += count;
    offset_[1] += count;
    return p;
  }
  uint32_t Stride() const { return channelCount_; }
  void FrameDone(int /*flag*/) {}
  // Writes the next frames straight into dest (room for MpegMaxFrameFloats,
  // kept until the next call), or into the buffer's own storage again when
  // dest is null: a frame's samples then need no copy on hand-over.
  void WriteInto(float* dest) { storage_ = dest ? dest : own_; }
  // Copies this frame's samples, interleaved, to dest (unless they were
  // written there) and returns their bytes; the frame starts again.
  uint32_t Take(float* dest);
  uint32_t ChannelCount() const { return channelCount_; }

 private:
  static constexpr uint32_t MaxSamples = 1152;  // per channel and frame
  uint32_t offset_[2] = {0, 0};                 // samples written per channel
  uint32_t channelCount_ = 0;
  float* own_ = nullptr;      // MaxSamples per channel, interleaved
  float* storage_ = nullptr;  // where the frame is written: own_ or the caller's
};

PcmFrameBuffer* PcmFrameBufferCreate(const MpegParams* params);
