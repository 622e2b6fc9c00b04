// The ball map: the seven words the ball painter reads for one ball sprite
// (texture slot, radius, centre and texture offsets). Gameplay keeps one in
// each ball record; the sprite object holds a filled copy each frame.
#pragma once
#include <cstdint>

struct BallMapBlock {
  int32_t textureSlot;
  int32_t radius;
  int32_t centreX;
  int32_t centreY;
  float u;
  float v;
  float angle;
};
static_assert(sizeof(BallMapBlock) == 28);
