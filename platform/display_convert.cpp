#include "platform/display_convert.h"
#include "platform/display_convert_testing.h"

#include <cstring>
#include <vector>

#include <immintrin.h>

// The row loops are written for the vectoriser, which needs its full
// strength here: at -O2 the 16-bit rows stay scalar and cost four times as
// much.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

inline uint32_t Expand5(uint32_t c) { return (c << 3) | (c >> 2); }
inline uint32_t Expand6(uint32_t c) { return (c << 2) | (c >> 4); }

// Eight lookups gathered into two vectors by inserts and stored as one:
// the stores, not the lookups, bound the plain loops (the processor's own
// gather is slower still). Where the processor has AVX2.
__attribute__((target("avx2"))) void RowIndexedAvx2(const uint8_t* __restrict s, uint32_t* __restrict d, int n,
                                                    const uint32_t* lut) {
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    uint64_t w;
    std::memcpy(&w, s + x, 8);
    __m128i low = _mm_cvtsi32_si128(int(lut[w & 255]));
    __m128i high = _mm_cvtsi32_si128(int(lut[(w >> 32) & 255]));
    low = _mm_insert_epi32(low, int(lut[(w >> 8) & 255]), 1);
    high = _mm_insert_epi32(high, int(lut[(w >> 40) & 255]), 1);
    low = _mm_insert_epi32(low, int(lut[(w >> 16) & 255]), 2);
    high = _mm_insert_epi32(high, int(lut[(w >> 48) & 255]), 2);
    low = _mm_insert_epi32(low, int(lut[(w >> 24) & 255]), 3);
    high = _mm_insert_epi32(high, int(lut[w >> 56]), 3);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_set_m128i(high, low));
  }
  for (; x < n; ++x) d[x] = lut[s[x]];
}

bool g_vectorRows = __builtin_cpu_supports("avx2");

void RowIndexed(const uint8_t* __restrict s, uint32_t* __restrict d, int n, const uint32_t* lut) {
  // Lookups do not vectorise; eight indices per load and two pixels per
  // store keep the loop on the table rather than on the memory traffic.
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    uint64_t w;
    std::memcpy(&w, s + x, 8);
    uint64_t pair[4];
    for (int k = 0; k < 4; ++k, w >>= 16) pair[k] = lut[w & 255] | (uint64_t(lut[(w >> 8) & 255]) << 32);
    std::memcpy(d + x, pair, sizeof pair);
  }
  for (; x < n; ++x) d[x] = lut[s[x]];
}

// 16-bit pixels by arithmetic that the compiler turns into vector code: each
// channel is widened by repeating its top bits, in 16-bit lanes (alpha and
// red above, green and blue below), which halves the vector work.
void Row555(const uint8_t* __restrict s, uint32_t* __restrict d, int n) {
  for (int x = 0; x < n; ++x) {
    uint16_t p;
    std::memcpy(&p, s + 2 * x, 2);
    const uint16_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
    const uint16_t low = uint16_t((((g << 3) | (g >> 2)) << 8) | (b << 3) | (b >> 2));
    const uint16_t high = uint16_t(0xFF00 | (r << 3) | (r >> 2));
    d[x] = (uint32_t(high) << 16) | low;
  }
}

void Row565(const uint8_t* __restrict s, uint32_t* __restrict d, int n) {
  for (int x = 0; x < n; ++x) {
    uint16_t p;
    std::memcpy(&p, s + 2 * x, 2);
    const uint16_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    const uint16_t low = uint16_t((((g << 2) | (g >> 4)) << 8) | (b << 3) | (b >> 2));
    const uint16_t high = uint16_t(0xFF00 | (r << 3) | (r >> 2));
    d[x] = (uint32_t(high) << 16) | low;
  }
}

void Row24(const uint8_t* __restrict s, uint32_t* __restrict d, int n) {
  // Four pixels are three words: b0 g0 r0 b1 | g1 r1 b2 g2 | r2 b3 g3 r3.
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    uint32_t w[3];
    std::memcpy(w, s + 3 * x, 12);
    d[x] = kOpaque | (w[0] & 0xFFFFFF);
    d[x + 1] = kOpaque | (w[0] >> 24) | ((w[1] & 0xFFFF) << 8);
    d[x + 2] = kOpaque | (w[1] >> 16) | ((w[2] & 0xFF) << 16);
    d[x + 3] = kOpaque | (w[2] >> 8);
  }
  for (; x < n; ++x)
    d[x] = uint32_t(s[3 * x]) | (uint32_t(s[3 * x + 1]) << 8) | (uint32_t(s[3 * x + 2]) << 16) | kOpaque;
}

