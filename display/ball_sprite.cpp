/*
 * Builds one sprite set from a main file and up to three layer files. Each file is loaded into a
 * local set, its frames are lined up by hotspot and copied into buffers the target owns, and the
 * local sets are destroyed. Two steps then work on the finished target: a displacement table when
 * the second layer is given, and shading levels in the first layer for the 565 and 555 formats.
 * Load switches are shared state, so they are changed only around the load that needs them. The
 * remaining functions query the sprite table, circle settings and palette.
 */
#include "display/ball_sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "display/frame_packing.h"
#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_load_passes.h"
#include "display/sprite_set.h"

namespace {

bool BallCircleApplies() { return ScreenView().artScaled && RendererView().ballCircleOn; }

bool Given(const char* name) { return name && name[0]; }

// One layer file loaded and unpacked with the settings as they stand.
bool LoadUnpacked(SpriteSet* set, const char* name) { return SpriteSetLoad(set, name) && SpriteSetUnpack(set); }

// Loads the first layer under its own key substitute and with nearest scaling on. The old values
// are copied out before any setter runs, because load and rs are references, and they are put back
// whether or not the load succeeded.
bool LoadLayer1(SpriteSet* set, const char* name) {
  const SpriteLoadSettings& load = SpriteSetsView().load;
  const RendererSettings& rs = RendererView();
  const int32_t substitute = load.scaleKeySubstitute;
  const uint32_t nearest = load.scaleNearest, remap = rs.remapToCommonOnLoad;
  SpriteLoadSetScaleKeySubstitute(load.scaleLayerKeySubstitute);
  SpriteLoadSetScaleNearest(1);
  // At one byte per pixel the remap setting stays as it was; at other depths this layer keeps its
  // file's palette indices.
  if (ScreenView().bytesPerPixel != 1) RendererSetRemapOnLoad(0);
  const bool ok = LoadUnpacked(set, name);
  SpriteLoadSetScaleKeySubstitute(substitute);
  SpriteLoadSetScaleNearest(nearest);
  RendererSetRemapOnLoad(remap);
  return ok;
}

// The caller passes the smallest hotspot of all layers as hx, hy, so the offsets cannot be
// negative: a hotspot of -10 against hx = -14 starts in column 4. Index 0 is copied like the
// others but leaves coverage alone, so calls that share one mask build up a union.
void CopyPlaced(const SpriteFrame& from, int32_t hx, int32_t hy, uint8_t* to, uint8_t* coverage, int32_t width) {
  const int32_t ox = from.hotspotX - hx, oy = from.hotspotY - hy;
  for (int32_t r = 0; r < from.height; ++r)
    for (int32_t c = 0; c < from.width; ++c) {
      const uint8_t p = from.pixels[size_t(r) * size_t(from.width) + size_t(c)];
      const size_t at = size_t(r + oy) * size_t(width) + size_t(c + ox);
      to[at] = p;
      if (p) coverage[at] = 1;
    }
}

// Lines the frames of the main set and the layers up into the target.
bool BuildFrames(SpriteSet* target, SpriteSet* sets, const bool* given) {
  const int32_t count = sets[0].frameCount;
  // Two passes: the first sizes and allocates every frame, the second copies pixels. A false
  // return leaves the partly built set in target for the caller to destroy.
  if (!SpriteSetAllocFrames(target, count)) return false;
  target->frameCount = count;
  int64_t largest = 0;
  for (int32_t f = 0; f < count; ++f) {
    // The common rectangle starts at the smallest hotspot and reaches the farthest right and
    // bottom edge. A main frame 40 wide at -20 with a layer 30 wide at -30 gives hx = -30 and w =
    // max(40 - 20 + 30, 30 - 30 + 30) = 50.
    int32_t hx = sets[0].frames[f].hotspotX, hy = sets[0].frames[f].hotspotY;
    for (int32_t l = 1; l < 4; ++l)
      if (given[l]) hx = std::min(hx, sets[l].frames[f].hotspotX), hy = std::min(hy, sets[l].frames[f].hotspotY);
    int64_t w = 0, h = 0;
    for (int32_t l = 0; l < 4; ++l) {
      if (!given[l]) continue;
      const SpriteFrame& s = sets[l].frames[f];
      w = std::max(w, int64_t(s.width) + s.hotspotX - hx);
      h = std::max(h, int64_t(s.height) + s.hotspotY - hy);
    }
    // Layers far apart make a frame larger than any of them; its plain size
    // must still be a 32-bit count.
    if (w < 1 || h < 1 || w > SpriteMaxSide || h > SpriteMaxSide || w * h > INT32_MAX) return false;
    SpriteFrame& t = target->frames[f];
    t.width = int32_t(w);
    t.height = int32_t(h);
    t.hotspotX = hx;
    t.hotspotY = hy;
    t.keyIndex = sets[0].frames[f].keyIndex;
    t.plainSize = t.storedSize = int32_t(w * h);
    const size_t n = size_t(w * h);
    t.pixels = static_cast<uint8_t*>(MemAlloc(n));
    t.coverage = static_cast<uint8_t*>(MemAlloc(n));
    if (!t.pixels || !t.coverage) return false;
    // Whatever a smaller source does not reach keeps the main frame's key index; the layer planes
    // are filled with that same key.
    std::memset(t.pixels, t.keyIndex, n);
    std::memset(t.coverage, 0, n);
    for (int32_t l = 1; l < 4; ++l) {
      if (!given[l]) continue;
      t.layer[l - 1] = static_cast<uint8_t*>(MemAlloc(n));
      if (!t.layer[l - 1]) return false;
      std::memset(t.layer[l - 1], t.keyIndex, n);
    }
    largest = std::max(largest, int64_t(n));
  }
  // Mended: sized for the largest frame, not frame 0, since every frame is
  // painted into it.
  target->workBuffer = MemAlloc(size_t(largest));
  if (!target->workBuffer) return false;
  std::memset(target->workBuffer, 0, size_t(largest));
  for (int32_t f = 0; f < count; ++f) {
    SpriteFrame& t = target->frames[f];
    CopyPlaced(sets[0].frames[f], t.hotspotX, t.hotspotY, t.pixels, t.coverage, t.width);
    for (int32_t l = 1; l < 4; ++l)
      if (given[l] && t.layer[l - 1])
        CopyPlaced(sets[l].frames[f], t.hotspotX, t.hotspotY, t.layer[l - 1], t.coverage, t.width);
  }
  return true;
}

// Accepts a frame of zero area without pixels, since the copy loops never run for it. The area is
// computed in 64 bits so that large sides cannot overflow.
bool FramesUsable(const SpriteSet& s) {
  if (!s.frames || s.frameCount < 1) return false;
  for (int32_t f = 0; f < s.frameCount; ++f) {
    const SpriteFrame& fr = s.frames[f];
    if (fr.width < 0 || fr.height < 0 || (int64_t(fr.width) * fr.height > 0 && !fr.pixels)) return false;
  }
  return true;
}

}  // namespace

