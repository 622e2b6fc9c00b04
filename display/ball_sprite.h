// The ball sprite: the composite ball-set loader (the main file and up to
// three layer files lined up into one set with a coverage mask and a work
// buffer the painter draws into), the lens table of its second layer, the
// radius of each perspective frame as measured at load, the sprite-memory
// touch, and the circle set-up and nearest-free-colour search that the game
// never calls. The textures and the painter are in display/ball_textures.h.
#pragma once
#include <cstdint>

#include "display/ball_textures.h"

struct SpriteSet;

inline constexpr int32_t BallSetMaxFrames = 1024;

// 1 loaded. Null or empty layer names count as none. On failure before the
// lens table the target is left empty.
int SpriteSetLoadComposite(SpriteSet* target, const char* main, const char* layer1, const char* layer2,
                           const char* layer3);
// A new table of i32 background displacements, one per pixel of the largest
// frame (MemAlloc, owned by the caller), or null.
int32_t* SpriteSetBuildLens(const SpriteSet* set);
// Circle radius of a ball frame in screen pixels; 0 for a frame not measured.
int32_t BallSpriteFrameRadius(int32_t frame);
// Reads every byte of every frame buffer of every set; the sum, so the reads stay.
uint32_t SpriteSetsTouch();
void SpriteCircleSetup(int32_t x, int32_t y, int32_t r);
// The nearest game colour (10..245) whose flag is 0; 10 when all are excluded.
int32_t PaletteNearestFree(const uint8_t* flags, int32_t index);
