// Frame presentation: the entry of every frame. The display's side of a
// frame (locking the back page, flipping it, the 8-bit palette upload) is
// the display module's, which this header brings along for its callers.
#pragma once
#include <cstdint>

#include "display/display.h"

// The pending palette upload of an 8-bit screen, then the composer's frame.
void FramePresent();
