#include "audio/mpeg/layer3.h"

#include <cmath>
#include <cstring>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "audio/mpeg/frame_buffer.h"
#include "audio/mpeg/layer3_tables.h"
#include "core/memory.h"
#include "core/resfile.h"

namespace {
constexpr float kRootHalf = 0.70710677f;  // mid/side scale

constexpr double kPi = 3.14159265358979323846;

// Scale-factor band starts by row: the sampling-frequency index, plus 3 at
// the MPEG-1 rates.
const uint16_t kLongBands[6][23] = {
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
};
const uint16_t kShortBands[6][14] = {
    {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192}, {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}, {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192},
    {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192}, {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192},
};

const uint8_t kSlen[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4}, {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};
const uint8_t kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
// Low sampling frequencies: values per partition by table and block kind.
const uint8_t kPartitions[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},     {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},     {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

// Huffman lookup: a root table of rootBits, leaves carry the code length
// used at their level, nodes the offset and width of their subtable.
// A leaf also carries the bits its symbol takes at its level with the sign
// bits that follow (one per non-zero value), so that the fast loops move on
// without working them out first, and whether a value is 15 (which a table
// with linbits extends).
constexpr uint32_t kLeaf = 0x80000000u;
constexpr uint32_t kHas15 = 1u << 13;
constexpr uint32_t kUnused = kLeaf | 1u << 8 | 1u << 16;  // a code no table holds: one bit
// Root width of the bigger tables: wide enough that most code words end in
// the root, narrow enough that the tables stay in the first-level cache.
constexpr uint32_t kRootBits = 8;
inline uint32_t LeafOf(uint32_t len, uint32_t sym, bool quad) {
  uint32_t signs, has15 = 0;
  if (quad) {
    signs = uint32_t(__builtin_popcount(sym & 15u));
  } else {
    signs = uint32_t((sym >> 4) != 0) + uint32_t((sym & 15u) != 0);
    has15 = ((sym >> 4) == 15 || (sym & 15u) == 15) ? kHas15 : 0;
  }
  return kLeaf | (len + signs) << 16 | has15 | len << 8 | sym;
}
struct HuffLookup {
  std::vector<uint32_t> t;
  uint32_t rootBits = 0;
};

void BuildLevel(HuffLookup& h, uint32_t base, uint32_t bits, const std::vector<uint32_t>& codes,
                const std::vector<uint32_t>& lens, const std::vector<uint32_t>& syms, bool quad) {
  std::vector<std::vector<uint32_t>> gc(1u << bits), gl(1u << bits), gs(1u << bits);
  for (size_t i = 0; i < codes.size(); ++i) {
    uint32_t len = lens[i], code = codes[i];
    if (len <= bits) {
      uint32_t first = code << (bits - len), count = 1u << (bits - len);
      for (uint32_t j = 0; j < count; ++j) h.t[base + first + j] = LeafOf(len, syms[i], quad);
    } else {
      uint32_t rest = len - bits, prefix = code >> rest;
      gc[prefix].push_back(code & ((1u << rest) - 1));
      gl[prefix].push_back(rest);
      gs[prefix].push_back(syms[i]);
    }
  }
  for (uint32_t p = 0; p < (1u << bits); ++p) {
    if (gc[p].empty()) continue;
    uint32_t sub = 0;
    for (uint32_t l : gl[p]) sub = l > sub ? l : sub;
    uint32_t off = uint32_t(h.t.size());
    h.t.resize(off + (1u << sub), kUnused);
    h.t[base + p] = off << 5 | sub;
    BuildLevel(h, off, sub, gc[p], gl[p], gs[p], quad);
  }
}

struct Layer3Tables {
  HuffLookup huff[34];
  uint8_t huffOf[34];  // the lookup of each table: tables with one code set share one
  float pow43[8207];
  float gain[256];
  float pow2[64];
  float tanRatio[16][2];  // MPEG-1 intensity: left and right factors
  float lsfIntensity[2][32];
  float cs[8], ca[8];
  float win[4][36];
  float shortWin[12];
  float preRe[9], preIm[9], postRe[9], postIm[9];
  float tw1Re, tw1Im, tw2Re, tw2Im, tw4Re, tw4Im;
  float cos6[6][6];
  uint16_t reorder[6][576];

  Layer3Tables() {
    for (int n = 0; n < 34; ++n) {
      const HuffmanCodeTable& c = Layer3CodeTables[n];
      huffOf[n] = uint8_t(n);
      if (!c.codes) continue;
      int same = 0;
      while (same < n && Layer3CodeTables[same].codes != c.codes) ++same;
      if (same < n) {
        huffOf[n] = uint8_t(same);
        continue;
      }
      uint32_t count = c.size ? c.size * c.size : 16;
      std::vector<uint32_t> codes, lens, syms;
      uint32_t maxLen = 0;
      for (uint32_t i = 0; i < count; ++i) {
        codes.push_back(c.codes[i]);
        lens.push_back(c.lengths[i]);
        uint32_t sym = c.size ? ((i / c.size) << 4 | (i % c.size)) : i;
        syms.push_back(sym);
        maxLen = c.lengths[i] > maxLen ? c.lengths[i] : maxLen;
      }
      HuffLookup& h = huff[n];
      h.rootBits = maxLen < kRootBits ? maxLen : kRootBits;
      h.t.assign(1u << h.rootBits, kUnused);
      BuildLevel(h, 0, h.rootBits, codes, lens, syms, c.size == 0);
    }
    for (int i = 0; i < 8207; ++i) pow43[i] = float(std::pow(double(i), 4.0 / 3.0));
    for (int i = 0; i < 256; ++i) gain[i] = float(std::pow(2.0, (double(i) - 210.0) / 4.0));
    for (int i = 0; i < 64; ++i) pow2[i] = float(std::pow(2.0, -double(i) / 2.0));
    for (int k = 0; k < 16; ++k) {
      double r = k == 6 ? 1.0e11 : std::tan(double(k) * kPi / 12.0);
      tanRatio[k][0] = float(r / (1.0 + r));
      tanRatio[k][1] = float(1.0 / (1.0 + r));
    }
    for (int k = 0; k < 32; ++k) {
      lsfIntensity[0][k] = float(std::pow(2.0, -double(k) / 4.0));
      lsfIntensity[1][k] = float(std::pow(2.0, -double(k) / 2.0));
    }
    const double ci[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; ++i) {
      double s = std::sqrt(1.0 + ci[i] * ci[i]);
      cs[i] = float(1.0 / s);
      ca[i] = float(ci[i] / s);
    }
    for (int i = 0; i < 36; ++i) win[0][i] = float(std::sin(kPi / 36.0 * (i + 0.5)));
    for (int i = 0; i < 36; ++i) {
      double a = i < 18 ? std::sin(kPi / 36.0 * (i + 0.5)) : i < 24 ? 1.0 : i < 30 ? std::sin(kPi / 12.0 * (i - 18 + 0.5)) : 0.0;
      win[1][i] = float(a);
      double b = i < 6 ? 0.0 : i < 12 ? std::sin(kPi / 12.0 * (i - 6 + 0.5)) : i < 18 ? 1.0 : std::sin(kPi / 36.0 * (i + 0.5));
      win[3][i] = float(b);
      win[2][i] = 0.0f;
    }
    for (int i = 0; i < 12; ++i) shortWin[i] = float(std::sin(kPi / 12.0 * (i + 0.5)));
    for (int n = 0; n < 9; ++n) {
      double a = -kPi * (4 * n + 1) / 72.0, b = -kPi * n / 18.0;
      preRe[n] = float(std::cos(a));
      preIm[n] = float(std::sin(a));
      postRe[n] = float(std::cos(b));
      postIm[n] = float(std::sin(b));
    }
    tw1Re = float(std::cos(-2 * kPi / 9)), tw1Im = float(std::sin(-2 * kPi / 9));
    tw2Re = float(std::cos(-4 * kPi / 9)), tw2Im = float(std::sin(-4 * kPi / 9));
    tw4Re = float(std::cos(-8 * kPi / 9)), tw4Im = float(std::sin(-8 * kPi / 9));
    for (int n = 0; n < 6; ++n)
      for (int k = 0; k < 6; ++k) cos6[n][k] = float(std::cos(kPi / 6.0 * (n + 0.5) * (k + 0.5)));
    for (int r = 0; r < 6; ++r) {
      uint32_t i = 0;
      for (int b = 0; b < 13; ++b) {
        uint32_t start = kShortBands[r][b], width = kShortBands[r][b + 1] - start;
        for (uint32_t f = 0; f < width; ++f)
          for (uint32_t w = 0; w < 3; ++w) reorder[r][i++] = uint16_t(3 * start + w * width + f);
      }
    }
  }
};
const Layer3Tables kT;

// The reservoir's reading calls on a local copy of its read position: the
// Huffman loop's stores of decoded values (32-bit integers, as the position
// is) would otherwise make the compiler store and reload the position for
// every symbol, on the loop's critical path. Same bits, same edge rules.
class BitCursor {
 public:
  explicit BitCursor(const BitReservoir& r) : buf_(r.Bytes()), base_(r.BaseBit()), pos_(r.Position()) {}
  uint32_t Peek32() const { return BitReservoir::PeekAt(buf_, pos_); }
  uint32_t GetBits(unsigned n) {
    if (n == 0) return 0;
    uint32_t v = Peek32() >> (32 - n);
    pos_ += n;
    return v;
  }
  uint32_t Get1Bit() { return GetBits(1); }
  void Skip(uint32_t n) { pos_ += n; }
  int64_t BitCount() const { return base_ + pos_; }
  void SeekBit(int64_t absolute) {
    int64_t rel = absolute - base_;
    pos_ = rel < 0 ? 0 : uint32_t(rel);
  }
  const uint8_t* Bytes() const { return buf_; }
  int64_t Base() const { return base_; }
  uint32_t Position() const { return pos_; }

 private:
  const uint8_t* buf_;
  int64_t base_;
  uint32_t pos_;
};

// The Huffman loops' fast reader: the next bits kept in a register, topped
// up from memory before every code word, so that a symbol's look-up waits
// only on the shift of the last one and not on a load at the new position.
// acc holds the next `valid` bits from its top (the bits below them are
// either the stream's own next bits or zero, so the top-up may OR over
// them); the byte at `next` is the first not yet counted in. It reads only
// the bits the cursor would read, from the same bytes, while it stays
// FarEnough bytes short of the buffer's end (the caller checks).
class FastBits {
 public:
  static constexpr uint32_t FarEnough = BitReservoir::Capacity - 8;
  FastBits(const uint8_t* buf, uint32_t pos) : buf_(buf), next_(buf + (pos >> 3)) {
    Refill();
    Skip(pos & 7u);
  }
  // Afterwards at least 56 bits are valid: a pair's code word, both
  // extensions and both signs (at most 47 bits) need no second top-up.
  void Refill() {
    uint64_t w;
    std::memcpy(&w, next_, sizeof w);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    acc_ |= w >> valid_;
    next_ += (63u - valid_) >> 3;
    valid_ |= 56u;
  }
  uint64_t Acc() const { return acc_; }
  // n below 64.
  void Skip(uint32_t n) {
    acc_ <<= n;
    valid_ -= n;
  }
  // n from 1 to 32.
  uint32_t Take(uint32_t n) {
    uint32_t v = uint32_t(acc_ >> (64u - n));
    Skip(n);
    return v;
  }
  // The read position in bits from the buffer's start.
  uint32_t Position() const { return uint32_t(next_ - buf_) * 8u - valid_; }
  // Whether the next top-up stays inside the bytes the cursor reads as they are.
  bool Near() const { return uint32_t(next_ - buf_) <= FarEnough; }

 private:
  const uint8_t* buf_;
  const uint8_t* next_;
  uint64_t acc_ = 0;
  uint32_t valid_ = 0;
};

// The symbol the 32 bits at the read position begin with, and its code's
// length (at most 19 bits: what follows it is still in w).
// The table and its root width come as values: read through the lookup
// object they would be reloaded after every store of a decoded value.
inline uint32_t SymbolOf(uint32_t w, const uint32_t* t, uint32_t rootBits, uint32_t* len) {
  uint32_t e = t[w >> (32 - rootBits)];
  uint32_t n = 0;
  if (!(e & kLeaf)) {
    n = rootBits;
    uint32_t sub = e & 31u, off = (e >> 5) & 0x3FFFFFFu;
    e = t[off + ((w << rootBits) >> (32 - sub))];
  }
  *len = n + ((e >> 8) & 31u);
  return e & 255u;
}

// The leaf for the 64 bits at the fast reader's position; `rootUsed` is the
// width of the root level when the code went on into a subtable, else 0.
inline uint32_t LeafAt(uint64_t a, const uint32_t* t, uint32_t rootBits, uint32_t* rootUsed) {
  uint32_t e = t[a >> (64u - rootBits)];
  *rootUsed = 0;
  if (!(e & kLeaf)) {
    *rootUsed = rootBits;
    uint32_t sub = e & 31u, off = (e >> 5) & 0x3FFFFFFu;
    e = t[off + uint32_t((a << rootBits) >> (64u - sub))];
  }
  return e;
}

}  // namespace

// ---- Bit reservoir ---------------------------------------------------------------

void BitReservoir::Init() {
  std::memset(buf_, 0, sizeof buf_);
  base_ = 0;
  end_ = 0;
  pos_ = 0;
}

int64_t BitReservoir::Put(const uint8_t* bytes, uint32_t n) {
  if (n > Capacity) n = Capacity;
  if (end_ + n > Capacity) {
    // Nothing before the read position is read again.
    uint32_t keepFrom = pos_ >> 3;
    if (keepFrom > end_) keepFrom = end_;
    if (end_ - keepFrom + n > Capacity) keepFrom = end_ + n - Capacity;
    std::memmove(buf_, buf_ + keepFrom, end_ - keepFrom);
    base_ += keepFrom;
    end_ -= keepFrom;
    pos_ = pos_ >= keepFrom * 8 ? pos_ - keepFrom * 8 : 0;
  }
  int64_t at = base_ + end_;
  std::memcpy(buf_ + end_, bytes, n);
  end_ += n;
  std::memset(buf_ + end_, 0, sizeof buf_ - end_ < 8 ? sizeof buf_ - end_ : 8);
  return at;
}

// ---- Inverse MDCT ------------------------------------------------------------------

namespace {

// Three-point DFT of (a, b, c) in place, forward sign. T is float, or a
// vector of four floats holding four subbands.
template <class T>
inline __attribute__((always_inline)) void Dft3(T& ar, T& ai, T& br, T& bi, T& cr, T& ci) {
  const float h = 0.86602540378f;  // sin(2 pi / 3)
  T tr = br + cr, ti = bi + ci, sr = br - cr, si = bi - ci;
  T mr = ar - 0.5f * tr, mi = ai - 0.5f * ti;
  ar += tr;
  ai += ti;
  br = mr + h * si;
  bi = mi - h * sr;
  cr = mr - h * si;
  ci = mi + h * sr;
}

template <class T>
inline __attribute__((always_inline)) void CMul(T& r, T& i, float wr, float wi) {
  T t = r * wr - i * wi;
  i = r * wi + i * wr;
  r = t;
}

// y(n) = sum x(k) cos(pi / 18 (n + 1/2)(k + 1/2)) through a 9-point complex
// transform (3 x 3) between a pre- and a post-rotation.
template <class T>
inline __attribute__((always_inline)) void Dct4x18(const T* x, T* y) {
  T re[9], im[9];
  for (int n = 0; n < 9; ++n) {
    T a = x[2 * n], b = x[17 - 2 * n];
    re[n] = a * kT.preRe[n] - b * kT.preIm[n];
    im[n] = a * kT.preIm[n] + b * kT.preRe[n];
  }
  // Columns n2: elements n2, n2 + 3, n2 + 6.
  for (int c = 0; c < 3; ++c) Dft3(re[c], im[c], re[c + 3], im[c + 3], re[c + 6], im[c + 6]);
  // Now re[n2 + 3 k1] holds A(n2, k1); twiddle by W9^(n2 k1).
  CMul(re[4], im[4], kT.tw1Re, kT.tw1Im);
  CMul(re[7], im[7], kT.tw2Re, kT.tw2Im);
  CMul(re[5], im[5], kT.tw2Re, kT.tw2Im);
  CMul(re[8], im[8], kT.tw4Re, kT.tw4Im);
  // Rows k1: elements 3 k1 .. 3 k1 + 2 give V(k1 + 3 k2).
  T vr[9], vi[9];
  for (int k1 = 0; k1 < 3; ++k1) {
    T ar = re[3 * k1], ai = im[3 * k1], br = re[3 * k1 + 1], bi = im[3 * k1 + 1], cr = re[3 * k1 + 2],
      ci = im[3 * k1 + 2];
    Dft3(ar, ai, br, bi, cr, ci);
    vr[k1] = ar, vi[k1] = ai;
    vr[k1 + 3] = br, vi[k1 + 3] = bi;
    vr[k1 + 6] = cr, vi[k1 + 6] = ci;
  }
  for (int k = 0; k < 9; ++k) {
    T ur = vr[k] * kT.postRe[k] - vi[k] * kT.postIm[k];
    T ui = vr[k] * kT.postIm[k] + vi[k] * kT.postRe[k];
    y[2 * k] = ur;
    y[17 - 2 * k] = -ui;
  }
}

typedef float V4 __attribute__((vector_size(16)));

}  // namespace

void Layer3Imdct(const float* in, float* out, uint32_t blockType) {
  if (blockType != 2) {
    float y[18];
    Dct4x18(in, y);
    const float* w = kT.win[blockType & 3u];
    for (int i = 0; i < 9; ++i) out[i] = y[i + 9] * w[i];
    for (int i = 9; i < 27; ++i) out[i] = -y[26 - i] * w[i];
    for (int i = 27; i < 36; ++i) out[i] = -y[i - 27] * w[i];
    return;
  }
  for (int i = 0; i < 36; ++i) out[i] = 0;
  for (int w = 0; w < 3; ++w) {
    float y[6];
    for (int n = 0; n < 6; ++n) {
      float s = 0;
      for (int k = 0; k < 6; ++k) s += in[3 * k + w] * kT.cos6[n][k];
      y[n] = s;
    }
    float z[12];
    for (int i = 0; i < 3; ++i) z[i] = y[i + 3];
    for (int i = 3; i < 9; ++i) z[i] = -y[8 - i];
    for (int i = 9; i < 12; ++i) z[i] = -y[i - 9];
    for (int i = 0; i < 12; ++i) out[6 + 6 * w + i] += z[i] * kT.shortWin[i];
  }
}

// ---- Decoder ---------------------------------------------------------------------------

int Layer3Decoder::Init(MpegBitstream* bs, MpegFrameHeader* header, PolyphaseSynthesis* f0, PolyphaseSynthesis* f1,
                        PcmFrameBuffer* out, int32_t channelSelect) {
  bitstream_ = bs;
  header_ = header;
  filter_[0] = f0;
  filter_[1] = f1;
  output_ = out;
  channelSelect_ = channelSelect;
  std::memset(overlap_, 0, sizeof overlap_);
  std::memset(scalefactors_, 0, sizeof scalefactors_);
  nonzeroCount_[0] = nonzeroCount_[1] = 576;
  reservoir_ = static_cast<BitReservoir*>(MemAlloc(sizeof(BitReservoir)));
  sideInfo_ = static_cast<Layer3SideInfo*>(MemAlloc(sizeof(Layer3SideInfo)));
  if (!reservoir_ || !sideInfo_) {
    Destroy();
    return 0;
  }
  reservoir_->Init();
  std::memset(sideInfo_, 0, sizeof *sideInfo_);
  return 1;
}

void Layer3Decoder::Destroy() {
  MemFree(reservoir_);
  MemFree(sideInfo_);
  reservoir_ = nullptr;
  sideInfo_ = nullptr;
}

void Layer3Decoder::Reset() {
  std::memset(overlap_, 0, sizeof overlap_);
  if (reservoir_) reservoir_->Init();
}

void Layer3Decoder::ReadSideInfo() {
  MpegBitstream* bs = bitstream_;
  Layer3SideInfo& si = *sideInfo_;
  bool lsf = header_->Version() == 0;
  si.mainDataBegin = bs->GetBits(lsf ? 8 : 9);
  si.privateBits = bs->GetBits(lsf ? (channelCount_ == 1 ? 1 : 2) : (channelCount_ == 1 ? 5 : 3));
  if (!lsf)
    for (uint32_t ch = 0; ch < channelCount_; ++ch)
      for (int b = 0; b < 4; ++b) si.scfsi[ch][b] = bs->GetBits(1);
  for (uint32_t gr = 0; gr < granuleCount_; ++gr) {
    for (uint32_t ch = 0; ch < channelCount_; ++ch) {
      Layer3GranuleInfo& g = si.gr[gr][ch];
      g.part23Length = bs->GetBits(12);
      g.bigValues = bs->GetBits(9);
      if (g.bigValues > 288) g.bigValues = 288;
      g.globalGain = bs->GetBits(8);
      g.scalefacCompress = bs->GetBits(lsf ? 9 : 4);
      g.windowSwitching = bs->GetBits(1);
      if (g.windowSwitching) {
        g.blockType = bs->GetBits(2);
        g.mixedBlock = bs->GetBits(1);
        g.tableSelect[0] = bs->GetBits(5);
        g.tableSelect[1] = bs->GetBits(5);
        g.tableSelect[2] = 0;
        for (int w = 0; w < 3; ++w) g.subblockGain[w] = bs->GetBits(3);
        g.region0Count = (g.blockType == 2 && !g.mixedBlock) ? 8 : 7;
        g.region1Count = 20 - g.region0Count;
        // Block type 0 with window switching is not allowed; decoding it as
        // a plain long block keeps the rest of the frame in step.
        if (g.blockType == 0) g.windowSwitching = 0;
      } else {
        for (int r = 0; r < 3; ++r) g.tableSelect[r] = bs->GetBits(5);
        g.region0Count = bs->GetBits(4);
        g.region1Count = bs->GetBits(3);
        g.blockType = 0;
        g.mixedBlock = 0;
        g.subblockGain[0] = g.subblockGain[1] = g.subblockGain[2] = 0;
      }
      g.preflag = lsf ? 0 : bs->GetBits(1);
      g.scalefacScale = bs->GetBits(1);
      g.count1Table = bs->GetBits(1);
    }
  }
}

void Layer3Decoder::ReadScalefactors(uint32_t ch, uint32_t gr) {
  BitReservoir* r = reservoir_;
  const Layer3GranuleInfo& g = sideInfo_->gr[gr][ch];
  Layer3Scalefactors& sf = scalefactors_[ch];
  uint32_t s1 = kSlen[0][g.scalefacCompress & 15], s2 = kSlen[1][g.scalefacCompress & 15];
  if (g.windowSwitching && g.blockType == 2) {
    int first = 0;
    if (g.mixedBlock) {
      for (int b = 0; b < 8; ++b) sf.l[b] = int32_t(r->GetBits(s1));
      first = 3;
    }
    for (int b = first; b < 12; ++b)
      for (int w = 0; w < 3; ++w) sf.s[w][b] = int32_t(r->GetBits(b < 6 ? s1 : s2));
    for (int w = 0; w < 3; ++w) sf.s[w][12] = 0;
  } else {
    static const int groups[5] = {0, 6, 11, 16, 21};
    for (int gi = 0; gi < 4; ++gi) {
      if (gr != 0 && sideInfo_->scfsi[ch][gi]) continue;
      for (int b = groups[gi]; b < groups[gi + 1]; ++b) sf.l[b] = int32_t(r->GetBits(gi < 2 ? s1 : s2));
    }
    sf.l[21] = sf.l[22] = 0;
  }
}

void Layer3Decoder::ReadLsfScalefactors(uint32_t ch) {
  BitReservoir* r = reservoir_;
  Layer3GranuleInfo& g = sideInfo_->gr[0][ch];
  Layer3Scalefactors& sf = scalefactors_[ch];
  uint32_t kind = (g.windowSwitching && g.blockType == 2) ? (g.mixedBlock ? 2 : 1) : 0;
  uint32_t slen[4], table;
  bool intensityRight = ch == 1 && header_->UsesIntensity();
  if (intensityRight) {
    uint32_t c = g.scalefacCompress >> 1;
    if (c < 180) {
      slen[0] = c / 36, slen[1] = (c % 36) / 6, slen[2] = (c % 36) % 6, slen[3] = 0, table = 3;
    } else if (c < 244) {
      c -= 180;
      slen[0] = (c & 63) >> 4, slen[1] = (c & 15) >> 2, slen[2] = c & 3, slen[3] = 0, table = 4;
    } else {
      c -= 244;
      if (c > 10) c = 10;  // 255 is not a valid value; keep inside the tables
      slen[0] = c / 3, slen[1] = c % 3, slen[2] = slen[3] = 0, table = 5;
    }
    g.preflag = 0;
  } else {
    uint32_t c = g.scalefacCompress;
    if (c < 400) {
      slen[0] = (c >> 4) / 5, slen[1] = (c >> 4) % 5, slen[2] = (c & 15) >> 2, slen[3] = c & 3, table = 0;
      g.preflag = 0;
    } else if (c < 500) {
      c -= 400;
      slen[0] = (c >> 2) / 5, slen[1] = (c >> 2) % 5, slen[2] = c & 3, slen[3] = 0, table = 1;
      g.preflag = 0;
    } else {
      c -= 500;
      slen[0] = c / 3, slen[1] = c % 3, slen[2] = slen[3] = 0, table = 2;
      g.preflag = 1;
    }
  }
  int32_t values[45], maxes[45];
  uint32_t n = 0;
  for (int p = 0; p < 4; ++p) {
    for (uint32_t i = 0; i < kPartitions[table][kind][p] && n < 45; ++i, ++n) {
      values[n] = int32_t(r->GetBits(slen[p]));
      maxes[n] = int32_t((1u << slen[p]) - 1);
    }
  }
  for (; n < 45; ++n) values[n] = 0, maxes[n] = 0;
  std::memset(&sf, 0, sizeof sf);
  uint32_t i = 0;
  if (kind == 0) {
    for (int b = 0; b < 21; ++b, ++i) sf.l[b] = values[i], sf.maxL[b] = maxes[i];
    sf.maxL[21] = sf.maxL[20];
  } else {
    int first = 0;
    if (kind == 2) {
      for (int b = 0; b < 6; ++b, ++i) sf.l[b] = values[i], sf.maxL[b] = maxes[i];
      first = 3;
    }
    for (int b = first; b < 12; ++b) {
      for (int w = 0; w < 3; ++w, ++i) sf.s[w][b] = values[i];
      sf.maxS[b] = maxes[i - 1];
    }
    sf.maxS[12] = sf.maxS[11];
  }
}

void Layer3Decoder::HuffmanDecode(uint32_t ch, uint32_t gr) {
  BitCursor cursor(*reservoir_);
  BitCursor* r = &cursor;
  const Layer3GranuleInfo& g = sideInfo_->gr[gr][ch];
  const uint16_t* lb = kLongBands[rateTable_];
  int64_t end = part2Start_ + g.part23Length;
  uint32_t region1, region2;
  if (g.windowSwitching && g.blockType == 2) {
    region1 = 36;
    region2 = 576;
  } else {
    uint32_t a = g.region0Count + 1, b = g.region0Count + g.region1Count + 2;
    region1 = lb[a > 22 ? 22 : a];
    region2 = lb[b > 22 ? 22 : b];
  }
  uint32_t big = 2 * g.bigValues;
  int32_t* out = huffValues_;
  uint32_t i = 0;
  while (i < big) {
    uint32_t limit = i < region1 ? region1 : i < region2 ? region2 : 576;
    if (limit > big) limit = big;
    uint32_t tn = g.tableSelect[i < region1 ? 0 : i < region2 ? 1 : 2];
    const HuffmanCodeTable& ct = Layer3CodeTables[tn];
    const HuffLookup& h = kT.huff[kT.huffOf[tn]];
    if (!ct.codes || !ct.size) {
      for (; i < limit; ++i) out[i] = 0;
      continue;
    }
    uint32_t linbits = ct.linbits;
    const uint32_t* table = h.t.data();
    const uint32_t root = h.rootBits;
    if (r->Position() <= 8u * FastBits::FarEnough) {
      // The same pairs as the loop below, while the fast reader may run.
      FastBits f(r->Bytes(), r->Position());
      const int64_t endAt = end - r->Base();
      for (; i < limit && f.Near(); i += 2) {
        f.Refill();
        if (int64_t(f.Position()) > endAt) {
          out[i] = out[i + 1] = 0;
          continue;
        }
        const uint64_t a = f.Acc();
        uint32_t n;
        const uint32_t e = LeafAt(a, table, root, &n);
        uint32_t len = n + ((e >> 8) & 31u);
        uint32_t sym = e & 255u;
        int32_t x = int32_t(sym >> 4), y = int32_t(sym & 15u);
        if (linbits && (e & kHas15)) {
          f.Skip(len);
          if (x == 15) x += int32_t(f.Take(linbits));
          if (x && f.Take(1)) x = -x;
          if (y == 15) y += int32_t(f.Take(linbits));
          if (y && f.Take(1)) y = -y;
        } else {
          uint32_t nx = x != 0, ny = y != 0;
          uint64_t ws = a << len;
          uint32_t sx = uint32_t(ws >> 63) & nx;
          uint32_t sy = uint32_t((ws << nx) >> 63) & ny;
          f.Skip(n + ((e >> 16) & 31u));
          x = (x ^ -int32_t(sx)) + int32_t(sx);
          y = (y ^ -int32_t(sy)) + int32_t(sy);
        }
        out[i] = x;
        out[i + 1] = y;
      }
      r->SeekBit(r->Base() + f.Position());
    }
    for (; i < limit; i += 2) {
      if (r->BitCount() > end) {
        // Past the granule's bits: what follows is not this granule's.
        out[i] = out[i + 1] = 0;
        continue;
      }
      uint32_t w = r->Peek32(), len;
      uint32_t sym = SymbolOf(w, table, root, &len);
      int32_t x = int32_t(sym >> 4), y = int32_t(sym & 15u);
      if (linbits && (x == 15 || y == 15)) {
        r->Skip(len);
        if (x == 15) x += int32_t(r->GetBits(linbits));
        if (x && r->Get1Bit()) x = -x;
        if (y == 15) y += int32_t(r->GetBits(linbits));
        if (y && r->Get1Bit()) y = -y;
      } else {
        // The sign bits follow the code, one per non-zero value: taken
        // from the same peek without a branch, as they are random.
        uint32_t nx = x != 0, ny = y != 0;
        uint32_t ws = w << len;
        uint32_t sx = (ws >> 31) & nx;
        uint32_t sy = ((ws << nx) >> 31) & ny;
        r->Skip(len + nx + ny);
        x = (x ^ -int32_t(sx)) + int32_t(sx);
        y = (y ^ -int32_t(sy)) + int32_t(sy);
      }
      out[i] = x;
      out[i + 1] = y;
    }
  }
  const HuffLookup& q = kT.huff[kT.huffOf[32 + g.count1Table]];
  const uint32_t* quadTable = q.t.data();
  const uint32_t quadRoot = q.rootBits;
  bool quads = false;
  if (i + 4 <= 576 && r->Position() <= 8u * FastBits::FarEnough) {
    // The same quadruples as the loop below, while the fast reader may run.
    FastBits f(r->Bytes(), r->Position());
    const int64_t endAt = end - r->Base();
    while (i + 4 <= 576 && f.Near()) {
      f.Refill();
      if (int64_t(f.Position()) >= endAt) break;
      const uint64_t a = f.Acc();
      uint32_t used;
      const uint32_t e = LeafAt(a, quadTable, quadRoot, &used);
      const uint32_t total = used + ((e >> 16) & 31u);
      used += (e >> 8) & 31u;
      uint32_t sym = e & 255u;
      for (int k = 0; k < 4; ++k) {
        uint32_t nz = (sym >> (3 - k)) & 1u;
        uint32_t sign = uint32_t((a << used) >> 63) & nz;
        used += nz;
        out[i + k] = int32_t(nz) - 2 * int32_t(sign);
      }
      f.Skip(total);
      i += 4;
      quads = true;
    }
    r->SeekBit(r->Base() + f.Position());
  }
  while (i + 4 <= 576 && r->BitCount() < end) {
    // One sign bit per non-zero value, in order, after the code (at most
    // six bits), all from one peek.
    uint32_t w = r->Peek32(), used;
    uint32_t sym = SymbolOf(w, quadTable, quadRoot, &used);
    for (int k = 0; k < 4; ++k) {
      uint32_t nz = (sym >> (3 - k)) & 1u;
      uint32_t sign = ((w << used) >> 31) & nz;
      used += nz;
      out[i + k] = int32_t(nz) - 2 * int32_t(sign);
    }
    r->Skip(used);
    i += 4;
    quads = true;
  }
  int64_t now = r->BitCount();
  if (now > end) {
    r->SeekBit(end);
    if (quads) i -= 4;
  } else if (now < end) {
    r->SeekBit(end);
  }
  reservoir_->SeekBit(r->BitCount());
  // Values past the count are never read: the requantisation stops there
  // and zeroes its lines itself.
  nonzeroCount_[ch] = int32_t(i);
}

namespace {
// Lines [0, n): sign(v) |v|^(4/3) times each line's band factor.
void DequantizeLinesPlain(const int32_t* v, const float* fac, float* xr, uint32_t from, uint32_t n) {
  for (uint32_t i = from; i < n; ++i) {
    int32_t q = v[i];
    uint32_t m = uint32_t(q < 0 ? -q : q);
    if (m > 8206) m = 8206;
    float a = kT.pow43[m] * fac[i];
    // The sign copied from the code without a branch (signs are random).
    uint32_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    bits ^= uint32_t(q) & 0x80000000u;
    std::memcpy(&xr[i], &bits, sizeof bits);
  }
}
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
// Eight lines at a time, the table read by a gather: the same look-up,
// product and sign as the plain loop, which finishes the last few.
__attribute__((target("avx2"))) void DequantizeLinesAvx2(const int32_t* v, const float* fac, float* xr, uint32_t n) {
  const __m256i top = _mm256_set1_epi32(8206), sign = _mm256_set1_epi32(int32_t(0x80000000u));
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i));
    __m256i m = _mm256_min_epu32(_mm256_abs_epi32(q), top);
    __m256 a = _mm256_mul_ps(_mm256_i32gather_ps(kT.pow43, m, 4), _mm256_loadu_ps(fac + i));
    a = _mm256_xor_ps(a, _mm256_castsi256_ps(_mm256_and_si256(q, sign)));
    _mm256_storeu_ps(xr + i, a);
  }
  DequantizeLinesPlain(v, fac, xr, i, n);
}
const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif
void DequantizeLines(const int32_t* v, const float* fac, float* xr, uint32_t n) {
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
  if (kHaveAvx2) {
    DequantizeLinesAvx2(v, fac, xr, n);
    return;
  }
#endif
  DequantizeLinesPlain(v, fac, xr, 0, n);
}
// Four lines a store, up to three past `to`: the bands are filled in line
// order, so the next band writes over them, and lines from the count on are
// never read (the buffer has room for them).
void FillFactor(float* fac, uint32_t from, uint32_t to, float f) {
  typedef float V4 __attribute__((vector_size(16)));
  const V4 v = {f, f, f, f};
  for (uint32_t i = from; i < to; i += 4) std::memcpy(fac + i, &v, sizeof v);
}
inline float Pow2(uint32_t k) { return kT.pow2[k > 63 ? 63 : k]; }
}  // namespace

