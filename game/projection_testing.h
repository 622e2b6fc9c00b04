// Test access to the play camera: a test that needs a camera of its own
// (seeing the whole table, or mapping the plane 1:1) writes it here.
#pragma once
#include "display/camera.h"

CameraRecord& PlayCameraStateForTest();
