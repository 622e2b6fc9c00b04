// The six font strips, rendered from DejaVu into the cells that the game's
// glyph tables fix (display/fonts.h), all with one palette: a coverage ramp
// from dark to the HUD's warm white.
//
// The game prints a text font glyph by glyph, each advancing by its cell
// width, so those widths must be the face's own advances (and the space the
// face's space) for words and letters to sit as the face sets them; the
// tool refuses a table that disagrees and says which widths the face wants.
// The digit fonts keep their fixed cells: a glyph is centred in its cell and
// drawn narrower when the face's glyph would not fit.
#include <algorithm>
#include <cmath>

#include "display/font_writer.h"
#include "display/fonts.h"
#include "tools/mkdata/glyphs.h"
#include "tools/mkdata/mkdata.h"

namespace mkdata {

namespace {

struct FontSource {
  std::string face;
  double size = 0;   // em size in pixels
  int baseline = 0;  // rows from the cell's top to the baseline
};

int Pixels(int32_t length64) { return (length64 + 32) >> 6; }

bool IsTextFont(int32_t id) { return FontGlyphCount(id) == FontTextSetCount; }

// The table's widths against the face's advances; a failure lists the
// widths the face asks for, in strip order, ready for the table.
void CheckTextWidths(int32_t id, const FontSource& src, GlyphFace& face) {
  const Font* font = FontAt(id);
  const FontGlyph* list = FontGlyphList(id);
  std::string want, wrong;
  for (int32_t i = 0; i < FontGlyphCount(id); ++i) {
    const int a = Pixels(face.Advance64(list[i].code, GlyphHinting::Light));
    want += (i ? ", " : "") + std::to_string(a);
    if (a != list[i].width)
      wrong += std::string(wrong.empty() ? "" : ", ") + char(list[i].code) + " " + std::to_string(list[i].width);
  }
  const int space = Pixels(face.Advance64(' ', GlyphHinting::Light));
  if (space != font->spaceWidth) wrong += std::string(wrong.empty() ? "" : ", ") + "space " + std::to_string(font->spaceWidth);
  if (!wrong.empty())
    Fail(font->path, "the game's widths (" + wrong + ") are not those of " + src.face + " at " +
                         std::to_string(src.size) + " px: it wants " + want + ", space " + std::to_string(space));
}

// A glyph placed in its cell; squeezed sideways first when it is wider.
GlyphImage CellGlyph(GlyphFace& face, uint8_t code, int cell, int* x) {
  GlyphImage g;
  face.SetWidthScale(1.0);
  face.Render(code, GlyphHinting::Light, &g);
  for (double scale = 1.0; g.width > cell && scale > 0.3;) {
    scale *= double(cell) / double(g.width);
    face.SetWidthScale(scale);
    face.Render(code, GlyphHinting::Light, &g);
  }
  face.SetWidthScale(1.0);
  // The advance's box centred in the cell, the ink kept inside it.
  const int at = (cell - Pixels(g.advance64)) / 2 + g.left;
  *x = std::clamp(at, 0, std::max(0, cell - g.width));
  return g;
}

void WriteSheet(int32_t id, const std::vector<FontWriterGlyph>& glyphs, const FontWriterOptions& o,
                const uint8_t* palette) {
  std::vector<uint8_t> strip;
  FontWriteStripPixels(id, glyphs.data(), int32_t(glyphs.size()), o, &strip);
  const int w = FontStripWidthFor(id), h = FontAt(id)->glyphHeight, z = 3;
  std::vector<uint8_t> rgb(size_t(w) * z * h * z * 3, 40);
  for (int y = 0; y < h * z; ++y)
    for (int x = 0; x < w * z; ++x) {
      const uint8_t v = strip[size_t(y / z) * w + x / z];
      for (int c = 0; c < 3; ++c) rgb[(size_t(y) * w * z + x) * 3 + c] = v ? palette[v * 3 + c] : 40;
    }
  WritePng(SheetName(FontAt(id)->path), w * z, h * z, rgb);
}

}  // namespace

void BuildFonts(const std::string& src, Output& out) {
  std::map<int, FontSource> sources;
  uint8_t colour[3] = {255, 235, 190};
  for (const Line& l : ReadLines(src, "fonts.txt")) {
    const std::string& k = l.Word(0);
    if (k == "colour") {
      for (int i = 0; i < 3; ++i) colour[i] = uint8_t(std::clamp(l.Int(i + 1), 0, 255));
      continue;
    }
    // FILE FACE SIZE BASELINE
    l.NeedWords(4);
    int id = -1;
    for (int f = 0; f < FontCount; ++f)
      if (k == FontAt(f)->path) id = f;
    if (id < 0) Fail(l.Where(), "'" + k + "' is not one of the game's fonts");
    sources[id] = {l.words[1], l.Number(2), l.Int(3)};
  }
  FontsReset();
  uint8_t palette[768];
  FontWriterRampPalette(palette, colour[0], colour[1], colour[2], 10, 236);
  for (int id = 0; id < FontCount; ++id) {
    const Font* font = FontAt(id);
    auto it = sources.find(id);
    if (it == sources.end()) Fail(src + "/fonts.txt", std::string("no line for ") + font->path);
    const FontSource& s = it->second;
    GlyphFace& face = DejaVu(s.face);
    if (!face.SetSize(s.size)) Fail(s.face, "refuses the size " + std::to_string(s.size));
    if (IsTextFont(id)) CheckTextWidths(id, s, face);
    const FontGlyph* list = FontGlyphList(id);
    const int32_t count = FontGlyphCount(id);
    std::vector<GlyphImage> images(static_cast<size_t>(count));
    std::vector<FontWriterGlyph> glyphs(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      int x = 0;
      images[i] = CellGlyph(face, list[i].code, list[i].width, &x);
      const GlyphImage& g = images[i];
      glyphs[i] = {g.coverage.empty() ? nullptr : g.coverage.data(), g.width, g.height, x, s.baseline - g.top};
    }
    FontWriterOptions o;
    o.palette = palette;
    std::vector<uint8_t> bytes;
    if (!FontWriteStrip(id, glyphs.data(), count, o, &bytes)) Fail(font->path, "the font writer refused the glyphs");
    out.Add(font->path, bytes);
    if (!g_sheetDir.empty()) WriteSheet(id, glyphs, o, palette);
  }
}

}  // namespace mkdata
