// The paddle: movement towards the cursor, its sprites, salvos and hits.
#pragma once

// Moves and draws the paddle for one frame. Not written yet: until the
// paddle lands this returns at once.
void PaddleUpdate();

// The paddle's three places in the game step: its size (level and half
// width), its movement towards the cursor, and, while it exists, enemy shots
// and diving units against it and the capsules it catches; without a paddle,
// the units that dive past it blow up by themselves. Not written yet: until
// the paddle lands they leave the paddle as it is.
void PaddleSizeStep();
void PaddleMoveStep();
void PaddleHitsAndCatches();
void PaddleAbsentSelfExplode();
