#include "display/blitters.h"

#include <bit>
#include <cstring>

#include "display/renderer.h"
#include "display/screen.h"

namespace {

BlitterState g_blit = {nullptr};

// The group loads read pixel k from byte k of a word.
static_assert(std::endian::native == std::endian::little);

constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kHigh = 0x8080808080808080ull;

// High bit of every byte of v that is not zero; eight pixels decided by one
// test, so a group wholly transparent or wholly opaque costs no per-pixel test.
inline uint64_t NonZeroBytes(uint64_t v) { return (((v & kLow7) + kLow7) | v) & kHigh; }

inline uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Per-pixel masks from the high bit of each opaque byte.
inline uint64_t ByteMask(uint64_t opaque) { return (opaque >> 7) * 0xFF; }
inline uint64_t PairMask16(uint64_t opaque, int k) {  // pixels k .. k+3 as 16-bit lanes
  const uint64_t x = (opaque >> (8 * k + 7)) & 0x01010101ull;
  const uint64_t y = (x & 0xFF) | (x & 0xFF00) << 8 | (x & 0xFF0000) << 16 | (x & 0xFF000000) << 24;
  return y * 0xFFFF;
}
inline uint64_t PairMask32(uint64_t opaque, int k) {  // pixels k, k+1 as 32-bit lanes
  const uint64_t x = opaque >> (8 * k + 7);
  return (x & 1) * 0xFFFFFFFFull | ((x >> 8) & 1) * 0xFFFFFFFF00000000ull;
}

// How opaque indices reach the screen, per pixel size: one pixel, eight
// opaque ones, and eight of which some are transparent (looked up anyway and
// merged with what is there under a mask, so no branch per pixel).
struct Put8 {
  static constexpr int32_t kBytes = 1;
  using Lut = uint8_t;
  static void One(uint8_t* d, int32_t i, uint8_t v, const Lut*) { d[i] = v; }
  static void Eight(uint8_t* d, uint64_t v, const Lut*) { std::memcpy(d, &v, 8); }
  static void Mixed(uint8_t* d, uint64_t v, uint64_t opaque, const Lut*) {
    const uint64_t m = ByteMask(opaque);
    uint64_t old;
    std::memcpy(&old, d, 8);
    old = (v & m) | (old & ~m);
    std::memcpy(d, &old, 8);
  }
};
struct Put16 {
  static constexpr int32_t kBytes = 2;
  using Lut = uint16_t;
  static void One(uint8_t* d, int32_t i, uint8_t v, const Lut* lut) { std::memcpy(d + i * 2, &lut[v], 2); }
  static uint64_t Four(uint64_t v, int k, const Lut* lut) {
    return uint64_t(lut[(v >> (8 * k)) & 255]) | uint64_t(lut[(v >> (8 * k + 8)) & 255]) << 16 |
           uint64_t(lut[(v >> (8 * k + 16)) & 255]) << 32 | uint64_t(lut[(v >> (8 * k + 24)) & 255]) << 48;
  }
  static void Eight(uint8_t* d, uint64_t v, const Lut* lut) {
#pragma GCC unroll 2
    for (int k = 0; k < 8; k += 4) {
      const uint64_t w = Four(v, k, lut);
      std::memcpy(d + k * 2, &w, 8);
    }
  }
  static void Mixed(uint8_t* d, uint64_t v, uint64_t opaque, const Lut* lut) {
#pragma GCC unroll 2
    for (int k = 0; k < 8; k += 4) {
      const uint64_t m = PairMask16(opaque, k);
      uint64_t old;
      std::memcpy(&old, d + k * 2, 8);
      old = (Four(v, k, lut) & m) | (old & ~m);
      std::memcpy(d + k * 2, &old, 8);
    }
  }
};
struct Put32 {
  static constexpr int32_t kBytes = 4;
  using Lut = uint32_t;
  static void One(uint8_t* d, int32_t i, uint8_t v, const Lut* lut) { std::memcpy(d + i * 4, &lut[v], 4); }
  static uint64_t Two(uint64_t v, int k, const Lut* lut) {
    return uint64_t(lut[(v >> (8 * k)) & 255]) | uint64_t(lut[(v >> (8 * k + 8)) & 255]) << 32;
  }
  static void Eight(uint8_t* d, uint64_t v, const Lut* lut) {
#pragma GCC unroll 4
    for (int k = 0; k < 8; k += 2) {
      const uint64_t w = Two(v, k, lut);
      std::memcpy(d + k * 4, &w, 8);
    }
  }
  static void Mixed(uint8_t* d, uint64_t v, uint64_t opaque, const Lut* lut) {
#pragma GCC unroll 4
    for (int k = 0; k < 8; k += 2) {
      const uint64_t m = PairMask32(opaque, k);
      uint64_t old;
      std::memcpy(&old, d + k * 4, 8);
      old = (Two(v, k, lut) & m) | (old & ~m);
      std::memcpy(d + k * 4, &old, 8);
    }
  }
};
struct Put24 {
  static constexpr int32_t kBytes = 3;
  using Lut = uint32_t;
  static void One(uint8_t* d, int32_t i, uint8_t v, const Lut* lut) {
    const uint32_t p = lut[v];
    uint16_t low = uint16_t(p);
    std::memcpy(d + i * 3, &low, 2);
    d[i * 3 + 2] = uint8_t(p >> 16);
  }
  static void Eight(uint8_t* d, uint64_t v, const Lut* lut) {
    // Seven overlapping word stores, each overwritten by the next pixel, then
    // the last pixel's three bytes alone so nothing past the run is touched.
#pragma GCC unroll 7
    for (int k = 0; k < 7; ++k) std::memcpy(d + k * 3, &lut[(v >> (8 * k)) & 255], 4);
    One(d, 7, uint8_t(v >> 56), lut);
  }
  static void Mixed(uint8_t* d, uint64_t v, uint64_t opaque, const Lut* lut) {
    for (uint64_t m = opaque; m; m &= m - 1) {
      const int32_t k = __builtin_ctzll(m) >> 3;
      One(d, k, uint8_t(v >> (8 * k)), lut);
    }
  }
};

// The one row walker of every sprite loop: groups of eight source bytes,
// skipped when all are the key, written whole when none is, else merged.
template <class Put>
void SpriteRows(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows, uint8_t key,
                const typename Put::Lut* lut, int32_t pitch) {
  constexpr int32_t bytes = Put::kBytes;
  const uint64_t keys = 0x0101010101010101ull * key;
  const int32_t span = run * bytes;
  for (int32_t y = rows; y > 0; --y) {
    // The frame is far larger than the cache and sprites land anywhere on
    // it: ask for the rows below early, so that merging an edge group does
    // not wait for its line.
    if (y > 4)
      for (int32_t at = 0; at < span; at += 64) __builtin_prefetch(d + 4 * pitch + at, 1);
    int32_t i = 0;
    for (; i + 8 <= run; i += 8) {
      const uint64_t v = Load8(s + i);
      const uint64_t opaque = NonZeroBytes(v ^ keys);
      if (!opaque) continue;
      if (opaque == kHigh)
        Put::Eight(d + i * bytes, v, lut);
      else
        Put::Mixed(d + i * bytes, v, opaque, lut);
    }
    for (; i < run; ++i)
      if (s[i] != key) Put::One(d, i, s[i], lut);
    s += run + skip;
    d += pitch;
  }
}

template <class T, class Put>
void NativeRows(const T* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows, T key, int32_t pitch, Put put) {
  for (int32_t y = rows; y > 0; --y) {
    put(s, d, run, key);
    s += run + skip;
    d += pitch;
  }
}

// Keyed copies written as selects so the compiler can widen them.
template <class T>
void KeyedRun(const T* s, uint8_t* d, int32_t run, T key) {
  T* dp = reinterpret_cast<T*>(d);
  for (int32_t i = 0; i < run; ++i) dp[i] = s[i] == key ? dp[i] : s[i];
}

void KeyedRun24(const uint32_t* s, uint8_t* d, int32_t run, uint32_t key) {
  for (int32_t i = 0; i < run; ++i) {
    const uint32_t p = s[i];
    if (p == key) continue;
    uint16_t low = uint16_t(p);
    std::memcpy(d + i * 3, &low, 2);
    d[i * 3 + 2] = uint8_t(p >> 16);
  }
}

uint8_t* Destination(uint8_t* frame, const BlitClip& c) {
  const ScreenDescriptor& s = Screen();
  return frame + size_t(c.y) * size_t(s.pitch) + size_t(c.x) * size_t(s.bytesPerPixel);
}

template <class L, class Put>
void DepthRows(const uint8_t* s, uint8_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows, uint8_t key,
               int16_t depth, const L* lut, int32_t bytes, Put put) {
  const ScreenDescriptor& sc = Screen();
  for (int32_t y = rows; y > 0; --y) {
    for (int32_t i = 0; i < run; ++i)
      if (s[i] != key && depth >= z[i]) put(d + i * bytes, s[i], lut);
    s += run + skip;
    d += sc.pitch;
    z += sc.width;
  }
}

}  // namespace

