// Dirty lists with their capacity and overflow, rectangle operations, and the
// copies with their inclusive right and bottom widened to groups of 4 pixels.
#include <gtest/gtest.h>

#include "tests/display/compose_world.h"
#include "display/rects_testing.h"
#include "display/screen_testing.h"
#include "display/renderer_testing.h"

using namespace composeworld;

namespace {

TEST(DirtyRects, TheFourThousandNinetySeventhEmptiesEveryList) {
  World w(64, 32, Rgb565, 0);
  RendererSetPageCount(2);
  RendererStateForTest().fullRedrawCount = 0;
  DirtyRectState& d = DirtyRectsStateForTest();
  // A made-up count on the other page shows that overflow clears every list and not just the
  // current one.
  d.counts[1] = 17;
  d.currentPage = 0;
  for (int i = 0; i < DirtyRectCapacity; ++i) DirtyRectAdd({i, 0, i + 1, 1});
  EXPECT_EQ(d.counts[0], 4096);
  EXPECT_EQ(d.lists[0][4095].left, 4095);
  EXPECT_EQ(RendererView().fullRedrawCount, 0);
  // This add finds the list full at 4096. Both counts drop to 0 and the redraw count becomes 2,
  // the page count set above.
  DirtyRectAdd({1, 1, 2, 2});
  EXPECT_EQ(d.counts[0], 0);
  EXPECT_EQ(d.counts[1], 0);
  EXPECT_EQ(RendererView().fullRedrawCount, 2);
  // While more redraws are pending than there are pages nothing is recorded.
  RendererRequestFullRedraw();
  DirtyRectAdd({1, 1, 2, 2});
  EXPECT_EQ(d.counts[0], 0);
}

// One rectangle with the pixels it should copy, all bounds inclusive. Left is rounded down and
// right up to a multiple of 4, and copying stops before the rounded right: 5..6 becomes 4..8 and
// copies 4..7, while 0..4 copies only 0..3.
struct CopyCase {
  DirtyRect r;
  int firstColumn, lastColumn, firstRow, lastRow;  // lastColumn < firstColumn: nothing
};

TEST(RectCopy, WidenedToGroupsOfFourPixelsInEveryFormat) {
  const CopyCase cases[] = {
      {{5, 10, 6, 10}, 4, 7, 10, 10},
      {{0, 0, 4, 0}, 0, 3, 0, 0},
      {{-20, -20, -10, -10}, 1, 0, 0, 0},
      {{790, 590, 900, 700}, 788, 799, 590, 599},
      {{8, 3, 8, 3}, 8, -1, 3, 3},  // left equal to right after widening: one word, whatever the pixel size
  };
  for (PixelFormat f : kFormats) {
    World w(800, 600, f, 20);
    const ScreenDescriptor& s = ScreenView();
    const size_t row = size_t(s.width) * s.bytesPerPixel;
    std::vector<uint8_t> src(row * 600), dst(row * 600), surface(size_t(s.width * s.bytesPerPixel + 20) * 600);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 31 + 7);
    for (const CopyCase& c : cases) {
      std::fill(dst.begin(), dst.end(), 0);
      RectCopyBuffer(src.data(), dst.data(), c.r);
      // RectCopyToSurface takes no pitch argument, so the padded row length goes in through the
      // screen state. RectCopyBuffer is expected to use unpadded rows.
      ScreenStateForTest().pitch = int32_t(row) + 20;
      std::fill(surface.begin(), surface.end(), 0);
      RectCopyToSurface(src.data(), surface.data(), c.r);
      // Bytes copied per row: whole words, so on 1-byte pixels of one word
      // four pixels and on 3-byte pixels the word count times 4.
      const int cols = c.lastColumn - c.firstColumn + 1;
      // The -1 case is tested first because its column count is negative (-1 - 8 + 1 = -8) and
      // would otherwise give 0 bytes. Columns 4..7 at 2 bytes per pixel give 8.
      const size_t bytes = c.lastColumn == -1 ? 4 : cols > 0 ? size_t(cols) * s.bytesPerPixel : 0;
      for (int y = 0; y < 600; ++y)
        for (size_t x = 0; x < row; ++x) {
          const size_t first = size_t(c.firstColumn) * s.bytesPerPixel;
          // Every byte of the screen area is checked, so anything written outside the expected
          // block shows up as well as anything left out.
          const bool in = bytes && y >= c.firstRow && y <= c.lastRow && x >= first && x < first + bytes;
          const uint8_t want = in ? src[y * row + x] : 0;
          ASSERT_EQ(dst[y * row + x], want) << f << " rect " << c.r.left << "," << c.r.top << " y " << y << " x " << x;
          ASSERT_EQ(surface[y * (row + 20) + x], want) << f;
        }
    }
  }
}

