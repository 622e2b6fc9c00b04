// Frame presentation: the composer draws every sprite object and the menus
// into the back buffer and flips; plus the palette upload of 8-bit screens.
#pragma once

// Draws and shows one frame. Not written yet: until the composer lands
// nothing is drawn.
void FramePresent();

// 1 when the screen runs in 8-bit palette mode. Until the display lands no
// screen exists, so 0.
int DisplayIsPalette8();
// Uploads the game palette to the screen, optionally clearing it first. Until
// the display lands there is nothing to upload to.
void DisplayUploadPalette(int clearScreen);
