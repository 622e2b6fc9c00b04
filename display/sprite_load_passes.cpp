/*
 * Transforms and measures sprite sets using the current palettes, screen format and renderer
 * settings. The passes that change pixels share one helper that unpacks the set, edits its frames
 * and packs them again in the same mode, while the measuring passes read plain pixels in place.
 * Measured radii go into a shared state record from which SpriteSetClipCircle takes its limits, so
 * SpriteSetMeasureCircle has to run before it. Passes that move pixels to new palette indexes do
 * so through a 256-entry map, and two of them also rebuild the set's colour table.
 */
#include "display/sprite_load_passes.h"
#include "display/sprite_load_passes_testing.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "core/numeric.h"
#include "core/resfile.h"
#include "display/frame_packing.h"
#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_set.h"

namespace {

SpritePassState g_passes;

// Truncates towards zero, so -2.7 gives -2, and clamps large values first because converting a
// double outside the int64_t range is undefined.
int64_t Trunc64(double v) {
  v = std::trunc(v);
  if (v >= 9.0e18) return int64_t(9000000000000000000);
  if (v <= -9.0e18) return -int64_t(9000000000000000000);
  return int64_t(v);
}

// Runs perFrame over every frame's plain pixels: unpacks a packed set first
// and packs it again in its mode afterwards. Fails on a missing frame array,
// a frame without pixels or a failed frame step; frames already done keep
// their changes.
template <typename F>
int WithPlainFrames(SpriteSet* s, F perFrame) {
  if (!s || !s->frames) return 0;
  // Saved before unpacking so that the set can be packed again in the same mode.
  const int32_t mode = s->packing;
  if (mode != FramePackingNone && !SpriteSetUnpack(s)) return 0;
  int ok = 1;
  for (int32_t i = 0; i < s->frameCount; ++i) {
    SpriteFrame& f = s->frames[i];
    if (!f.pixels || !perFrame(i, f)) {
      ok = 0;
      break;
    }
  }
  // Packing is attempted even after a failed frame, and that failure still decides the result. The
  // packing result counts only when the frames succeeded.
  if (mode != FramePackingNone && s->frames) {
    int packed = SpriteSetPack(s, mode);
    if (ok) ok = packed;
  }
  return ok;
}

// The key keeps its index; every other pixel goes through the map. Without
// a branch per pixel (keys and colours alternate unpredictably in a frame).
void ReplaceThroughMap(SpriteFrame& f, const uint8_t* map) {
  // A private copy, because the key can differ from frame to frame and the shared map must stay
  // intact for the next one.
  uint8_t m[256];
  std::memcpy(m, map, sizeof m);
  m[f.keyIndex] = f.keyIndex;
  uint8_t* p = f.pixels;
  // Most maps keep a long middle range (the system colours sit at both
  // ends), and most frames use nothing else: a scan that runs on vectors
  // finds whether any pixel changes at all.
  int32_t lo, hi, best = -1, bestLo = 0;
  // Finds the longest run of indexes that map to themselves. The extra step at i = 256 closes a
  // run that reaches the end. If only 0 to 9 and 246 to 255 change, best is 236 and bestLo is 10.
  for (int32_t i = 0, start = 0; i <= 256; ++i) {
    if (i < 256 && m[i] == i) continue;
    if (i - start > best) best = i - start, bestLo = start;
    start = i + 1;
  }
  // A run of 256 is an identity map, so the pixels need not be read.
  if (best >= 256) return;
  if (best > 0) {
    lo = bestLo, hi = bestLo + best - 1;
    const uint8_t key = f.keyIndex, span = uint8_t(hi - lo);
    typedef uint8_t Lanes __attribute__((vector_size(16)));
    const Lanes low = Lanes{} + uint8_t(lo), spans = Lanes{} + span, keys = Lanes{} + key;
    Lanes any = Lanes{};
    int32_t i = 0;
    for (; i + 16 <= f.plainSize; i += 16) {
      Lanes v;
      std::memcpy(&v, p + i, 16);
      // Unsigned subtraction wraps, so one comparison tests both ends of the range: with lo = 10
      // and span = 235, pixel 5 becomes 251 and counts as outside. The key maps to itself, so it
      // may lie outside the run without calling for a rewrite.
      any |= reinterpret_cast<Lanes>(v - low > spans) & reinterpret_cast<Lanes>(v != keys);
    }
    uint64_t words[2];
    std::memcpy(words, &any, 16);
    uint8_t outside = (words[0] | words[1]) != 0;
    // The remaining fewer than 16 pixels get the same test singly; the cast restores the 8-bit
    // wrap that promotion to int removes.
    for (; i < f.plainSize; ++i) outside |= uint8_t(uint8_t(p[i] - lo) > span) & uint8_t(p[i] != key);
    if (!outside) return;
  }
  // A pixel outside the longest run may still map to itself; the full pass then writes back the
  // same value.
  for (int32_t i = 0; i < f.plainSize; ++i) p[i] = m[p[i]];
}

// Compares the sum of absolute channel differences over the game colours only, so the result is
// never a reserved index. The strict comparison keeps the lowest index on a tie.
uint8_t NearestCommon(const uint8_t* common, int32_t r, int32_t g, int32_t b) {
  int32_t best = GameColourFirst, bestSum = INT32_MAX;
  for (int32_t j = GameColourFirst; j <= GameColourLast; ++j) {
    const uint8_t* e = common + j * 3;
    int32_t sum = std::abs(e[0] - r) + std::abs(e[1] - g) + std::abs(e[2] - b);
    if (sum < bestSum) {
      bestSum = sum;
      best = j;
    }
  }
  return uint8_t(best);
}

// The new table is built before the old one is freed, so a failed build, or a screen depth that
// gets no table, leaves the old one in place. A set without a table stays without one.
void RebuildLutFromCommon(SpriteSet* s, const uint8_t* common) {
  if (!s->paletteLut) return;
  void* lut = nullptr;
  if (SpriteSetBuildLut(&lut, common) && lut) {
    MemFree(s->paletteLut);
    s->paletteLut = lut;
  }
}

// The plain pixels of a frame that a measuring pass may read, or null.
const uint8_t* MeasurablePixels(const SpriteSet* s, int32_t i) {
  const SpriteFrame& f = s->frames[i];
  // Fewer stored bytes than the plain size cannot be read as width x height pixels. In a packed
  // set, storedPlain must also be set for the frame.
  if (!f.pixels || f.storedSize < f.plainSize) return nullptr;
  if (s->packing != FramePackingNone && !f.storedPlain) return nullptr;
  return f.pixels;
}

// Resamples one frame by mapping destination pixels back through the inverse scale. The grid is
// anchored at the scale origin, not at the frame's corner, so the result depends on the hotspot.
// The old pixels are replaced only at the end, so a false return leaves the frame as it was.
bool RescaleFrame(SpriteFrame& f, const uint8_t* blend) {
  const ScreenDescriptor& screen = ScreenView();
  const RendererSettings& r = RendererView();
  const SpriteLoadSettings& load = SpriteSetsView().load;
  const double s = screen.artScale, inv = screen.artScaleInverse;
  const int64_t W = f.width, H = f.height;
  const int64_t ax = int64_t(load.scaleOriginX) - f.hotspotX;
  const int64_t ay = int64_t(load.scaleOriginY) - f.hotspotY;
  // Both edges are scaled as positions and truncated, and the size counts both ends. With ax = 10,
  // W = 20 and a scale of 1.5, x0 is 15, x1 is 45 and nw is 31.
  const int64_t x0 = Trunc64(double(ax) * s), x1 = Trunc64(double(ax + W) * s);
  const int64_t y0 = Trunc64(double(ay) * s), y1 = Trunc64(double(ay + H) * s);
  const int64_t nw = x1 - x0 + 1, nh = y1 - y0 + 1;
  // Dividing tests whether nw * nh fits in int32_t without forming the product.
  if (nw < 1 || nh < 1 || nw > INT32_MAX / nh) return false;
  const uint8_t key = f.keyIndex;
  auto* out = static_cast<uint8_t*>(MemAlloc(size_t(nw * nh)));
  if (!out) return false;
  // Starts out transparent, because the loops skip the outer pixels and those whose source lies at
  // or beyond the frame's edge.
  std::memset(out, key, size_t(nw * nh));
  const uint8_t* src = f.pixels;
  const int32_t threshold = r.spriteScaleKeyThreshold;
  const uint8_t substitute = uint8_t(load.scaleKeySubstitute);
  for (int64_t y = y0 + 1; y < y1 - 1; ++y) {
    const double fy = double(y) * inv;
    const double iyf = std::floor(fy);
    const double dy = fy - iyf;
    const int64_t iy = Trunc64(iyf);
    // The strict bounds keep row between 1 and H - 2, so the row below, which the blend reads
    // through p[W], still exists.
    if (!(ay < iy && iy < ay + H - 1)) continue;
    const int64_t row = iy - ay;
    uint8_t* dst = out + (y - y0) * nw;
    for (int64_t x = x0 + 1; x < x1 - 1; ++x) {
      const double fx = double(x) * inv;
      const double ixf = std::floor(fx);
      const double dx = fx - ixf;
      const int64_t ix = Trunc64(ixf);
      if (!(ax < ix && ix < ax + W - 1)) continue;
      const int64_t col = ix - ax;
      const uint8_t* p = src + row * W + col;
      // Nearest mode copies the top-left sample without blending, so key pixels stay key pixels.
      if (load.scaleNearest) {
        dst[x - x0] = p[0];
        continue;
      }
      uint8_t v[4] = {p[0], p[1], p[W], p[W + 1]};
      int32_t transparent = 0;
      for (uint8_t& c : v)
        if (c == key) {
          // The substitute's colour stands in for the key's, which would otherwise bleed into the
          // blend.
          ++transparent;
          c = substitute;
        }
      // With a threshold of 2, one key pixel among the four still blends, while two make the
      // result transparent.
      if (transparent >= threshold) {
        dst[x - x0] = key;
        continue;
      }
      // Bilinear weights that add up to 1: dx = 0.25 and dy = 0.5 give 0.375, 0.125, 0.375 and
      // 0.125.
      const double w[4] = {(1 - dx) * (1 - dy), dx * (1 - dy), (1 - dx) * dy, dx * dy};
      int32_t rgb[3];
      for (int ch = 0; ch < 3; ++ch) {
        // The small bias keeps a sum that should be 200 from landing just below it and truncating
        // to 199.
        double sum = 0.000001;
        for (int k = 0; k < 4; ++k) sum += w[k] * blend[v[k] * 3 + ch];
        int32_t c = int32_t(sum);
        rgb[ch] = c < 0 ? 0 : c > 255 ? 255 : c;
      }
      dst[x - x0] = ColourCubeLookup(uint32_t(rgb[0]), uint32_t(rgb[1]), uint32_t(rgb[2]));
    }
  }
  MemFree(f.pixels);
  f.pixels = out;
  f.width = int32_t(nw);
  f.height = int32_t(nh);
  f.plainSize = f.storedSize = int32_t(nw * nh);
  f.hotspotX = SaturateToInt32(double(f.hotspotX) * s);
  f.hotspotY = SaturateToInt32(double(f.hotspotY) * s);
  return true;
}

}  // namespace

