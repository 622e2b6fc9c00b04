#include "audio/mpeg/bitstream.h"

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "core/resfile.h"

namespace {

const uint32_t kRates[2][4] = {{22050, 24000, 16000, 1}, {44100, 48000, 32000, 1}};

// kbit/s by version (0 MPEG-2, 1 MPEG-1), layer - 1 and bit-rate index.
const uint16_t kBitrates[2][3][16] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
};

inline uint32_t LayerOf(uint32_t h) { return (4u - ((h >> 17) & 3u)) & 3u; }

// A header this decoder can read at all: a known layer and a tabled bit rate
// (free format has no length of its own, so its frames cannot be found).
inline bool Readable(uint32_t h) {
  uint32_t bri = (h >> 12) & 15u;
  return LayerOf(h) != 0 && bri != 0 && bri != 15;
}

}  // namespace

uint32_t MpegSampleRate(uint32_t version, uint32_t rateIndex) { return kRates[version & 1][rateIndex & 3]; }

uint32_t MpegBitrate(uint32_t version, uint32_t layer, uint32_t bitrateIndex) {
  if (layer < 1 || layer > 3) return 0;
  return uint32_t(kBitrates[version & 1][layer - 1][bitrateIndex & 15]) * 1000u;
}

uint32_t MpegFrameLength(uint32_t h) {
  if ((h >> 20) != 0xFFFu || !Readable(h)) return 0;
  uint32_t version = (h >> 19) & 1u, rateIndex = (h >> 10) & 3u, pad = (h >> 9) & 1u;
  if (rateIndex == 3) return 0;
  uint32_t layer = LayerOf(h);
  uint32_t br = MpegBitrate(version, layer, (h >> 12) & 15u), fs = MpegSampleRate(version, rateIndex);
  if (layer == 1) return (12u * br / fs + pad) * 4u;
  // MPEG-2 halves the slot count only for Layer III (576 samples a frame).
  if (layer == 3 && version == 0) return 72u * br / fs + pad;
  return 144u * br / fs + pad;
}

// ---- CRC-16 ----------------------------------------------------------------

namespace {
// The register after shifting in eight bits at once: entry i for the top
// byte of the register xor the incoming byte equal to i.
struct CrcByteTable {
  uint16_t t[256];
  CrcByteTable() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 8;
      for (int b = 0; b < 8; ++b) r = (r & 0x8000u) ? ((r << 1) ^ 0x8005u) & 0xFFFFu : (r << 1) & 0xFFFFu;
      t[i] = uint16_t(r);
    }
  }
};
const CrcByteTable kCrcTable;
}  // namespace

void MpegCrc16::AddBits(uint32_t value, unsigned n) {
  uint32_t r = reg_;
  // Whole bytes through the table.
  while (n >= 8) {
    n -= 8;
    uint32_t byte = (value >> n) & 0xFFu;
    r = ((r << 8) & 0xFFFFu) ^ kCrcTable.t[((r >> 8) ^ byte) & 0xFFu];
  }
  // Fewer than eight left: the same table, since entry y (below 2^n) is
  // also the register those n bits leave behind (a four-bit allocation
  // field costs one look-up, not four shifts).
  if (n > 0) {
    uint32_t top = ((r >> (16 - n)) ^ value) & ((1u << n) - 1u);
    r = ((r << n) & 0xFFFFu) ^ kCrcTable.t[top];
  }
  reg_ = uint16_t(r);
}

uint16_t MpegCrc16::Take() {
  uint16_t v = reg_;
  reg_ = 0xFFFF;
  return v;
}

// ---- Bitstream ---------------------------------------------------------------

int MpegBitstream::OpenResource(const char* name, bool scrambled) {
  Close();
  ResFile f;
  if (!ResFileOpen(name, "rb", &f)) return 0;
  // Read whole, in chunks, so that a resource without a usable size still
  // reads; the frame search then works on memory.
  size_t cap = 0, used = 0;
  uint8_t* buf = nullptr;
  // What the resource really holds, not what an archive entry claims.
  const int64_t hint = ResFileBytesLeft(&f);
  cap = hint > 0 ? size_t(hint) + 1 : 65536;
  buf = static_cast<uint8_t*>(MemAlloc(cap));
  if (!buf) {
    ResFileClose(&f);
    return 0;
  }
  for (;;) {
    if (used == cap) {
      size_t ncap = cap * 2;
      auto* nb = static_cast<uint8_t*>(MemAlloc(ncap));
      if (!nb) {
        MemFree(buf);
        ResFileClose(&f);
        return 0;
      }
      std::memcpy(nb, buf, used);
      MemFree(buf);
      buf = nb;
      cap = ncap;
    }
    size_t got = scrambled ? ResFileReadXor(buf + used, 1, cap - used, &f) : ResFileRead(buf + used, 1, cap - used, &f);
    if (got == 0) break;
    used += got;
  }
  ResFileClose(&f);
  owned_ = buf;
  data_ = buf;
  size_ = used;
  pos_ = 0;
  bitPos_ = 0;
  bodyLength_ = 0;
  return 1;
}

int MpegBitstream::Open(const char* name) { return OpenResource(name, true); }
int MpegBitstream::OpenPlain(const char* name) { return OpenResource(name, false); }

int MpegBitstream::OpenMemory(const uint8_t* data, size_t size) {
  Close();
  if (!data && size) return 0;
  data_ = data;
  size_ = size;
  return 1;
}

void MpegBitstream::Close() {
  MemFree(owned_);
  owned_ = nullptr;
  data_ = nullptr;
  size_ = 0;
  pos_ = 0;
  bitPos_ = 0;
  bodyLength_ = 0;
  syncPattern_ = 0;
  singleChannel_ = 0;
}