void Layer3Decoder::Dequantize(uint32_t ch, uint32_t gr) {
  const Layer3GranuleInfo& g = sideInfo_->gr[gr][ch];
  const Layer3Scalefactors& sf = scalefactors_[ch];
  float* xr = xr_[ch];
  const int32_t* v = huffValues_;
  uint32_t nz = uint32_t(nonzeroCount_[ch]);
  if (nz > 576) nz = 576;
  float gain = kT.gain[g.globalGain & 255u];
  uint32_t shift = g.scalefacScale & 1u;
  const uint16_t* lb = kLongBands[rateTable_];
  const uint16_t* sbnd = kShortBands[rateTable_];
  bool shortBlock = g.windowSwitching && g.blockType == 2;
  uint32_t longEnd = shortBlock ? (g.mixedBlock ? 36u : 0u) : 576u;
  // Each line's factor first, then all the lines in one pass. The bands
  // cover every line at every rate (the long ones up to line 36 of a mixed
  // block, where the short band 3 begins).
  alignas(32) float fac[576 + 4];
  if (longEnd > nz) longEnd = nz;
  for (uint32_t b = 0; b < 22; ++b) {
    uint32_t from = lb[b], to = lb[b + 1];
    if (from >= longEnd) break;
    if (to > longEnd) to = longEnd;
    uint32_t k = uint32_t(sf.l[b] + (g.preflag ? kPretab[b] : 0)) * (shift + 1u);
    FillFactor(fac, from, to, gain * Pow2(k));
  }
  if (shortBlock) {
    for (uint32_t b = g.mixedBlock ? 3u : 0u; b < 13; ++b) {
      uint32_t start = sbnd[b], width = sbnd[b + 1] - start;
      for (uint32_t w = 0; w < 3; ++w) {
        uint32_t from = 3 * start + w * width, to = from + width;
        if (from >= nz) break;
        if (to > nz) to = nz;
        uint32_t k = uint32_t(sf.s[w][b]) * (shift + 1u) + 4 * (g.subblockGain[w] & 7u);
        FillFactor(fac, from, to, gain * Pow2(k));
      }
    }
  }
  DequantizeLines(v, fac, xr, nz);
  for (uint32_t k = nz; k < 576; ++k) xr[k] = 0.0f;
}

