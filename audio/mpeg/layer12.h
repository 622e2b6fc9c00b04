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

// The common head of every band object: its kind, which picks the code for
// each step by one switch and a cast (see layer12.cpp), and its subband.
class SubbandBand {
 public:
  explicit SubbandBand(SubbandKind kind) : kind_(kind) {}
  SubbandKind Kind() const { return kind_; }
  uint32_t Subband() const { return subband_; }

 protected:
  uint32_t subband_ = 0;

 private:
  SubbandKind kind_;
};

// The frame's steps, in stream order: allocation, scale-factor selection
// (Layer II only), scale factors (which also work out the band's
// requantisation factors for the frame), then the twelve granules.
void SubbandInit(SubbandBand* band, uint32_t subband);
void SubbandReadAllocation(SubbandBand* band, MpegBitstream* bs, const MpegFrameHeader* h, MpegCrc16* crc);
void SubbandReadScfsi(SubbandBand* band, MpegBitstream* bs, MpegCrc16* crc);
void SubbandReadScalefactors(SubbandBand* band, MpegBitstream* bs, const MpegFrameHeader* h);

// Reads the band's samples of one granule (0..11) and writes them,
// requantised, into its subband's column of g (zeros where nothing is
// sent).
void SubbandReadGranule(SubbandBand* band, MpegBitstream* bs, uint32_t granule, SubbandGranule* g);
// The same for count bands in stream order, one kind test per run of bands
// of one kind rather than per band.
void SubbandReadGranules(SubbandBand* const* bands, uint32_t count, MpegBitstream* bs, uint32_t granule,
                         SubbandGranule* g);

// Room one object of any kind needs; a frame's objects share one MemAlloc
// block of 32 such slots.
inline constexpr size_t SubbandSlotSize = 192;
// Constructs an object of a kind in a slot of the frame's block.
SubbandBand* SubbandCreate(SubbandKind kind, void* slot);
void SubbandDestroy(SubbandBand* band);

uint32_t Layer2AllocationBits(uint32_t subband, const MpegFrameHeader* h);
