// The whole-object effect draws (declared in display/blitters.h).
//
// The effect works on palette indices in the set's 8-bit work buffer: its
// blend tables mix indices. On screens of more than 8 bits the background
// it grabs and refracts is taken into the palette through the colour cube,
// and each pixel read keeps its own colour beside its index: a pixel the
// effect leaves as the background gave it is drawn in that colour, not in
// the palette's nearest one, and everything else through the lookup.
#include <algorithm>
#include <cstring>
#include <vector>

#include "display/ball_textures.h"
#include "display/blitters.h"
#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"

namespace {

// Beside the work buffer on screens of more than 8 bits: the screen pixel
// each work pixel was read from and the index it became (the key where
// none was read).
struct ReadPixels {
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> index;
  void Reset(size_t n, uint8_t key) {
    pixels.assign(n, 0);
    index.assign(n, key);
  }
};
ReadPixels g_read;

// The object's unpacked frame with a work buffer, or null.
const SpriteFrame* EffectFrame(const SpriteObject* o) {
  // The span and blit calls below read pixels row by row, so a packed frame is refused here, as is
  // an object without a valid frame or a work buffer.
  if (!o || !SpriteObjectFrameValid(o) || !o->sprite->workBuffer || o->sprite->packing != FramePackingNone)
    return nullptr;
  const SpriteFrame* f = &o->sprite->frames[o->frame];
  return f->pixels && f->width > 0 && f->height > 0 ? f : nullptr;
}

// The frame's hotspot lands on the object's position: x 100 with hotspotX 12 puts the left edge at
// 88. The difference is taken in 64 bits so that it cannot overflow before the cast.
int32_t Left(const SpriteObject* o, const SpriteFrame& f) { return int32_t(int64_t(o->x) - f.hotspotX); }
int32_t Top(const SpriteObject* o, const SpriteFrame& f) { return int32_t(int64_t(o->y) - f.hotspotY); }

void SetClip(const SpriteObject* o) { RendererSetDrawClip({o->clip[0], o->clip[1], o->clip[2], o->clip[3]}); }

uint32_t ReadPixel(const uint8_t* p, int32_t bytes) {
  uint32_t v = 0;
  std::memcpy(&v, p, size_t(bytes));
  return v;
}

void WritePixel(uint8_t* p, int32_t bytes, uint32_t v) { std::memcpy(p, &v, size_t(bytes)); }

// The cube's index of a screen pixel, its channels widened to 8 bits.
uint8_t PixelIndex(uint32_t pixel, const ScreenDescriptor& s) {
  auto channel = [pixel](uint32_t mask, int32_t shift, int32_t bits) {
    const uint32_t c = (pixel & mask) >> (shift & 31);
    return bits >= 8 ? c >> (bits - 8) : c << (8 - bits);
  };
  return ColourCubeLookup(channel(s.redMask, s.redShift, s.redBits), channel(s.greenMask, s.greenShift, s.greenBits),
                          channel(s.blueMask, s.blueShift, s.blueBits));
}

// Work pixel k from composition pixel at, as index and as colour.
void TakeFromComposition(uint8_t* work, size_t k, size_t at, const ScreenDescriptor& s) {
  const uint32_t pixel = ReadPixel(s.composition + at * size_t(s.bytesPerPixel), s.bytesPerPixel);
  work[k] = PixelIndex(pixel, s);
  g_read.pixels[k] = pixel;
  g_read.index[k] = work[k];
}

// The composed picture under the clipped part of the object into the work
// buffer (work rows of run + skip pixels).
void Grab(uint8_t* work, const BlitClip& c) {
  const ScreenDescriptor& s = ScreenView();
  if (s.bytesPerPixel == 1) {
    GrabRows8Buffer(s.composition + size_t(c.y) * size_t(s.width) + size_t(c.x), work + c.sourceOffset, c.run,
                    c.sourceSkip, c.rows);
    return;
  }
  if (!PaletteView().colourCube) return;
  for (int32_t r = 0; r < c.rows; ++r)
    for (int32_t i = 0; i < c.run; ++i)
      TakeFromComposition(work, size_t(c.sourceOffset) + size_t(r) * size_t(c.run + c.sourceSkip) + size_t(i),
                          size_t(c.y + r) * size_t(s.width) + size_t(c.x + i), s);
}

// The lens: every non-key work pixel takes the composed pixel at its own
// screen address displaced by the lens table.
void Lens(const SpriteObject* o, const SpriteFrame& f, uint8_t* work) {
  const auto* lens = static_cast<const int32_t*>(o->sprite->lensTable);
  const ScreenDescriptor& s = ScreenView();
  if (!f.layer[1] || !lens || !s.composition) return;
  if (s.bytesPerPixel > 1 && !PaletteView().colourCube) return;
  const size_t count = size_t(s.width) * size_t(s.height);
  const int64_t left = Left(o, f), top = Top(o, f);
  const int32_t w = f.width;
  for (int32_t y = 0; y < f.height; ++y) {
    const int64_t at = (top + y) * s.width + left;
    if (at < 0) continue;
    if (s.bytesPerPixel == 1) {
      SpanLens8(work + y * w, lens + y * w, w, f.keyIndex, s.composition, count, size_t(at));
      continue;
    }
    for (int32_t i = 0; i < w; ++i) {
      const size_t k = size_t(y) * size_t(w) + size_t(i);
      if (work[k] != f.keyIndex) TakeFromComposition(work, k, LensAddress(at + i + lens[k], count), s);
    }
  }
}

void BuildLayers(SpriteObject* o, const SpriteFrame& f, uint8_t* work) {
  const RendererTables& t = RendererView().tables;
  const int32_t w = f.width;
  for (int32_t y = 0; y < f.height; ++y) SpanKeyed8(f.pixels + y * w, work + y * w, w, f.keyIndex);
  if (o->ballMap.radius > 0) BallMapPaint(f.pixels, work, w, f.height, f.keyIndex, &o->ballMap);
  Lens(o, f, work);
  for (int32_t y = 0; y < f.height; ++y) {
    uint8_t* row = work + y * w;
    if (f.layer[1] && t.distortion[0]) SpanBlend8(f.layer[1] + y * w, row, w, f.keyIndex, t.distortion[0]);
    if (f.layer[0] && t.shadeWork) SpanBlend8(f.layer[0] + y * w, row, w, 0, t.shadeWork);
    if (f.layer[2] && t.distortion[1]) SpanBlend8(f.layer[2] + y * w, row, w, f.keyIndex, t.distortion[1]);
    if (f.coverage)
      for (int32_t i = 0; i < w; ++i)
        if (!f.coverage[y * w + i]) row[i] = f.keyIndex;
  }
}

// The finished work buffer on a screen of more than 8 bits, into the
// composition buffer and the frame, keyed and depth-tested as the 8-bit draw.
void DrawNative(const SpriteObject* o, const SpriteFrame& f, const uint8_t* work, const BlitClip& c) {
  const ScreenDescriptor& s = ScreenView();
  const void* lut = BlittersView().currentLut;
  if (!lut || !s.frameBuffer) return;
  const int32_t bytes = s.bytesPerPixel;
  const int16_t z = int16_t(o->layer);
  for (int32_t r = 0; r < c.rows; ++r)
    for (int32_t i = 0; i < c.run; ++i) {
      const size_t k = size_t(c.sourceOffset) + size_t(r) * size_t(c.run + c.sourceSkip) + size_t(i);
      const uint8_t v = work[k];
      if (v == f.keyIndex) continue;
      uint32_t out;
      if (v == g_read.index[k]) out = g_read.pixels[k];
      else if (v == 0) continue;  // index 0 is transparent to the lookups
      else out = bytes == 2 ? static_cast<const uint16_t*>(lut)[v] : static_cast<const uint32_t*>(lut)[v];
      const size_t at = size_t(c.y + r) * size_t(s.width) + size_t(c.x + i);
      const bool behind = o->zBuffer && z < o->zBuffer[at];
      if (s.composition && !(o->zTest && behind)) WritePixel(s.composition + at * size_t(bytes), bytes, out);
      if (!o->zTest || (o->zBuffer && !behind))
        WritePixel(s.frameBuffer + size_t(c.y + r) * size_t(s.pitch) + size_t(c.x + i) * size_t(bytes), bytes, out);
    }
}

}  // namespace

