#include "display/composer.h"
#include "display/composer_testing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "display/ball_textures.h"
#include "display/blitters.h"
#include "display/frame_packing.h"
#include "display/frame_present.h"
#include "display/gdi_surface.h"
#include "display/image_slots.h"
#include "display/rects.h"
#include "display/rotated_sprites.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_set.h"

namespace {

ComposerState g_c = [] {
  ComposerState c{};
  c.paletteClearPending = 1;
  return c;
}();

// Clamped to 1 to DirtyPageMax because RestoreDirty indexes the page lists with it and divides by
// it.
int32_t Pages() {
  const int32_t n = RendererView().pageCount;
  return n < 1 ? 1 : n > DirtyPageMax ? DirtyPageMax : n;
}

bool CompositionKept() { return RendererView().compositionOn && ScreenView().composition; }

// The frame rectangle of a valid object: right and bottom one past.
DirtyRect ObjectRect(const SpriteObject* o) {
  const SpriteFrame& f = o->sprite->frames[o->frame];
  // Subtracting as unsigned makes extreme coordinates wrap instead of overflowing a signed type.
  // With x 100, hotspot 10 and width 32 the rectangle spans 90 to 122.
  const int32_t left = int32_t(uint32_t(o->x) - uint32_t(f.hotspotX));
  const int32_t top = int32_t(uint32_t(o->y) - uint32_t(f.hotspotY));
  return {left, top, int32_t(uint32_t(left) + uint32_t(f.width)), int32_t(uint32_t(top) + uint32_t(f.height))};
}

void SetClip(const SpriteObject* o) { RendererSetDrawClip({o->clip[0], o->clip[1], o->clip[2], o->clip[3]}); }

void SetLut(const SpriteObject* o) {
  if (ScreenView().bytesPerPixel >= 2) BlittersSetLut(o->paletteLut ? o->paletteLut : o->sprite->paletteLut);
}

// The plain pixels of the object's frame, decoding a packed one; null when
// the decode fails.
const uint8_t* FramePixels(SpriteObject* o) {
  SpriteSet* set = o->sprite;
  if (set->packing == FramePackingNone) return set->frames[o->frame].pixels;
  if (!SpriteSetDecodeFrame(set, o->frame)) return nullptr;
  return SpriteSetFramePixels(set, o->frame);
}

void Blit(const SpriteObject* o, const DirtyRect& r, const uint8_t* pixels, uint8_t* target, bool cached = false) {
  const SpriteFrame& f = o->sprite->frames[o->frame];
  // The cached form is told the set and the frame number, so the pixels must then be that frame's
  // own, not the shaded work buffer. A depth test takes precedence over the cache.
  if (cached && !o->zTest)
    BlitSpriteCached(r.left, r.top, f.width, f.height, pixels, target, f.keyIndex, o->sprite, o->frame);
  else if (o->zTest)
    BlitSpriteZ(r.left, r.top, f.width, f.height, pixels, target, o->zBuffer, f.keyIndex, int16_t(o->layer));
  else
    BlitSprite(r.left, r.top, f.width, f.height, pixels, target, f.keyIndex);
}

void DrawRotatedOrQuad(SpriteObject* o) {
  if (o->quad)
    SpriteObjectDrawQuad(o);
  else
    SpriteObjectDrawRotated(o);
}

// Pass 1 finishes for the whole order before pass 0 starts, so shadows fall on the background and
// sprites of any layer are painted over them.
void Passes() {
  for (int32_t i = 0; i < g_c.orderCount; ++i) SpriteObjectDraw(SpriteObjectAt(g_c.order[i].index), 1);
  for (int32_t i = 0; i < g_c.orderCount; ++i) SpriteObjectDraw(SpriteObjectAt(g_c.order[i].index), 0);
}

// Must run before Passes, which may shade into the composition buffer; otherwise an earlier
// frame's shadow would still lie there. The callers check CompositionKept first, as the copy needs
// that buffer.
void RestoreCompositionUnderEffects() {
  for (int32_t i = 0; i < g_c.orderCount; ++i) {
    SpriteObject* o = SpriteObjectAt(g_c.order[i].index);
    if (o->effect) SpriteObjectRestoreComposition(o);
  }
}

void Menus() {
  if (g_c.startupPictureUp && g_c.startupPictureUp()) return;
  if (g_c.menuDrawAll) g_c.menuDrawAll();
}

void RefreshImageSlots() { ImageSlotsRefresh(); }

// An effect is about to draw into the composition buffer outside a shake:
// the next repairs of every page put the background back there.
void NoteCompositionDrawn() { g_c.compositionDrawn = DirtyPageMax + 1; }

// Scratch of the repair, the page's and the composition buffer's, and what
// this frame's opaque sprites will paint over on the page.
RectGrid g_pageRepair;
RectBatch g_compositionRepair;
RectCover g_cover;

// The repair of the page; with useCover it leaves out what this frame's big
// opaque sprites will paint over (the draw order must be built).
void RestoreDirty(bool useCover);
int32_t g_repairChoice = ComposerRepairByCost;
DirtyRect g_repaints[SpriteObjectCount];  // the stamped objects' rectangles of one repair

// Frames smaller than this are not worth the look for opaque pixels.
constexpr int64_t kCoverMinArea = 20000;

// The page pixels that this frame's big sprites will draw opaque, so the
// repair need not copy the background there first: whatever the repair
// writes under them is painted over. Only frames drawn through a ready copy
// in the screen's format tell their opaque runs; a packed frame counts only
// when its set holds it decoded already (nothing is decoded twice). A draw
// callback could change anything in the frame, so none is looked at then.
bool BuildCover() {
  const ScreenDescriptor& s = ScreenView();
  if (s.bytesPerPixel < 2 || s.height > RectCoverRows) return false;
  for (int32_t i = 0; i < g_c.orderCount; ++i)
    if (SpriteObjectAt(g_c.order[i].index)->drawCallback) return false;
  // The loop below changes the clip and the table to match each real draw, so both are saved here
  // and put back before returning.
  const RendererRect clip = RendererView().drawClip;
  const void* lut = BlittersView().currentLut;
  bool any = false;
  for (int32_t i = 0; i < g_c.orderCount; ++i) {
    SpriteObject* o = SpriteObjectAt(g_c.order[i].index);
    // These objects do not simply paint their frame's opaque pixels: effects can be shaded,
    // rotation moves pixels and a depth test can hide them.
    if (o->effect || o->rotation || o->zTest || !SpriteObjectFrameValid(o)) continue;
    const SpriteSet* set = o->sprite;
    const SpriteFrame& f = set->frames[o->frame];
    if (int64_t(f.width) * f.height < kCoverMinArea) continue;
    if (set->packing != FramePackingNone && !f.storedPlain && (set->decodedFrame != o->frame || !set->decodeBuffer))
      continue;
    const uint8_t* pixels = FramePixels(o);
    if (!pixels) continue;
    SetLut(o);
    SetClip(o);
    const DirtyRect r = ObjectRect(o);
    BlitClip c;
    BlitOpaqueRuns runs;
    if (!BlitClipRect(r.left, r.top, f.width, f.height, &c) ||
        !BlitSpriteOpaqueRuns(f.width, f.height, pixels, set, o->frame, &runs))
      continue;
    // Cleared only when a first sprite qualifies, so after a false result g_cover may still hold
    // an earlier frame's runs and must not be used.
    if (!any) RectCoverClear(&g_cover);
    any = true;
    // The visible part in the frame's own columns and rows. A 100-pixel-wide sprite at left -10,
    // clipped to x 0 and run 90, gives columns 10 to 100; an opaque run of 20 from column 5 is cut
    // to 10 to 25 and covers screen pixels 0 to 15, which is bytes 0 to 30 at two bytes per pixel.
    const int32_t col0 = c.x - r.left, col1 = col0 + c.run, row0 = c.y - r.top;
    const uint32_t b = uint32_t(s.bytesPerPixel);
    for (int32_t row = row0; row < row0 + c.rows; ++row)
      for (uint32_t k = runs.rowRuns[row]; k < runs.rowRuns[row + 1]; ++k) {
        const int32_t start = std::max<int32_t>(runs.runs[2 * k], col0);
        const int32_t end = std::min<int32_t>(runs.runs[2 * k] + runs.runs[2 * k + 1], col1);
        if (start < end)
          RectCoverAdd(&g_cover, c.y + row - row0, uint32_t(c.x + start - col0) * b, uint32_t(c.x + end - col0) * b);
      }
  }
  RendererSetDrawClip(clip);
  BlittersSetLut(lut);
  return any;
}

// Mended: a shaken frame leaves sprites in the composition buffer, and an
// overflow forgets rectangles that were still to be repaired there; the
// full copies that follow repair only the page, so without this the old
// sprites would show again at the next shake.
void RepairStaleComposition() {
  const ScreenDescriptor& s = ScreenView();
  const DirtyRectState& d = DirtyRectsView();
  if (d.overflowed || g_c.compositionStale) {
    if (CompositionKept())
      std::memcpy(s.composition, s.background, size_t(s.width) * size_t(s.height) * size_t(s.bytesPerPixel));
    DirtyRectsClearOverflow();
    g_c.compositionStale = 0;
  }
}

// A shaken frame: the sprites go into the composition buffer, which is
// copied displaced into the frame.
void ComposeShaken() {
  const ScreenDescriptor& s = ScreenView();
  const bool comp = CompositionKept();
  // The displaced picture changes the whole page, so dirty rectangles could not repair it; full
  // copies are requested instead.
  RendererRequestFullRedrawPages();
  FrameRestoreDirty();
  RefreshImageSlots();
  DrawOrderBuild();
  if (comp) {
    RestoreCompositionUnderEffects();
    uint8_t* frame = s.frameBuffer;
    const int32_t pitch = s.pitch;
    // Passes draws into whatever the screen's frame is, so the composition buffer takes its place
    // with its own packed pitch. The saved pointer and pitch go back before the page is used
    // again.
    ScreenSetFrame(s.composition, s.width * s.bytesPerPixel);
    Passes();
    ScreenSetFrame(frame, pitch);
    g_c.compositionStale = 1;
  }
  Menus();
  if (comp) FrameCopyShaken(s.frameBuffer, s.composition);
}

void ScreenBlit() {
  const ScreenDescriptor& s = ScreenView();
  GdiBlitRect(0, 0, s.width - 1, s.height - 1);
}

}  // namespace

