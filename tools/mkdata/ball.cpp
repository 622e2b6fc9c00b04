// The ball: 28 perspective frames of a lit sphere drawn in greys (the
// shading levels the colour-mix table applies to the texture), and the two
// SCREEN textures, the normal ball's and the fireball's.
#include <cmath>
#include <cstring>

#include "display/ball_texture_writer.h"
#include "display/sprite_set.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/paint.h"

namespace mkdata {

// Declared outside the unnamed namespace so that it keeps external linkage; moved inside, it would
// declare a different function local to this file.
std::vector<uint8_t> EncodeSpriteIndexed(const std::string& what, const std::vector<std::vector<uint8_t>>& frames, int w,
                                         int h, int hx, int hy, int packing);

namespace {

// ball.txt can change the radii and the texture size, and what it leaves out keeps these defaults.
// The picture size and the frame count have no word there.
struct BallParams {
  int size = 94, frames = 28;
  float farRadius = 9, nearRadius = 13;
  int texW = 64, texH = 64;
};

BallParams ReadParams(const std::string& src) {
  BallParams b;
  // When a word is repeated, the last line wins. The ranges are checked after the loop, so they
  // apply to the defaults as well.
  for (const Line& l : ReadLines(src, "ball.txt")) {
    const std::string& k = l.Word(0);
    if (k == "radius") b.farRadius = float(l.Number(1)), b.nearRadius = float(l.Number(2));
    else if (k == "texture") b.texW = l.Int(1), b.texH = l.Int(2);
    else Fail(l.Where(), "unknown word '" + k + "'");
  }
  // The lower bound keeps the division by the radius in BuildBall well away from zero. The upper
  // one keeps the ball inside the frame: 46.5 + 40 = 86.5, below the size of 94.
  if (b.farRadius < 2 || b.nearRadius > 40 || b.farRadius > b.nearRadius) Fail(src + "/ball.txt", "radius must be 2..40, far <= near");
  if (b.texW < 8 || b.texH < 8 || b.texW > 256 || b.texH > 256) Fail(src + "/ball.txt", "texture must be 8..256 square-ish");
  return b;
}

std::vector<uint8_t> ScreenFile(int w, int h, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out;
  if (!ScreenPictureWrite(w, h, pixels.data(), CommonPalette().data(), &out)) Fail("ball", "texture not written");
  return out;
}

// A texture that reads as a rolling ball: bands and spots on a base colour.
std::vector<uint8_t> Texture(int w, int h, bool fire) {
  std::vector<uint8_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // u and v each make one full turn across the texture and are used below only in whole
      // multiples, so the pattern meets itself at opposite edges without a seam.
      float u = float(x) / w * 6.2831853f, v = float(y) / h * 6.2831853f;
      float band = 0.5f + 0.5f * std::sin(v * 2 + std::sin(u) * 0.8f);
      // Clamping drops the negative half of the product, which leaves 18 separate spots on a 6 by
      // 6 checkerboard of cells.
      float spot = std::max(0.0f, std::sin(u * 3) * std::sin(v * 3));
      Rgb c;
      if (fire) {
        float t = 0.5f * band + 0.5f * spot;
        // Both halves meet at the same orange at t = 0.5, so there is no visible step. For t =
        // 0.75 the second mix runs at (0.75 - 0.5) * 2 = 0.5.
        c = t < 0.5f ? Mix({200, 30, 10}, {255, 140, 20}, t * 2) : Mix({255, 140, 20}, {255, 240, 120}, (t - 0.5f) * 2);
      } else {
        c = Mix({90, 120, 200}, {200, 215, 240}, band);
        c = Mix(c, {250, 250, 255}, spot * 0.6f);
      }
      px[size_t(y) * w + x] = NearestIndex(c.r, c.g, c.b);
    }
  return px;
}

}  // namespace

void BuildBall(const std::string& src, Output& out) {
  BallParams b = ReadParams(src);
  std::vector<std::vector<uint8_t>> frames;
  const float c = 46.0f + 0.5f;  // the frame point (46, 46) that the radii are measured from
  for (int f = 0; f < b.frames; ++f) {
    // Dividing by frames - 1 makes the last frame reach nearRadius exactly: with the defaults
    // frame 0 has radius 9, frame 14 about 11.07 and frame 27 has 13.
    float r = b.farRadius + (b.nearRadius - b.farRadius) * float(f) / float(b.frames - 1);
    Picture p(b.size, b.size);
    for (int y = 0; y < b.size; ++y)
      for (int x = 0; x < b.size; ++x) {
        float dx = (x + 0.5f - c) / r, dy = (y + 0.5f - c) / r;
        float d2 = dx * dx + dy * dy;
        if (d2 > 1.0f) continue;
        // Height of the unit sphere above this pixel, from x² + y² + z² = 1. The test above keeps
        // the root's argument from going negative.
        float nz = std::sqrt(1.0f - d2);
        // The light comes from the upper left and the front; sides turned away clamp to 0 and keep
        // the base grey of 40. At the centre light is 0.7, giving 40 + 105 = 145, as the 24th
        // power makes the highlight there almost nothing.
        float light = std::max(0.0f, -0.45f * dx - 0.55f * dy + 0.7f * nz);
        float highlight = std::pow(light, 24.0f);
        float v = 40.0f + 150.0f * light + 80.0f * highlight;
        p.Blend(x, y, {v, v, v}, 1.0f);
      }
    frames.push_back(ToIndexed(p));
  }
  out.Add("RES\\ANIM\\BALL.IMG", EncodeSpriteIndexed("RES\\ANIM\\BALL.IMG", frames, b.size, b.size, 0, 0, FramePackingNone));
  out.Add("RES\\TGA\\BALLMAP.LSC", ScreenFile(b.texW, b.texH, Texture(b.texW, b.texH, false)));
  out.Add("RES\\TGA\\BALLMAPR.LSC", ScreenFile(b.texW, b.texH, Texture(b.texW, b.texH, true)));
}

}  // namespace mkdata
