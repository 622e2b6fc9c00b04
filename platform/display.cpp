// Shared parts of the display device interface: mode helpers, the installed
// device and the system palette.
#include "platform/display.h"

namespace {
DisplayDevice* g_display = nullptr;
}

int DisplayMaskBits(uint32_t mask) {
  int n = 0;
  // Each pass clears the lowest set bit, so the loop runs once per set bit: 0x7C00 takes five
  // passes, a zero mask none.
  for (; mask != 0; mask &= mask - 1) ++n;
  return n;
}

int DisplayModeDepth(const DisplayModeDesc& mode) {
  // The masks decide: 5:5:5 sums to 15, 5:6:5 to 16. A 16-bit mode whose masks were left at zero
  // sums to 0 and stays 16.
  if (mode.bitCount == 16 &&
      DisplayMaskBits(mode.redMask) + DisplayMaskBits(mode.greenMask) + DisplayMaskBits(mode.blueMask) == 15)
    return 15;
  return int(mode.bitCount);
}

DisplayModeDesc DisplayModeMake(int width, int height, int depth) {
  DisplayModeDesc m;
  m.width = width;
  m.height = height;
  switch (depth) {
    // The bit count says 16 here, so these masks are what lets DisplayModeDepth give 15 back.
    case 15: m.bitCount = 16; m.redMask = 0x7C00; m.greenMask = 0x3E0; m.blueMask = 0x1F; break;
    case 16: m.bitCount = 16; m.redMask = 0xF800; m.greenMask = 0x7E0; m.blueMask = 0x1F; break;
    case 24:
    case 32: m.bitCount = uint32_t(depth); m.redMask = 0xFF0000; m.greenMask = 0xFF00; m.blueMask = 0xFF; break;
    // Depth 8 lands here, as does any depth not listed above: the number is passed on as given and
    // the masks stay zero.
    default: m.bitCount = uint32_t(depth); break;
  }
  return m;
}

DisplayDevice* DisplayDeviceGet() { return g_display; }
void DisplayDeviceInstall(DisplayDevice* device) { g_display = device; }

void DisplaySystemPalette(DisplayPaletteEntry out[256]) {
  // The twenty colours every palette-based desktop keeps for itself.
  static const uint8_t kLow[10][3] = {
      {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},
      {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
  static const uint8_t kHigh[10][3] = {
      {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
  for (int i = 0; i < 256; ++i) out[i] = DisplayPaletteEntry{};
  for (int i = 0; i < 10; ++i) {
    out[i] = DisplayPaletteEntry{kLow[i][0], kLow[i][1], kLow[i][2], 0};
    // The second ten close the table: i = 0 goes to 246 and i = 9, white, to 255.
    out[246 + i] = DisplayPaletteEntry{kHigh[i][0], kHigh[i][1], kHigh[i][2], 0};
  }
}
