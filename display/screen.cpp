/*
 * Keeps the one screen record, g_screen, which is read through ScreenView and changed through the
 * setters. ScreenSetUp derives the layout and art scale from size, format and design width, so the
 * design size has to be set before it. It also clears the buffer pointers, so surface, background
 * and composition are attached afterwards. ScreenApplyMode can then replace the channel layout
 * with the masks of the actual mode, leaving scale, pitch and buffers as they were.
 */
#include "display/screen.h"
#include "display/screen_testing.h"

#include <cstring>

#include "core/numeric.h"

namespace {

// The scale factors start at 0, so ArtScaleValue gives 0 until a set-up has run.
ScreenState g_screen = {{}, DesignWidthDefault, DesignHeightDefault};

// Gives a channel's shift: 0xF800 gives 11. The zero test is needed because the loop would find no
// set bit to stop at.
int32_t LowestBit(uint32_t mask) {
  if (!mask) return 0;
  int32_t n = 0;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++n;
  }
  return n;
}

int32_t BitCount(uint32_t mask) {
  int32_t n = 0;
  // Each round clears the lowest set bit, so 0x7E0 takes six rounds.
  for (; mask; mask &= mask - 1) ++n;
  return n;
}

}  // namespace

const ScreenState& ScreenView() { return g_screen; }

ScreenState& ScreenStateForTest() { return g_screen; }

void ScreenStateReset() {
  // The reference narrows the clearing to the descriptor; the design size lies outside it and is
  // restored separately.
  ScreenDescriptor& d = g_screen;
  std::memset(&d, 0, sizeof d);
  g_screen.designWidth = DesignWidthDefault;
  g_screen.designHeight = DesignHeightDefault;
}

void ScreenSetMode(int32_t width, int32_t height, PixelFormat format) {
  g_screen.width = width;
  g_screen.height = height;
  g_screen.pixelFormat = format;
}

void ScreenSetSize(int32_t width, int32_t height) {
  g_screen.width = width;
  g_screen.height = height;
}

void ScreenSetUp(int32_t width, int32_t height, PixelFormat format) {
  ScreenSetMode(width, height, format);
  ScreenDescriptorInit(&g_screen);
}

void ScreenApplyMode(int32_t width, int32_t height, int32_t rgbBitCount, uint32_t redMask, uint32_t greenMask,
                     uint32_t blueMask) {
  ScreenDescriptorApplyMode(&g_screen, width, height, rgbBitCount, redMask, greenMask, blueMask);
}

void ScreenSetDesignSize(int32_t width, int32_t height) {
  g_screen.designWidth = width;
  g_screen.designHeight = height;
}

// Uses the stored height, so the size must be set first. The pitch may be wider than the pixels of
// a row: 600 rows of 1664 bytes make 998400.
void ScreenSetSurface(uint8_t* pixels, int32_t pitch) {
  g_screen.pitch = pitch;
  g_screen.frameBytes = g_screen.height * pitch;
  g_screen.frameBuffer = g_screen.surfaceBuffer = pixels;
}

void ScreenDropSurface() { g_screen.frameBuffer = g_screen.surfaceBuffer = nullptr; }

// The surface pointer and frameBytes keep describing the locked page.
void ScreenSetFrame(uint8_t* frame, int32_t pitch) {
  g_screen.frameBuffer = frame;
  g_screen.pitch = pitch;
}

void ScreenSetBackground(uint8_t* background) { g_screen.background = background; }
void ScreenSetComposition(uint8_t* composition) { g_screen.composition = composition; }
void ScreenSetGdiPalette(void* palette) { g_screen.gdiPalette = palette; }
// Changes the flag alone; ArtScaleValue goes on using the stored factor.
void ScreenSetArtScaled(uint32_t artScaled) { g_screen.artScaled = artScaled; }

int32_t PixelFormatBytes(int32_t format) {
  static constexpr int32_t kBytes[5] = {1, 2, 2, 3, 4};
  return format >= 0 && format <= 4 ? kBytes[format] : 0;
}

