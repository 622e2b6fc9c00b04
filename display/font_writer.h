// The font writer: makes a font's glyph strip (a one-frame SPRITE file) from
// one small bitmap per glyph, laid out as the font's built-in glyph list
// (display/fonts.h) fixes it, so that the game's tables find every glyph.
//
// Input, for font F: FontGlyphCount(F) glyphs in the order of
// FontGlyphList(F) (FontTextSet or FontDigitSet). Glyph i gets a cell of
// FontGlyphList(F)[i].width columns and F's glyph height rows, at the strip
// column that is the sum of the widths before it. Its bitmap (any size, row
// by row) is placed with its top-left at (x, y) inside the cell; what falls
// outside the cell is cut. A glyph without pixels leaves its cell empty.
//
// Bitmap bytes are either palette indices (0 transparent) or 8-bit coverage
// (0 none, 255 full), which the writer maps onto a ramp of palette indices:
// coverage c > 0 becomes rampFirst + (c * rampLevels - 1) / 255, so full
// coverage is the ramp's last index. FontWriterRampPalette builds a palette
// for such a ramp. The default ramp keeps to the game's entries 10..245: the
// load passes move the system entries 0..9 and 246..255 to other colours.
//
// A text layer draws through the colours of the font it was made with, and
// the side panels print label and digit fonts into one layer: all six fonts
// should carry the same palette.
#pragma once
#include <cstdint>
#include <vector>

struct FontWriterGlyph {
  const uint8_t* pixels;  // width x height bytes; null: an empty cell
  int32_t width, height;
  int32_t x, y;           // the bitmap's top-left inside the cell
};

struct FontWriterOptions {
  bool coverage = true;       // false: the bytes are palette indices
  int32_t rampFirst = 10;     // coverage only: the ramp's indices
  int32_t rampLevels = 236;
  const uint8_t* palette = nullptr;  // 768 bytes RGB; null: FontWriterRampPalette in white
};

// Index 0 black, the ramp's indices from dark to (r, g, b), the rest black.
void FontWriterRampPalette(uint8_t palette[768], uint8_t r, uint8_t g, uint8_t b, int32_t rampFirst,
                           int32_t rampLevels);

// The strip's pixels alone (FontStripWidthFor(font) x glyph height). 0 for
// an unknown font, a wrong glyph count, a bad bitmap size or a ramp that does
// not fit in 1..255.
int FontWriteStripPixels(int32_t font, const FontWriterGlyph* glyphs, int32_t count,
                         const FontWriterOptions& options, std::vector<uint8_t>* pixels);
// The whole SPRITE file, appended to *out, unpacked, with the palette.
int FontWriteStrip(int32_t font, const FontWriterGlyph* glyphs, int32_t count, const FontWriterOptions& options,
                   std::vector<uint8_t>* out);
int FontWriteStripFile(const char* path, int32_t font, const FontWriterGlyph* glyphs, int32_t count,
                       const FontWriterOptions& options);
