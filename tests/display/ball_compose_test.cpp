// A painted ball through the whole road: the ball set loaded by the
// composite loader, a SCREEN texture, the colour-mix table, and the composer
// drawing the object through its effect path, on every screen format. The
// checksums were frozen after looking at the pictures (set
// KESTRO_BALL_SHEET=path.png to write them as a contact sheet: one column
// per format, the second row rolled by a quarter of the texture).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/cdata.h"
#include "display/ball_sprite.h"
#include "display/ball_texture_writer.h"
#include "platform/headless/png_file.h"
#include "tests/display/compose_world.h"
#include "display/palette_testing.h"
#include "display/renderer_testing.h"

using namespace composeworld;

namespace {

constexpr int kSize = 64, kTex = 32;

// 10..137 greys (the shading levels), 138..245 a hue ramp (the texture).
std::vector<uint8_t> BallPalette() {
  std::vector<uint8_t> p(768, 0);
  for (int k = 0; k < 128; ++k) p[size_t(10 + k) * 3] = p[size_t(10 + k) * 3 + 1] = p[size_t(10 + k) * 3 + 2] = uint8_t(2 * k);
  for (int k = 0; k < 108; ++k) {
    const double a = k / 108.0 * 6.2831853;
    uint8_t* c = &p[size_t(138 + k) * 3];
    c[0] = uint8_t(128 + 127 * std::cos(a)), c[1] = uint8_t(128 + 127 * std::cos(a - 2.1)),
    c[2] = uint8_t(128 + 127 * std::cos(a + 2.1));
  }
  return p;
}

void UseCommonPalette(const std::vector<uint8_t>& palette) {
  PaletteState& ps = PaletteStateForTest();
  std::copy(palette.begin(), palette.end(), ps.gamePalette);
  ASSERT_EQ(ColourCubeAllocate(), 1);
  ColourCubeBuild(ps.gamePalette, ps.colourCubeSaved);
  ASSERT_EQ(ColourCubeRestore(), 1);
  SpriteLoadSetCommonPalette(ps.gamePalette);
  SpriteLoadSetHighColour(ScreenView().bytesPerPixel > 1 ? 1 : 0);
}

// Shade s (a grey) times texel t's colour, as the nearest game colour.
void BuildMix(const std::vector<uint8_t>& p) {
  uint8_t* map = RendererView().tables.colourMapTable;
  for (int t = 0; t < 256; ++t) {
    int32_t last[3] = {-1, -1, -1};
    uint8_t lastIndex = 0;
    for (int s = 0; s < 256; ++s) {
      const int32_t g = p[size_t(s) * 3 + 1];
      const int32_t c[3] = {p[size_t(t) * 3] * g / 160, p[size_t(t) * 3 + 1] * g / 160, p[size_t(t) * 3 + 2] * g / 160};
      if (c[0] != last[0] || c[1] != last[1] || c[2] != last[2])
        lastIndex = uint8_t(PaletteNearestIndex(std::min(c[0], 255), std::min(c[1], 255), std::min(c[2], 255), p.data()));
      std::copy(c, c + 3, last);
      map[s * 256 + t] = lastIndex;
    }
  }
}

std::string WriteBallFiles(const std::vector<uint8_t>& palette) {
  std::vector<uint8_t> frame(kSize * kSize, 0);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double dx = (x - 31.5) / 28, dy = (y - 31.5) / 28, d2 = dx * dx + dy * dy;
      if (d2 > 1) continue;
      const double nz = std::sqrt(1 - d2), light = std::max(0.0, -0.4 * dx - 0.5 * dy + 0.77 * nz);
      frame[size_t(y * kSize + x)] = uint8_t(10 + 20 + 107 * light);  // greys 40..254
    }
  SpriteWriterFrame f{kSize, kSize, 32, 32, 0, frame.data(), false};
  SpriteWriterOptions o;
  o.palettes = palette.data();
  o.paletteCount = 1;
  const std::string ball = testworld::TempPath("golden_ball.img");
  EXPECT_EQ(SpriteWriteFile(ball.c_str(), &f, 1, o), 1);
  std::vector<uint8_t> tex(kTex * kTex);
  for (int y = 0; y < kTex; ++y)
    for (int x = 0; x < kTex; ++x) tex[size_t(y * kTex + x)] = uint8_t(138 + ((x / 8 + y / 8) % 2 ? 0 : 54) + (y % 8));
  EXPECT_EQ(ScreenPictureWriteFile(testworld::TempPath("golden_ball.lsc").c_str(), kTex, kTex, tex.data(),
                                   palette.data()),
            1);
  return ball;
}