const SpritePassState& SpritePassView() { return g_passes; }

SpritePassState& SpritePassStateForTest() { return g_passes; }

void SpritePassStateReset() { std::memset(&g_passes, 0, sizeof g_passes); }

// The table has 32-bit entries at 3 or 4 bytes per pixel and 16-bit entries at 2. At other depths
// the result is 1 with a null table, so callers must test the pointer too. The table comes from
// MemAlloc and is the caller's to free.
int SpriteSetBuildLut(void** out, const uint8_t* palette) {
  const ScreenDescriptor& s = ScreenView();
  *out = nullptr;
  if (s.bytesPerPixel == 3 || s.bytesPerPixel == 4) {
    auto* lut = static_cast<uint32_t*>(MemAlloc(256 * sizeof(uint32_t)));
    if (!lut) return 0;
    for (int i = 0; i < 256; ++i) {
      uint32_t R = palette[i * 3], G = palette[i * 3 + 1], B = palette[i * 3 + 2];
      // Masking the count with 31 keeps the shift within what C++ defines for 32-bit values.
      lut[i] = ((R << (s.redShift & 31)) & s.redMask) + ((G << (s.greenShift & 31)) & s.greenMask) +
               ((B << (s.blueShift & 31)) & s.blueMask);
    }
    *out = lut;
    return 1;
  }
  if (s.bytesPerPixel == 2) {
    auto* lut = static_cast<uint16_t*>(MemAlloc(256 * sizeof(uint16_t)));
    if (!lut) return 0;
    // Reduces an 8-bit channel with rounding. For 5 bits, loss is 3 and 4 is added: 100 gives 104
    // >> 3 = 13. Capping at 255 makes white 31 instead of 32, which would not fit.
    auto round = [](uint32_t c, int32_t bits) -> uint32_t {
      int32_t loss = 8 - bits;
      if (loss <= 0) return c;
      if (loss > 8) loss = 8;
      uint32_t v = c + ((1u << loss) >> 1);
      if (v > 255) v = 255;
      return v >> loss;
    };
    for (int i = 0; i < 256; ++i) {
      uint32_t R = round(palette[i * 3], s.redBits);
      uint32_t G = round(palette[i * 3 + 1], s.greenBits);
      uint32_t B = round(palette[i * 3 + 2], s.blueBits);
      lut[i] = uint16_t(((R << (s.redShift & 31)) & s.redMask) + ((G << (s.greenShift & 31)) & s.greenMask) +
                        ((B << (s.blueShift & 31)) & s.blueMask));
    }
    *out = lut;
    return 1;
  }
  return 1;
}

