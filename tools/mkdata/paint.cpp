/*
 * Samples shapes given as signed distances into floating-point RGBA pictures, then turns those
 * into palette indices or 24-bit RGB. The shape builders return functions that FillShape and Glow
 * evaluate at pixel centres, and both write through Picture::Blend. ToIndexed looks colours up
 * with NearestIndex, which shares one global palette and its cache with PaletteSetup. PaletteSetup
 * has to run before the first lookup, since the cache has no cells until then; ToRgb does not
 * touch the palette.
 */
#include "tools/mkdata/paint.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/mkdata/mkdata.h"

namespace mkdata {

namespace {
struct PaletteState {
  std::vector<uint8_t> palette = std::vector<uint8_t>(768, 0);
  std::vector<int16_t> cache;  // 64 x 64 x 64 cells, -1 not yet known
  bool ready = false;
};
PaletteState g_palette;

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
float Clamp255(float v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
}  // namespace

Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb Scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

// The double fmod brings negative angles into 0..360: -40 becomes 320, sector 5. Hue(90, 1, 200)
// gives h = 1.5, so sector 1 with f = 0.5, q = 100 and p = 0: the colour {100, 200, 0}.
Rgb Hue(float degrees, float s, float v) {
  float h = std::fmod(std::fmod(degrees, 360.0f) + 360.0f, 360.0f) / 60.0f;
  int i = int(h);
  float f = h - float(i);
  float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}

Picture::Picture(int width, int height) : w(width), h(height), px(size_t(width) * height * 4, 0.0f) {}

void Picture::Fill(Rgb c, float alpha) {
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = c.r;
    px[i + 1] = c.g;
    px[i + 2] = c.b;
    px[i + 3] = alpha;
  }
}

// Source-over for colours that are not premultiplied, hence the division by the new alpha. Half
// coverage on an empty pixel stores c unchanged with alpha 0.5; on a pixel of alpha 0.5 it gives
// alpha 0.75, with c weighing two thirds.
void Picture::Blend(int x, int y, Rgb c, float a) {
  if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
  float* d = At(x, y);
  float da = d[3];
  float oa = a + da * (1 - a);
  if (oa <= 0) return;
  d[0] = (c.r * a + d[0] * da * (1 - a)) / oa;
  d[1] = (c.g * a + d[1] * da * (1 - a)) / oa;
  d[2] = (c.b * a + d[2] * da * (1 - a)) / oa;
  d[3] = oa;
}

Sdf Circle(float cx, float cy, float r) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

// Zero exactly on the edge but only approximate elsewhere. With radii 20 and 10, a point 10 pixels
// beyond the long end has k = 1.5 and returns 5, so bevels and glows stretch along the long axis.
// Neither radius may be zero.
Sdf Ellipse(float cx, float cy, float rx, float ry) {
  return [=](float x, float y) {
    float dx = (x - cx) / rx, dy = (y - cy) / ry;
    float k = std::sqrt(dx * dx + dy * dy);
    return (k - 1.0f) * std::min(rx, ry);
  };
}

// hw and hh are half sizes that already include the rounded corners. With hw 10 and round 3, a
// point 12 to the right of the centre has qx = 5 and returns 5 - 3 = 2.
Sdf Box(float cx, float cy, float hw, float hh, float round) {
  return [=](float x, float y) {
    float qx = std::fabs(x - cx) - hw + round, qy = std::fabs(y - cy) - hh + round;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - round;
  };
}

Sdf Segment(float x1, float y1, float x2, float y2, float r) {
  return [=](float x, float y) {
    float dx = x2 - x1, dy = y2 - y1;
    float len2 = dx * dx + dy * dy;
    // Clamping t gives the segment round ends; a segment of zero length becomes a circle of radius
    // r.
    float t = len2 > 0 ? std::clamp(((x - x1) * dx + (y - y1) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(x - (x1 + t * dx), y - (y1 + t * dy)) - r;
  };
}

Sdf Polygon(std::vector<float> v) {
  return [v](float x, float y) {
    size_t n = v.size() / 2;
    float d = 1e30f;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      float xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
      float ex = xj - xi, ey = yj - yi;
      float len2 = ex * ex + ey * ey;
      float t = len2 > 0 ? std::clamp(((x - xi) * ex + (y - yi) * ey) / len2, 0.0f, 1.0f) : 0.0f;
      d = std::min(d, std::hypot(x - (xi + t * ex), y - (yi + t * ey)));
      // Even-odd crossing test, so the winding direction does not matter. The two comparisons
      // differ only when yi and yj differ, which keeps the division from being by zero and counts
      // a vertex shared by two edges correctly.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside ? -d : d;
  };
}

Sdf Union(Sdf a, Sdf b) {
  return [a, b](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
Sdf Subtract(Sdf a, Sdf b) {
  return [a, b](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
// Turns the sample point backwards instead of the shape. At a quarter turn, the point 5 below the
// centre reads the shape 5 to its right, so positive angles turn clockwise on a picture whose y
// runs down.
Sdf Rotate(Sdf s, float cx, float cy, float angle) {
  float c = std::cos(angle), sn = std::sin(angle);
  return [=](float x, float y) {
    float dx = x - cx, dy = y - cy;
    return s(cx + dx * c + dy * sn, cy - dx * sn + dy * c);
  };
}

// Pads the circle's bounds for the soft edge, one more on the right and bottom because those
// limits are excluded: Around(10, 10, 3) visits pixels 6 to 14.
Area Around(float cx, float cy, float r) {
  return {int(std::floor(cx - r)) - 1, int(std::floor(cy - r)) - 1, int(std::ceil(cx + r)) + 2, int(std::ceil(cy + r)) + 2};
}

void FillShape(Picture& p, const Sdf& s, Rgb colour, const Shade& shade, Area area) {
  const float lx = -0.5f, ly = -0.6f, lz = 0.62f;  // towards the light, normalised
  for (int y = std::max(0, area.y0); y < std::min(p.h, area.y1); ++y)
    for (int x = std::max(0, area.x0); x < std::min(p.w, area.x1); ++x) {
      float cx = x + 0.5f, cy = y + 0.5f;
      float d = s(cx, cy);
      if (d > 1.0f) continue;
      // Coverage falls from 1 to 0 between half a pixel inside the edge and half a pixel outside.
      float cover = Clamp01(0.5f - d);
      // Surface slope from the distance gradient inside the bevel.
      float gx = s(cx + 0.5f, cy) - s(cx - 0.5f, cy);
      float gy = s(cx, cy + 0.5f) - s(cx, cy - 0.5f);
      float gl = std::hypot(gx, gy);
      float inside = -d;
      // 1 at the edge, falling to 0 at the bevel's depth; a bevel of 0 leaves the whole surface
      // flat.
      float slope = shade.bevel > 0 ? Clamp01(1.0f - inside / shade.bevel) : 0.0f;
      float nx = 0, ny = 0, nz = 1;
      // Where the distance has no clear direction, as at a circle's centre, the normal stays
      // facing the viewer instead of dividing by almost zero.
      if (gl > 1e-4f) {
        nx = gx / gl * slope;
        ny = gy / gl * slope;
        nz = std::sqrt(std::max(0.05f, 1.0f - nx * nx - ny * ny));
      }
      float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
      // A flat surface has diffuse 0.62, so with ambient 0.45 it gets 0.45 + 0.55 * 0.775, about
      // 0.88 of its colour.
      float light = shade.ambient + (1 - shade.ambient) * diffuse * 1.25f;
      Rgb c = Scale(colour, light);
      float highlight = std::pow(diffuse, 12.0f) * shade.gloss * slope;
      c = Mix(c, {255, 255, 255}, Clamp01(highlight));
      if (shade.outline > 0 && inside < shade.outline) c = Mix(c, Scale(colour, 0.25f), Clamp01(1.0f - inside / shade.outline) * 0.8f);
      p.Blend(x, y, {Clamp255(c.r), Clamp255(c.g), Clamp255(c.b)}, cover);
    }
}

void Glow(Picture& p, const Sdf& s, Rgb colour, float radius, float strength, Area area) {
  for (int y = std::max(0, area.y0); y < std::min(p.h, area.y1); ++y)
    for (int x = std::max(0, area.x0); x < std::min(p.w, area.x1); ++x) {
      float d = s(x + 0.5f, y + 0.5f);
      if (d > radius) continue;
      // Squared fall-off: at radius 4 and strength 0.8, a pixel 2 away gets 0.2. A radius of 0
      // never reaches the division, as any d above 0 is skipped first.
      float a = d <= 0 ? strength : strength * (1.0f - d / radius) * (1.0f - d / radius);
      p.Blend(x, y, colour, Clamp01(a));
    }
}

std::vector<uint8_t> ToIndexed(const Picture& p) {
  std::vector<uint8_t> out(size_t(p.w) * p.h, 0);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const float* s = p.At(x, y);
      // Alpha only decides whether the pixel is kept; a kept edge pixel takes its full colour, not
      // one darkened by its coverage.
      if (s[3] < 0.5f) continue;
      out[size_t(y) * p.w + x] = NearestIndex(s[0], s[1], s[2]);
    }
  return out;
}

std::vector<uint8_t> ToRgb(const Picture& p) {
  std::vector<uint8_t> out(size_t(p.w) * p.h * 3);
  for (size_t i = 0, n = size_t(p.w) * p.h; i < n; ++i)
    for (int c = 0; c < 3; ++c) out[i * 3 + c] = uint8_t(Clamp255(p.px[i * 4 + c] * Clamp01(p.px[i * 4 + 3])) + 0.5f);
  return out;
}

const std::vector<uint8_t>& CommonPalette() { return g_palette.palette; }

Rgb PaletteColour(int i) {
  const auto& pal = g_palette.palette;
  return {float(pal[i * 3]), float(pal[i * 3 + 1]), float(pal[i * 3 + 2])};
}

// All colours in a 4 x 4 x 4 cell share one answer, measured from the cell's centre (red 103 is
// searched as 102), so the result does not depend on which colour asked first. Ties go to the
// lowest index.
uint8_t NearestIndex(float r, float g, float b) {
  int ri = int(Clamp255(r)) >> 2, gi = int(Clamp255(g)) >> 2, bi = int(Clamp255(b)) >> 2;
  int16_t& cell = g_palette.cache[size_t(ri) * 4096 + gi * 64 + bi];
  if (cell >= 0) return uint8_t(cell);
  float cr = ri * 4 + 2.0f, cg = gi * 4 + 2.0f, cb = bi * 4 + 2.0f;
  const auto& pal = g_palette.palette;
  float best = 1e30f;
  int bestIndex = 10;
  for (int i = 10; i <= 245; ++i) {
    float dr = cr - pal[i * 3], dg = cg - pal[i * 3 + 1], db = cb - pal[i * 3 + 2];
    float d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
    if (d < best) {
      best = d;
      bestIndex = i;
    }
  }
  cell = int16_t(bestIndex);
  return uint8_t(bestIndex);
}

namespace {

// Entries first..first+n-1 placed where the pictures' colours are worst
// served by the entries before them, then moved to the middle of the colours
// they serve (a k-means with the earlier entries held fixed). Colours are the
// colour cube's cells, measured as the game's cube search measures them:
// from the cell's corner, by the sum of the channel differences.
void ChoosePictureColours(const std::vector<uint32_t>& cells, int first, int n, std::vector<uint8_t>& pal) {
  struct Cell {
    int rgb[3];
    uint64_t count;
  };
  std::vector<Cell> used;
  for (int i = 0; i < 32 * 32 * 32; ++i)
    if (cells[size_t(i)]) used.push_back({{(i >> 10) * 8, ((i >> 5) & 31) * 8, (i & 31) * 8}, cells[size_t(i)]});
  auto distance = [&](const Cell& c, int e) {
    return std::abs(c.rgb[0] - pal[e * 3]) + std::abs(c.rgb[1] - pal[e * 3 + 1]) + std::abs(c.rgb[2] - pal[e * 3 + 2]);
  };
  std::vector<int> nearest(used.size());
  for (size_t c = 0; c < used.size(); ++c) {
    nearest[c] = INT32_MAX;
    for (int e = 10; e < first; ++e) nearest[c] = std::min(nearest[c], distance(used[c], e));
  }
  for (int k = 0; k < n; ++k) {
    size_t worst = 0;
    uint64_t worstCost = 0;
    // Cost is distance times pixel count: a cell 8 away seen 1000 times beats one 40 away seen 100
    // times. The 64-bit product also holds the INT32_MAX distance that remains when no earlier
    // entries exist.
    for (size_t c = 0; c < used.size(); ++c)
      if (uint64_t(nearest[c]) * used[c].count > worstCost) worstCost = uint64_t(nearest[c]) * used[c].count, worst = c;
    const int e = first + k;
    for (int ch = 0; ch < 3; ++ch) pal[e * 3 + ch] = uint8_t(used.empty() ? 0 : used[worst].rgb[ch]);
    for (size_t c = 0; c < used.size(); ++c) nearest[c] = std::min(nearest[c], distance(used[c], e));
  }
  for (int round = 0; round < 12; ++round) {
    std::vector<uint64_t> sum(size_t(n) * 3, 0), weight(size_t(n), 0);
    for (const Cell& c : used) {
      int best = 10, bestDistance = INT32_MAX;
      for (int e = 10; e < first + n; ++e) {
        const int d = distance(c, e);
        if (d < bestDistance) bestDistance = d, best = e;
      }
      // Cells best served by a fixed entry must not pull on the new ones.
      if (best < first) continue;
      const size_t j = size_t(best - first);
      for (int ch = 0; ch < 3; ++ch) sum[j * 3 + size_t(ch)] += uint64_t(c.rgb[ch]) * c.count;
      weight[j] += c.count;
    }
    for (size_t j = 0; j < size_t(n); ++j)
      if (weight[j])
        for (int ch = 0; ch < 3; ++ch)
          pal[(size_t(first) + j) * 3 + size_t(ch)] = uint8_t((sum[j * 3 + size_t(ch)] + weight[j] / 2) / weight[j]);
  }
}

}  // namespace

void PaletteSetup(const std::string& src) {
  PaletteState& s = g_palette;
  s.palette.assign(768, 0);
  for (int i = 246; i < 256; ++i) s.palette[i * 3] = s.palette[i * 3 + 1] = s.palette[i * 3 + 2] = 255;
  int next = 10;
  int shades = 0;
  for (const Line& l : ReadLines(src, "palette.txt")) {
    const std::string& k = l.Word(0);
    if (k == "shades") {
      shades = l.Int(1);
      if (shades < 2 || shades > 64) Fail(l.Where(), "shades must be 2..64");
    } else if (k == "family") {
      if (shades == 0) Fail(l.Where(), "'shades' must come first");
      Rgb base{float(l.Number(2)), float(l.Number(3)), float(l.Number(4))};
      for (int i = 0; i < shades; ++i) {
        if (next > 245) Fail(l.Where(), "more than 236 colours");
        // t never reaches 0 or 1, so no shade is scaled to pure black. With 4 shades, t is 0.2,
        // 0.4, 0.6 and 0.8: the first three darken the base, the last mixes it about 43% towards
        // white.
        float t = float(i + 1) / float(shades + 1);
        Rgb c = t < 0.62f ? Scale(base, t / 0.62f) : Mix(base, {255, 255, 255}, (t - 0.62f) / 0.38f * 0.9f);
        s.palette[next * 3] = uint8_t(Clamp255(c.r) + 0.5f);
        s.palette[next * 3 + 1] = uint8_t(Clamp255(c.g) + 0.5f);
        s.palette[next * 3 + 2] = uint8_t(Clamp255(c.b) + 0.5f);
        ++next;
      }
    } else if (k == "greys") {
      int n = l.Int(1);
      for (int i = 0; i < n; ++i) {
        if (next > 245) Fail(l.Where(), "more than 236 colours");
        // Runs from black to white inclusive: 5 greys give 0, 63, 127, 191 and 255. A single grey
        // is 128, as n - 1 would be zero.
        uint8_t v = uint8_t(n > 1 ? 255 * i / (n - 1) : 128);
        s.palette[next * 3] = s.palette[next * 3 + 1] = s.palette[next * 3 + 2] = v;
        ++next;
      }
    } else if (k == "pictures") {
      const int n = l.Int(1);
      if (n < 1 || next + n > 246) Fail(l.Where(), "more than 236 colours");
      // Only entries from earlier lines count as already present, so the place of this line in the
      // file changes the colours chosen.
      ChoosePictureColours(PictureColourCells(src), next, n, s.palette);
      next += n;
    } else {
      Fail(l.Where(), "unknown word '" + k + "'");
    }
  }
  if (next != 246) Fail(src + "/palette.txt", "defines " + std::to_string(next - 10) + " colours, 236 needed");
  // Cached answers belong to one palette, so they are cleared once the palette is complete.
  s.cache.assign(64 * 64 * 64, -1);
  s.ready = true;
}

}  // namespace mkdata