bool MpegBitstream::ReadHeader(uint32_t* out, bool strict) {
  while (size_ >= 4 && pos_ <= size_ - 4) {
    const uint8_t* p = data_ + pos_;
    uint32_t h = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    bool ok;
    if (!strict) {
      ok = (h >> 20) == 0xFFFu && Readable(h);
    } else {
      ok = (h & 0xFFF80C00u) == syncPattern_ && (((h >> 6) & 3u) == 3u) == (singleChannel_ != 0) && Readable(h);
    }
    if (ok) {
      pos_ += 4;
      *out = h;
      return true;
    }
    pos_ += 1;
  }
  pos_ = size_;
  return false;
}

bool MpegBitstream::ReadFrame(uint32_t n) {
  if (n > MpegMaxBody || size_ - pos_ < n) return false;
  std::memcpy(body_, data_ + pos_, n);
  // Bits past the body read as zeros: clear what a longer body before left
  // (the rest has stayed zero since the open).
  if (dirty_ > n) std::memset(body_ + n, 0, dirty_ - n);
  dirty_ = n;
  pos_ += n;
  bodyLength_ = n;
  bitPos_ = 0;
  return true;
}

void MpegBitstream::SetSync(uint32_t h) {
  syncPattern_ = h & 0xFFF80C00u;
  singleChannel_ = ((h >> 6) & 3u) == 3u;
}

// ---- Frame header ------------------------------------------------------------

int MpegFrameHeader::Init() {
  frameSize = 0;
  mainDataSize = 0;
  synced = 0;
  crc = static_cast<MpegCrc16*>(MemAlloc(sizeof(MpegCrc16)));
  if (!crc) return 0;
  crc->Init();
  return 1;
}

void MpegFrameHeader::Destroy() {
  MemFree(crc);
  crc = nullptr;
}

uint32_t MpegFrameHeader::SampleRate() const { return MpegSampleRate(version, rateIndex); }

uint32_t MpegFrameHeader::SamplesPerFrame() const {
  if (layer == 1) return 384;
  if (layer == 3 && version == 0) return 576;
  return 1152;
}

uint32_t MpegFrameHeader::BitrateClass() const {
  uint32_t t = bitrateIndex;
  if (!IsMono()) t = bitrateIndex == 4 ? 1u : bitrateIndex - 4u;
  return t;
}

bool MpegFrameHeader::Read(MpegBitstream* bs, MpegCrc16** crcOut) {
  uint32_t h = 0;
  if (crcOut) *crcOut = nullptr;
  if (!synced) {
    if (!bs->ReadHeader(&h, false)) return false;
    version = (h >> 19) & 1u;
    rateIndex = (h >> 10) & 3u;
    if (rateIndex == 3) {
      std::fputs("Unknown sample frequency!\n", stderr);
      return false;
    }
    bs->SetSync(h);
    synced = 1;
  } else if (!bs->ReadHeader(&h, true)) {
    return false;
  }
  layer = (4u - ((h >> 17) & 3u)) & 3u;
  protectionBit = (h >> 16) & 1u;
  bitrateIndex = (h >> 12) & 15u;
  paddingBit = (h >> 9) & 1u;
  mode = (h >> 6) & 3u;
  modeExtension = (h >> 4) & 3u;
  copyBit = uint8_t((h >> 3) & 1u);
  homeBit = uint8_t((h >> 2) & 1u);
  intensityBound = IsJointStereo() ? 4u * modeExtension + 4u : 0u;
  if (layer == 1) {
    subbandCount = 32;
  } else if (version == 0) {
    subbandCount = 30;  // the one low-sampling-frequency Layer II table
  } else {
    uint32_t t = BitrateClass();
    if (t == 1 || t == 2) subbandCount = rateIndex == 2 ? 12 : 8;
    else if (rateIndex == 1 || (t >= 3 && t <= 5)) subbandCount = 27;
    else subbandCount = 30;
  }
  if (intensityBound > subbandCount) intensityBound = subbandCount;
  FrameSize();
  if (!bs->ReadFrame(frameSize)) return false;
  if (protectionBit == 0) {
    storedCrc = uint16_t(bs->GetBits(16));
    // Each protected frame sums from a fresh register, so that a frame that
    // was never checked (Layer III) cannot spoil the next check.
    crc->Init();
    crc->AddBits(h, 16);
    if (crcOut) *crcOut = crc;
  }
  return true;
}

uint32_t MpegFrameHeader::FrameSize() {
  uint32_t h = 0xFFF00000u | (version << 19) | (((4u - layer) & 3u) << 17) | (bitrateIndex << 12) | (rateIndex << 10) |
               (paddingBit << 9);
  uint32_t length = MpegFrameLength(h);
  mainDataSize = 0;
  if (length < 4) {
    frameSize = 0;
    return 0;
  }
  if (layer == 3) {
    int32_t side = version ? (IsMono() ? 17 : 32) : (IsMono() ? 9 : 17);
    mainDataSize = int32_t(length) - side - (protectionBit == 0 ? 2 : 0) - 4;
    if (mainDataSize < 0) mainDataSize = 0;
  }
  frameSize = length - 4;
  return frameSize;
}

uint32_t MpegFrameHeader::FrameCount(const MpegBitstream* bs) const {
  uint32_t d = frameSize + 4 - paddingBit;
  return d ? bs->FileSize() / d : 0;
}

double MpegFrameHeader::MsPerFrame() const {
  uint32_t fs = SampleRate();
  return fs > 1 ? double(SamplesPerFrame()) * 1000.0 / fs : 0.0;
}

double MpegFrameHeader::TotalMs(const MpegBitstream* bs) const { return double(FrameCount(bs)) * MsPerFrame(); }

bool MpegFrameHeader::ChecksumOk() { return crc && crc->Take() == storedCrc; }
