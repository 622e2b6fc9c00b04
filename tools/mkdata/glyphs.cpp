/*
 * Turns strings into coverage masks and blends those into pictures. RenderText fetches a face
 * through DejaVu, sets its size, places the glyphs along a pen and merges them into one GlyphRun;
 * DrawText then needs only that run. Opened faces are kept and shared by all callers, so the size
 * set on one stays until the next SetSize, and each user must set its own before rendering.
 */
#include "tools/mkdata/glyphs.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "tools/mkdata/mkdata.h"

namespace mkdata {

namespace {

const char* FaceFile(Face f) {
  switch (f) {
    case Face::Sans: return "DejaVuSans.ttf";
    case Face::SansBold: return "DejaVuSans-Bold.ttf";
    case Face::SerifBold: return "DejaVuSerif-Bold.ttf";
    case Face::Condensed: return "DejaVuSansCondensed.ttf";
    case Face::CondensedBold: return "DejaVuSansCondensed-Bold.ttf";
    case Face::MonoBold: return "DejaVuSansMono-Bold.ttf";
  }
  return "DejaVuSans.ttf";
}

}  // namespace

// The reference stays good until the program ends, since map entries do not move and none is
// removed.
GlyphFace& DejaVu(const std::string& file) {
  static std::map<std::string, std::unique_ptr<GlyphFace>> faces;
  std::unique_ptr<GlyphFace>& face = faces[file];
  if (!face) {
    const std::string path = "/usr/share/fonts/truetype/dejavu/" + file;
    std::string why;
    face = GlyphFace::Open(path, &why);
    if (!face) Fail(path, why + " (fonts-dejavu-core)");
  }
  return *face;
}

GlyphRun RenderText(Face face, int pixels, const std::string& text) {
  GlyphFace& f = DejaVu(FaceFile(face));
  if (!f.SetSize(pixels)) Fail(FaceFile(face), "refuses the size " + std::to_string(pixels));
  int ascent = f.Ascender64() >> 6, descent = f.Descender64() >> 6;
  // Pen positions in 26.6, kerned pair by pair as a typesetter sets them.
  std::vector<GlyphImage> glyphs(text.size());
  std::vector<int32_t> pens(text.size());
  // The pen starts one pixel in (64 in 26.6 units), leaving room for a first glyph that reaches
  // left of its origin.
  int32_t pen = 64;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint32_t c = uint8_t(text[i]);
    if (i > 0) pen += f.Kerning64(uint8_t(text[i - 1]), c);
    pens[i] = pen;
    if (f.Render(c, GlyphHinting::Normal, &glyphs[i])) pen += glyphs[i].advance64;
  }
  GlyphRun run;
  // Rounded up plus a spare column: a pen ending at 700 gives 11 + 1 = 12.
  run.w = std::max(1, ((pen + 63) >> 6) + 1);
  run.h = ascent + descent + 1;
  run.ascent = ascent;
  run.a.assign(size_t(run.w) * run.h, 0.0f);
  for (size_t i = 0; i < text.size(); ++i) {
    const GlyphImage& g = glyphs[i];
    // The pen is rounded to the nearest pixel only here, so rounding errors do not add up along
    // the string.
    int ox = ((pens[i] + 32) >> 6) + g.left, oy = ascent - g.top;
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        int px = ox + x, py = oy + y;
        if (px < 0 || py < 0 || px >= run.w || py >= run.h) continue;
        float v = g.coverage[size_t(y) * g.width + x] / 255.0f;
        float& d = run.a[size_t(py) * run.w + px];
        // The larger coverage wins, so overlapping neighbours never exceed 1.
        d = std::max(d, v);
      }
  }
  return run;
}

void DrawText(Picture& p, const GlyphRun& run, int x, int y, Rgb top, Rgb bottom, float outline, float shadow) {
  auto cover = [&](int gx, int gy) {
    if (gx < 0 || gy < 0 || gx >= run.w || gy >= run.h) return 0.0f;
    return run.a[size_t(gy) * run.w + gx];
  };
  // The margin lets shadow and outline reach beyond the mask, where cover gives 0.
  int r = int(std::ceil(std::max(outline, shadow))) + 1;
  for (int gy = -r; gy < run.h + r; ++gy)
    for (int gx = -r; gx < run.w + r; ++gx) {
      if (shadow > 0) {
        float s = cover(gx - int(shadow), gy - int(shadow));
        if (s > 0) p.Blend(x + gx, y + gy, {0, 0, 0}, s * 0.6f);
      }
      if (outline > 0) {
        // The strongest coverage within a disc: outline 1 takes the four direct neighbours, 1.5
        // the diagonals too.
        float o = 0;
        int ro = int(std::ceil(outline));
        for (int dy = -ro; dy <= ro; ++dy)
          for (int dx = -ro; dx <= ro; ++dx)
            if (dx * dx + dy * dy <= outline * outline + 0.5f) o = std::max(o, cover(gx + dx, gy + dy));
        if (o > 0) p.Blend(x + gx, y + gy, {10, 10, 20}, o);
      }
    }
  // The fill is a second pass, so no later pixel's outline or shadow can darken it.
  for (int gy = 0; gy < run.h; ++gy) {
    Rgb c = Mix(top, bottom, run.h > 1 ? float(gy) / float(run.h - 1) : 0.0f);
    for (int gx = 0; gx < run.w; ++gx) {
      float a = cover(gx, gy);
      if (a > 0) p.Blend(x + gx, y + gy, c, a);
    }
  }
}

}  // namespace mkdata
