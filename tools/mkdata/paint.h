// The generator's painter: RGBA pictures in floating point, filled with
// anti-aliased, shaded shapes described by signed distances, and turned
// into palette pictures (the common palette) or 24-bit RGB.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mkdata {

struct Rgb {
  float r, g, b;  // 0..255
};
Rgb Mix(Rgb a, Rgb b, float t);
Rgb Scale(Rgb a, float k);
Rgb Hue(float degrees, float saturation, float value);  // value 0..255

struct Picture {
  int w = 0, h = 0;
  std::vector<float> px;  // r, g, b, a per pixel; colour not premultiplied
  Picture() = default;
  Picture(int width, int height);
  float* At(int x, int y) { return &px[(size_t(y) * w + x) * 4]; }
  const float* At(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
  void Fill(Rgb c, float alpha = 1.0f);
  // Alpha-blends c over pixel (x, y) with coverage a.
  void Blend(int x, int y, Rgb c, float a);
};

// A shape: signed distance in pixels at a point (negative inside).
using Sdf = std::function<float(float x, float y)>;
Sdf Circle(float cx, float cy, float r);
Sdf Ellipse(float cx, float cy, float rx, float ry);
Sdf Box(float cx, float cy, float hw, float hh, float round);
Sdf Segment(float x1, float y1, float x2, float y2, float r);
Sdf Polygon(std::vector<float> xy);  // x0 y0 x1 y1 ...
Sdf Union(Sdf a, Sdf b);
Sdf Subtract(Sdf a, Sdf b);
// The shape turned by angle (radians) about (cx, cy).
Sdf Rotate(Sdf s, float cx, float cy, float angle);

// How a shape is lit: a bevel of `bevel` pixels inside the edge slopes the
// surface, light comes from the upper left, `gloss` adds a highlight.
struct Shade {
  float bevel = 4.0f;
  float ambient = 0.45f;
  float gloss = 0.35f;
  float outline = 1.0f;  // dark rim width in pixels; 0 none
};
// Optional limits of the area to visit (pixels, right and bottom excluded).
struct Area {
  int x0 = -1000000, y0 = -1000000, x1 = 1000000, y1 = 1000000;
};
Area Around(float cx, float cy, float r);
void FillShape(Picture& p, const Sdf& s, Rgb colour, const Shade& shade = {}, Area area = {});
// A soft glow: colour added with a fall-off of `radius` around the shape.
void Glow(Picture& p, const Sdf& s, Rgb colour, float radius, float strength, Area area = {});

// Sprites: each pixel with alpha below one half becomes index 0
// (transparent); the others the nearest common-palette entry (10..245).
std::vector<uint8_t> ToIndexed(const Picture& p);
// Opaque pictures: 8-bit RGB, the alpha composited over black.
std::vector<uint8_t> ToRgb(const Picture& p);

// The common palette (768 bytes) and a fast nearest-entry lookup.
const std::vector<uint8_t>& CommonPalette();
uint8_t NearestIndex(float r, float g, float b);
// Palette entry colour.
Rgb PaletteColour(int index);
// Must run before any painting: the palette from data/palette.txt.
void PaletteSetup(const std::string& src);

}  // namespace mkdata