void Layer3Decoder::Stereo(uint32_t gr) {
  if (channelCount_ != 2) return;
  bool ms = header_->UsesMidSide();
  if (!header_->UsesIntensity()) {
    if (ms) MidSideOnly();
    return;
  }
  int8_t pos[576];
  IntensityPositions(gr, pos);
  JointStereoApply(gr, pos, ms);
}

void Layer3Decoder::MidSideOnly() {
  // Lines above both channels' non-zero counts stay zero.
  float* l = xr_[0];
  float* r = xr_[1];
  uint32_t n = uint32_t(nonzeroCount_[0] > nonzeroCount_[1] ? nonzeroCount_[0] : nonzeroCount_[1]);
  if (n > 576) n = 576;
  for (uint32_t i = 0; i < n; ++i) {
    float m = l[i], d = r[i];
    l[i] = (m + d) * kRootHalf;
    r[i] = (m - d) * kRootHalf;
  }
}

void Layer3Decoder::IntensityPositions(uint32_t gr, int8_t pos[576]) {
  std::memset(pos, -1, 576);
  const float* rr = xr_[1];
  bool lsf = header_->Version() == 0;
  const Layer3GranuleInfo& g = sideInfo_->gr[gr][1];
  const Layer3Scalefactors& sf = scalefactors_[1];
  const uint16_t* lb = kLongBands[rateTable_];
  const uint16_t* sb = kShortBands[rateTable_];
  // A position the band's field cannot hold as a real value marks it as
  // not coded by intensity.
  auto legal = [&](int32_t p, int32_t max) { return lsf ? p != max : p != 7; };
  auto setLong = [&](uint32_t b, int32_t p, int32_t max) {
    if (!legal(p, max)) return;
    for (uint32_t i = lb[b]; i < lb[b + 1]; ++i) pos[i] = int8_t(p & 31);
  };
  auto setShort = [&](uint32_t b, uint32_t w, int32_t p, int32_t max) {
    if (!legal(p, max)) return;
    uint32_t start = sb[b], width = sb[b + 1] - start;
    for (uint32_t i = 3 * start + w * width, e = i + width; i < e; ++i) pos[i] = int8_t(p & 31);
  };
  if (g.windowSwitching && g.blockType == 2) {
    uint32_t firstShort = g.mixedBlock ? 3 : 0;
    int maxHighest = int(firstShort) - 1;
    for (uint32_t w = 0; w < 3; ++w) {
      int highest = int(firstShort) - 1;
      for (int b = 12; b >= int(firstShort) && highest < int(firstShort); --b) {
        uint32_t start = sb[b], width = sb[b + 1] - start;
        for (uint32_t i = 3 * start + w * width, e = i + width; i < e; ++i)
          if (rr[i] != 0.0f) {
            highest = b;
            break;
          }
      }
      if (highest > maxHighest) maxHighest = highest;
      for (int b = highest + 1; b < 12; ++b) setShort(uint32_t(b), w, sf.s[w][b], sf.maxS[b]);
      if (highest < 12) setShort(12, w, sf.s[w][11], sf.maxS[11]);
    }
    if (g.mixedBlock && maxHighest < 3) {
      int last = -1;
      for (int i = 35; i >= 0; --i)
        if (rr[i] != 0.0f) {
          last = i;
          break;
        }
      for (uint32_t b = 0; lb[b] < 36; ++b)
        if (int(lb[b]) > last) setLong(b, sf.l[b], sf.maxL[b]);
    }
  } else {
    int last = 0;
    for (int i = 575; i > 0; --i)
      if (rr[i] != 0.0f) {
        last = i;
        break;
      }
    uint32_t b = 0;
    while (b < 22 && int(lb[b]) <= last) ++b;
    for (; b < 21; ++b) setLong(b, sf.l[b], sf.maxL[b]);
    if (b == 21 || (b < 22 && lb[21] > last)) {
      if (legal(sf.l[20], sf.maxL[20]))
        for (uint32_t i = lb[21]; i < 576; ++i) pos[i] = int8_t(sf.l[20] & 31);
    }
  }
}