void DrawEffectLayers(SpriteObject* o, uint8_t* work) {
  const SpriteFrame* fp = EffectFrame(o);
  if (!fp || !work) return;
  if (ScreenView().bytesPerPixel > 1) g_read.Reset(size_t(fp->width) * size_t(fp->height), fp->keyIndex);
  BuildLayers(o, *fp, work);
}

void DrawShadowLayer(SpriteObject* o, int32_t dx, int32_t dy) {
  const SpriteFrame* fp = EffectFrame(o);
  if (!fp || !fp->layer[0]) return;
  const SpriteFrame& f = *fp;
  // Must come before the clip is read below, since the limits of the shadow's position are taken
  // from this object's clip.
  SetClip(o);
  const RendererRect& c = RendererView().drawClip;
  const int64_t left = Left(o, f), top = Top(o, f);
  // The offset may move the shadow up to the clip's edges, not past them.
  const int64_t x = std::clamp<int64_t>(left + dx, std::min<int64_t>(left, c.left),
                                        std::max<int64_t>(left, int64_t(c.right) - f.width + 1));
  // Including the unshifted position in both limits keeps low <= high, as clamp requires, and lets
  // an object already past an edge keep its place. Across, with clip 0..639 and width 50, left 500
  // and dx 100 ask for 600 and get 590, while left 600 and dx 20 stay at 600.
  const int64_t y = std::clamp<int64_t>(top + dy, std::min<int64_t>(top, c.top),
                                        std::max<int64_t>(top, int64_t(c.bottom) - f.height + 1));
  BlitShade(int32_t(x), int32_t(y), f.width, f.height, f.layer[0], ScreenView().frameBuffer, ScreenView().composition,
            f.keyIndex);
}