BlitterState& Blitters() { return g_blit; }
void BlittersReset() { g_blit = {nullptr}; }

int BlitClipRect(int32_t x, int32_t y, int32_t width, int32_t height, BlitClip* out) {
  const RendererRect& c = Renderer().drawClip;
  if (x > c.right || y > c.bottom) return 0;
  int64_t x1 = int64_t(x) + width - 1, y1 = int64_t(y) + height - 1, s = 0;
  int64_t x0 = x, y0 = y;
  if (x0 < c.left) s += c.left - x0, x0 = c.left;
  if (y0 < c.top) s += int64_t(width) * (c.top - y0), y0 = c.top;
  if (x1 > c.right) x1 = c.right;
  if (y1 > c.bottom) y1 = c.bottom;
  if (x1 < c.left || y1 < c.top) return 0;
  const int64_t run = x1 - x0 + 1, rows = y1 - y0 + 1;
  if (run < 1 || rows < 1 || run > Screen().width) return 0;
  // A clip wider than the screen would send the loops outside the frame.
  if (x0 < 0 || y0 < 0 || x1 >= Screen().width || y1 >= Screen().height) return 0;
  *out = {int32_t(s), int32_t(width - run), int32_t(x0), int32_t(y0), int32_t(run), int32_t(rows)};
  return 1;
}

