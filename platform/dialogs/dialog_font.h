// The dialogs' one font: printable ASCII (32..126) as coverage bitmaps,
// rendered from DejaVu Sans at build time. Other bytes draw as '?'.
#pragma once
#include <cstdint>

struct GlyphRecord {
  uint32_t offset;  // into the coverage bytes
  uint32_t width, rows;
  int32_t left, top;  // bearing from the pen: right, up from the baseline
  int32_t advance;
};

const GlyphRecord& DialogFontGlyph(unsigned char ch);
// Coverage 0..255 of the glyph's pixel (col, row).
uint8_t DialogFontCoverage(const GlyphRecord& glyph, uint32_t col, uint32_t row);
int32_t DialogFontAscent();
int32_t DialogFontHeight();
// Width in pixels of the first `length` bytes of text (length < 0: all).
int32_t DialogFontTextWidth(const char* text, int32_t length = -1);
