// Conversion of a page in one of the five screen formats to 32-bit pixels
// (0xAARRGGBB in a 32-bit word, alpha opaque) or to red, green, blue bytes.
// Both display devices present and capture through it. 8-bit pages go
// through a table made from the palette; 16-, 24- and 32-bit pages through
// plain loops that the compiler turns into vector code (for 16 bits that
// measured faster than a table per byte, which cannot be vectorised).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/display.h"

// The five formats, numbered as the renderer numbers its pixel formats.
enum DisplayFormat : int {
  kDisplayIndexed8 = 0,
  kDisplayRgb555 = 1,
  kDisplayRgb565 = 2,
  kDisplayRgb24 = 3,
  kDisplayRgb32 = 4,
};

// The format of a mode (-1 for one no format matches).
int DisplayFormatOf(const DisplayModeDesc& mode);
// Bytes per pixel of a format (0 for an unknown one).
int DisplayFormatBytes(int format);

class DisplayConverter {
 public:
  DisplayConverter();
  // The palette that 8-bit pages are shown through.
  void SetPalette(const DisplayPaletteEntry palette[256]);
  void SetPaletteRange(int first, int count, const DisplayPaletteEntry* entries);

  // Converts width x height pixels of format from src (rows srcPitch bytes
  // apart) to 32-bit pixels at dst (rows dstPitch bytes apart).
  void ToXrgb(int format, const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, int width,
              int height) const;
  // The same to red, green, blue bytes.
  void ToRgb(int format, const uint8_t* src, int srcPitch, uint8_t* dst, int dstPitch, int width,
             int height) const;

  // One pixel value, the reference the row loops are checked against.
  static uint32_t PixelToXrgb(int format, uint32_t pixel);

 private:
  uint32_t palette_[256];
};