int SpriteSetForceKey(SpriteSet* set, uint8_t k) {
  const uint8_t* lp = SpriteLoadPalette();
  return WithPlainFrames(set, [&](int32_t, SpriteFrame& f) {
    if (f.keyIndex == k) return true;
    // Pixels that use k as an ordinary colour would turn transparent with the new key, so they
    // move to the cube's match for that colour.
    const uint8_t c = ColourCubeLookup(lp[k * 3], lp[k * 3 + 1], lp[k * 3 + 2]);
    const uint8_t old = f.keyIndex;
    for (int32_t i = 0; i < f.plainSize; ++i) {
      uint8_t& p = f.pixels[i];
      // The else keeps a recoloured pixel from being tested again, so it stays opaque even when c
      // equals the old key.
      if (p == k)
        p = c;
      else if (p == old)
        p = k;
    }
    f.keyIndex = k;
    return true;
  });
}

int SpriteSetRemapSystemColours(SpriteSet* set) {
  const uint8_t* lp = SpriteLoadPalette();
  uint8_t map[256];
  for (int i = 0; i < 256; ++i) {
    // Only indexes outside the game colour range move; a frame's key is exempted later, in
    // ReplaceThroughMap.
    const bool reserved = i < GameColourFirst || i > GameColourLast;
    map[i] = reserved ? ColourCubeLookup(lp[i * 3], lp[i * 3 + 1], lp[i * 3 + 2]) : uint8_t(i);
  }
  return WithPlainFrames(set, [&](int32_t, SpriteFrame& f) {
    ReplaceThroughMap(f, map);
    return true;
  });
}