void DrawEffectComposite(SpriteObject* o, int32_t shadowDx, int32_t shadowDy) {
  const SpriteFrame* fp = EffectFrame(o);
  if (!fp) return;
  const SpriteFrame& f = *fp;
  const ScreenDescriptor& s = ScreenView();
  auto* work = static_cast<uint8_t*>(o->sprite->workBuffer);
  std::memset(work, f.keyIndex, size_t(f.width) * size_t(f.height));
  if (s.bytesPerPixel > 1) g_read.Reset(size_t(f.width) * size_t(f.height), f.keyIndex);
  SetClip(o);
  const int32_t left = Left(o, f), top = Top(o, f);
  BlitClip c;
  const bool clipped = BlitClipRect(left, top, f.width, f.height, &c) != 0;
  if (clipped && s.composition && RendererView().compositionOn) Grab(work, c);
  BuildLayers(o, f, work);
  if (shadowDx || shadowDy) DrawShadowLayer(o, shadowDx, shadowDy);
  SetClip(o);
  if (!clipped) return;
  if (s.bytesPerPixel > 1) {
    DrawNative(o, f, work, c);
    return;
  }
  const uint8_t* src = work + c.sourceOffset;
  if (s.composition) {
    uint8_t* d = s.composition + size_t(c.y) * size_t(s.width) + size_t(c.x);
    if (o->zTest && o->zBuffer)
      BlitKeyed8ZBuffer(src, d, o->zBuffer + size_t(c.y) * size_t(s.width) + size_t(c.x), c.run, c.sourceSkip, c.rows,
                        f.keyIndex, int16_t(o->layer));
    else
      BlitKeyed8Buffer(src, d, c.run, c.sourceSkip, c.rows, f.keyIndex);
  }
  if (o->zTest)
    BlitSpriteZ(left, top, f.width, f.height, work, s.frameBuffer, o->zBuffer, f.keyIndex, int16_t(o->layer));
  else
    BlitSprite(left, top, f.width, f.height, work, s.frameBuffer, f.keyIndex);
}
