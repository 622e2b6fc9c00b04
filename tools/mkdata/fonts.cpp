// The six font strips, rendered from DejaVu through FreeType into the cells
// that the game's glyph tables fix (display/fonts.h), all with one palette:
// a coverage ramp from dark to the HUD's warm white.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "display/font_writer.h"
#include "display/fonts.h"
#include "tools/mkdata/mkdata.h"

namespace mkdata {

namespace {

// A copy of one rendered glyph, with rows packed without padding. FreeType reuses its glyph slot
// at the next load, so the pixels have to be taken out before then.
struct Bitmap {
  std::vector<uint8_t> px;
  int w = 0, h = 0, left = 0, top = 0;
};

struct FontSource {
  std::string face;
  float size = 0;      // em size in pixels
  int baseline = 0;    // rows from the cell's top to the baseline
};

Bitmap Glyph(FT_Face face, char c) {
  Bitmap b;
  // A character that cannot be loaded yields an empty bitmap, which BuildFonts passes on as a null
  // pointer with zero size.
  if (FT_Load_Char(face, FT_ULong(uint8_t(c)), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT)) return b;
  const FT_Bitmap& bm = face->glyph->bitmap;
  b.w = int(bm.width), b.h = int(bm.rows), b.left = face->glyph->bitmap_left, b.top = face->glyph->bitmap_top;
  b.px.resize(size_t(b.w) * b.h);
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x) b.px[size_t(y) * b.w + x] = bm.buffer[y * bm.pitch + x];
  return b;
}

}  // namespace

// Reads all of fonts.txt before rendering anything, so the colour line may stand anywhere in it.
// Each font's glyphs are then rendered, placed in their cells and handed to the font writer.
void BuildFonts(const std::string& src, Output& out) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) Fail("FreeType", "cannot start");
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
    // The first word has to equal the path of a known font exactly. Two lines for one font are
    // accepted, and the later one counts.
    int id = -1;
    for (int f = 0; f < FontCount; ++f)
      if (k == FontAt(f)->path) id = f;
    if (id < 0) Fail(l.Where(), "'" + k + "' is not one of the game's fonts");
    sources[id] = {l.words[1], float(l.Number(2)), l.Int(3)};
  }
  FontsReset();
  uint8_t palette[768];
  FontWriterRampPalette(palette, colour[0], colour[1], colour[2], 10, 236);
  for (int id = 0; id < FontCount; ++id) {
    const Font* font = FontAt(id);
    auto it = sources.find(id);
    // Each font needs its line; there is no default face or size to fall back on.
    if (it == sources.end()) Fail(src + "/fonts.txt", std::string("no line for ") + font->path);
    std::string path = "/usr/share/fonts/truetype/dejavu/" + it->second.face;
    FT_Face face;
    if (FT_New_Face(lib, path.c_str(), 0, &face)) Fail(path, "cannot open the font (fonts-dejavu-core)");
    // FreeType takes the size in 1/64 points, and at 72 dpi a point is one pixel: a size of 13.5
    // is passed as 864.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(it->second.size * 64.0f), 72, 72);
    const FontGlyph* list = FontGlyphList(id);
    int count = FontGlyphCount(id);
    // Sized once and not grown afterwards, because glyphs keeps pointers into these bitmaps until
    // both strip calls below are done.
    std::vector<Bitmap> bitmaps(static_cast<size_t>(count));
    std::vector<FontWriterGlyph> glyphs(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      bitmaps[i] = Glyph(face, char(list[i].code));
      const Bitmap& b = bitmaps[i];
      int cell = list[i].width;
      // Centred in its cell, resting on the font's baseline.
      glyphs[i] = {b.px.empty() ? nullptr : b.px.data(), b.w, b.h, (cell - b.w) / 2, it->second.baseline - b.top};
    }
    FontWriterOptions o;
    o.palette = palette;
    std::vector<uint8_t> bytes;
    if (!FontWriteStrip(id, glyphs.data(), count, o, &bytes)) Fail(font->path, "the font writer refused the glyphs");
    out.Add(font->path, bytes);
    // The contact sheet is optional: every strip pixel becomes a 3 by 3 block, so sheet columns 0
    // to 2 all read strip column 0. Index 0 is shown as the dark grey 40 and not in its palette
    // colour.
    if (!g_sheetDir.empty()) {
      std::vector<uint8_t> strip;
      FontWriteStripPixels(id, glyphs.data(), count, o, &strip);
      int w = FontStripWidthFor(id), h = font->glyphHeight, z = 3;
      std::vector<uint8_t> rgb(size_t(w) * z * h * z * 3, 40);
      for (int y = 0; y < h * z; ++y)
        for (int x = 0; x < w * z; ++x) {
          uint8_t v = strip[size_t(y / z) * w + x / z];
          for (int c = 0; c < 3; ++c) rgb[(size_t(y) * w * z + x) * 3 + c] = v ? palette[v * 3 + c] : 40;
        }
      WritePng(SheetName(font->path), w * z, h * z, rgb);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
}

}  // namespace mkdata