int SpriteSetRemapCommon(SpriteSet* set, int32_t option) {
  (void)option;
  const uint8_t* common = SpriteSetsView().load.commonPaletteRef;
  // With the setting off or no common palette there is nothing to do, which counts as success.
  if (!RendererView().remapToCommonOnLoad || !common) return 1;
  const uint8_t* lp = SpriteLoadPalette();
  uint8_t map[256];
  for (int i = 0; i < 256; ++i) map[i] = NearestCommon(common, lp[i * 3], lp[i * 3 + 1], lp[i * 3 + 2]);
  int ok = WithPlainFrames(set, [&](int32_t, SpriteFrame& f) {
    ReplaceThroughMap(f, map);
    return true;
  });
  // The pixels now index the common palette, so the table must come from it too. A failed table
  // build does not change the result.
  if (ok && set->frames) RebuildLutFromCommon(set, common);
  return ok;
}

int SpriteSetRescale(SpriteSet* set) {
  if (!ScreenView().artScaled) return 1;
  // Blended colours are looked up in the cube, so the pass fails before touching a frame when
  // there is none.
  if (!PaletteView().colourCube) return 0;
  const SpriteLoadSettings& load = SpriteSetsView().load;
  // The blend must read the palette that the pixels index. This is the same condition under which
  // SpriteSetRemapCommon changes them, so that pass belongs before this one.
  const uint8_t* blend =
      RendererView().remapToCommonOnLoad && load.commonPaletteRef ? load.commonPaletteRef : SpriteLoadPalette();
  return WithPlainFrames(set, [&](int32_t, SpriteFrame& f) { return RescaleFrame(f, blend); });
}