void Layer3Decoder::JointStereoApply(uint32_t gr, const int8_t pos[576], bool ms) {
  float* l = xr_[0];
  float* rr = xr_[1];
  bool lsf = header_->Version() == 0;
  uint32_t row = sideInfo_->gr[gr][1].scalefacCompress & 1u;
  for (uint32_t i = 0; i < 576; ++i) {
    int p = pos[i];
    if (p < 0) {
      if (ms) {
        float m = l[i], s = rr[i];
        l[i] = (m + s) * kRootHalf;
        rr[i] = (m - s) * kRootHalf;
      }
    } else if (!lsf) {
      float v = l[i];
      l[i] = v * kT.tanRatio[p & 15][0];
      rr[i] = v * kT.tanRatio[p & 15][1];
    } else {
      float v = l[i];
      float kl = 1.0f, kr = 1.0f;
      if (p & 1) kl = kT.lsfIntensity[row][(p + 1) >> 1];
      else if (p) kr = kT.lsfIntensity[row][p >> 1];
      l[i] = v * kl;
      rr[i] = v * kr;
    }
  }
}

void Layer3Decoder::Reorder(uint32_t ch, uint32_t gr) {
  const Layer3GranuleInfo& g = sideInfo_->gr[gr][ch];
  const float* src = xr_[ch];
  if (!(g.windowSwitching && g.blockType == 2)) {
    std::memcpy(re_, src, sizeof re_);
    return;
  }
  const uint16_t* map = kT.reorder[rateTable_];
  uint32_t i = 0;
  if (g.mixedBlock) {
    std::memcpy(re_, src, 36 * sizeof(float));
    i = 36;  // short bands from 3 start at line 36 at every rate
  }
  for (; i < 576; ++i) re_[i] = src[map[i]];
}

