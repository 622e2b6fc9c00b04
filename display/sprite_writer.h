// The SPRITE file writer of the art tools and the tests: frames in any of the
// three packings (with frames kept plain on request), palettes of 6- or 8-bit
// components, and colour-table blocks of either sign. Run-time and reserved
// fields are written as zero.
#pragma once
#include <cstdint>
#include <vector>

struct SpriteWriterFrame {
  int32_t width, height;
  int32_t hotspotX, hotspotY;
  uint8_t keyIndex;
  const uint8_t* pixels;  // width x height, row by row
  bool storePlain;        // keep this frame's plain pixels in a packed file
};

enum class SpriteColourTable {
  None,      // no block: readers build the cube from the palette
  Cube,      // 32768-byte cube, positive size
  Table565,  // 65536-byte table addressed by a 5:6:5 colour, negative size
};

struct SpriteWriterOptions {
  int32_t packing = 0;                 // FramePacking
  bool palette8Bit = true;             // false: components written as 6-bit values (c >> 2)
  const uint8_t* palettes = nullptr;   // paletteCount x 768 bytes
  int32_t paletteCount = 0;
  SpriteColourTable colourTable = SpriteColourTable::None;
  const uint8_t* colourTableData = nullptr;  // 32768 or 65536 bytes
};

// Appends the whole file to *out. 0 for frames the packing cannot hold
// (DeltaRdc needs two or more frames of one size), bad sizes or missing data.
int SpriteWrite(const SpriteWriterFrame* frames, int32_t count, const SpriteWriterOptions& options,
                std::vector<uint8_t>* out);
int SpriteWriteFile(const char* path, const SpriteWriterFrame* frames, int32_t count,
                    const SpriteWriterOptions& options);

// An RDC stream of `length` bytes: packed, or literals only when the packer
// gives up (a colour-table block must be a stream either way).
std::vector<uint8_t> SpriteWriterRdcStream(const uint8_t* bytes, uint32_t length);