// n rectangles in and around a width x height screen, up to 60 x 40 (some
// empty), a fifth of them repeated.
std::vector<DirtyRect> ScatteredRects(Rng& r, int n, int width, int height) {
  std::vector<DirtyRect> rects;
  for (int i = 0; i < n; ++i) {
    const int x = r.In(-30, width + 10), y = r.In(-20, height + 4);
    rects.push_back({x, y, x + r.In(-2, 60), y + r.In(-2, 40)});
    if (r.In(0, 4) == 0) rects.push_back(rects.back());
  }
  return rects;
}

// The batch writes exactly the bytes the copies one by one write: rectangles
// that overlap, touch, repeat, leave the screen or cover it, on a padded page.
TEST(RectCopy, BatchEqualsTheCopiesOneByOne) {
  Rng r{77};
  for (PixelFormat f : kFormats) {
    World w(160, 96, f, 12);
    const ScreenDescriptor& s = ScreenView();
    const size_t row = size_t(s.width) * s.bytesPerPixel, pitch = row + 12;
    ScreenStateForTest().pitch = int32_t(pitch);
    std::vector<uint8_t> src(row * 96);
    for (auto& b : src) b = uint8_t(r.Next());
    for (int round = 0; round < 40; ++round) {
      std::vector<DirtyRect> rects = ScatteredRects(r, round == 0 ? 0 : r.In(1, round < 30 ? 12 : 250), 160, 96);
      if (round == 39) rects.push_back({-5, -5, 500, 500});
      std::vector<uint8_t> one(pitch * 96, 0xA5), batch(one), buffer(row * 96, 0x5A), bufferBatch(buffer);
      RectBatch b;
      RectBatchClear(&b);
      for (const DirtyRect& d : rects) {
        RectCopyToSurface(src.data(), one.data(), d);
        RectCopyBuffer(src.data(), buffer.data(), d);
        ASSERT_TRUE(RectBatchAdd(&b, d));
      }
      RectBatchCopy(&b, src.data(), batch.data(), int32_t(pitch));
      RectBatchCopy(&b, src.data(), bufferBatch.data(), int32_t(row));
      ASSERT_EQ(batch, one) << "format " << f << " round " << round;
      ASSERT_EQ(bufferBatch, buffer) << "format " << f << " round " << round;
    }
  }
  RectBatch full;
  RectBatchClear(&full);
  for (int i = 0; i < RectBatchCapacity; ++i) ASSERT_TRUE(RectBatchAdd(&full, {0, 0, 1, 1}));
  EXPECT_FALSE(RectBatchAdd(&full, {0, 0, 1, 1}));
}

