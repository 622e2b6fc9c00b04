/*
 * Serves glyph records, coverage bytes and text widths from the generated font tables.
 */
#include "platform/dialogs/dialog_font.h"

#include <cstring>

namespace {
#include "dialog_font_data.inc"
}  // namespace

const GlyphRecord& DialogFontGlyph(unsigned char ch) {
  if (ch < 32 || ch > 126) ch = '?';
  // The table starts at the space character, so 'A' (65) is record 33.
  return kGenGlyphs[ch - 32];
}

uint8_t DialogFontCoverage(const GlyphRecord& glyph, uint32_t col, uint32_t row) {
  if (col >= glyph.width || row >= glyph.rows) return 0;
  return kGenBits[glyph.offset + row * glyph.width + col];
}

int32_t DialogFontAscent() { return kGenAscent; }
int32_t DialogFontHeight() { return kGenHeight; }

int32_t DialogFontTextWidth(const char* text, int32_t length) {
  if (!text) return 0;
  const size_t n = length < 0 ? std::strlen(text) : size_t(length);
  int32_t w = 0;
  // A null byte ends the text even when length is larger, so length is an upper bound.
  for (size_t i = 0; i < n && text[i]; ++i) w += DialogFontGlyph(static_cast<unsigned char>(text[i])).advance;
  return w;
}