void ScreenDescriptorInit(ScreenDescriptor* d) {
  // The design width comes from g_screen even when d is another descriptor. Width alone sets the
  // scale: 1024 over 800 gives 1.28, and 0.78125 back.
  const int32_t design = g_screen.designWidth;
  d->artScale = design ? double(d->width) / double(design) : 1.0;
  d->artScaleInverse = d->artScale != 0.0 ? 1.0 / d->artScale : 0.0;
  d->artScaled = d->width != design ? 1u : 0u;
  d->bytesPerPixel = PixelFormatBytes(d->pixelFormat);
  // Wraps rather than overflows for absurd sizes; real ones are at most 1024 x 768 x 4.
  d->pitch = int32_t(uint32_t(d->bytesPerPixel) * uint32_t(d->width));
  d->frameBytes = int32_t(uint32_t(d->pitch) * uint32_t(d->height));
  // Drops the pointers without freeing the buffers, so their owner must still hold them. The GDI
  // palette is kept.
  d->frameBuffer = d->surfaceBuffer = d->background = d->composition = nullptr;
  struct Layout {
    uint32_t mask[3];
    int32_t shift[3], bits[3];
  };
  static constexpr Layout k888 = {{0xFF0000u, 0xFF00u, 0xFFu}, {16, 8, 0}, {8, 8, 8}};
  static constexpr Layout k555 = {{0x7C00u, 0x3E0u, 0x1Fu}, {10, 5, 0}, {5, 5, 5}};
  static constexpr Layout k565 = {{0xF800u, 0x7E0u, 0x1Fu}, {11, 5, 0}, {5, 6, 5}};
  static constexpr Layout kNone = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  const Layout* l = &kNone;
  switch (d->pixelFormat) {
    case Rgb24:
    case Rgb32: l = &k888; break;
    case Rgb555: l = &k555; break;
    case Rgb565: l = &k565; break;
    default: break;
  }
  d->redMask = l->mask[0], d->greenMask = l->mask[1], d->blueMask = l->mask[2];
  d->redShift = l->shift[0], d->greenShift = l->shift[1], d->blueShift = l->shift[2];
  d->redBits = l->bits[0], d->greenBits = l->bits[1], d->blueBits = l->bits[2];
  const bool rgb = l != &kNone;
  // The bits an 8-bit channel loses: 5:6:5 gives 3, 2, 3.
  d->redLoss = rgb ? 8 - l->bits[0] : 0;
  d->greenLoss = rgb ? 8 - l->bits[1] : 0;
  d->blueLoss = rgb ? 8 - l->bits[2] : 0;
}

void ScreenDescriptorApplyMode(ScreenDescriptor* d, int32_t width, int32_t height, int32_t rgbBitCount,
                               uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
  d->width = width;
  d->height = height;
  if (rgbBitCount <= 8) {
    d->pixelFormat = Indexed8;
    d->bytesPerPixel = 1;
    d->redMask = d->greenMask = d->blueMask = 0;
    d->redShift = d->greenShift = d->blueShift = 0;
    d->redBits = d->greenBits = d->blueBits = 0;
    return;
  }
  d->bytesPerPixel = rgbBitCount <= 16 ? 2 : rgbBitCount <= 24 ? 3 : 4;
  d->redMask = redMask, d->greenMask = greenMask, d->blueMask = blueMask;
  d->redShift = LowestBit(redMask), d->greenShift = LowestBit(greenMask), d->blueShift = LowestBit(blueMask);
  d->redBits = BitCount(redMask), d->greenBits = BitCount(greenMask), d->blueBits = BitCount(blueMask);
  if (d->bytesPerPixel == 4) {
    d->pixelFormat = Rgb32;
  } else if (d->bytesPerPixel == 3) {
    d->pixelFormat = Rgb24;
  } else {
    // Both layouts take two bytes, so the masks decide: one six-bit channel is enough for 5:6:5.
    d->pixelFormat = (d->redBits == 6 || d->greenBits == 6 || d->blueBits == 6) ? Rgb565 : Rgb555;
  }
}

int32_t ArtScaleValue(double v) { return SaturateToInt32(v * g_screen.artScale); }

// A round trip can lose a pixel: at scale 1.28, 101 becomes 129, and 129 comes back as 100.
int32_t ArtScaleInverseValue(double v) { return SaturateToInt32(v * g_screen.artScaleInverse); }