void Layer3Decoder::Antialias(uint32_t gr, uint32_t ch) {
  const Layer3GranuleInfo& g = sideInfo_->gr[gr][ch];
  // Subbands above the last non-zero line stay zero except for the first
  // boundary past it. Nothing at or above the bound the granule's counts
  // give is non-zero; reordering moves lines only within their short band.
  uint32_t last = lineBound_;
  if (g.windowSwitching && g.blockType == 2 && (!g.mixedBlock || last > 36)) {
    const uint16_t* sbnd = kShortBands[rateTable_];
    uint32_t b = 0;
    while (b < 13 && 3u * sbnd[b] < last) ++b;
    last = 3u * sbnd[b];
  }
  if (last > 576) last = 576;
  // Most of a quiet granule is zero: skip it sixteen lines at a time by
  // the bits (either zero has no bits but the sign).
  while (last >= 16) {
    uint32_t bits[16], any = 0;
    std::memcpy(bits, re_ + last - 16, sizeof bits);
    for (uint32_t b : bits) any |= b & 0x7FFFFFFFu;
    if (any) break;
    last -= 16;
  }
  while (last > 0 && re_[last - 1] == 0.0f) --last;
  uint32_t used = (last + 17) / 18;
  uint32_t bounds;
  if (g.windowSwitching && g.blockType == 2) {
    if (!g.mixedBlock) {
      active_ = used;
      return;
    }
    bounds = 1;
  } else {
    bounds = used < 31 ? used : 31;
  }
  active_ = bounds + 1 > used ? bounds + 1 : used;
  if (active_ > 32) active_ = 32;
  typedef float V4 __attribute__((vector_size(16)));
  auto load = [](const float* p) {
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  auto store = [](float* p, V4 v) { std::memcpy(p, &v, sizeof v); };
  auto rev = [](V4 v) { return V4(__builtin_shufflevector(v, v, 3, 2, 1, 0)); };
  const V4 cs0 = load(kT.cs), cs1 = load(kT.cs + 4), ca0 = load(kT.ca), ca1 = load(kT.ca + 4);
  for (uint32_t sb = 0; sb < bounds; ++sb) {
    // Lane i pairs line 18 sb + 17 - i with line 18 sb + 18 + i.
    float* p = re_ + 18 * sb;
    V4 lo0 = rev(load(p + 14)), lo1 = rev(load(p + 10));
    V4 hi0 = load(p + 18), hi1 = load(p + 22);
    store(p + 14, rev(lo0 * cs0 - hi0 * ca0));
    store(p + 10, rev(lo1 * cs1 - hi1 * ca1));
    store(p + 18, hi0 * cs0 + lo0 * ca0);
    store(p + 22, hi1 * cs1 + lo1 * ca1);
  }
}

namespace {
typedef float V8 __attribute__((vector_size(32)));
// Always inlined into Hybrid, so no call passes eight-lane vectors by value
// outside its AVX clone: the calling-convention note does not apply.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// L long transforms side by side (V holds L floats), lane j holding subband
// sb + j, with the overlap-add folded in. Lines of subbands past the active
// ones are zero, so their lanes pass the overlap on as the copy does.
template <class V, int L>
inline __attribute__((always_inline)) void LongBlocks(const float* re, uint32_t sb, const float* w, float (*ov)[32],
                                                      float (*out)[32]) {
  V odd;
  for (int j = 0; j < L; ++j) odd[j] = (j & 1) ? -1.0f : 1.0f;
  V x[18], y[18];
  for (int i = 0; i < 18; ++i)
    for (int j = 0; j < L; ++j) x[i][j] = re[18 * (sb + j) + i];
  Dct4x18(x, y);
  for (int i = 0; i < 18; ++i) {
    V o, r;
    std::memcpy(&o, &ov[i][sb], sizeof o);
    V a = i < 9 ? y[i + 9] * w[i] : -(y[26 - i] * w[i]);
    r = a + o;
    if (i & 1) r *= odd;
    std::memcpy(&out[i][sb], &r, sizeof r);
    V n = i < 9 ? -(y[8 - i] * w[i + 18]) : -(y[i - 9] * w[i + 18]);
    std::memcpy(&ov[i][sb], &n, sizeof n);
  }
}
}  // namespace

// Compiled once more for AVX2 (picked at load time, so the binary still runs
// on any x86-64): eight long transforms at once where eight subbands are
// active.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void Layer3Decoder::Hybrid(uint32_t ch, uint32_t gr) {
  const Layer3GranuleInfo& g = sideInfo_->gr[gr][ch];
  float (*ov)[32] = overlap_[ch];
  float (*out)[32] = subbandRows_[ch & 1u];
  uint32_t bt = g.windowSwitching ? g.blockType : 0;
  bool mixed = g.mixedBlock && g.windowSwitching;
  // Every other line of every other subband enters the synthesis negated
  // (the frequency inversion of the odd subbands); the sign goes in here.
  const V4 odd = {1.0f, -1.0f, 1.0f, -1.0f};
  // Subbands above the last non-zero line only carry their overlap out.
  uint32_t active = active_;
  for (uint32_t sb = 0; sb < 32; sb += 4) {
    if (sb >= active) {
#pragma GCC unroll 18
      for (int i = 0; i < 18; ++i) {
        V4 o;
        std::memcpy(&o, &ov[i][sb], sizeof o);
        if (i & 1) o *= odd;
        std::memcpy(&out[i][sb], &o, sizeof o);
        std::memset(&ov[i][sb], 0, sizeof o);
      }
      continue;
    }
    if (bt != 2 && !(mixed && sb == 0)) {
      const float* w = kT.win[bt & 3u];
      if ((sb & 7u) == 0 && sb + 4 < active) {
        LongBlocks<V8, 8>(re_, sb, w, ov, out);
        sb += 4;
      } else {
        LongBlocks<V4, 4>(re_, sb, w, ov, out);
      }
      continue;
    }
    for (uint32_t s = sb; s < sb + 4; ++s) {
      const float* x = re_ + 18 * s;
      uint32_t type = (mixed && s < 2) ? 0 : bt;
      float z[36];
      Layer3Imdct(x, z, type);
      float sign = (s & 1u) ? -1.0f : 1.0f;
      for (int i = 0; i < 18; ++i) {
        float v = z[i] + ov[i][s];
        out[i][s] = (i & 1) ? sign * v : v;
        ov[i][s] = z[18 + i];
      }
    }
  }
}