int SpriteSetLoadComposite(SpriteSet* target, const char* main, const char* layer1, const char* layer2,
                           const char* layer3) {
  if (!target) return 0;
  // The target's old contents go first, so a failed load does not bring them back. The target must
  // therefore already be a valid or zeroed set.
  SpriteSetDestroy(target);
  SpriteSet sets[4];
  // Zeroed so that fail can destroy all four sets, even those no load has reached.
  std::memset(sets, 0, sizeof sets);
  const bool given[4] = {true, Given(layer1), Given(layer2), Given(layer3)};
  const char* names[4] = {main, layer1, layer2, layer3};
  auto fail = [&]() {
    for (SpriteSet& s : sets) SpriteSetDestroy(&s);
    SpriteSetDestroy(target);
    return 0;
  };
  if (BallCircleApplies()) SpriteLoadSetMeasureCircle(1);
  const int mainOk = SpriteSetLoad(&sets[0], main);
  // Switched off before the result is tested, so neither a failed main load nor the layer loads
  // leave measuring on.
  SpriteLoadSetMeasureCircle(0);
  if (!mainOk || sets[0].frameCount > BallSetMaxFrames || !SpriteSetUnpack(&sets[0])) return fail();
  if (BallCircleApplies()) SpriteSetClipCircle(&sets[0]);
  if (given[1] && !LoadLayer1(&sets[1], names[1])) return fail();
  for (int32_t l = 2; l < 4; ++l)
    if (given[l] && !LoadUnpacked(&sets[l], names[l])) return fail();
  // BuildFrames indexes every layer with the main set's frame count, so a layer with fewer frames
  // would be read past its end.
  for (int32_t l = 0; l < 4; ++l)
    if (given[l] && (!FramesUsable(sets[l]) || sets[l].frameCount != sets[0].frameCount)) return fail();
  if (!BuildFrames(target, sets, given)) return fail();
  if (ScreenView().bytesPerPixel >= 2 && ScreenView().bytesPerPixel <= 4) {
    // Handed over: the main set lets go, so its destroy below cannot free it.
    target->paletteLut = sets[0].paletteLut;
    sets[0].paletteLut = nullptr;
  }
  for (SpriteSet& s : sets) SpriteSetDestroy(&s);
  if (given[2]) {
    target->lensTable = SpriteSetBuildLens(target);
    if (!target->lensTable) return 0;
  }
  // Turns the first layer's palette indices into levels 1 to 7, taken from the second byte of each
  // colour: 255 gives 0, raised to 1; 200 gives 55 >> 4 = 3; 0 gives 15, cut to 7. Index 0 stays
  // 0. Coverage was already built from the original indices.
  if (given[1] && (ScreenView().pixelFormat == Rgb565 || ScreenView().pixelFormat == Rgb555)) {
    const uint8_t* palette = SpriteLoadPalette();
    for (int32_t f = 0; f < target->frameCount; ++f) {
      SpriteFrame& fr = target->frames[f];
      if (!fr.layer[0]) continue;
      for (int32_t i = 0; i < fr.plainSize; ++i)
        if (const uint8_t p = fr.layer[0][i]) fr.layer[0][i] = uint8_t(std::clamp((255 - palette[p * 3 + 1]) >> 4, 1, 7));
    }
  }
  return 1;
}

