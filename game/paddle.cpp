#include "game/paddle.h"

// Placeholders until the paddle lands.
void PaddleUpdate() {}
void PaddleSizeStep() {}
void PaddleMoveStep() {}
void PaddleHitsAndCatches() {}
void PaddleAbsentSelfExplode() {}
