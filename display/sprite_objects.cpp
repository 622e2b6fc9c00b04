/*
 * Keeps the fixed table of sprite objects and carries out the operations that attach sets, step
 * frames, and place, layer and clip them. Design-pixel input goes through ToScreen before it is
 * stored, so the records and the getters deal in screen pixels. Placing, moving and stepping call
 * Mark before and after the store, which in the windowed presentation queues both the old and the
 * new rectangle. SpriteObjectsInit reads the screen size for the default clips, so the screen must
 * be set up before it runs.
 */
#include "display/sprite_objects.h"

#include <cstring>

#include "core/numeric.h"
#include "display/composer.h"
#include "display/rects.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_set.h"

namespace {
SpriteObject g_objects[SpriteObjectCount];

// The frame array is checked as well as the pointer, because SpriteSetsClear empties a set without
// detaching the objects that show it.
bool HasSet(const SpriteObject* o) { return o && o->sprite && o->sprite->frames; }

int32_t ToScreen(int32_t v) {
  const ScreenDescriptor& s = ScreenView();
  if (!s.artScaled) return v;
  // The product is taken in double and saturated, so a huge design value stops at the int32 limit
  // instead of overflowing. At a scale of 1.5, 100 becomes 150.
  return SaturateToInt32(double(v) * s.artScale);
}


// Only the windowed presentation copies changed areas to the window; a
// full-screen frame repairs from its own lists.
void Mark(const SpriteObject* o) {
  if (!ComposerView().windowed) return;
  DirtyRect r;
  if (SpriteObjectGetRect(o, &r)) GdiDirtyAdd(&r);
}
}  // namespace

SpriteObject* SpriteObjectTable() { return g_objects; }

void SpriteObjectsInit() {
  // The zero fill drops sets, callbacks and depth buffers; the loop then sets the fields that need
  // another start value. Clips are inclusive, so a screen 640 pixels wide ends at 639.
  std::memset(g_objects, 0, sizeof g_objects);
  const ScreenDescriptor& s = ScreenView();
  for (SpriteObject& o : g_objects) {
    o.layer = -1;
    o.loop = 1;
    o.direction = 1;
    o.clip[0] = 0;
    o.clip[1] = 0;
    o.clip[2] = s.width - 1;
    o.clip[3] = s.height - 1;
  }
}

void SpriteObjectsDetachSet(const SpriteSet* set) {
  // Frame, position and layer stay as they are. With the pointer null, HasSet fails and the
  // operations that need a set do nothing.
  for (SpriteObject& o : g_objects)
    if (o.sprite == set) o.sprite = nullptr;
}

bool SpriteObjectFrameValid(const SpriteObject* o) {
  return HasSet(o) && o->frame >= 0 && o->frame < o->sprite->frameCount;
}

void SpriteObjectSetSprite(SpriteSet* set, SpriteObject* o) {
  if (!o || !set || o->sprite == set) return;
  if (o->sprite) Mark(o);
  o->sprite = set;
  // The old frame number may not exist in the new set, so the object starts again at frame 0.
  o->frame = 0;
  // Makes the set's decode buffer count as holding no frame.
  set->decodedFrame = -1;
  Mark(o);
}

void SpriteObjectSetFrame(SpriteObject* o, int32_t frame) {
  if (!HasSet(o) || frame == o->frame || frame < 0 || frame >= o->sprite->frameCount) return;
  // Marked on both sides of the change, since two frames can differ in size and hotspot and so
  // cover different rectangles.
  Mark(o);
  o->frame = frame;
  Mark(o);
}

// Same checks as SpriteObjectSetFrame, but nothing is marked for the window.
void SpriteObjectSetFrameQuiet(SpriteObject* o, int32_t frame) {
  if (!HasSet(o) || frame == o->frame || frame < 0 || frame >= o->sprite->frameCount) return;
  o->frame = frame;
}

