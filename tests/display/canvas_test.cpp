/*
 * Checks the drawing calls of the 8-bit canvas and the progress bar composed into an image slot.
 * The canvas tests draw on tiny canvases and count pixels of one value, so a stray write shows up
 * as well as a missing one. The bar test writes a three-frame strip to a temporary file, loads it
 * into a slot and reads the composed third frame back after each new percentage. Its steps build
 * on each other, because the bar and the slots keep their state between calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/canvas.h"
#include "display/image_slots.h"
#include "display/renderer.h"
#include "display/spr24.h"
#include "display_world.h"
#include "display/image_slots_testing.h"

namespace {

// Walks width * height bytes in one run, which relies on rows that follow each other without
// padding.
int CountColour(const Canvas& c, uint8_t v) {
  int n = 0;
  for (int i = 0; i < c.width * c.height; ++i) n += c.pixels[i] == v;
  return n;
}

// The 6 x 4 size gives the 24 bytes that the tests below clear and count by literal.
struct CanvasFixture : ::testing::Test {
  Canvas c{};
  void SetUp() override {
    ASSERT_EQ(CanvasCreate(&c, 6, 4), 1);
    c.colour = 9;
  }
  void TearDown() override { CanvasFree(&c); }
};

}  // namespace

TEST_F(CanvasFixture, PixelsOutsideAreIgnored) {
  EXPECT_EQ(c.scale, 1);
  EXPECT_EQ(c.advance, CanvasDefaultAdvance);
  EXPECT_EQ(c.byteSize, 24);
  // Each point is one step past an edge. Unchecked, (6, 0) would land on offset 6, which is (0,
  // 1), so the count of zeros below also catches writes that wrap into another row.
  for (auto [x, y] : {std::pair{-1, 0}, {6, 0}, {0, -1}, {0, 4}}) {
    CanvasPutPixel(&c, x, y, 5);
    EXPECT_EQ(CanvasGetPixel(&c, x, y), 0);
  }
  EXPECT_EQ(CountColour(c, 0), 24);
  CanvasPutPixel(&c, 5, 3, 5);
  EXPECT_EQ(CanvasGetPixel(&c, 5, 3), 5);
  CanvasClear(&c);
  EXPECT_EQ(CountColour(c, 9), 24);
}

TEST_F(CanvasFixture, LinesAndRectangles) {
  struct Case {
    int x0, y0, x1, y1;
    std::vector<std::pair<int, int>> points;
  };
  // A line has max(|dx|, |dy|) + 1 points before clipping. In the first case y stays 0 until x
  // reaches 3, so rounding to the nearest row would fail at (2, 0).
  const Case lines[] = {
      {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},  // four points, ending on the end point
      {0, 0, 5, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
      {2, 2, 2, 2, {{2, 2}}},
      {5, 3, 3, 1, {{5, 3}, {4, 2}, {3, 1}}},
      {-2, 0, 1, 0, {{0, 0}, {1, 0}}},  // points outside are dropped
  };
  for (const Case& l : lines) {
    // CanvasClear would fill with colour 9, the very value being counted.
    std::memset(c.pixels, 0, 24);
    CanvasDrawLine(&c, l.x0, l.y0, l.x1, l.y1);
    EXPECT_EQ(CountColour(c, 9), int(l.points.size())) << l.x0 << "," << l.y0;
    for (auto [x, y] : l.points) EXPECT_EQ(CanvasGetPixel(&c, x, y), 9) << x << "," << y;
  }
  // The ends are ordered and clamped.
  std::memset(c.pixels, 0, 24);
  CanvasDrawHLine(&c, 10, -5, 2);
  EXPECT_EQ(CountColour(c, 9), 6);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(CanvasGetPixel(&c, x, 2), 9);
  CanvasDrawHLine(&c, 0, 5, 4);   // below the canvas
  CanvasDrawVLine(&c, 6, 0, 3);   // right of it
  EXPECT_EQ(CountColour(c, 9), 6);
  std::memset(c.pixels, 0, 24);
  // The corners are inclusive: columns 1 to 4 and rows 0 to 3 make 16 pixels, less the 2 x 2
  // inside leaves 12.
  CanvasDrawRect(&c, 1, 0, 4, 3);
  EXPECT_EQ(CountColour(c, 9), 12);
  EXPECT_EQ(CanvasGetPixel(&c, 2, 1), 0);
  CanvasFillRect(&c, 1, 0, 4, 3);
  EXPECT_EQ(CountColour(c, 9), 16);
}

TEST(Canvas, TextUsesTheBuiltInFont) {
  Canvas c{};
  ASSERT_EQ(CanvasCreate(&c, 40, 20), 1);
  c.colour = 3;
  // Letters and digits sit in the top-left 5 x 5 of their cells.
  for (int code : {'A', 'Z', '0', '9', 'k'}) {
    int dots = 0;
    for (int r = 0; r < 8; ++r) {
      // Bit 7 is the leftmost column, so the mask 0x07 covers columns 5 to 7.
      EXPECT_EQ(CanvasFont[code][r] & 0x07, 0) << char(code);
      if (r >= 5) {
        EXPECT_EQ(CanvasFont[code][r], 0) << char(code);
      }
      dots += __builtin_popcount(CanvasFont[code][r]);
    }
    EXPECT_GT(dots, 5) << char(code);
  }
  CanvasDrawText(&c, 1, 2, "I1");
  // 'I' at x 1, '1' one advance (6) later, both from row 2.
  for (int r = 0; r < 8; ++r)
    for (int col = 0; col < 6; ++col) {
      EXPECT_EQ(CanvasGetPixel(&c, 1 + col, 2 + r) == 3, bool(CanvasFont['I'][r] & (0x80 >> col)));
      EXPECT_EQ(CanvasGetPixel(&c, 7 + col, 2 + r) == 3, bool(CanvasFont['1'][r] & (0x80 >> col)));
    }
  // Scale 2: each dot a 2 x 2 block.
  std::memset(c.pixels, 0, 800);
  c.scale = 2;
  CanvasDrawText(&c, 0, 0, "-");
  EXPECT_EQ(CountColour(c, 3), 3 * 4);
  // Column 1, row 2 of the glyph becomes the block from (2, 4) to (3, 5) at scale 2.
  EXPECT_EQ(CanvasGetPixel(&c, 2, 4), 3);
  EXPECT_EQ(CanvasGetPixel(&c, 3, 5), 3);
  CanvasDrawText(&c, 38, 18, "WWW");  // clipped at the edge
  CanvasFree(&c);
}

namespace {

// A bar strip of 3 frames: empty (dark), full (bright), composed.
std::string WriteBar(int w, int h) {
  std::vector<uint8_t> rgb(size_t(3 * w * h * 3));
  for (int f = 0; f < 3; ++f)
    for (int i = 0; i < w * h; ++i) {
      // Frames follow each other at three bytes a pixel; for a 200 x 4 bar, frame 1 starts at byte
      // 2400.
      uint8_t* p = &rgb[size_t((f * w * h + i) * 3)];
      p[0] = p[1] = p[2] = f == 1 ? 200 : 20;
    }
  Spr24Picture picture{};
  picture.header.width = w;
  picture.header.height = h;
  picture.header.frameCount = 3;
  picture.header.keyColour = 0xFF00FF;
  picture.rgb = rgb.data();
  const std::string path = testworld::TempPath("bar.j24");
  EXPECT_EQ(Spr24Write(path.c_str(), picture), 1);
  return path;
}

// Needs a 32-bit screen and a bar at least two rows high, since it reads four bytes a pixel from
// the second row of frame 2.
int FullColumns(int slot) {
  const ImageSlot& s = ImageSlotsView().slots[slot];
  int n = 0;
  for (int x = 0; x < s.width; ++x) {
    uint32_t v;
    std::memcpy(&v, s.frames[2] + size_t(s.width + x) * 4, 4);  // row 1
    n += (v & 255) == 200;
  }
  return n;
}

}  // namespace

TEST(ProgressBar, ComposesTheBarForAPercentage) {
  testworld::SetUp(800, 600, Rgb32, testworld::DistinctPalette());
  RendererSetPageCount(2);
  ImageSlotsReset();
  ProgressBarReset();
  ProgressBarSet(50);  // no bar: nothing
  EXPECT_EQ(ProgressBarView().percent, -1);
  const std::string path = WriteBar(200, 4);
  EXPECT_EQ(ProgressBarLoad(path.c_str(), ImageSlotCount), 0);
  ASSERT_EQ(ProgressBarLoad(path.c_str(), 40), 1);
  ProgressBarSet(50);
  EXPECT_EQ(FullColumns(40), 100);
  EXPECT_EQ(ImageSlotsView().slots[40].currentFrame, 2);
  EXPECT_EQ(ImageSlotsView().refreshCounts[40], 2);
  ImageSlotsStateForTest().refreshCounts[40] = 0;
  ProgressBarSet(150);
  EXPECT_EQ(ProgressBarView().percent, 100);
  EXPECT_EQ(FullColumns(40), 200);
  // Zeroed so that a new stamp would show. The 150 before was stored as 100, which makes the next
  // call a repeat.
  ImageSlotsStateForTest().refreshCounts[40] = 0;
  ProgressBarSet(100);  // unchanged: not stamped again
  EXPECT_EQ(ImageSlotsView().refreshCounts[40], 0);
  ProgressBarSet(-3);
  EXPECT_EQ(FullColumns(40), 0);
  // A strip of fewer than three frames is no bar.
  Spr24Picture picture{};
  picture.header.width = picture.header.height = 2;
  picture.header.frameCount = 2;
  // Two frames of 2 x 2 pixels at three bytes each.
  std::vector<uint8_t> rgb(24, 1);
  picture.rgb = rgb.data();
  const std::string two = testworld::TempPath("two.j24");
  ASSERT_EQ(Spr24Write(two.c_str(), picture), 1);
  EXPECT_EQ(ProgressBarLoad(two.c_str(), 41), 0);
  // The failed load also drops the bar that was bound to slot 40.
  EXPECT_EQ(ProgressBarView().slot, -1);
  ImageSlotsReset();
}