int SpriteSetCrop(SpriteSet* set) {
  return WithPlainFrames(set, [&](int32_t, SpriteFrame& f) {
    // Inverted start values let the first opaque pixel set all four bounds. If there is none,
    // right stays -1 and the frame is kept whole.
    int32_t left = f.width, top = f.height, right = -1, bottom = -1;
    for (int32_t y = 0; y < f.height; ++y)
      for (int32_t x = 0; x < f.width; ++x)
        if (f.pixels[int64_t(y) * f.width + x] != f.keyIndex) {
          if (x < left) left = x;
          if (x > right) right = x;
          if (y < top) top = y;
          if (y > bottom) bottom = y;
        }
    if (right < 0) return true;
    const int32_t w = right - left + 1, h = bottom - top + 1;
    if (w == f.width && h == f.height) return true;
    auto* out = static_cast<uint8_t*>(MemAlloc(size_t(w) * size_t(h)));
    if (!out) return false;
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(out + int64_t(y) * w, f.pixels + int64_t(top + y) * f.width + left, size_t(w));
    MemFree(f.pixels);
    f.pixels = out;
    f.width = w;
    f.height = h;
    f.plainSize = f.storedSize = w * h;
    // Moving the hotspot by the trimmed margin keeps the picture in place: 10 with left = 4
    // becomes 6. A hotspot of 0 can turn negative, and the measuring passes then skip the frame.
    f.hotspotX = int32_t(int64_t(f.hotspotX) - left);
    f.hotspotY = int32_t(int64_t(f.hotspotY) - top);
    return true;
  });
}

// Scans right from the centre to the first key pixel in each usable frame. Skipped frames, and
// rows without a key pixel, keep 0, which SpriteSetClipCircle takes as no clipping.
void SpriteSetMeasureCircle(SpriteSet* set) {
  std::memset(g_passes.circleFrameRadii, 0, sizeof g_passes.circleFrameRadii);
  if (!set || !set->frames) return;
  const int32_t cx = RendererView().circleCentreX, cy = RendererView().circleCentreY;
  if (cx < 0 || cy < 0) return;
  const int32_t n = set->frameCount < SpriteRadiusTableSize ? set->frameCount : SpriteRadiusTableSize;
  for (int32_t i = 0; i < n; ++i) {
    const SpriteFrame& f = set->frames[i];
    const uint8_t* px = MeasurablePixels(set, i);
    // The row and the start column must lie inside the frame.
    if (!px || f.hotspotX != 0 || f.hotspotY != 0 || f.width <= cx || f.height <= cy) continue;
    const uint8_t* row = px + int64_t(cy) * f.width;
    for (int32_t c = cx; c < f.width; ++c)
      if (row[c] == f.keyIndex) {
        // A centre at 50 and a key pixel at 90 give 38. A key pixel within two columns gives zero
        // or less, which also turns clipping off.
        g_passes.circleFrameRadii[i] = c - cx - 2;
        break;
      }
  }
}

