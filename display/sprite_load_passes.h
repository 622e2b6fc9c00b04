// The passes that adapt a loaded sprite set to the screen: the palette
// lookup of high-colour screens, key forcing (palette index 0 becomes the
// transparent index), moving pixels off the system colours, the remap to the
// common palette, the rescale by the art scale, the crop, and the measuring
// and cutting of the ball's circle. Passes that change pixels unpack a
// packed set first and pack it again in its mode afterwards.
#pragma once
#include <cstdint>

struct SpriteSet;

inline constexpr int32_t SpriteRadiusTableSize = 256;

struct SpritePassState {
  int32_t ballFrameRadii[SpriteRadiusTableSize];    // screen pixels, per ball frame
  int32_t circleFrameRadii[SpriteRadiusTableSize];  // design pixels, per frame
};
const SpritePassState& SpritePassView();
void SpritePassStateReset();

// Builds the 256-entry lookup for the screen's format into *out (owned by
// the set); null and success on an 8-bit screen.
int SpriteSetBuildLut(void** out, const uint8_t* palette);
int SpriteSetForceKey(SpriteSet* set, uint8_t key);
int SpriteSetRemapSystemColours(SpriteSet* set);
int SpriteSetRemapCommon(SpriteSet* set, int32_t option);
int SpriteSetRescale(SpriteSet* set);
int SpriteSetCrop(SpriteSet* set);
void SpriteSetMeasureCircle(SpriteSet* set);
void SpriteSetMeasureRadii(SpriteSet* set, int32_t x, int32_t y);
void SpriteSetClipCircle(SpriteSet* set);
int32_t SpriteFindNearestPixel(const uint8_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y,
                               uint8_t key);
int SpriteSetTint(SpriteSet* set, int32_t dr, int32_t dg, int32_t db);
