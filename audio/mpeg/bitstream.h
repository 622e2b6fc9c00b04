// The input side of the MPEG audio decoder: the byte source of one stream
// (a resource file read whole, descrambled or plain, or a caller's memory
// block), the frame-header search and parse with the derived frame facts,
// the frame body bit reader, and the CRC-16 register of the protected frames.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Largest frame body (bytes after the 4 header bytes) any valid header gives.
inline constexpr uint32_t MpegMaxBody = 1732;

class MpegCrc16 {
 public:
  void Init() { reg_ = 0xFFFF; }
  // Feeds the low n bits of value, most significant first.
  void AddBits(uint32_t value, unsigned n);
  // The register's value; the register starts again at 0xFFFF.
  uint16_t Take();
  uint16_t Value() const { return reg_; }

 private:
  uint16_t reg_ = 0xFFFF;
};

class MpegBitstream {
 public:
  // A resource read whole through the sound descrambling (".WAC" files).
  int Open(const char* name);
  // A resource read whole as plain MPEG bytes.
  int OpenPlain(const char* name);
  // A block the caller keeps alive until Close.
  int OpenMemory(const uint8_t* data, size_t size);
  void Close();

  // Finds the next header: true with the header word (first byte most
  // significant). strict asks for agreement with the stream's first header.
  bool ReadHeader(uint32_t* out, bool strict);
  // Takes the next n bytes as the frame body; false when fewer remain.
  bool ReadFrame(uint32_t n);
  // The next n (0..24) bits of the body, most significant first; bits past
  // the body read as zeros.
  uint32_t GetBits(unsigned n) {
    if (n == 0) return 0;
    uint32_t byte = bitPos_ >> 3;
    uint32_t v = 0;
    if (byte + 4 <= sizeof body_) {
      const uint8_t* p = body_ + byte;
      v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
      v = (v << (bitPos_ & 7)) >> (32 - n);
    }
    bitPos_ += n;
    if (bitPos_ > 8 * sizeof body_) bitPos_ = 8 * sizeof body_;
    return v;
  }
  // Three consecutive n-bit (1..16) fields, as three GetBits(n) give them,
  // from one wide read while the body has room for it.
  void GetBits3(unsigned n, uint32_t* out) {
    uint32_t byte = bitPos_ >> 3;
    if (n - 1u < 16u && byte + 8 <= sizeof body_) {
      const uint8_t* p = body_ + byte;
      uint64_t v;
      std::memcpy(&v, p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      v = __builtin_bswap64(v);
#endif
      v <<= (bitPos_ & 7);
      uint32_t mask = (1u << n) - 1;
      out[0] = uint32_t(v >> (64 - n));
      out[1] = uint32_t(v >> (64 - 2 * n)) & mask;
      out[2] = uint32_t(v >> (64 - 3 * n)) & mask;
      bitPos_ += 3 * n;
      return;
    }
    for (int i = 0; i < 3; ++i) out[i] = GetBits(n);
  }
  void SetSync(uint32_t header);
  uint32_t FileSize() const { return uint32_t(size_); }
  const uint8_t* Body() const { return body_; }
  uint32_t BodyLength() const { return bodyLength_; }
  uint32_t BitPosition() const { return bitPos_; }

 private:
  int OpenResource(const char* name, bool scrambled);

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  uint8_t* owned_ = nullptr;  // MemAlloc block when read from a resource
  uint8_t body_[MpegMaxBody + 8] = {};
  uint32_t dirty_ = 0;  // body_ holds zeros from here on
  uint32_t bodyLength_ = 0;
  uint32_t bitPos_ = 0;
  uint32_t syncPattern_ = 0;
  uint8_t singleChannel_ = 0;
};

inline constexpr uint32_t MpegModeStereo = 0, MpegModeJointStereo = 1, MpegModeDualChannel = 2, MpegModeMono = 3;

class MpegFrameHeader {
 public:
  int Init();
  void Destroy();
  // Reads the next header and its body; crcOut receives the register when
  // the frame carries a checksum, else null.
  bool Read(MpegBitstream* bs, MpegCrc16** crcOut);
  uint32_t FrameSize();
  uint32_t FrameCount(const MpegBitstream* bs) const;
  double MsPerFrame() const;
  double TotalMs(const MpegBitstream* bs) const;
  bool ChecksumOk();

  uint32_t Layer() const { return layer; }
  uint32_t Version() const { return version; }
  uint32_t BitrateIndex() const { return bitrateIndex; }
  uint32_t SampleRate() const;
  uint32_t Mode() const { return mode; }
  uint32_t ModeExtension() const { return modeExtension; }
  // The channel modes (0 stereo, 1 joint stereo, 2 dual channel, 3 mono).
  bool IsMono() const { return mode == MpegModeMono; }
  bool IsJointStereo() const { return mode == MpegModeJointStereo; }
  // Joint stereo's two Layer III tools, from the mode extension.
  bool UsesMidSide() const { return IsJointStereo() && (modeExtension & 2u); }
  bool UsesIntensity() const { return IsJointStereo() && (modeExtension & 1u); }
  uint32_t ChannelCount() const { return IsMono() ? 1u : 2u; }
  bool HasChecksum() const { return protectionBit == 0; }
  uint32_t SubbandCount() const { return subbandCount; }
  uint32_t IntensityBound() const { return intensityBound; }
  // Samples per channel one frame of this header yields.
  uint32_t SamplesPerFrame() const;
  // The Layer II bit-rate class (per channel for two-channel modes).
  uint32_t BitrateClass() const;

  uint32_t layer = 0;
  uint32_t protectionBit = 1;
  uint32_t bitrateIndex = 0;
  uint32_t paddingBit = 0;
  uint32_t modeExtension = 0;
  uint32_t version = 1;
  uint32_t mode = 0;
  uint32_t rateIndex = 0;
  uint32_t subbandCount = 0;
  uint32_t intensityBound = 0;
  uint8_t copyBit = 0;
  uint8_t homeBit = 0;
  uint8_t synced = 0;
  MpegCrc16* crc = nullptr;
  uint16_t storedCrc = 0;
  uint32_t frameSize = 0;
  int32_t mainDataSize = 0;
};

// Tables of the standards.
uint32_t MpegSampleRate(uint32_t version, uint32_t rateIndex);
uint32_t MpegBitrate(uint32_t version, uint32_t layer, uint32_t bitrateIndex);
// Whole frame length in bytes (header included) of a header word, 0 when the
// header is not one this decoder reads (reserved layer, free format, bit-rate
// index 15, reserved rate).
uint32_t MpegFrameLength(uint32_t header);
