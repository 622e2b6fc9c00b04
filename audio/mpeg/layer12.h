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

// One granule of requantised samples by [channel][step][subband], ready to
// go to the synthesis filters row by row; Layer I fills step 0 only.
struct SubbandGranule {
  alignas(16) float s[2][3][32];
};

class SubbandBand {
 public:
  explicit SubbandBand(SubbandKind kind) : kind_(kind) {}
  virtual ~SubbandBand() = default;
  virtual void Init(uint32_t subband) = 0;
  virtual void ReadAllocation(MpegBitstream* bs, const MpegFrameHeader* h, MpegCrc16* crc) = 0;
  virtual void ReadScfsi(MpegBitstream* /*bs*/, MpegCrc16* /*crc*/) {}
  // Also works out the band's requantisation factors for the frame.
  virtual void ReadScalefactors(MpegBitstream* bs, const MpegFrameHeader* h) = 0;
  SubbandKind Kind() const { return kind_; }

 private:
  SubbandKind kind_;
};

// Reads the band's samples of one granule (0..11) and writes them,
// requantised, into its subband's column of g (zeros where nothing is
// sent). Samples are the hot path, so this picks the kind once per granule
// rather than going through virtual calls per sample.
void SubbandReadGranule(SubbandBand* band, MpegBitstream* bs, uint32_t granule, SubbandGranule* g);

// Room one object of any kind needs; a frame's objects share one MemAlloc
// block of 32 such slots.
inline constexpr size_t SubbandSlotSize = 192;
// Constructs an object of a kind in a slot of the frame's block.
SubbandBand* SubbandCreate(SubbandKind kind, void* slot);
void SubbandDestroy(SubbandBand* band);

uint32_t Layer2AllocationBits(uint32_t subband, const MpegFrameHeader* h);