void Row32(const uint8_t* __restrict s, uint32_t* __restrict d, int n) {
  for (int x = 0; x < n; ++x) {
    uint32_t v;
    std::memcpy(&v, s + 4 * x, 4);  // pages promise no alignment
    d[x] = v | kOpaque;
  }
}

}  // namespace

int DisplayConvertUseVectorRows(int on) {
  const int before = g_vectorRows ? 1 : 0;
  g_vectorRows = on && __builtin_cpu_supports("avx2");
  return before;
}

int DisplayFormatOf(const DisplayModeDesc& mode) {
  switch (DisplayModeDepth(mode)) {
    case 8: return kDisplayIndexed8;
    case 15: return kDisplayRgb555;
    case 16: return kDisplayRgb565;
    case 24: return kDisplayRgb24;
    case 32: return kDisplayRgb32;
    default: return -1;
  }
}

int DisplayFormatBytes(int format) {
  static const int kBytes[5] = {1, 2, 2, 3, 4};
  return format >= 0 && format < 5 ? kBytes[format] : 0;
}

uint32_t DisplayConverter::PixelToXrgb(int format, uint32_t p) {
  switch (format) {
    case kDisplayRgb555:
      return kOpaque | (Expand5((p >> 10) & 31) << 16) | (Expand5((p >> 5) & 31) << 8) | Expand5(p & 31);
    case kDisplayRgb565:
      return kOpaque | (Expand5((p >> 11) & 31) << 16) | (Expand6((p >> 5) & 63) << 8) | Expand5(p & 31);
    case kDisplayRgb24:
    case kDisplayRgb32: return kOpaque | (p & 0xFFFFFF);
    default: return kOpaque;
  }
}

DisplayConverter::DisplayConverter() {
  DisplayPaletteEntry black[256];
  SetPalette(black);
}

void DisplayConverter::SetPalette(const DisplayPaletteEntry palette[256]) { SetPaletteRange(0, 256, palette); }

void DisplayConverter::SetPaletteRange(int first, int count, const DisplayPaletteEntry* e) {
  if (first < 0 || count < 0 || first > 256 || count > 256 - first) return;
  for (int i = 0; i < count; ++i)
    palette_[first + i] = kOpaque | (uint32_t(e[i].red) << 16) | (uint32_t(e[i].green) << 8) | e[i].blue;
}

void DisplayConverter::ToXrgb(int format, const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch,
                              int width, int height) const {
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = src + ptrdiff_t(y) * srcPitch;
    uint32_t* d = reinterpret_cast<uint32_t*>(dst + ptrdiff_t(y) * dstPitch);
    switch (format) {
      case kDisplayIndexed8:
        if (g_vectorRows)
          RowIndexedAvx2(s, d, width, palette_);
        else
          RowIndexed(s, d, width, palette_);
        break;
      case kDisplayRgb555: Row555(s, d, width); break;
      case kDisplayRgb565: Row565(s, d, width); break;
      case kDisplayRgb24: Row24(s, d, width); break;
      case kDisplayRgb32: Row32(s, d, width); break;
      default: std::memset(d, 0, size_t(width) * 4); break;
    }
  }
}

void DisplayConverter::ToRgb(int format, const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch,
                             int width, int height) const {
  if (width <= 0) return;
  std::vector<uint32_t> buffer(static_cast<size_t>(width));
  uint32_t* row = buffer.data();
  for (int y = 0; y < height; ++y) {
    ToXrgb(format, src + ptrdiff_t(y) * srcPitch, srcPitch, reinterpret_cast<uint8_t*>(row), width * 4, width, 1);
    uint8_t* d = dst + ptrdiff_t(y) * dstPitch;
    for (int x = 0; x < width; ++x) {
      d[3 * x] = uint8_t(row[x] >> 16);
      d[3 * x + 1] = uint8_t(row[x] >> 8);
      d[3 * x + 2] = uint8_t(row[x]);
    }
  }
}
