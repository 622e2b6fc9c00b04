// Hand-made fonts for the text tests: every glyph of the six fonts is a solid
// block of one colour of its own (text sets 10 + glyph, digit sets 110 +
// glyph), written with the font writer under RES\FONT in the working folder,
// and a reader that turns a row of a text image back into characters.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/font_writer.h"
#include "display/fonts.h"
#include "display/text_layers.h"
#include "support/temp_dir.h"

namespace fontfixture {

inline uint8_t GlyphColour(int32_t font, int32_t glyph) {
  return uint8_t(FontGlyphCount(font) == FontDigitSetCount ? 110 + glyph : 10 + glyph);
}

// Palette entries all distinct, so no remap merges two glyph colours.
inline std::vector<uint8_t> Palette() {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 256; ++i) {
    p[i * 3 + 0] = uint8_t((i * 37) & 255);
    p[i * 3 + 1] = uint8_t((i * 91 + 13) & 255);
    p[i * 3 + 2] = uint8_t(i);
  }
  return p;
}

inline std::vector<uint8_t> StripFile(int32_t font) {
  const int32_t n = FontGlyphCount(font);
  const int32_t h = FontAt(font)->glyphHeight;
  std::vector<std::vector<uint8_t>> blocks(static_cast<size_t>(n));
  std::vector<FontWriterGlyph> glyphs(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const int32_t w = FontGlyphList(font)[i].width;
    blocks[size_t(i)].assign(size_t(w * h), GlyphColour(font, i));
    glyphs[size_t(i)] = {blocks[size_t(i)].data(), w, h, 0, 0};
  }
  const std::vector<uint8_t> palette = Palette();
  FontWriterOptions o;
  o.coverage = false;
  o.palette = palette.data();
  std::vector<uint8_t> bytes;
  EXPECT_EQ(FontWriteStrip(font, glyphs.data(), n, o, &bytes), 1);
  return bytes;
}

// File name below the working folder of a font's "RES\FONT\..." path.
inline std::string FileOf(int32_t font) {
  std::string path = FontAt(font)->path;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

inline void WriteAll() {
  for (int32_t f = 0; f < FontCount; ++f) WriteFile(FileOf(f), StripFile(f));
}

// The characters whose blocks cross one row of the image, left to right;
// a run of one colour counts as many glyphs as its length holds. Blanks and
// gaps are not read. The font is the layer's unless named.
inline std::string ReadRow(const TextLayer& t, int32_t row, int32_t* firstX = nullptr, int32_t* endX = nullptr,
                           int32_t font = -1) {
  std::string out;
  if (font < 0) font = int32_t(t.font - FontTable());
  if (firstX) *firstX = -1;
  for (int32_t x = 0; x < t.width;) {
    const uint8_t c = t.pixels[size_t(row) * size_t(t.width) + size_t(x)];
    if (c == 0) {
      ++x;
      continue;
    }
    if (firstX && *firstX < 0) *firstX = x;
    int32_t run = 0;
    while (x + run < t.width && t.pixels[size_t(row) * size_t(t.width) + size_t(x + run)] == c) ++run;
    if (endX) *endX = x + run;
    const int32_t n = FontGlyphCount(font);
    char ch = '?';
    int32_t width = run;
    for (int32_t g = 0; g < n; ++g)
      if (GlyphColour(font, g) == c) {
        ch = char(FontGlyphList(font)[g].code);
        width = FontGlyphList(font)[g].width;
      }
    for (int32_t k = 0; k < (run + width - 1) / width; ++k) out += ch;
    x += run;
  }
  return out;
}

}  // namespace fontfixture