void SpriteObjectNextFrame(SpriteObject* o) {
  if (!HasSet(o) || o->sprite->frameCount < 2) return;
  const int32_t n = o->sprite->frameCount;
  Mark(o);
  // With loop off the frame bounces and direction holds the way: nonzero up, 0 down. Three frames
  // run 0, 1, 2, 1, 0, 1, so an end frame shows for one step. The early return for fewer than two
  // frames keeps the turn at either end inside the set.
  if (o->loop) {
    o->frame = o->frame < n - 1 ? o->frame + 1 : 0;
  } else if (!o->direction) {
    if (o->frame < 1) {
      o->direction = 1;
      o->frame++;
    } else {
      o->frame--;
    }
  } else if (o->frame >= n - 1) {
    o->direction = 0;
    if (o->frame >= 1) o->frame--;
  } else {
    o->frame++;
  }
  Mark(o);
}

void SpriteObjectPrevFrame(SpriteObject* o) {
  if (!HasSet(o) || o->sprite->frameCount < 2) return;
  const int32_t n = o->sprite->frameCount;
  Mark(o);
  // Wraps from frame 0 to the last one. With loop off, direction is read the opposite way to
  // SpriteObjectNextFrame: 0 steps up, nonzero steps down.
  if (o->loop) {
    o->frame = o->frame >= 1 ? o->frame - 1 : n - 1;
  } else if (!o->direction) {
    if (o->frame < n - 1)
      o->frame++;
    else
      o->direction = 1;
  } else if (o->frame >= 1) {
    o->frame--;
  } else {
    o->direction = 0;
  }
  Mark(o);
}

void SpriteObjectLoopOn(SpriteObject* o) {
  if (o) o->loop = 1;
}
void SpriteObjectLoopOff(SpriteObject* o) {
  if (o) o->loop = 0;
}

void SpriteObjectPlace(SpriteObject* o, int32_t x, int32_t y, int32_t layer) {
  if (!HasSet(o)) return;
  x = ToScreen(x);
  y = ToScreen(y);
  // Compared after the conversion, so a new design position that lands on the same screen pixel
  // and layer marks nothing.
  if (x == o->x && y == o->y && layer == o->layer) return;
  Mark(o);
  o->x = x;
  o->y = y;
  o->layer = layer;
  Mark(o);
}

void SpriteObjectMove(SpriteObject* o, int32_t dx, int32_t dy) {
  if (!HasSet(o) || (dx == 0 && dy == 0)) return;
  Mark(o);
  // The addition is done unsigned because signed overflow is undefined; a sum beyond the range
  // wraps.
  o->x = int32_t(uint32_t(o->x) + uint32_t(ToScreen(dx)));
  o->y = int32_t(uint32_t(o->y) + uint32_t(ToScreen(dy)));
  Mark(o);
}

void SpriteObjectHide(SpriteObject* o) {
  if (!HasSet(o) || o->layer < 0) return;
  Mark(o);
  o->layer = -1;
}

void SpriteObjectSetLayer(SpriteObject* o, int32_t layer) {
  if (!HasSet(o) || layer == o->layer) return;
  o->layer = layer;
  Mark(o);
}

// Resets position, layer, frame, depth and rotation but leaves clip, loop, direction, effects,
// ball map and callback alone. Marks nothing, and stores a null set as it is.
void SpriteObjectInit(SpriteObject* o, SpriteSet* set) {
  if (!o) return;
  o->x = o->y = 0;
  o->layer = -1;
  o->frame = 0;
  o->zBuffer = nullptr;
  o->zTest = 0;
  o->sprite = set;
  o->rotation = o->quad = o->angle = 0;
}

void SpriteObjectSetZBuffer(SpriteObject* o, int16_t* depth) {
  if (!o) return;
  o->zBuffer = depth;
  o->zTest = depth ? 1 : 0;
}

