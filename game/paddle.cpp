#include "game/paddle.h"

// Placeholder until the paddle lands.
void PaddleUpdate() {}
