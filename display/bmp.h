// 8-bit BMP files (the published Windows bitmap layout, little-endian): the
// reader into a plain top-down pixel buffer with its palette, the reader into
// a GDI bitmap of a chosen size, and the writer. The game itself uses none of
// them; the art tools and SpriteSetLoadBitmaps do.
//
// Layout: a 14-byte file header ("BM", file size, reserved, pixel offset),
// a 40-byte info header (size, width, height > 0 for bottom-up rows,
// planes, bit count, compression, image size, resolutions, colours used,
// colours important), the colour table (blue, green, red, 0 per entry), then
// the rows, bottom row first, each padded to a multiple of 4 bytes.
#pragma once
#include <cstdint>

#include "display/small_pictures.h"

inline constexpr uint32_t BmpHeaderBytes = 54;
inline constexpr uint32_t BmpWrittenPixelOffset = 1078;  // headers and 256 colours

struct BmpState {
  uint8_t palette[768];  // BmpPalette: red, green, blue of the last file read
  const char* error;     // why the last load failed, null after a good one
};
const BmpState& BmpView();
void BmpStateReset();
inline const uint8_t* BmpPalette() { return BmpView().palette; }
// The message of the last failed load ("" when none).
const char* BmpLastError();

// Width rounded up to a multiple of 4.
inline uint64_t BmpPaddedRow(uint64_t width) { return (width + 3u) & ~uint64_t(3); }

// Reads an 8-bit uncompressed BMP; the pixels (width x height, top row
// first, MemAlloc: the caller frees them with MemFree) or null, with the
// palette in BmpPalette.
uint8_t* BmpLoad8(const char* name, int32_t* outWidth, int32_t* outHeight);
// The same from bytes in memory.
uint8_t* BmpParse8(const uint8_t* bytes, uint32_t size, int32_t* outWidth, int32_t* outHeight);
// Writes an 8-bit BMP of the image with a palette of 6-bit components
// (256 x 3 bytes). 1 or 0.
int BmpSave8(const IndexedImage* image, const uint8_t* palette, const char* name);
