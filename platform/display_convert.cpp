#include "platform/display_convert.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

inline uint32_t Expand5(uint32_t c) { return (c << 3) | (c >> 2); }
inline uint32_t Expand6(uint32_t c) { return (c << 2) | (c >> 4); }

void RowIndexed(const uint8_t* __restrict s, uint32_t* __restrict d, int n, const uint32_t* lut) {
  for (int x = 0; x < n; ++x) d[x] = lut[s[x]];
}

void Row16(const uint8_t* __restrict s, uint32_t* __restrict d, int n, const uint32_t* lo,
           const uint32_t* hi) {
  for (int x = 0; x < n; ++x) d[x] = lo[s[2 * x]] | hi[s[2 * x + 1]];
}

void Row24(const uint8_t* __restrict s, uint32_t* __restrict d, int n) {
  for (int x = 0; x < n; ++x)
    d[x] = uint32_t(s[3 * x]) | (uint32_t(s[3 * x + 1]) << 8) | (uint32_t(s[3 * x + 2]) << 16) | kOpaque;
}

void Row32(const uint8_t* __restrict s, uint32_t* __restrict d, int n) {
  // Bytes, not words: the page gives no alignment promise.
  for (int x = 0; x < n; ++x) {
    uint32_t v;
    std::memcpy(&v, s + 4 * x, 4);
    d[x] = v | kOpaque;
  }
}

}  // namespace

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
  // Each output bit copies one input bit, so a pixel converts as the OR of
  // its two bytes converted apart; the alpha comes from the low table.
  for (uint32_t i = 0; i < 256; ++i) {
    lo555_[i] = PixelToXrgb(kDisplayRgb555, i);
    hi555_[i] = PixelToXrgb(kDisplayRgb555, i << 8);
    lo565_[i] = PixelToXrgb(kDisplayRgb565, i);
    hi565_[i] = PixelToXrgb(kDisplayRgb565, i << 8);
  }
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
      case kDisplayIndexed8: RowIndexed(s, d, width, palette_); break;
      case kDisplayRgb555: Row16(s, d, width, lo555_, hi555_); break;
      case kDisplayRgb565: Row16(s, d, width, lo565_, hi565_); break;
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