const ComposerState& ComposerView() { return g_c; }

ComposerHooks ComposerSetHooks(const ComposerHooks& hooks) {
  const ComposerHooks previous{g_c.menuDrawAll, g_c.startupPictureUp};
  g_c.menuDrawAll = hooks.menuDrawAll;
  g_c.startupPictureUp = hooks.startupPictureUp;
  return previous;
}

void ComposerSetWindowed(int on) { g_c.windowed = on ? 1 : 0; }

int ComposerTakePaletteClear() {
  if (!g_c.paletteClearPending) return 0;
  g_c.paletteClearPending = 0;
  return 1;
}

void ComposerReset() {
  ComposerState kept = g_c;
  // Only the hooks survive; the windowed flag, the repaint counts and the draw order all start
  // over.
  g_c = ComposerState{};
  g_c.paletteClearPending = 1;
  g_c.menuDrawAll = kept.menuDrawAll;
  g_c.startupPictureUp = kept.startupPictureUp;
}

int DrawOrderCompare(const DrawOrderEntry& a, const DrawOrderEntry& b) {
  if (DrawOrderLess(a, b)) return -1;
  return DrawOrderLess(b, a) ? 1 : 0;
}

// Objects with layer 0 or below are left out and so stay undrawn. The layer is copied, so a later
// change counts only at the next build. std::sort is not stable, so the order of ties is up to
// DrawOrderLess.
void DrawOrderBuild() {
  const SpriteObject* t = SpriteObjectTable();
  int32_t n = 0;
  for (int32_t i = 0; i < SpriteObjectCount; ++i)
    if (t[i].layer > 0) g_c.order[n++] = {i, t[i].layer};
  g_c.orderCount = n;
  std::sort(g_c.order, g_c.order + n, DrawOrderLess);
}