void BlitKeyed8(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows, uint8_t key) {
  SpriteRows<Put8>(s, d, run, skip, rows, key, nullptr, Screen().pitch);
}
void BlitLut16(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows) {
  SpriteRows<Put16>(s, d, run, skip, rows, 0, static_cast<const uint16_t*>(g_blit.currentLut), Screen().pitch);
}
void BlitLut32(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows) {
  SpriteRows<Put32>(s, d, run, skip, rows, 0, static_cast<const uint32_t*>(g_blit.currentLut), Screen().pitch);
}
void BlitLut24(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows) {
  SpriteRows<Put24>(s, d, run, skip, rows, 0, static_cast<const uint32_t*>(g_blit.currentLut), Screen().pitch);
}

void BlitKeyed565(const uint16_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows) {
  NativeRows<uint16_t>(s, d, run, skip, rows, NativeKey565, Screen().pitch, KeyedRun<uint16_t>);
}
void BlitKeyed555(const uint16_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows) {
  NativeRows<uint16_t>(s, d, run, skip, rows, NativeKey555, Screen().pitch, KeyedRun<uint16_t>);
}
void BlitKeyed32(const uint32_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows) {
  NativeRows<uint32_t>(s, d, run, skip, rows, NativeKey32, Screen().pitch, KeyedRun<uint32_t>);
}
void BlitKeyed24(const uint32_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows) {
  NativeRows<uint32_t>(s, d, run, skip, rows, NativeKey32, Screen().pitch, KeyedRun24);
}

