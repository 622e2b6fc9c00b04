// The paddle: movement towards the cursor, its sprites, salvos and hits.
#pragma once

// Moves and draws the paddle for one frame. Not written yet: until the
// paddle lands this returns at once.
void PaddleUpdate();
