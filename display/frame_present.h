// Frame presentation: the entry of every frame, and the display's side of a
// frame (locking the back page, flipping it, the 8-bit palette upload)
// through the display device in use.
#pragma once
#include <cstdint>

// The pending palette upload of an 8-bit screen, then the composer's frame.
void FramePresent();

// Locks the back page and points the screen's frame at it; a lost surface is
// restored first and asks for three full redraws. 0 when nothing can be drawn.
int DisplayBeginFrame();
// Unlocks and flips.
void DisplayEndFrame();
// 1 when the screen runs in 8-bit palette mode.
int DisplayIsPalette8();
// Entries 10..245 of the game palette to the screen's palette; with clear the
// back page is cleared and shown first. Nothing without a palette.
void DisplayUploadPalette(int clearScreen);