uint32_t ToXrgb(const uint8_t* p, PixelFormat f, const std::vector<uint8_t>& palette) {
  uint32_t v = 0;
  std::memcpy(&v, p, size_t(PixelFormatBytes(f)));
  switch (f) {
    case Indexed8: return uint32_t(palette[v * 3]) << 16 | uint32_t(palette[v * 3 + 1]) << 8 | palette[v * 3 + 2];
    case Rgb555: return ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3;
    case Rgb565: return ((v >> 11) & 31) << 19 | ((v >> 5) & 63) << 10 | (v & 31) << 3;
    default: return v & 0xFFFFFF;
  }
}

TEST(BallCompose, PaintedBallOnEveryFormat) {
  // Reviewed: a lit sphere with the checked texture curving round it, dark
  // on its lower right, the same on every format.
  const uint32_t golden[5][2] = {{0x0cdf60a8, 0xd834e419}, {0x7df6d3e2, 0x7c96da59}, {0x0d812e0c, 0xbcdcb5b0},
                                 {0xb57b27be, 0xa8d6ddb5}, {0x1a50ad18, 0x3740a720}};
  const std::vector<uint8_t> palette = BallPalette();
  const char* sheetPath = std::getenv("KESTRO_BALL_SHEET");
  const int tile = 80;
  std::vector<uint32_t> sheet(size_t(5 * tile) * 2 * tile, 0);
  for (PixelFormat f : kFormats) {
    World w(800, 600, f, 0);
    ASSERT_TRUE(w.ok);
    UseCommonPalette(palette);
    RendererSetRemapOnLoad(1);
    const std::string ball = WriteBallFiles(palette);
    SpriteSet* set = &SpriteSetTable()[0];
    ASSERT_EQ(SpriteSetLoadComposite(set, ball.c_str(), nullptr, nullptr, nullptr), 1);
    BallTexturesReset();
    ASSERT_EQ(BallTextureLoad(0, testworld::TempPath("golden_ball.lsc").c_str()), 1);
    BuildMix(palette);
    std::vector<uint8_t> bg(w.row * 600, 0x20);
    w.SetBackground(bg);
    SpriteObject* o = SpriteObjectAt(0);
    SpriteObjectSetSprite(set, o);
    SpriteObjectSetEffect(o, 1);
    o->x = 400, o->y = 300, o->layer = 5;
    for (int roll = 0; roll < 2; ++roll) {
      const BallMapBlock b{0, 36, 31, 31, roll * kTex / 4.0f, 3.0f, 0.4f};
      SpriteObjectSetBallMap(o, &b);
      RendererStateForTest().fullRedrawCount = 2;
      FramePresent();
      const std::vector<uint8_t> page = w.Visible();
      const uint32_t crc = Crc32(page.data(), int32_t(page.size()), 0);
      EXPECT_EQ(crc, golden[f][roll]) << kDepth[f] << "-bit, roll " << roll << std::hex << " crc 0x" << crc;
      for (int y = 0; y < tile; ++y)
        for (int x = 0; x < tile; ++x)
          sheet[size_t(roll * tile + y) * 5 * tile + size_t(f * tile + x)] =
              ToXrgb(&page[size_t(300 - tile / 2 + y) * w.row + size_t(400 - tile / 2 + x) * size_t(w.bytes)], f, palette);
    }
    BallTexturesReset();
  }
  if (sheetPath) {
    EXPECT_EQ(PngWriteXrgb(sheetPath, sheet.data(), 5 * tile, 2 * tile), 1);
  }
}

}  // namespace