// Pass 1 is for effect objects without a callback and stops at the source check when the frame has
// no shade mask; pass 0 takes every object.
void SpriteObjectDraw(SpriteObject* o, int32_t pass) {
  if (!o) return;
  if (pass == 1 && (!o->effect || o->drawCallback)) return;
  // A callback gets no frame check, dirty rectangle, table or clip from here. It might draw into
  // the composition buffer, so that is noted beforehand.
  if (o->drawCallback) {
    NoteCompositionDrawn();
    o->drawCallback(o);
    return;
  }
  if (!SpriteObjectFrameValid(o)) return;
  const RendererSettings& rs = RendererView();
  SetLut(o);
  const DirtyRect r = ObjectRect(o);
  // While more full redraws are pending than there are pages, whole copies are still to come and
  // the rectangle is not needed. With two pages a count of 3 records nothing, a count of 2
  // records.
  if (pass == 0 && rs.fullRedrawCount <= rs.pageCount) DirtyRectAdd(r);
  SetClip(o);
  if (o->rotation) {
    DrawRotatedOrQuad(o);
    return;
  }
  SpriteSet* set = o->sprite;
  const SpriteFrame& f = set->frames[o->frame];
  uint8_t* target = ScreenView().frameBuffer;
  if (o->effect) {
    if (!set->workBuffer || set->packing != FramePackingNone) return;
    // Layer buffer 1 (layer[0]) is the shade mask: only a frame with one has an effect source.
    const uintptr_t source = pass == 1 && f.layer[0] ? reinterpret_cast<uintptr_t>(o->effectSource) : 0;
    // Set on both passes, so pass 0 resets to 0 what pass 1 left.
    RendererSetEffectSource(source);
    if (pass == 1 && !source) return;
    auto* work = static_cast<uint8_t*>(set->workBuffer);
    if (source && CompositionKept()) {
      // The shadow: layer buffer 1 holds the shade levels, cut where the
      // depth buffer hides the object, darkening what lies beneath.
      std::memcpy(work, f.layer[0], size_t(f.width) * size_t(f.height));
      if (o->zTest)
        ZMaskApply(r.left, r.top, f.width, f.height, work, o->zBuffer, f.keyIndex,
                   int16_t(int64_t(o->layer) + rs.effectDepthOffset));
      NoteCompositionDrawn();
      BlitShade(r.left, r.top, f.width, f.height, work, target, ScreenView().composition, f.keyIndex);
      return;
    }
    const uint8_t* pixels = f.pixels;
    // Shading goes from the frame's pixels into the work buffer, so the stored frame stays
    // unchanged and can be shaded afresh next time.
    if (o->ballMap.radius > 0) {
      BallMapShade(f.width, f.height, f.pixels, f.keyIndex, work, &o->ballMap);
      pixels = work;
    }
    Blit(o, r, pixels, target);
    return;
  }
  const uint8_t* pixels = FramePixels(o);
  if (pixels) Blit(o, r, pixels, target, true);
}

