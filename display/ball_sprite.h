// The ball sprite: its textures with their palette cycling and the radius of
// each perspective frame as measured at load.
//
// Until the ball sprite module lands, cycling reports "not possible" and
// every frame measures radius 0.
#pragma once
#include <cstdint>

// 1 while cycling runs, 0 when not possible.
int BallTextureCycle(int32_t textureSlot, float seconds);
// Circle radius of a ball frame in design pixels.
int32_t BallSpriteFrameRadius(int32_t frame);