void SpriteSetMeasureRadii(SpriteSet* set, int32_t x, int32_t y) {
  std::memset(g_passes.ballFrameRadii, 0, sizeof g_passes.ballFrameRadii);
  if (!set || !set->frames || set->frameCount < 1) return;
  const SpriteFrame& f0 = set->frames[0];
  // The point is clamped to frame 0 and then used for the whole set; a frame too small to contain
  // it is skipped and keeps 0.
  if (x > f0.width - 1) x = f0.width - 1;
  if (x < 0) x = 0;
  if (y > f0.height - 1) y = f0.height - 1;
  if (y < 0) y = 0;
  const int32_t n = set->frameCount < SpriteRadiusTableSize ? set->frameCount : SpriteRadiusTableSize;
  for (int32_t i = 0; i < n; ++i) {
    const SpriteFrame& f = set->frames[i];
    const uint8_t* px = MeasurablePixels(set, i);
    if (!px || f.hotspotX != 0 || f.hotspotY != 0 || x >= f.width || y >= f.height) continue;
    const uint8_t* row = px + int64_t(y) * f.width;
    // The larger of the two directions wins. With x = 50, key pixels at 90 and 5 give 42 and 47,
    // so the radius is 47. It stays 0 if neither side has one.
    int32_t radius = 0;
    for (int32_t c = x; c < f.width; ++c)
      if (row[c] == f.keyIndex) {
        radius = c - x + 2;
        break;
      }
    for (int32_t c = x; c >= 0; --c)
      if (row[c] == f.keyIndex) {
        if (x - c + 2 > radius) radius = x - c + 2;
        break;
      }
    g_passes.ballFrameRadii[i] = radius;
  }
}

// The radii are measured around the unscaled centre and multiplied by the art scale here, so
// measuring belongs before SpriteSetRescale and clipping after it.
void SpriteSetClipCircle(SpriteSet* set) {
  const double s = ScreenView().artScale;
  const int64_t cx = RendererView().circleCentreScaledX, cy = RendererView().circleCentreScaledY;
  WithPlainFrames(set, [&](int32_t i, SpriteFrame& f) {
    if (i >= SpriteRadiusTableSize || g_passes.circleFrameRadii[i] <= 0) return true;
    const double limit = double(g_passes.circleFrameRadii[i]) * s;
    // Comparing squared distances avoids a square root for each pixel.
    const double limit2 = limit * limit;
    for (int64_t y = 0; y < f.height; ++y)
      for (int64_t x = 0; x < f.width; ++x) {
        const double ddx = double(x - cx), ddy = double(y - cy);
        const double d2 = ddx * ddx + ddy * ddy;
        if (d2 > limit2) f.pixels[y * f.width + x] = f.keyIndex;
      }
    return true;
  });
}

// Searches the whole picture by city-block distance, so the point may lie outside it. On a tie the
// first pixel in row order wins. A null or wholly transparent picture gives the key.
int32_t SpriteFindNearestPixel(const uint8_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                               uint8_t key) {
  if (!pixels) return key;
  int64_t bestDistance = INT64_MAX;
  int32_t best = key;
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c) {
      const uint8_t v = pixels[int64_t(r) * width + c];
      if (v == key) continue;
      const int64_t d = std::llabs(int64_t(c) - x) + std::llabs(int64_t(r) - y);
      if (d < bestDistance) {
        bestDistance = d;
        best = v;
      }
    }
  return best;
}

int SpriteSetTint(SpriteSet* set, int32_t dr, int32_t dg, int32_t db) {
  const uint8_t* game = PaletteView().gamePalette;
  // Adds in 64 bits, so a large delta cannot overflow before the clamp: 200 + 100 gives 255.
  auto channel = [](int32_t base, int32_t delta) {
    int64_t v = int64_t(base) + delta;
    return int32_t(v < 0 ? 0 : v > 255 ? 255 : v);
  };
  uint8_t map[256];
  // Maps an index to the game colour nearest its shifted colour, so the pixels must already index
  // the game palette.
  for (int i = 0; i < 256; ++i)
    map[i] = NearestCommon(game, channel(game[i * 3], dr), channel(game[i * 3 + 1], dg),
                           channel(game[i * 3 + 2], db));
  int ok = WithPlainFrames(set, [&](int32_t, SpriteFrame& f) {
    ReplaceThroughMap(f, map);
    return true;
  });
  if (ok && set->frames) RebuildLutFromCommon(set, game);
  return ok;
}