// Draws the object into the background, and into the composition buffer when kept, so that later
// repairs bring it back instead of erasing it.
void SpriteObjectStamp(SpriteObject* o) {
  if (!o) return;
  const int32_t i = int32_t(o - SpriteObjectTable());
  if (i >= 0 && i < SpriteObjectCount) {
    // Each page must receive the new background once, so the count is topped up to the page count
    // and no further: with two pages, 1 + 2 is held at 2. RestoreDirty takes one off per call.
    const int64_t n = int64_t(g_c.repaintCounts[i]) + RendererView().pageCount;
    g_c.repaintCounts[i] = int32_t(n > RendererView().pageCount ? RendererView().pageCount : n);
  }
  if (g_c.windowed) {
    DirtyRect r;
    if (SpriteObjectGetRect(o, &r)) GdiDirtyAdd(&r);
  }
  if (!SpriteObjectFrameValid(o)) return;
  const ScreenDescriptor& s = ScreenView();
  const int32_t pitch = s.pitch;
  // Background rows are packed, so the pitch is switched to match them while the frame pointer
  // stays the same; the last line of the function puts the page's pitch back.
  ScreenSetFrame(s.frameBuffer, s.width * s.bytesPerPixel);
  SetLut(o);
  SetClip(o);
  if (o->rotation) {
    // Mended: the rasterisers draw into the frame pointer; at the
    // background's pitch that would smear the page, so a turned object is
    // stamped where every stamp goes.
    uint8_t* frame = s.frameBuffer;
    ScreenSetFrame(s.background, s.pitch);
    DrawRotatedOrQuad(o);
    if (CompositionKept()) {
      ScreenSetFrame(s.composition, s.pitch);
      DrawRotatedOrQuad(o);
    }
    ScreenSetFrame(frame, s.pitch);
  } else {
    const DirtyRect r = ObjectRect(o);
    if (const uint8_t* pixels = FramePixels(o)) {
      Blit(o, r, pixels, s.background);
      if (CompositionKept()) Blit(o, r, pixels, s.composition);
    }
  }
  ScreenSetFrame(s.frameBuffer, pitch);
}

