// Sprite objects: the 1024 fixed records through which everything that moves
// is shown (a set, one of its frames at a hotspot position, a layer), and the
// operations gameplay calls on them. Positions given to the placing
// operations are design pixels; the record holds screen pixels.
//
// This module holds the record and the field stores the play code needs; the
// composer's side (windowed dirty marking, frame stepping, clips, hit tests)
// is completed together with the frame composer.
#pragma once
#include <cstdint>

#include "game/state.h"

struct SpriteSet;
struct SpriteObject;
typedef void (*SpriteObjectDrawFn)(SpriteObject*);

struct SpriteObject {
  int32_t x, y;  // hotspot, screen pixels
  int32_t layer;  // drawn when above 0, higher layers later; -1 hidden
  int32_t frame;
  int16_t* zBuffer;
  uint32_t loop;
  uint32_t direction;
  uint32_t zTest;
  uint32_t effect;
  uint32_t effectAux;
  SpriteObject* effectSource;
  int32_t clip[4];  // inclusive, screen pixels
  uint32_t rotation;
  uint32_t quad;
  uint32_t angle;
  int32_t corners[4][2];
  BallMapBlock ballMap;
  SpriteSet* sprite;
  SpriteObjectDrawFn drawCallback;
  const void* paletteLut;  // overrides the set's lookup on high-colour screens
};

inline constexpr int SpriteObjectCount = 1024;
// Index ranges of the users.
inline constexpr int SpriteObjectBalls = 0;
inline constexpr int SpriteObjectProjectiles = 50;
inline constexpr int SpriteObjectEffects = 150;
inline constexpr int SpriteObjectCapsules = 250;
inline constexpr int SpriteObjectUnits = 500;

SpriteObject* SpriteObjectTable();
inline SpriteObject* SpriteObjectAt(int32_t index) {
  return (index >= 0 && index < SpriteObjectCount) ? SpriteObjectTable() + index : nullptr;
}

// Clears the table and applies the defaults (hidden, no set, full-screen clip).
void SpriteObjectsInit();
// Attaches a set; the same set again keeps the frame. A null set is refused.
void SpriteObjectSetSprite(SpriteSet* set, SpriteObject* o);
// Ignored without a set, for the current frame, a negative frame or one past
// the set's frames.
void SpriteObjectSetFrame(SpriteObject* o, int32_t frame);
// Design pixels, converted by the art scale; needs a set.
void SpriteObjectPlace(SpriteObject* o, int32_t x, int32_t y, int32_t layer);
// Layer -1; needs a set.
void SpriteObjectHide(SpriteObject* o);
void SpriteObjectSetLayer(SpriteObject* o, int32_t layer);
void SpriteObjectSetEffect(SpriteObject* o, uint32_t flag);
void SpriteObjectSetBallMap(SpriteObject* o, const BallMapBlock* block);
// Marks the object for redrawing (its palette lookup changed).
void SpriteObjectInvalidate(SpriteObject* o);
