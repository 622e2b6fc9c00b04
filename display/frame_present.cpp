#include "display/frame_present.h"

// Placeholders until the composer and the display land.
void FramePresent() {}

int DisplayIsPalette8() { return 0; }

void DisplayUploadPalette(int) {}
