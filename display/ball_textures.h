// The ball textures and the sphere painter: the four texture slots (SCREEN
// pictures; slot 0 the normal ball, slot 1 the fireball), the distance and
// stretch tables every load rebuilds, the offset wrap, the palette cycling
// through a brightness-ordered ring, and the painter that maps a texture
// onto a ball frame, mixing each texel with the frame's shading level
// through the colour-mix table.
//
// The balls module needs each texture's size to roll it: it hands in a
// reporter at start-up (the display layer cannot call gameplay).
#pragma once
#include <cstdint>

#include "display/ball_map.h"
#include "display/small_pictures.h"

inline constexpr int32_t BallTextureSlotCount = 4;
inline constexpr int32_t BallSphereSize = 128;
inline constexpr int32_t BallStretchColumns = 256;
inline constexpr int32_t BallCycleListMax = 235;  // when the ring is extended back
inline constexpr float BallCyclePeriod = 0.01f;   // seconds per step

struct BallTexture {
  IndexedImage image;    // as shown
  uint32_t cycleReady;   // the cycle tables are built
  float cycleTimer;      // seconds
  int32_t cycleLength;   // L
  uint8_t used[256];     // palette indices that occur
  uint8_t cycleList[256];
  uint32_t direction;    // 1 forward, 0 backward
  int32_t step;          // 0..L - 1
  uint8_t* remap;        // L x 256: table s maps an index to its colour at step s
  IndexedImage base;     // the untouched pixels
};

struct BallSphereTables {
  float distance[BallSphereSize][BallSphereSize];  // sqrt(a^2 + b^2)
  float stretch[BallSphereSize][BallStretchColumns];  // (a / b)^2 + 0.25, column 0 unused
};

typedef void (*BallTextureExtentFn)(uint32_t slot, int32_t width, int32_t height);

struct BallTextureModule {
  BallTexture slots[BallTextureSlotCount];
  BallSphereTables sphere;
  BallTextureExtentFn extent;  // told every loaded texture's size
};
const BallTextureModule& BallTexturesView();
// Frees every texture and its cycle tables; the reporter stays.
void BallTexturesReset();
// Also tells it the size of every texture already loaded.
void BallTextureSetExtentReporter(BallTextureExtentFn fn);

// 1 loaded; 0 for a slot of 4 or more or a file that does not read.
int BallTextureLoad(uint32_t slot, const char* name);
// Brings the angle into [0, 2 pi) and u, v within half the texture's size.
void BallTextureWrap(BallMapBlock* block, const IndexedImage* texture);
// 1 while cycling runs, 0 for a bad or empty slot or a failed allocation.
int BallTextureCycle(int32_t slot, float seconds);
// The byte at (u, v); 0 outside the picture or without pixels.
uint8_t BallTextureTexel(const IndexedImage* image, int32_t u, int32_t v);

// Copies the frame into the work buffer and paints the sphere there when the
// block's radius is above 0.
void BallMapShade(int32_t width, int32_t height, const uint8_t* frame, uint8_t key, uint8_t* work,
                  const BallMapBlock* block);
// The sphere painted from src (the shading levels) into dst.
void BallMapPaint(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, uint8_t key,
                  const BallMapBlock* block);