void SpriteObjectRestoreComposition(SpriteObject* o) {
  if (!o || !SpriteObjectFrameValid(o)) return;
  SetClip(o);
  const DirtyRect r = ObjectRect(o);
  RectCopyBuffer(ScreenView().background, ScreenView().composition, r);
}

void FrameRestoreDirty() { RestoreDirty(false); }

int32_t ComposerSetRepairChoice(int32_t choice) {
  const int32_t before = g_repairChoice;
  g_repairChoice = choice;
  return before;
}

namespace {

void RestoreDirty(bool useCover) {
  const ScreenDescriptor& s = ScreenView();
  SpriteObject* t = SpriteObjectTable();
  const DirtyRectState& d = DirtyRectsView();
  const int32_t pages = Pages();
  const bool comp = CompositionKept() && g_c.compositionDrawn > 0;
  if (g_c.compositionDrawn > 0) g_c.compositionDrawn--;
  // The page: the pages' lists mostly hold the same areas (what stood still
  // was drawn on each page), so their union is copied, once. Outside what
  // the lists hold the page shows the background already, so copying all of
  // it gives the same page: that is done when the repair would cost more (a
  // busy frame's rectangles cover the screen many times). Measured, a
  // repair's pieces take a quarter longer than RectCopyCost says when set
  // against one copy of the whole screen, and gathering the union costs
  // about a small rectangle's copy per rectangle: when the rectangles one by
  // one already cost one and a half full copies, the union seldom wins by
  // enough to pay for its gathering, and the page is copied whole at once.
  const int64_t full = RectCopyCost(s.height, int64_t(s.width) * s.bytesPerPixel);
  int64_t sum = 0;
  for (int32_t k = 0; k < pages; ++k) sum += d.costs[k];
  // Stamps are rare: a pass that the compiler makes vector code says
  // whether any object is still to be repainted.
  int32_t pending = 0;
  for (int32_t i = 0; i < SpriteObjectCount; ++i) pending |= g_c.repaintCounts[i] > 0 ? 1 : 0;
  int32_t repaints = 0;
  for (int32_t i = 0; pending && i < SpriteObjectCount; ++i) {
    if (g_c.repaintCounts[i] <= 0) continue;
    g_c.repaintCounts[i]--;
    if (!SpriteObjectFrameValid(&t[i])) continue;
    g_repaints[repaints] = ObjectRect(&t[i]);
    sum += RectCopyCost(g_repaints[repaints++]);
  }
  const bool gridded = (g_repairChoice == ComposerRepairAlways ||
                        (g_repairChoice == ComposerRepairByCost && sum * 2 < full * 3)) &&
                       RectGridClear(&g_pageRepair);
  auto eachListed = [&](auto copy) {
    for (int32_t k = 0; k < pages; ++k) {
      const int32_t p = (d.currentPage + k) % pages;
      for (int32_t e = 0; e < d.counts[p]; ++e) copy(d.lists[p][e]);
    }
  };
  if (gridded) {
    for (int32_t i = 0; i < repaints; ++i) RectGridAdd(&g_pageRepair, g_repaints[i]);
    eachListed([](const DirtyRect& r) { RectGridAdd(&g_pageRepair, r); });
  }
  const bool repair =
      gridded && (g_repairChoice == ComposerRepairAlways || RectGridCost(&g_pageRepair) * 5 < full * 4);
  if (repair)
    RectGridCopy(&g_pageRepair, s.background, s.frameBuffer, s.pitch, useCover && BuildCover() ? &g_cover : nullptr);
  else
    FrameCopyBackground(s.frameBuffer, s.background, s.width, s.height, s.pitch);
  // The composition buffer is repaired exactly: nothing says what it holds
  // around the rectangles. Past the batch's capacity they are copied one by
  // one, to the same result.
  if (comp) {
    int32_t total = 0;
    for (int32_t k = 0; k < pages; ++k) total += d.counts[k];
    RectBatchClear(&g_compositionRepair);
    if (total <= RectBatchCapacity) {
      eachListed([](const DirtyRect& r) { RectBatchAdd(&g_compositionRepair, r); });
      RectBatchCopy(&g_compositionRepair, s.background, s.composition, s.width * s.bytesPerPixel);
    } else {
      eachListed([&](const DirtyRect& r) { RectCopyBuffer(s.background, s.composition, r); });
    }
  }
  DirtyListClear(d.currentPage);
}

}  // namespace

