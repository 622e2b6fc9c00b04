#include "display/ball_sprite.h"

int BallTextureCycle(int32_t, float) { return 0; }
int32_t BallSpriteFrameRadius(int32_t) { return 0; }
