#include "display/blitters.h"

#include <cstring>

#include "display/renderer.h"
#include "display/screen.h"

namespace {

BlitterState g_blit = {nullptr};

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

// How one opaque index reaches the screen, per pixel size.
struct Put8 {
  static constexpr int32_t kBytes = 1;
  using Lut = uint8_t;
  static void One(uint8_t* d, int32_t i, uint8_t v, const Lut*) { d[i] = v; }
  static void Eight(uint8_t* d, const uint8_t* s, const Lut*) { std::memcpy(d, s, 8); }
};
struct Put16 {
  static constexpr int32_t kBytes = 2;
  using Lut = uint16_t;
  static void One(uint8_t* d, int32_t i, uint8_t v, const Lut* lut) { std::memcpy(d + i * 2, &lut[v], 2); }
  static void Eight(uint8_t* d, const uint8_t* s, const Lut* lut) {
    uint16_t p[8];
    for (int k = 0; k < 8; ++k) p[k] = lut[s[k]];
    std::memcpy(d, p, 16);
  }
};
struct Put32 {
  static constexpr int32_t kBytes = 4;
  using Lut = uint32_t;
  static void One(uint8_t* d, int32_t i, uint8_t v, const Lut* lut) { std::memcpy(d + i * 4, &lut[v], 4); }
  static void Eight(uint8_t* d, const uint8_t* s, const Lut* lut) {
    uint32_t p[8];
    for (int k = 0; k < 8; ++k) p[k] = lut[s[k]];
    std::memcpy(d, p, 32);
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
  static void Eight(uint8_t* d, const uint8_t* s, const Lut* lut) {
    // Seven overlapping word stores, each overwritten by the next pixel, then
    // the last pixel's three bytes alone so nothing past the run is touched.
    for (int k = 0; k < 7; ++k) std::memcpy(d + k * 3, &lut[s[k]], 4);
    One(d, 7, s[7], lut);
  }
};

// The one row walker of every sprite loop: groups of eight source bytes,
// skipped when all are the key, written whole when none is, else pixel by
// pixel over the opaque ones only.
template <class Put>
void SpriteRows(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows, uint8_t key,
                const typename Put::Lut* lut, int32_t pitch) {
  constexpr int32_t bytes = Put::kBytes;
  const uint64_t keys = 0x0101010101010101ull * key;
  for (int32_t y = rows; y > 0; --y) {
    int32_t i = 0;
    for (; i + 8 <= run; i += 8) {
      const uint64_t opaque = NonZeroBytes(Load8(s + i) ^ keys);
      if (!opaque) continue;
      uint8_t* dp = d + i * bytes;
      if (opaque == kHigh) {
        Put::Eight(dp, s + i, lut);
        continue;
      }
      for (uint64_t m = opaque; m; m &= m - 1) {
        const int32_t k = __builtin_ctzll(m) >> 3;
        Put::One(dp, k, s[i + k], lut);
      }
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