void SpriteObjectsSetClip(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const ScreenDescriptor& s = ScreenView();
  // Each side is clamped only towards the screen. On a 640-pixel screen, left 700 and right 800
  // give 700 to 639, an empty clip that no point can be inside.
  const int32_t c[4] = {left < 0 ? 0 : left, top < 0 ? 0 : top, right > s.width - 1 ? s.width - 1 : right,
                        bottom > s.height - 1 ? s.height - 1 : bottom};
  for (SpriteObject& o : g_objects) std::memcpy(o.clip, c, sizeof c);
}

void SpriteObjectSetClip(SpriteObject* o, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!o) return;
  const ScreenDescriptor& s = ScreenView();
  // The scaling comes first, because the limits below are screen pixels.
  left = ToScreen(left), top = ToScreen(top), right = ToScreen(right), bottom = ToScreen(bottom);
  o->clip[0] = left < 0 ? 0 : left;
  o->clip[1] = top < 0 ? 0 : top;
  o->clip[2] = right > s.width - 1 ? s.width - 1 : right;
  o->clip[3] = bottom > s.height - 1 ? s.height - 1 : bottom;
}

// Returns screen pixels while SpriteObjectSetClip takes design pixels, so on a scaled screen a
// value read here must not be passed back there. Null outputs are skipped.
void SpriteObjectGetClip(const SpriteObject* o, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  if (!o) return;
  if (left) *left = o->clip[0];
  if (top) *top = o->clip[1];
  if (right) *right = o->clip[2];
  if (bottom) *bottom = o->clip[3];
}

void SpriteObjectGetPlace(const SpriteObject* o, int32_t* x, int32_t* y, int32_t* layer) {
  if (!o) return;
  if (x) *x = o->x;
  if (y) *y = o->y;
  if (layer) *layer = o->layer;
}

int SpriteObjectHitTest(int32_t x, int32_t y, const SpriteObject* o) {
  if (!SpriteObjectFrameValid(o) || o->layer < 1) return 0;
  // Set before the point is tested, so a miss leaves this clip in force too; an object that fails
  // the first check leaves the clip unchanged.
  RendererSetDrawClip({o->clip[0], o->clip[1], o->clip[2], o->clip[3]});
  if (x < o->clip[0] || x > o->clip[2] || y < o->clip[1] || y > o->clip[3]) return 0;
  const SpriteFrame& f = o->sprite->frames[o->frame];
  // 64-bit, so a position near the int32 limit cannot overflow. With left 10 and width 5, x hits
  // from 11 to 14.
  const int64_t left = int64_t(o->x) - f.hotspotX, top = int64_t(o->y) - f.hotspotY;
  return left < x && x < left + f.width && top < y && y < top + f.height ? 1 : 0;
}

void SpriteObjectSetEffect(SpriteObject* o, uint32_t flag) {
  if (!o) return;
  o->effect = flag;
  // Both fields take the flag, so a different auxiliary value has to be set after this call.
  o->effectAux = flag;
}

void SpriteObjectSetEffectAux(SpriteObject* o, uint32_t flag) {
  if (o) o->effectAux = flag;
}

void SpriteObjectSetEffectSource(SpriteObject* o, SpriteObject* source) {
  if (o) o->effectSource = source;
}

void SpriteObjectSetBallMap(SpriteObject* o, const BallMapBlock* block) {
  if (o && block) o->ballMap = *block;
}

void SpriteObjectSetRotation(SpriteObject* o, uint32_t flag) {
  if (!o) return;
  o->rotation = flag;
  // Clears what SpriteObjectSetRotationQuad set, so the later of the two calls decides the mode.
  o->quad = 0;
}

void SpriteObjectSetRotationQuad(SpriteObject* o, uint32_t flag) {
  if (o) o->rotation = o->quad = flag;
}

void SpriteObjectSetAngle(SpriteObject* o, uint32_t angle) {
  if (!o) return;
  Mark(o);
  o->angle = angle;
}

void SpriteObjectSetDrawCallback(SpriteObject* o, SpriteObjectDrawFn fn) {
  if (o) o->drawCallback = fn;
}

void SpriteObjectInvalidate(SpriteObject* o) {
  if (HasSet(o) && o->sprite->frameCount > 1) Mark(o);
}