void Layer3Decoder::Synthesize(uint32_t ch) {
  PolyphaseSynthesis* f = filter_[(ch == 1 && channelSelect_ != 2) ? 1 : 0];
  if (!f) f = filter_[0];
  const float (*rows)[32] = subbandRows_[ch & 1u];
  for (uint32_t ss = 0; ss < 18; ss += 2) f->StepTwoInto(rows[ss], rows[ss + 1], output_);
}

bool Layer3Decoder::DecodeFrame() {
  bool lsf = header_->Version() == 0;
  granuleCount_ = lsf ? 1 : 2;
  channelCount_ = header_->ChannelCount();
  rateTable_ = header_->rateIndex + (lsf ? 0 : 3);
  if (rateTable_ > 5) rateTable_ = 5;
  if (channelCount_ == 1 || channelSelect_ == 1 || channelSelect_ == 3) {
    firstChannel_ = lastChannel_ = 0;
  } else if (channelSelect_ == 2) {
    firstChannel_ = lastChannel_ = 1;
  } else {
    firstChannel_ = 0;
    lastChannel_ = 1;
  }
  if (!filter_[1] && lastChannel_ == 1 && firstChannel_ == 0) lastChannel_ = 0;

  int32_t n = header_->mainDataSize;
  ReadSideInfo();
  uint32_t start = bitstream_->BitPosition() >> 3;
  uint32_t avail = bitstream_->BodyLength() > start ? bitstream_->BodyLength() - start : 0;
  if (n < 0) n = 0;
  if (uint32_t(n) > avail) n = int32_t(avail);
  BitReservoir* r = reservoir_;
  int64_t frameStart = r->ByteCount();
  // The previous frame's data end on a byte boundary.
  int64_t consumed = (r->BitCount() + 7) / 8;
  r->SeekBit(consumed * 8);
  r->Put(bitstream_->Body() + start, uint32_t(n));
  int64_t discard = frameStart - consumed - int64_t(sideInfo_->mainDataBegin);
  if (discard < 0) return false;
  r->SeekBit((consumed + discard) * 8);

  for (uint32_t gr = 0; gr < granuleCount_; ++gr) {
    for (uint32_t ch = 0; ch < channelCount_; ++ch) {
      part2Start_ = r->BitCount();
      if (lsf) ReadLsfScalefactors(ch);
      else ReadScalefactors(ch, gr);
      HuffmanDecode(ch, gr);
      Dequantize(ch, gr);
    }
    Stereo(gr);
    // Lines at and above both channels' counts are zero after the stereo
    // step too (it combines lines of one index only).
    lineBound_ = uint32_t(nonzeroCount_[0]);
    if (channelCount_ == 2 && uint32_t(nonzeroCount_[1]) > lineBound_) lineBound_ = uint32_t(nonzeroCount_[1]);
    if (channelSelect_ == 3 && channelCount_ == 2)
      for (int i = 0; i < 576; ++i) xr_[0][i] = (xr_[0][i] + xr_[1][i]) * 0.5f;
    for (uint32_t ch = firstChannel_; ch <= lastChannel_; ++ch) {
      Reorder(ch, gr);
      Antialias(gr, ch);
      Hybrid(ch, gr);
    }
    if (firstChannel_ == 0 && lastChannel_ == 1 && filter_[0] && filter_[1] && channelSelect_ != 2) {
      for (uint32_t ss = 0; ss < 18; ++ss)
        PolyphaseSynthesis::StepPairInto(filter_[0], subbandRows_[0][ss], filter_[1], subbandRows_[1][ss], output_);
    } else {
      for (uint32_t ch = firstChannel_; ch <= lastChannel_; ++ch) Synthesize(ch);
    }
  }
  output_->FrameDone(1);
  return true;
}