void BlitSprite(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* pixels, uint8_t* frame,
                uint8_t keyIndex) {
  BlitClip c;
  if (!pixels || !frame || !BlitClipRect(x, y, width, height, &c)) return;
  const uint8_t* s = pixels + c.sourceOffset;
  uint8_t* d = Destination(frame, c);
  switch (Screen().bytesPerPixel) {
    case 4:
      if (g_blit.currentLut) BlitLut32(s, d, c.run, c.sourceSkip, c.rows);
      break;
    case 3:
      if (g_blit.currentLut) BlitLut24(s, d, c.run, c.sourceSkip, c.rows);
      break;
    case 2:
      if (g_blit.currentLut) BlitLut16(s, d, c.run, c.sourceSkip, c.rows);
      break;
    default: BlitKeyed8(s, d, c.run, c.sourceSkip, c.rows, keyIndex); break;
  }
}

void BlitSpriteZ(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* pixels, uint8_t* frame,
                 const int16_t* depth, uint8_t keyIndex, int16_t z) {
  BlitClip c;
  if (!pixels || !frame || !depth || !BlitClipRect(x, y, width, height, &c)) return;
  const ScreenDescriptor& sc = Screen();
  const uint8_t* s = pixels + c.sourceOffset;
  uint8_t* d = Destination(frame, c);
  const int16_t* zp = depth + size_t(c.y) * size_t(sc.width) + size_t(c.x);
  const void* lut = g_blit.currentLut;
  switch (sc.bytesPerPixel) {
    case 4:
      if (lut)
        DepthRows(s, d, zp, c.run, c.sourceSkip, c.rows, 0, z, static_cast<const uint32_t*>(lut), 4,
                  [](uint8_t* p, uint8_t v, const uint32_t* l) { std::memcpy(p, &l[v], 4); });
      break;
    case 3:
      if (lut)
        DepthRows(s, d, zp, c.run, c.sourceSkip, c.rows, 0, z, static_cast<const uint32_t*>(lut), 3,
                  [](uint8_t* p, uint8_t v, const uint32_t* l) { Put24::One(p, 0, v, l); });
      break;
    case 2:
      if (lut)
        DepthRows(s, d, zp, c.run, c.sourceSkip, c.rows, 0, z, static_cast<const uint16_t*>(lut), 2,
                  [](uint8_t* p, uint8_t v, const uint16_t* l) { std::memcpy(p, &l[v], 2); });
      break;
    case 1:
      DepthRows(s, d, zp, c.run, c.sourceSkip, c.rows, keyIndex, z, static_cast<const uint8_t*>(nullptr), 1,
                [](uint8_t* p, uint8_t v, const uint8_t*) { *p = v; });
      break;
    default: break;
  }
}

void BlitNative16(int32_t x, int32_t y, int32_t width, int32_t height, const uint16_t* source, uint8_t* frame) {
  const PixelFormat f = Screen().pixelFormat;
  if (f != Rgb565 && f != Rgb555) return;
  BlitClip c;
  if (!source || !frame || !BlitClipRect(x, y, width, height, &c)) return;
  if (f == Rgb565)
    BlitKeyed565(source + c.sourceOffset, Destination(frame, c), c.run, c.sourceSkip, c.rows);
  else
    BlitKeyed555(source + c.sourceOffset, Destination(frame, c), c.run, c.sourceSkip, c.rows);
}

void BlitNative32(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* source, uint8_t* frame) {
  BlitClip c;
  if (Screen().pixelFormat != Rgb32 || !source || !frame || !BlitClipRect(x, y, width, height, &c)) return;
  BlitKeyed32(source + c.sourceOffset, Destination(frame, c), c.run, c.sourceSkip, c.rows);
}

void BlitNative24(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* source, uint8_t* frame) {
  BlitClip c;
  if (Screen().pixelFormat != Rgb24 || !source || !frame || !BlitClipRect(x, y, width, height, &c)) return;
  BlitKeyed24(source + c.sourceOffset, Destination(frame, c), c.run, c.sourceSkip, c.rows);
}
