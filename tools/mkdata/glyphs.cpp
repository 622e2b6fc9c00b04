/*
 * Renders text through FreeType into coverage masks and paints those masks into pictures.
 * RenderText and CharAdvance both fetch their face from a cache shared by the whole program, which
 * starts the library and opens each font file on first use. A cached face keeps the size last set
 * on it, so both set the size on every call. DrawText works on a finished GlyphRun alone and does
 * not touch FreeType, so one run can be drawn several times in different colours.
 */
#include "tools/mkdata/glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>

#include "tools/mkdata/mkdata.h"

namespace mkdata {

namespace {

const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

struct FaceCache {
  FT_Library lib = nullptr;
  std::map<Face, FT_Face> faces;
};
FaceCache g_faces;

FT_Face Get(Face f) {
  if (!g_faces.lib && FT_Init_FreeType(&g_faces.lib)) Fail("FreeType", "cannot start");
  auto it = g_faces.faces.find(f);
  if (it != g_faces.faces.end()) return it->second;
  const char* file = "DejaVuSans.ttf";
  switch (f) {
    case Face::Sans: file = "DejaVuSans.ttf"; break;
    case Face::SansBold: file = "DejaVuSans-Bold.ttf"; break;
    case Face::SerifBold: file = "DejaVuSerif-Bold.ttf"; break;
    case Face::Condensed: file = "DejaVuSansCondensed.ttf"; break;
    case Face::CondensedBold: file = "DejaVuSansCondensed-Bold.ttf"; break;
    case Face::MonoBold: file = "DejaVuSansMono-Bold.ttf"; break;
  }
  std::string path = std::string(kFontDir) + file;
  FT_Face face = nullptr;
  if (FT_New_Face(g_faces.lib, path.c_str(), 0, &face)) Fail(path, "cannot open the font (fonts-dejavu-core)");
  // Stored only after a successful open, so the cache does not hold a null face.
  g_faces.faces[f] = face;
  return face;
}

}  // namespace

int CharAdvance(Face face, int pixels, char c) {
  FT_Face f = Get(face);
  FT_Set_Pixel_Sizes(f, 0, FT_UInt(pixels));
  // A character that cannot be loaded counts as half the em size, so at 20 pixels it advances by
  // 10.
  if (FT_Load_Char(f, FT_ULong(uint8_t(c)), FT_LOAD_DEFAULT)) return pixels / 2;
  return int(f->glyph->advance.x >> 6);
}

GlyphRun RenderText(Face face, int pixels, const std::string& text) {
  FT_Face f = Get(face);
  FT_Set_Pixel_Sizes(f, 0, FT_UInt(pixels));
  // Metrics are in 1/64 pixel, hence the shift by 6. FreeType gives the descender as a negative
  // number below the baseline, so it is negated to get a height.
  int ascent = int(f->size->metrics.ascender >> 6), descent = int(-(f->size->metrics.descender >> 6));
  int width = 0;
  // The first pass only measures. It skips the same characters that fail to load as the second
  // pass does, so the mask's width matches what is drawn.
  for (char c : text) {
    if (FT_Load_Char(f, FT_ULong(uint8_t(c)), FT_LOAD_DEFAULT)) continue;
    width += int(f->glyph->advance.x >> 6);
  }
  GlyphRun run;
  // The two extra columns leave one free on each side; the pen below starts at 1 to match.
  run.w = std::max(1, width + 2);
  run.h = ascent + descent + 1;
  run.ascent = ascent;
  run.a.assign(size_t(run.w) * run.h, 0.0f);
  int pen = 1;
  for (char c : text) {
    if (FT_Load_Char(f, FT_ULong(uint8_t(c)), FT_LOAD_RENDER)) continue;
    const FT_Bitmap& b = f->glyph->bitmap;
    // bitmap_top counts upwards from the baseline: with an ascent of 19 and a top of 14 the glyph
    // starts at row 5. bitmap_left can be negative, so parts that fall outside the mask are
    // skipped below.
    int ox = pen + f->glyph->bitmap_left, oy = ascent - f->glyph->bitmap_top;
    for (unsigned y = 0; y < b.rows; ++y)
      for (unsigned x = 0; x < b.width; ++x) {
        int px = ox + int(x), py = oy + int(y);
        if (px < 0 || py < 0 || px >= run.w || py >= run.h) continue;
        float v = b.buffer[y * unsigned(b.pitch) + x] / 255.0f;
        float& d = run.a[size_t(py) * run.w + px];
        // Where neighbouring glyphs overlap, the stronger coverage wins, which keeps the value
        // within 0..1.
        d = std::max(d, v);
      }
    pen += int(f->glyph->advance.x >> 6);
  }
  return run;
}

void DrawText(Picture& p, const GlyphRun& run, int x, int y, Rgb top, Rgb bottom, float outline, float shadow) {
  // Coverage outside the mask reads as 0, so the loops below can probe past its edges for shadow
  // and outline.
  auto cover = [&](int gx, int gy) {
    if (gx < 0 || gy < 0 || gx >= run.w || gy >= run.h) return 0.0f;
    return run.a[size_t(gy) * run.w + gx];
  };
  int r = int(std::ceil(std::max(outline, shadow))) + 1;
  for (int gy = -r; gy < run.h + r; ++gy)
    for (int gx = -r; gx < run.w + r; ++gx) {
      if (shadow > 0) {
        float s = cover(gx - int(shadow), gy - int(shadow));
        if (s > 0) p.Blend(x + gx, y + gy, {0, 0, 0}, s * 0.6f);
      }
      if (outline > 0) {
        float o = 0;
        int ro = int(std::ceil(outline));
        for (int dy = -ro; dy <= ro; ++dy)
          for (int dx = -ro; dx <= ro; ++dx)
            if (dx * dx + dy * dy <= outline * outline + 0.5f) o = std::max(o, cover(gx + dx, gy + dy));
        if (o > 0) p.Blend(x + gx, y + gy, {10, 10, 20}, o);
      }
    }
  // The fill comes last so that it covers the shadow and outline beneath the letter. The colour
  // runs from top in the first row to bottom in the last, with a guard against dividing by zero
  // for a single row.
  for (int gy = 0; gy < run.h; ++gy) {
    Rgb c = Mix(top, bottom, run.h > 1 ? float(gy) / float(run.h - 1) : 0.0f);
    for (int gx = 0; gx < run.w; ++gx) {
      float a = cover(gx, gy);
      if (a > 0) p.Blend(x + gx, y + gy, c, a);
    }
  }
}

}  // namespace mkdata
