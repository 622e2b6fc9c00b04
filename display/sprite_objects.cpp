#include "display/sprite_objects.h"

#include <cstring>

#include "core/numeric.h"
#include "display/screen.h"
#include "display/sprite_set.h"

namespace {
SpriteObject g_objects[SpriteObjectCount];

bool HasSet(const SpriteObject* o) { return o && o->sprite && o->sprite->frames; }

int32_t ToScreen(int32_t v) {
  const ScreenDescriptor& s = Screen();
  if (!s.artScaled) return v;
  return SaturateToInt32(double(v) * s.artScale);
}
}  // namespace

SpriteObject* SpriteObjectTable() { return g_objects; }

void SpriteObjectsInit() {
  std::memset(g_objects, 0, sizeof g_objects);
  const ScreenDescriptor& s = Screen();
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

void SpriteObjectSetSprite(SpriteSet* set, SpriteObject* o) {
  if (!o || !set || o->sprite == set) return;
  o->sprite = set;
  o->frame = 0;
  set->decodedFrame = -1;
}

void SpriteObjectSetFrame(SpriteObject* o, int32_t frame) {
  if (!HasSet(o) || frame == o->frame || frame < 0 || frame >= o->sprite->frameCount) return;
  o->frame = frame;
}

void SpriteObjectPlace(SpriteObject* o, int32_t x, int32_t y, int32_t layer) {
  if (!HasSet(o)) return;
  o->x = ToScreen(x);
  o->y = ToScreen(y);
  o->layer = layer;
}

void SpriteObjectHide(SpriteObject* o) {
  if (!HasSet(o) || o->layer < 0) return;
  o->layer = -1;
}

void SpriteObjectSetLayer(SpriteObject* o, int32_t layer) {
  if (!HasSet(o)) return;
  o->layer = layer;
}

void SpriteObjectSetEffect(SpriteObject* o, uint32_t flag) {
  if (!o) return;
  o->effect = flag;
  o->effectAux = flag;
}

void SpriteObjectSetBallMap(SpriteObject* o, const BallMapBlock* block) {
  if (o && block) o->ballMap = *block;
}

void SpriteObjectInvalidate(SpriteObject*) {}
