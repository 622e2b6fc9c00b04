// Layer III decoding: side information, the main-data bit reservoir, scale
// factors, Huffman decoding, requantisation, joint stereo, reordering, alias
// reduction, the hybrid inverse MDCT with overlap and the hand-over of 18
// steps of 32 subband samples per granule and channel to the synthesis
// filters. MPEG-1 (two granules) and the low sampling frequencies (one).
#pragma once
#include <cstdint>

#include "audio/mpeg/bitstream.h"
#include "audio/mpeg/synthesis.h"

class PcmFrameBuffer;

// The main data of the frames, linear: bytes before the read position are
// dropped when room is needed, so a frame's data never wraps.
class BitReservoir {
 public:
  static constexpr uint32_t Capacity = 8192;
  void Init();
  // Appends main-data bytes; returns the stream offset of the first one.
  int64_t Put(const uint8_t* bytes, uint32_t n);
  // The 32 bits at bit position pos of a reservoir's bytes (0 past its end).
  static uint32_t PeekAt(const uint8_t* bytes, uint32_t pos) {
    uint32_t byte = pos >> 3;
    if (byte >= Capacity) return 0;
    const uint8_t* p = bytes + byte;
    uint64_t w = uint64_t(p[0]) << 56 | uint64_t(p[1]) << 48 | uint64_t(p[2]) << 40 | uint64_t(p[3]) << 32 |
                 uint64_t(p[4]) << 24 | uint64_t(p[5]) << 16 | uint64_t(p[6]) << 8 | uint64_t(p[7]);
    return uint32_t((w << (pos & 7)) >> 32);
  }
  uint32_t Peek32() const { return PeekAt(buf_, pos_); }
  uint32_t GetBits(unsigned n) {
    if (n == 0) return 0;
    uint32_t v = Peek32() >> (32 - n);
    pos_ += n;
    return v;
  }
  uint32_t Get1Bit() { return GetBits(1); }
  void Skip(uint32_t n) { pos_ += n; }
  void RewindBits(uint32_t n) { pos_ = n > pos_ ? 0 : pos_ - n; }
  // Bits read since the stream began.
  int64_t BitCount() const { return base_ * 8 + pos_; }
  // Bytes put since the stream began.
  int64_t ByteCount() const { return base_ + end_; }
  void SeekBit(int64_t absolute) {
    int64_t rel = absolute - base_ * 8;
    pos_ = rel < 0 ? 0 : uint32_t(rel);
  }
  // For a reader that works on a copy of the read position (see
  // BitCursor in layer3.cpp): the bytes (Capacity + 8 of them), the
  // stream bit of bytes()[0] and the position.
  const uint8_t* Bytes() const { return buf_; }
  int64_t BaseBit() const { return base_ * 8; }
  uint32_t Position() const { return pos_; }

 private:
  uint8_t buf_[Capacity + 8];
  int64_t base_ = 0;  // stream offset of buf_[0]
  uint32_t end_ = 0;  // valid bytes in buf_
  uint32_t pos_ = 0;  // read position in bits from buf_[0]
};

struct Layer3GranuleInfo {
  uint32_t part23Length, bigValues, globalGain, scalefacCompress, windowSwitching, blockType, mixedBlock;
  uint32_t tableSelect[3], subblockGain[3], region0Count, region1Count, preflag, scalefacScale, count1Table;
};

struct Layer3SideInfo {
  uint32_t mainDataBegin, privateBits;
  uint32_t scfsi[2][4];
  Layer3GranuleInfo gr[2][2];  // [granule][channel]
};

struct Layer3Scalefactors {
  int32_t l[23];
  int32_t s[3][13];
  // Low sampling frequencies: the largest value each band's field can hold,
  // which marks an intensity position as not to be used.
  int32_t maxL[23];
  int32_t maxS[13];
};

class Layer3Decoder {
 public:
  int Init(MpegBitstream* bs, MpegFrameHeader* header, PolyphaseSynthesis* f0, PolyphaseSynthesis* f1,
           PcmFrameBuffer* out, int32_t channelSelect);
  void Destroy();
  void Reset();
  // Decodes the frame the bitstream holds; false when it yields nothing (its
  // main data begin before the data the reservoir holds).
  bool DecodeFrame();

 private:
  void ReadSideInfo();
  void ReadScalefactors(uint32_t ch, uint32_t gr);
  void ReadLsfScalefactors(uint32_t ch);
  void HuffmanDecode(uint32_t ch, uint32_t gr);
  void Dequantize(uint32_t ch, uint32_t gr);
  void Stereo(uint32_t gr);
  // The steps of joint stereo: mid/side alone; else the intensity position of
  // every line (-1 where the line is not intensity-coded), then both tools.
  void MidSideOnly();
  void IntensityPositions(uint32_t gr, int8_t pos[576]);
  void JointStereoApply(uint32_t gr, const int8_t pos[576], bool ms);
  void Reorder(uint32_t ch, uint32_t gr);
  void Antialias(uint32_t gr, uint32_t ch);
  void Hybrid(uint32_t ch, uint32_t gr);
  void Synthesize(uint32_t ch);

  int32_t huffValues_[576 + 4];
  alignas(16) float xr_[2][576];
  alignas(16) float re_[576];
  // Overlap and hybrid output both kept as [line][subband]: four subbands
  // are transformed side by side, and a row of the output is one synthesis
  // step's input as it stands.
  alignas(16) float overlap_[2][18][32];
  alignas(16) float subbandRows_[2][18][32];  // per channel, so both can be synthesised together
  int32_t nonzeroCount_[2];
  MpegBitstream* bitstream_;
  MpegFrameHeader* header_;
  PolyphaseSynthesis* filter_[2];
  PcmFrameBuffer* output_;
  int32_t channelSelect_;
  BitReservoir* reservoir_;
  Layer3SideInfo* sideInfo_;
  Layer3Scalefactors scalefactors_[2];
  uint32_t granuleCount_;
  int64_t part2Start_;
  uint32_t channelCount_;
  uint32_t firstChannel_, lastChannel_;
  uint32_t rateTable_;
  uint32_t active_ = 32;  // subbands holding non-zero lines after alias reduction
  uint32_t lineBound_ = 576;  // the granule's lines from here on are zero
};

// The 18-point inverse MDCT with the block window of a long block type
// (0, 1, 3) or the three short transforms (2): in are the 18 lines of one
// subband, out the 36 windowed values.
void Layer3Imdct(const float* in, float* out, uint32_t blockType);
