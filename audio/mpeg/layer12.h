// Layer I and Layer II subband decoding: one short-lived object per subband
// and frame, of six kinds by layer and channel layout, that reads the
// subband's allocation, scale-factor selection, scale factors and samples
// and hands the requantised samples to the synthesis filters.
#pragma once
#include <cstddef>
#include <cstdint>

#include "audio/mpeg/bitstream.h"
#include "audio/mpeg/synthesis.h"

enum class SubbandKind : int {
  Layer1Mono = 0,
  Layer1Stereo = 1,
  Layer1Intensity = 2,
  Layer2Mono = 3,
  Layer2Stereo = 4,
  Layer2Intensity = 5,
};

class SubbandBand {
 public:
  virtual ~SubbandBand() = default;
  virtual void Init(uint32_t subband) = 0;
  virtual void ReadAllocation(MpegBitstream* bs, const MpegFrameHeader* h, MpegCrc16* crc) = 0;
  virtual void ReadScfsi(MpegBitstream* /*bs*/, MpegCrc16* /*crc*/) {}
  virtual void ReadScalefactors(MpegBitstream* bs, const MpegFrameHeader* h) = 0;
  // True once the 12th granule has been read.
  virtual bool ReadSamples(MpegBitstream* bs) = 0;
  // True when the granule has no sample left to hand out.
  virtual bool PutSamples(int32_t channelSelect, PolyphaseSynthesis* f0, PolyphaseSynthesis* f1) = 0;
};

// Room one object of any kind needs; a frame's objects share one MemAlloc
// block of 32 such slots.
inline constexpr size_t SubbandSlotSize = 192;
// Constructs an object of a kind in a slot of the frame's block.
SubbandBand* SubbandCreate(SubbandKind kind, void* slot);
void SubbandDestroy(SubbandBand* band);

uint32_t Layer2AllocationBits(uint32_t subband, const MpegFrameHeader* h);
