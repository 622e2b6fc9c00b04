// Play-table projection: the table's camera, and play-plane points into the
// table's 3-D world (the camera then puts them on the screen, with the depth
// as the sprite layer).
#pragma once
#include <cstdint>

#include "display/camera.h"

// The camera of the play table, loaded once at start-up (1 when loaded).
int PlayCameraLoad(const char* file);
const CameraRecord& PlayCameraView();

// Play-plane (x, y) and a height above the table into world coordinates.
WorldPoint PlayfieldToWorld(float x, float y, float height);
