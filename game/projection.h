// Play-table projection: play-plane points into the table's 3-D world and
// through the camera onto the screen (position and depth, the depth being the
// sprite layer), and the per-frame placement of the ball sprites.
#pragma once
#include <cstdint>

#include "display/camera.h"

// The camera of the play table, loaded once at start-up (1 when loaded).
int PlayCameraLoad(const char* file);
const CameraRecord& PlayCameraView();

// Play-plane (x, y) and a height above the table into world coordinates.
WorldPoint PlayfieldToWorld(float x, float y, float height);

// Places the 16 ball sprites with their perspective frames, trails and ball
// maps (end of the game step).
void BallUpdateSprites();
// Per-slot times of the last trail back to 0.
void BallViewsReset();
