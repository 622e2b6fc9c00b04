// The whole-object effect draws (declared in display/blitters.h).
#include <algorithm>
#include <cstring>

#include "display/ball_textures.h"
#include "display/blitters.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"

namespace {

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

}  // namespace

// Builds the object's picture in work, which must hold width x height bytes. The order matters:
// the frame's pixels go first, then the ball map and the lens, and the blends then recolour
// whatever those steps left in the row. A step whose layer or table is absent is skipped.
void DrawEffectLayers(SpriteObject* o, uint8_t* work) {
  const SpriteFrame* fp = EffectFrame(o);
  if (!fp || !work) return;
  const SpriteFrame& f = *fp;
  const RendererTables& t = RendererView().tables;
  const ScreenDescriptor& s = ScreenView();
  const int32_t w = f.width;
  for (int32_t y = 0; y < f.height; ++y) SpanKeyed8(f.pixels + y * w, work + y * w, w, f.keyIndex);
  if (o->ballMap.radius > 0) BallMapPaint(f.pixels, work, w, f.height, f.keyIndex, &o->ballMap);
  const auto* lens = static_cast<const int32_t*>(o->sprite->lensTable);
  if (f.layer[1] && lens && s.bytesPerPixel == 1 && s.composition) {
    // The lens sees the composed picture under the object.
    const size_t count = size_t(s.width) * size_t(s.height);
    const int64_t left = Left(o, f), top = Top(o, f);
    for (int32_t y = 0; y < f.height; ++y) {
      const int64_t at = (top + y) * s.width + left;
      // A row starting before the composition has no valid offset, and the cast to size_t would
      // turn it into a huge one. With width 640, top -1 and left 10, row 0 gives -630 and is
      // skipped.
      if (at < 0) continue;
      SpanLens8(work + y * w, lens + y * w, w, f.keyIndex, s.composition, count, size_t(at));
    }
  }
  for (int32_t y = 0; y < f.height; ++y) {
    uint8_t* row = work + y * w;
    if (f.layer[1] && t.distortion[0]) SpanBlend8(f.layer[1] + y * w, row, w, f.keyIndex, t.distortion[0]);
    // This layer is keyed on 0, while the other two layers use the frame's key index.
    if (f.layer[0] && t.shadeWork) SpanBlend8(f.layer[0] + y * w, row, w, 0, t.shadeWork);
    if (f.layer[2] && t.distortion[1]) SpanBlend8(f.layer[2] + y * w, row, w, f.keyIndex, t.distortion[1]);
    // Runs after the blends so that none of them can write over a cut pixel. Pixels with zero
    // coverage become the key index, which the keyed blits of the composite leave out.
    if (f.coverage)
      for (int32_t i = 0; i < w; ++i)
        if (!f.coverage[y * w + i]) row[i] = f.keyIndex;
  }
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
  // Starts the buffer fully transparent, so nothing from an earlier draw remains and parts outside
  // the clip stay keyed.
  std::memset(work, f.keyIndex, size_t(f.width) * size_t(f.height));
  SetClip(o);
  const int32_t left = Left(o, f), top = Top(o, f);
  BlitClip c;
  const bool clipped = BlitClipRect(left, top, f.width, f.height, &c) != 0;
  if (clipped && s.bytesPerPixel == 1 && s.composition && RendererView().compositionOn)
    GrabRows8Buffer(s.composition + size_t(c.y) * size_t(s.width) + size_t(c.x), work + c.sourceOffset, c.run,
                    c.sourceSkip, c.rows);
  DrawEffectLayers(o, work);
  // The shadow goes down before the object so that the object covers it.
  if (shadowDx || shadowDy) DrawShadowLayer(o, shadowDx, shadowDy);
  SetClip(o);
  // Tested only after the shadow draw, because an object wholly outside the clip can still have a
  // shadow that reaches into it.
  if (!clipped) return;
  const uint8_t* src = work + c.sourceOffset;
  if (s.composition && s.bytesPerPixel == 1) {
    uint8_t* d = s.composition + size_t(c.y) * size_t(s.width) + size_t(c.x);
    // The composition is written through the already clipped rectangle, so the z-buffer pointer is
    // advanced by the same offset as the destination to keep the two in step.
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