// The grid writes every byte that the copies one by one write, and besides
// them only bytes in the same cells (8 rows by 4 pixels): rectangles that
// overlap, repeat, leave the screen or cover it, on a padded page, in every
// format. A rectangle over the whole screen costs one full copy, however
// often it is added.
TEST(RectGrid, CopiesTheCellsOfEveryRectangleOnce) {
  Rng r{31};
  for (PixelFormat f : kFormats) {
    World w(150, 90, f, 12);  // neither a multiple of 4 pixels nor of 8 rows
    const ScreenDescriptor& s = ScreenView();
    const size_t b = size_t(s.bytesPerPixel), row = size_t(s.width) * b, pitch = row + 12;
    ScreenStateForTest().pitch = int32_t(pitch);
    std::vector<uint8_t> src(row * 90);
    for (auto& v : src) v = uint8_t(r.In(0, 254));  // never the destination's 0xFF
    RectGrid grid;
    for (int round = 0; round < 30; ++round) {
      const std::vector<DirtyRect> rects = ScatteredRects(r, round == 0 ? 0 : r.In(1, round < 20 ? 6 : 60), 150, 90);
      std::vector<uint8_t> one(pitch * 90, 0xFF), gridded(one);
      ASSERT_TRUE(RectGridClear(&grid));
      for (const DirtyRect& d : rects) {
        RectCopyToSurface(src.data(), one.data(), d);
        RectGridAdd(&grid, d);
      }
      RectGridCopy(&grid, src.data(), gridded.data(), int32_t(pitch));
      std::vector<bool> cellUsed(size_t((90 + 7) / 8) * ((150 + 3) / 4), false);
      auto cell = [&](size_t y, size_t byte) { return (y / 8) * ((150 + 3) / 4) + byte / b / 4; };
      for (size_t y = 0; y < 90; ++y)
        for (size_t x = 0; x < row; ++x)
          if (one[y * pitch + x] != 0xFF) cellUsed[cell(y, x)] = true;
      for (size_t y = 0; y < 90; ++y)
        for (size_t x = 0; x < pitch; ++x) {
          const uint8_t got = gridded[y * pitch + x];
          const bool inCell = x < row && cellUsed[cell(y, x)];
          ASSERT_EQ(got, inCell ? src[y * row + x] : 0xFF) << "format " << f << " round " << round << " row " << y
                                                           << " byte " << x;
        }
    }
    ASSERT_TRUE(RectGridClear(&grid));
    RectGridAdd(&grid, {-5, -5, 500, 500});
    const int64_t whole = RectCopyCost(90, int64_t(row));
    EXPECT_EQ(RectGridCost(&grid), whole) << f;
    RectGridAdd(&grid, {-5, -5, 500, 500});
    RectGridAdd(&grid, {3, 3, 20, 20});
    EXPECT_EQ(RectGridCost(&grid), whole) << f;
  }
}

TEST(Rects, IntersectUnionAndObjectRect) {
  World w(800, 600, Rgb32, 0);
  DirtyRect out;
  // Edges are inclusive, so two rectangles that share only the pixel (10, 10) do intersect.
  EXPECT_EQ(RectIntersect(&out, {0, 0, 10, 10}, {10, 10, 20, 20}, 0), 1);
  EXPECT_EQ(out.left, 10);
  EXPECT_EQ(out.bottom, 10);
  EXPECT_EQ(RectIntersect(&out, {0, 0, 10, 10}, {11, 0, 20, 10}, 0), 0);
  // A miss still writes the output: right reads 0 afterwards.
  EXPECT_EQ(out.right, 0);
  EXPECT_EQ(RectIntersect(&out, {0, 0, 10, 10}, {11, 0, 20, 10}, 1), 1);
  EXPECT_EQ(RectIntersect(&out, {0, 0, 10, 10}, {12, 0, 20, 10}, 1), 1);  // one pixel apart
  // The last argument is the gap allowed. From 10 to 13 two columns lie between, one more than the
  // margin of 1.
  EXPECT_EQ(RectIntersect(&out, {0, 0, 10, 10}, {13, 0, 20, 10}, 1), 0);
  RectUnion(&out, {5, 1, 9, 9}, {2, 4, 12, 6});
  EXPECT_EQ(out.left, 2);
  EXPECT_EQ(out.top, 1);
  EXPECT_EQ(out.right, 12);
  EXPECT_EQ(out.bottom, 9);

  Rng r{1};
  SpriteSet* set = w.MakeSet(1, 1, r);
  set->frames[0].width = 32, set->frames[0].height = 16;
  set->frames[0].hotspotX = 16, set->frames[0].hotspotY = 8;
  SpriteObject* o = SpriteObjectAt(3);
  // An object that has no sprite yet has no rectangle.
  EXPECT_EQ(SpriteObjectGetRect(o, &out), 0);
  SpriteObjectSetSprite(set, o);
  o->x = o->y = 100;
  ASSERT_EQ(SpriteObjectGetRect(o, &out), 1);
  // Position minus hotspot gives the corner: 100 - 16 = 84 and 100 - 8 = 92. Right and bottom add
  // the full frame size, 84 + 32 = 116 and 92 + 16 = 108.
  EXPECT_EQ(out.left, 84);
  EXPECT_EQ(out.top, 92);
  EXPECT_EQ(out.right, 116);
  EXPECT_EQ(out.bottom, 108);
  o->rotation = 1;
  ASSERT_EQ(SpriteObjectGetRect(o, &out), 1);
  // With rotation the rectangle grows to 32 pixels on either side of x = 100, twice the plain
  // width.
  EXPECT_EQ(out.left, 68);
  EXPECT_EQ(out.right, 132);
}

