// The MPEG audio decoder object: one module-level instance that decodes one
// stream at a time, frame by frame, into interleaved float PCM (full scale
// 1.0). It owns the bitstream and header, the two synthesis filters, the
// frame's PCM output buffer and, while the stream is Layer III, the Layer III
// decoder; Layer I and II frames are decoded by per-frame subband objects.
#pragma once
#include <cstddef>
#include <cstdint>

#include "audio/mpeg/bitstream.h"
#include "audio/mpeg/frame_buffer.h"
#include "audio/mpeg/synthesis.h"

class Layer3Decoder;

struct MpegStreamInfo {
  int32_t rate;
  int32_t channels;
  int32_t mode;
  int32_t layer;
  int32_t version;
  int32_t bitrateIndex;
  int32_t frameSize;
  double durationMs;
  int32_t hasCrc;
  int32_t copyBit;
  int32_t homeBit;
  const char* emphasisText;
  const char* modeText;
};

class MpegDecoder {
 public:
  // A ".WAC" resource (every byte descrambled).
  int Open(const char* name);
  // A plain MPEG audio resource.
  int OpenPlain(const char* name);
  // A plain stream in memory that the caller keeps alive until Close.
  int OpenMemory(const uint8_t* data, size_t size);
  int GetInfo(MpegStreamInfo* info) const;
  // Decodes the next frame that yields samples into dest (room for
  // MpegMaxFrameFloats); returns the bytes written, 0 at the end.
  int DecodeFrame(float* dest);
  void Close();
  void ReleaseParts();
  // Frames that produced samples since the open.
  uint32_t FramesDecoded() const { return framesDecoded_; }
  // Frames dropped (checksum mismatch, main data missing) since the open.
  uint32_t FramesDropped() const { return framesDropped_; }
  int IsOpen() const { return isOpen_; }

 private:
  int Prepare();
  int MakeLayer3();
  void DropLayer3();
  // 1 when the frame went to the output, 0 when it was dropped, -1 on an
  // allocation failure.
  int DecodeLayer12();

  int32_t isOpen_ = 0;
  MpegCrc16* frameCrc_ = nullptr;
  PolyphaseSynthesis* filter0_ = nullptr;
  PolyphaseSynthesis* filter1_ = nullptr;
  PcmFrameBuffer* output_ = nullptr;
  Layer3Decoder* layer3_ = nullptr;
  int32_t layer_ = 0;
  MpegBitstream* bitstream_ = nullptr;
  MpegFrameHeader* header_ = nullptr;
  int32_t channelSelect_ = 0;
  int32_t atEnd_ = 0;
  MpegParams params_;
  uint32_t framesDecoded_ = 0;
  uint32_t framesDropped_ = 0;
};

// The one decoder of the program: its operations, and a read-only view of
// it (frames decoded and dropped, whether a stream is open).
int MpegDecoderOpen(const char* name);
int MpegDecoderOpenPlain(const char* name);
int MpegDecoderOpenMemory(const uint8_t* data, size_t size);
int MpegDecoderGetInfo(MpegStreamInfo* info);
int MpegDecoderDecodeFrame(float* dest);
void MpegDecoderClose();
void MpegDecoderReleaseParts();
const MpegDecoder& MpegDecoderView();