void FrameCopyBackground(uint8_t* frame, const uint8_t* background, int32_t width, int32_t height, int32_t pitch) {
  if (!frame || !background || width <= 0 || height <= 0) return;
  const size_t row = size_t(width) * size_t(ScreenView().bytesPerPixel);
  if (size_t(pitch) == row) {
    std::memcpy(frame, background, row * size_t(height));
    return;
  }
  for (int32_t y = 0; y < height; ++y) std::memcpy(frame + size_t(y) * size_t(pitch), background + size_t(y) * row, row);
}

void FrameCopyShaken(uint8_t* frame, const uint8_t* composition) {
  const RendererState& r = RendererView();
  const RendererSettings& rs = r;
  // The clamped shake is stored back, and r refers to that stored state, so the code below sees
  // limited values. Taking abs of the limits keeps the lower bound from exceeding the upper, which
  // std::clamp requires.
  RendererSetShake(std::clamp(r.shakeX, -std::abs(rs.shakeLimitX), std::abs(rs.shakeLimitX)),
                   std::clamp(r.shakeY, -std::abs(rs.shakeLimitY), std::abs(rs.shakeLimitY)));
  const ScreenDescriptor& s = ScreenView();
  if (!frame || !composition) return;
  const int32_t b = s.bytesPerPixel, w = s.width;
  const size_t row = size_t(w) * size_t(b);
  const int32_t n = std::min(std::abs(r.shakeX), w);
  for (int32_t y = 0; y < s.height; ++y) {
    uint8_t* d = frame + size_t(y) * size_t(s.pitch);
    const int32_t sy = y + r.shakeY;
    if (sy < 0 || sy >= s.height) {
      std::memset(d, 0, row);
      continue;
    }
    const uint8_t* src = composition + size_t(sy) * row;
    const size_t kept = size_t(w - n) * size_t(b), gap = size_t(n) * size_t(b);
    // With w 640 and shakeX 3, pixels 3 to 639 move to the left edge and 3 zeroed pixels follow;
    // with -3 the zeroed gap comes first and pixels 0 to 636 follow it.
    if (r.shakeX >= 0) {
      std::memcpy(d, src + gap, kept);
      std::memset(d + kept, 0, gap);
    } else {
      std::memset(d, 0, gap);
      std::memcpy(d + gap, src, kept);
    }
  }
}

void FrameShiftUp(uint8_t* frame, const uint8_t* source, int32_t n) {
  const ScreenDescriptor& s = ScreenView();
  // Shifts below 1, or of half the height and more, do nothing: at height 480, n may be 1 to 239.
  if (!frame || !source || n < 1 || n >= s.height / 2) return;
  const size_t row = size_t(s.width) * size_t(s.bytesPerPixel);
  if (size_t(s.pitch) == row) {
    std::memmove(frame, source + size_t(n) * row, size_t(s.height - n) * row);
  } else {
    for (int32_t y = 0; y < s.height - n; ++y)
      std::memmove(frame + size_t(y) * size_t(s.pitch), source + size_t(y + n) * row, row);
  }
  FrameClearBottom(frame, n);
}

void FrameClearBottom(uint8_t* frame, int32_t n) {
  const ScreenDescriptor& s = ScreenView();
  if (!frame || n < 1 || n >= s.height / 2) return;
  const size_t row = size_t(s.width) * size_t(s.bytesPerPixel);
  for (int32_t y = s.height - n; y < s.height; ++y) std::memset(frame + size_t(y) * size_t(s.pitch), 0, row);
}

void FrameShiftLeft(uint8_t* frame, const uint8_t* source, int32_t n) {
  const ScreenDescriptor& s = ScreenView();
  if (!frame || !source || n < 1 || n >= s.width / 2) return;
  const size_t b = size_t(s.bytesPerPixel), row = size_t(s.width) * b;
  for (int32_t y = 0; y < s.height; ++y) {
    uint8_t* d = frame + size_t(y) * size_t(s.pitch);
    std::memmove(d, source + size_t(y) * row + size_t(n) * b, row - size_t(n) * b);
    std::memset(d + row - size_t(n) * b, 0, size_t(n) * b);
  }
}