TEST(Rects, WindowedListMergesNeighboursAndAppendsTheRest) {
  World w(800, 600, Rgb32, 0);
  // Pending full redraws stop the list from recording, as the end of this test shows, so the count
  // has to be 0 here.
  RendererStateForTest().fullRedrawCount = 0;
  GdiDirtyClear();
  DirtyRect a = {10, 10, 20, 20}, b = {21, 10, 30, 20}, far = {400, 400, 410, 410}, off = {-50, -50, -10, -10};
  GdiDirtyAdd(&a);
  GdiDirtyAdd(&b);
  GdiDirtyAdd(&far);
  GdiDirtyAdd(&off);
  const GdiDirtyRect* g = DirtyRectsView().gdi;
  EXPECT_EQ(g[0].left, 10);
  // a ends at column 20 and b starts at 21, so they merge into one entry spanning 10 to 30. The
  // distant rectangle takes the next slot and the one off the screen takes none.
  EXPECT_EQ(g[0].right, 30);
  EXPECT_EQ(g[1].left, 400);
  EXPECT_EQ(g[2].used, 0u);
  DirtyRect edge = {790, 590, 900, 700};
  GdiDirtyAdd(&edge);
  EXPECT_EQ(edge.right, 799);  // clipped in place
  RendererStateForTest().fullRedrawCount = 1;
  DirtyRect later = {600, 100, 610, 110};
  GdiDirtyAdd(&later);
  // The clipped edge rectangle went into slot 2, so a recorded later rectangle would have appeared
  // in slot 3.
  EXPECT_EQ(g[3].used, 0u);
}

TEST(RectCopy, OffsetAndClampedCopiesTakeExactlyTheirPixels) {
  World w(64, 32, Rgb24, 0);
  const size_t row = 64 * 3;
  std::vector<uint8_t> src(row * 32), dst(row * 32, 0);
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i + 1);
  DirtyRect r = {-5, 2, 3, 40};
  RectCopyClamped(src.data(), dst.data(), &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom, 31);
  // At 3 bytes per pixel, columns 0..3 end at byte 11, and byte 12 already belongs to column 4.
  EXPECT_EQ(dst[2 * row + 11], src[2 * row + 11]);
  EXPECT_EQ(dst[2 * row + 12], 0);
  std::fill(dst.begin(), dst.end(), 0);
  // Columns 60..63 moved right by 2 would land on 62..65. Only 62 and 63 exist on a 64-pixel row,
  // so just source columns 60 and 61 are copied, one row down.
  RectCopyBufferOffset(src.data(), dst.data(), 60, 0, 63, 0, 2, 1);  // narrowed to stay on the screen
  EXPECT_EQ(dst[1 * row + 62 * 3], src[60 * 3]);
  EXPECT_EQ(dst[1 * row + 63 * 3], src[61 * 3]);
  EXPECT_EQ(dst[0], 0);
}

}  // namespace
