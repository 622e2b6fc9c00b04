// Sprite objects: the 1024 fixed records through which everything that moves
// is shown (a set, one of its frames at a hotspot position, a layer), and the
// operations gameplay calls on them. Positions given to the placing
// operations are design pixels; the record holds screen pixels.
//
// Draw order: objects with a higher layer are drawn later; on one layer the
// lower index is drawn last, on top. Layer 0 and below are never drawn.
#pragma once
#include <cstdint>

#include "display/ball_map.h"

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
inline constexpr int SpriteObjectPaddle = 20;
inline constexpr int SpriteObjectHudText = 460;
inline constexpr int SpriteObjectMessageText = 470;
inline constexpr int SpriteObjectUnits = 500;

SpriteObject* SpriteObjectTable();
inline SpriteObject* SpriteObjectAt(int32_t index) {
  return (index >= 0 && index < SpriteObjectCount) ? SpriteObjectTable() + index : nullptr;
}

// Clears the table and applies the defaults (hidden, no set, full-screen
// clip); also makes destroyed sets drop out of the table.
void SpriteObjectsInit();
// Sets the sprite pointer of every object showing the set to null.
void SpriteObjectsDetachSet(const SpriteSet* set);

// Operations that need a set do nothing on an object without one. In the
// windowed presentation the changing ones mark the object's old and new
// screen rectangles for copying to the window; full-screen they only store.
//
// Attaches a set; the same set again keeps the frame. A null set is refused.
void SpriteObjectSetSprite(SpriteSet* set, SpriteObject* o);
// Ignored for the current frame, a negative frame or one past the set's frames.
void SpriteObjectSetFrame(SpriteObject* o, int32_t frame);
void SpriteObjectSetFrameQuiet(SpriteObject* o, int32_t frame);
// Steps of the animation: wrapping when loop is set, else back and forth.
void SpriteObjectNextFrame(SpriteObject* o);
void SpriteObjectPrevFrame(SpriteObject* o);
void SpriteObjectLoopOn(SpriteObject* o);
void SpriteObjectLoopOff(SpriteObject* o);
// Design pixels, converted by the art scale.
void SpriteObjectPlace(SpriteObject* o, int32_t x, int32_t y, int32_t layer);
void SpriteObjectMove(SpriteObject* o, int32_t dx, int32_t dy);
// Layer -1; a negative layer (a parked object) is left as it is.
void SpriteObjectHide(SpriteObject* o);
void SpriteObjectSetLayer(SpriteObject* o, int32_t layer);
void SpriteObjectInit(SpriteObject* o, SpriteSet* set);
void SpriteObjectSetZBuffer(SpriteObject* o, int16_t* depth);
// Design pixels, clamped to the screen.
void SpriteObjectSetClip(SpriteObject* o, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Screen pixels, clamped to the screen, for all objects.
void SpriteObjectsSetClip(int32_t left, int32_t top, int32_t right, int32_t bottom);
void SpriteObjectGetClip(const SpriteObject* o, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
void SpriteObjectGetPlace(const SpriteObject* o, int32_t* x, int32_t* y, int32_t* layer);
// 1 when the object is drawn (valid frame, layer >= 1), the screen point lies
// inside its clip and strictly inside its frame rectangle. Leaves the draw
// clip set to the object's clip.
int SpriteObjectHitTest(int32_t x, int32_t y, const SpriteObject* o);
void SpriteObjectSetEffect(SpriteObject* o, uint32_t flag);
void SpriteObjectSetEffectAux(SpriteObject* o, uint32_t flag);
void SpriteObjectSetEffectSource(SpriteObject* o, SpriteObject* source);
void SpriteObjectSetBallMap(SpriteObject* o, const BallMapBlock* block);
void SpriteObjectSetRotation(SpriteObject* o, uint32_t flag);
void SpriteObjectSetRotationQuad(SpriteObject* o, uint32_t flag);
void SpriteObjectSetAngle(SpriteObject* o, uint32_t angle);
void SpriteObjectSetDrawCallback(SpriteObject* o, SpriteObjectDrawFn fn);
// Marks the object for redrawing (its palette lookup changed); only objects
// whose set has more than one frame.
void SpriteObjectInvalidate(SpriteObject* o);
// A frame index the object's set really has.
bool SpriteObjectFrameValid(const SpriteObject* o);