int32_t* SpriteSetBuildLens(const SpriteSet* set) {
  if (!set || !set->frames || set->frameCount < 1) return nullptr;
  // Width and height are maximised separately, so they may come from different frames; the table's
  // row length is this w.
  int32_t w = 0, h = 0;
  for (int32_t f = 0; f < set->frameCount; ++f) {
    w = std::max(w, set->frames[f].width);
    h = std::max(h, set->frames[f].height);
  }
  if (w < 1 || h < 1) return nullptr;
  auto* table = static_cast<int32_t*>(MemAlloc(sizeof(int32_t) * size_t(w) * size_t(h)));
  if (!table) return nullptr;
  const RendererSettings& rs = RendererView();
  const double cx = rs.circleCentreScaledX, cy = rs.circleCentreScaledY, R = rs.circleRadius;
  const int32_t sw = std::max(ScreenView().width, 1), sh = std::max(ScreenView().height, 1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
      // (ux, uy) points from the centre to the rim in the pixel's direction. The small-distance
      // branch avoids dividing by zero at the centre.
      const double ux = d > 0.001 ? dx / d * R : dx * R, uy = d > 0.001 ? dy / d * R : dy * R;
      // Equals R / (R - d), so it grows towards the rim and turns negative outside it. With R =
      // 20, dx = 10, dy = 0: t is about 2, and the x shift is about 20 + 2 * 10 - 10 = 30.
      const double t = std::tan(std::atan2(R, R - d));
      // Mended: near d = R the tangent explodes; no displacement reaches
      // further than one screen, and the conversion stays defined.
      double ox = std::trunc(cx + ux + t * dx - x), oy = std::trunc(cy + uy + t * dy - y);
      // Clamping cannot remove a NaN, so non-finite shifts become 0 first.
      if (!std::isfinite(ox)) ox = 0;
      if (!std::isfinite(oy)) oy = 0;
      ox = std::clamp(ox, -double(sw), double(sw));
      oy = std::clamp(oy, -double(sh), double(sh));
      // Both shifts fold into one pixel offset: (30, -2) on a 640-wide screen is 30 - 1280 =
      // -1250. The table therefore holds only for the screen width it was built with.
      table[size_t(y) * size_t(w) + size_t(x)] = int32_t(ox) + int32_t(oy) * sw;
    }
  return table;
}

int32_t BallSpriteFrameRadius(int32_t frame) {
  // The unsigned comparison rejects negative frames as well as those past the table.
  if (uint32_t(frame) >= uint32_t(SpriteRadiusTableSize)) return 0;
  return SpritePassView().ballFrameRadii[frame];
}

uint32_t SpriteSetsTouch() {
  uint32_t sum = 0;
  const SpriteSet* table = SpriteSetTable();
  for (int32_t s = 0; s < SpriteSetSlotCount; ++s) {
    const SpriteSet& set = table[s];
    if (!set.frames) continue;
    for (int32_t f = 0; f < set.frameCount; ++f) {
      const SpriteFrame& fr = set.frames[f];
      // Uses the stored size, not width times height, as the length of all five buffers; a
      // negative size counts as nothing to read.
      const size_t n = fr.storedSize > 0 ? size_t(fr.storedSize) : 0;
      const uint8_t* buffers[5] = {fr.pixels, fr.layer[0], fr.layer[1], fr.layer[2], fr.coverage};
      for (const uint8_t* b : buffers)
        if (b)
          for (size_t i = 0; i < n; ++i) sum += b[i];
    }
  }
  return sum;
}

// The renderer gets the centre both unscaled and scaled, but the radius only in its scaled form.
void SpriteCircleSetup(int32_t x, int32_t y, int32_t r) {
  if (ScreenView().artScaled)
    RendererSetCircle(x, y, ArtScaleValue(double(x)), ArtScaleValue(double(y)), ArtScaleValue(double(r)));
  else
    RendererSetCircle(x, y, x, y, r);
}

// Distance is the sum of the absolute differences of the three components: (10, 20, 30) to (12,
// 20, 25) is 7. Null flags exclude nothing, and an index outside 0..255 is clamped first.
int32_t PaletteNearestFree(const uint8_t* flags, int32_t index) {
  const uint8_t* p = PaletteView().gamePalette;
  const int32_t i = std::clamp(index, 0, 255);
  int32_t best = GameColourFirst, bestDistance = INT32_MAX;
  for (int32_t j = GameColourFirst; j <= GameColourLast; ++j) {
    if (flags && flags[j]) continue;
    const int32_t d = std::abs(p[j * 3] - p[i * 3]) + std::abs(p[j * 3 + 1] - p[i * 3 + 1]) +
                      std::abs(p[j * 3 + 2] - p[i * 3 + 2]);
    // The strict comparison lets the lowest index win a tie, so a free colour may yield an earlier
    // entry identical to it.
    if (d < bestDistance) bestDistance = d, best = j;
  }
  return best;
}
