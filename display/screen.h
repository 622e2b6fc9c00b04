// The screen descriptor: the one record that tells every pixel-touching part
// of the program the screen's size, pixel format and channel layout, the art
// scale between the 800 x 600 design space and the real screen, and the
// buffers the renderer draws into. Also the pixel formats and the art-scale
// rule (a design value v becomes trunc(v x artScale) on the screen).
#pragma once
#include <cstdint>

enum PixelFormat : int32_t {
  Indexed8 = 0,  // palette index
  Rgb555 = 1,    // 5:5:5, red high, top bit unused
  Rgb565 = 2,    // 5:6:5, red high
  Rgb24 = 3,     // 8:8:8, blue in the lowest byte
  Rgb32 = 4,     // 8:8:8 in the low three bytes, blue lowest
};

struct ScreenDescriptor {
  int32_t width;
  int32_t height;
  int32_t pitch;
  int32_t frameBytes;
  PixelFormat pixelFormat;
  int32_t bytesPerPixel;
  uint32_t redMask, greenMask, blueMask;
  int32_t redShift, greenShift, blueShift;
  int32_t redBits, greenBits, blueBits;
  int32_t redLoss, greenLoss, blueLoss;  // 8 minus the bits, as first set; nothing reads them
  uint32_t artScaled;                    // 1 when width differs from the design width
  double artScale;                       // width / design width
  double artScaleInverse;                // screen positions back to design pixels
  uint8_t* frameBuffer;                  // where the composer draws this frame
  uint8_t* surfaceBuffer;                // the locked back buffer itself
  uint8_t* background;                   // the clean screen-sized picture
  uint8_t* composition;                  // the screen-sized composition buffer
  void* gdiPalette;                      // the logical palette of an 8-bit screen
};

// The module's state: the screen's descriptor and the design size it scales from.
struct ScreenState : ScreenDescriptor {
  int32_t designWidth;   // 800
  int32_t designHeight;  // 600
};
// What every reader of the screen looks at.
const ScreenState& ScreenView();
// All-zero descriptor, design size 800 x 600.
void ScreenStateReset();

// The writers: the start-up and the mode set, the frame's lock, the
// renderer's buffers, the GDI side.
//
// The size and format asked for; nothing else changes.
void ScreenSetMode(int32_t width, int32_t height, PixelFormat format);
void ScreenSetSize(int32_t width, int32_t height);
// The size and format, and every other field derived from them (ScreenDescriptorInit).
void ScreenSetUp(int32_t width, int32_t height, PixelFormat format);
// ScreenDescriptorApplyMode on the screen.
void ScreenApplyMode(int32_t width, int32_t height, int32_t rgbBitCount, uint32_t redMask, uint32_t greenMask,
                     uint32_t blueMask);
void ScreenSetDesignSize(int32_t width, int32_t height);
// A locked page (or the windowed DIB): frame and surface both point at it,
// the frame's bytes follow from the pitch. Null pixels: no page.
void ScreenSetSurface(uint8_t* pixels, int32_t pitch);
// No page any more: frame and surface null, the rest kept.
void ScreenDropSurface();
// Where the composer draws this frame while the page stays locked (a shaken
// frame draws into the composition buffer first).
void ScreenSetFrame(uint8_t* frame, int32_t pitch);
void ScreenSetBackground(uint8_t* background);
void ScreenSetComposition(uint8_t* composition);
void ScreenSetGdiPalette(void* palette);
// Loads that keep a picture's stored size turn the art scale off for their time.
void ScreenSetArtScaled(uint32_t artScaled);

inline constexpr int32_t DesignWidthDefault = 800;
inline constexpr int32_t DesignHeightDefault = 600;

// 1, 2, 2, 3, 4 for the formats 0..4; 0 for any other value.
int32_t PixelFormatBytes(int32_t format);

// Fills every field from width, height and pixelFormat (already set).
void ScreenDescriptorInit(ScreenDescriptor* d);

// What a display mode really has, given as plain facts by whoever set the
// mode: its size, its RGB bit count and its three channel masks. Derives the
// bytes per pixel, shifts, bit counts and the pixel format; keeps the losses,
// the art scale and the pitch. A bit count of 8 or less means a palette mode.
void ScreenDescriptorApplyMode(ScreenDescriptor* d, int32_t width, int32_t height, int32_t rgbBitCount,
                               uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

// trunc(v x artScale), saturated to the 32-bit range.
int32_t ArtScaleValue(double v);
// trunc(v x artScaleInverse): a screen position back in design pixels.
int32_t ArtScaleInverseValue(double v);
