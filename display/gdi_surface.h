// Where the renderer meets GDI instead of the flip chain: the GDI side of the
// screen made at start-up (the logical palette of an 8-bit screen that the
// dialogs show the capture with, the high-colour load setting, and for the
// windowed presentation a DIB that serves as the frame), the main window's
// device context, the copies from GDI bitmaps and from the DIB to the window,
// the 5:5:5 colour-cube lookup, and the reader of an 8-bit BMP into a GDI
// bitmap.
//
// The window's device context is a picture of the window (red, green, blue
// rows) on the display device in use: drawing into it changes the picture,
// releasing it puts the picture on the screen while the screen is GDI's
// (handed over to a dialog, or the windowed presentation).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/display.h"

inline constexpr uint8_t GdiPaletteNoCollapse = 0x04;  // PC_NOCOLLAPSE

// A logical palette: 256 entries behind a header of version 0x300, count 256.
struct GdiLogPaletteRecord {
  uint16_t version;
  uint16_t count;
  DisplayPaletteEntry entries[256];
};

// The GDI palette made from a logical palette; the screen descriptor's
// gdiPalette points at one.
struct GdiPalette {
  DisplayPaletteEntry entries[256];
};

// A device context: the picture it draws into and the palette selected.
struct GdiDc {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const GdiPalette* palette = nullptr;
  int acquired = 0;
  int painting = 0;  // got for a paint (BeginPaint) rather than at any time
};

// The header of the DIB of the windowed presentation.
struct GdiDibHeader {
  int32_t width;
  int32_t height;  // positive: rows bottom-up in GDI's coordinates
  int32_t bitCount;
  DisplayPaletteEntry colours[256];  // 8-bit DIBs: blue, green, red order is the file's concern
};

struct GdiSurfaceState {
  GdiLogPaletteRecord logPalette;  // GdiLogPalette
  GdiDibHeader dibHeader;
  uint8_t* dib;                    // GdiDib pixels (windowed presentation only)
  int32_t dibPitch;
  GdiDc windowDc;                  // WindowDc
};
const GdiSurfaceState& GdiSurfaceView();
// Frees the DIB and the screen's GDI palette, clears the rest.
void GdiSurfaceStateReset();
// The logical palette's header as the start-up writes it.
void GdiLogPaletteInitHeader();

void GdiSurfaceInit();
void GdiSurfaceDestroy();

// The main window's device context (painting: for a paint). The window's
// picture starts as what the screen shows.
GdiDc* WindowDcAcquire(int painting);
void WindowDcRelease(int painting);

// The whole bitmap into dc at (x, y), clipped to it. 0 for a null bitmap.
int GdiBitmapBlit(GdiDc* dc, const GdiBitmap* bitmap, int32_t x, int32_t y);
// Windowed presentation: the inclusive rectangle of the DIB to the window.
void GdiBlitRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

// The colour cube's entry for 5-bit red, green and blue; 0 without a cube.
uint8_t ColourCubeLookup555(uint32_t red, uint32_t green, uint32_t blue);

// Reads an 8-bit BMP into a bitmap of width x height (resampled when the
// file's size differs), its palette selected into dc. Null on any failure;
// the caller deletes the bitmap.
GdiBitmap* BmpLoadToDib(GdiDc* dc, const char* name, int32_t width, int32_t height);