void FrameShiftRight(uint8_t* frame, const uint8_t* source, int32_t n) {
  const ScreenDescriptor& s = ScreenView();
  if (!frame || !source || n < 1 || n >= s.width / 2) return;
  const size_t b = size_t(s.bytesPerPixel), row = size_t(s.width) * b;
  for (int32_t y = 0; y < s.height; ++y) {
    uint8_t* d = frame + size_t(y) * size_t(s.pitch);
    // Moved before the left edge is zeroed, since source may be the frame itself and its first n
    // pixels are still needed.
    std::memmove(d + size_t(n) * b, source + size_t(y) * row, row - size_t(n) * b);
    std::memset(d, 0, size_t(n) * b);
  }
}

int FrameRenderFullScreen() {
  if (!DisplayBeginFrame()) return 0;
  BlitCacheNewFrame();
  const RendererState& r = RendererView();
  const RendererSettings& rs = r;
  const ScreenDescriptor& s = ScreenView();
  const DirtyRectState& d = DirtyRectsView();
  const bool comp = CompositionKept();
  RepairStaleComposition();
  if (r.shakeX != 0 || r.shakeY != 0) {
    ComposeShaken();
  } else {
    if (rs.fullRedrawCount > 0) {
      FrameCopyBackground(s.frameBuffer, s.background, s.width, s.height, s.pitch);
      RendererFullRedrawDone();
      DirtyListClear(d.currentPage);
      DrawOrderBuild();
    } else {
      // The order first: the repair leaves out what its opaque sprites cover.
      DrawOrderBuild();
      RestoreDirty(true);
      RefreshImageSlots();
    }
    if (comp) RestoreCompositionUnderEffects();
    Passes();
    Menus();
  }
  DisplayEndFrame();
  DirtyPageAdvance(Pages());
  return 1;
}

int FrameRender() {
  if (FrameWindowed()) return FrameRenderWindowed();
  return FrameRenderFullScreen();
}

int FrameWindowed() { return g_c.windowed && GdiSurfaceView().dib ? 1 : 0; }

int FrameRenderWindowed() {
  const RendererState& r = RendererView();
  const RendererSettings& rs = r;
  const ScreenDescriptor& s = ScreenView();
  const DirtyRectState& d = DirtyRectsView();
  if (!s.frameBuffer || !s.background) return 0;
  BlitCacheNewFrame();
  const bool comp = CompositionKept();
  RepairStaleComposition();
  if (r.shakeX != 0 || r.shakeY != 0) {
    ComposeShaken();
    ScreenBlit();
  } else if (rs.fullRedrawCount > 0) {
    FrameCopyBackground(s.frameBuffer, s.background, s.width, s.height, s.pitch);
    DrawOrderBuild();
    if (comp) RestoreCompositionUnderEffects();
    Passes();
    Menus();
    ScreenBlit();
    RendererFullRedrawDone();
    DirtyListClear(d.currentPage);
  } else {
    FrameRestoreDirty();
    RefreshImageSlots();
    // Areas reported for the window are restored in addition to the page lists; the first unused
    // entry ends the list.
    for (const GdiDirtyRect& e : d.gdi) {
      if (!e.used) break;
      RectCopyToSurface(s.background, s.frameBuffer, e.left, e.top, e.right, e.bottom);
      if (comp) RectCopyBuffer(s.background, s.composition, e.left, e.top, e.right, e.bottom);
    }
    DrawOrderBuild();
    if (comp) RestoreCompositionUnderEffects();
    Passes();
    Menus();
    // In this branch only these areas reach the window, so a change that was not added to the GDI
    // list stays unseen until a later blit covers it.
    for (const GdiDirtyRect& e : d.gdi) {
      if (!e.used) break;
      GdiBlitRect(e.left, e.top, e.right, e.bottom);
    }
  }
  GdiDirtyClear();
  return 1;
}

// Draws the complete picture but shows only the given area. Menus, shake and the clearing of dirty
// lists are left out, so the next regular frame still finds its repairs waiting.
void FrameRenderArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const ScreenDescriptor& s = ScreenView();
  if (!s.frameBuffer || !s.background) return;
  BlitCacheNewFrame();
  FrameCopyBackground(s.frameBuffer, s.background, s.width, s.height, s.pitch);
  DrawOrderBuild();
  Passes();
  GdiBlitRect(left, top, right, bottom);
}
