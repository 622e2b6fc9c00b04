#include <gtest/gtest.h>

#include <cstring>

#include "core/memory.h"
#include "core/resfile.h"
#include "display/sprite_load_passes_testing.h"
#include "display/sprite_set_testing.h"
#include "display_world.h"
#include "display/palette_testing.h"

namespace {

void OneFrameSet(SpriteSet* s, int32_t w, int32_t h, uint8_t fill, uint8_t key = 0, int32_t frames = 1) {
  std::memset(s, 0, sizeof *s);
  s->frameCount = frames;
  ASSERT_EQ(SpriteSetAllocFrames(s, frames), 1);
  for (int32_t i = 0; i < frames; ++i) {
    SpriteFrame& f = s->frames[i];
    f.width = w, f.height = h, f.plainSize = f.storedSize = w * h, f.keyIndex = key;
    f.pixels = static_cast<uint8_t*>(MemAlloc(size_t(w * h)));
    std::memset(f.pixels, fill, size_t(w * h));
  }
}

void SetLoadPalette(const std::vector<uint8_t>& p) { std::memcpy(SpriteSetsStateForTest().loadPalette, p.data(), 768); }

}  // namespace

TEST(LoadPasses, RescaleSizesByArtScale) {
  struct Case {
    int32_t screenWidth, w, h, hx, hy;
    int32_t nw, nh, nhx, nhy;
  };
  const Case cases[] = {
      {640, 10, 10, 0, 0, 9, 9, 0, 0},      // X0 0, X1 8
      {640, 10, 10, 5, 3, 9, 8, 4, 2},      // X0 -4, X1 4; Y0 trunc(-2.4), Y1 trunc(5.6)
      {800, 10, 10, 5, 3, 10, 10, 5, 3},    // not art-scaled: unchanged
      {1024, 10, 10, 0, 0, 13, 13, 0, 0},   // X1 trunc(12.8)
      {1024, 10, 10, 7, 7, 12, 12, 8, 8},   // X0 trunc(-8.96) = -8, X1 trunc(3.84) = 3
      {1024, 47, 20, 0, 0, 61, 26, 0, 0},   // trunc(60.16), trunc(25.6)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenWidth);
    testworld::SetUp(c.screenWidth, c.screenWidth * 3 / 4, Indexed8, testworld::DistinctPalette());
    SetLoadPalette(testworld::DistinctPalette());
    SpriteSet s;
    OneFrameSet(&s, c.w, c.h, 40);
    s.frames[0].hotspotX = c.hx, s.frames[0].hotspotY = c.hy;
    ASSERT_EQ(SpriteSetRescale(&s), 1);
    const SpriteFrame& f = s.frames[0];
    EXPECT_EQ(f.width, c.nw);
    EXPECT_EQ(f.height, c.nh);
    EXPECT_EQ(f.plainSize, c.nw * c.nh);
    EXPECT_EQ(f.hotspotX, c.nhx);
    EXPECT_EQ(f.hotspotY, c.nhy);
    SpriteSetDestroy(&s);
  }
  testworld::ResetAll();
}

TEST(LoadPasses, RescaleSamplesTheInteriorAndHonoursTheThreshold) {
  const auto pal = testworld::DistinctPalette();
  testworld::SetUp(640, 480, Indexed8, pal);
  SetLoadPalette(pal);
  SpriteSet s;
  OneFrameSet(&s, 10, 10, 40);
  ASSERT_EQ(SpriteSetRescale(&s), 1);
  const SpriteFrame& f = s.frames[0];
  const uint8_t blended = ColourCubeLookup(pal[120], pal[121], pal[122]);
  // Only columns and rows 1..6 of the 9 x 9 result hold sampled pixels.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      bool inner = x >= 1 && x <= 6 && y >= 1 && y <= 6;
      EXPECT_EQ(f.pixels[y * 9 + x], inner ? blended : 0) << x << "," << y;
    }
  SpriteSetDestroy(&s);

  // One transparent source pixel at (4, 4): the output pixels that blend it
  // are transparent with threshold 1, coloured with threshold 3.
  for (int32_t threshold : {1, 3}) {
    RendererSetScaleKeyThreshold(threshold);
    OneFrameSet(&s, 10, 10, 40);
    s.frames[0].pixels[4 * 10 + 4] = 0;
    ASSERT_EQ(SpriteSetRescale(&s), 1);
    // Output (4, 4): 4 / 0.8 = 5, so source (5..6, 5..6) - clear of the hole;
    // output (3, 3): 3.75 -> source (3..4, 3..4), which holds the hole.
    if (threshold == 1)
      EXPECT_EQ(s.frames[0].pixels[3 * 9 + 3], 0);
    else
      EXPECT_NE(s.frames[0].pixels[3 * 9 + 3], 0);
    EXPECT_EQ(s.frames[0].pixels[4 * 9 + 4], blended);
    SpriteSetDestroy(&s);
  }
  testworld::ResetAll();
}

TEST(LoadPasses, RescaleFailsWithoutCubeAndKeepsPackedSetsPacked) {
  testworld::SetUp(640, 480, Indexed8, testworld::DistinctPalette());
  SpriteSet s;
  OneFrameSet(&s, 30, 30, 50, 0, 2);
  ASSERT_EQ(SpriteSetPack(&s, FramePackingRdc), 1);
  ASSERT_EQ(SpriteSetRescale(&s), 1);
  EXPECT_EQ(s.packing, FramePackingRdc);
  EXPECT_EQ(s.frames[1].width, 25);
  const auto pal = testworld::DistinctPalette();
  EXPECT_EQ(SpriteSetPixelAt(&s, 1, 10, 10), ColourCubeLookup(pal[150], pal[151], pal[152]));
  MemFree(PaletteView().colourCube);
  PaletteStateForTest().colourCube = nullptr;
  EXPECT_EQ(SpriteSetRescale(&s), 0);
  SpriteSetDestroy(&s);
  testworld::ResetAll();
}

TEST(LoadPasses, ForceKeyAndSystemColours) {
  auto pal = testworld::DistinctPalette();
  testworld::SetUp(800, 600, Indexed8, pal);
  SetLoadPalette(pal);
  SpriteSet s;
  OneFrameSet(&s, 4, 1, 5, 5);
  s.frames[0].pixels[1] = 0;    // a colour that happens to be index 0
  s.frames[0].pixels[2] = 250;  // a system colour
  s.frames[0].pixels[3] = 100;
  ASSERT_EQ(SpriteSetForceKey(&s, 0), 1);
  const uint8_t nearest0 = ColourCubeLookup(pal[0], pal[1], pal[2]);
  EXPECT_EQ(s.frames[0].keyIndex, 0);
  EXPECT_EQ(s.frames[0].pixels[0], 0);
  EXPECT_EQ(s.frames[0].pixels[1], nearest0);
  ASSERT_EQ(SpriteSetRemapSystemColours(&s), 1);
  EXPECT_EQ(s.frames[0].pixels[2], ColourCubeLookup(pal[750], pal[751], pal[752]));
  EXPECT_GE(s.frames[0].pixels[2], 10);
  EXPECT_LE(s.frames[0].pixels[2], 245);
  EXPECT_EQ(s.frames[0].pixels[3], 100);
  EXPECT_EQ(s.frames[0].pixels[0], 0);  // the key is never touched
  SpriteSetDestroy(&s);

  // A reserved key index stays as it is.
  OneFrameSet(&s, 2, 1, 250, 250);
  ASSERT_EQ(SpriteSetRemapSystemColours(&s), 1);
  EXPECT_EQ(s.frames[0].pixels[0], 250);
  SpriteSetDestroy(&s);

  // A pass fails on a frame without pixels.
  OneFrameSet(&s, 2, 1, 20, 0, 2);
  MemFree(s.frames[1].pixels);
  s.frames[1].pixels = nullptr;
  EXPECT_EQ(SpriteSetForceKey(&s, 3), 0);
  EXPECT_EQ(s.frames[0].keyIndex, 3);  // the frame before keeps its change
  SpriteSetDestroy(&s);
  testworld::ResetAll();
}

// Wide frames: one system colour anywhere (in the first, a middle or the
// last pixel, or in the short tail) is found and remapped, keys of either
// end are kept, and a frame without one is left as it is.
TEST(LoadPasses, SystemColoursAnywhereInAWideFrame) {
  auto pal = testworld::DistinctPalette();
  testworld::SetUp(800, 600, Indexed8, pal);
  SetLoadPalette(pal);
  const uint8_t remapped = ColourCubeLookup(pal[3 * 5], pal[3 * 5 + 1], pal[3 * 5 + 2]);
  struct Case {
    int at;  // where index 5 sits, -1 nowhere
    uint8_t key;
  } cases[] = {{-1, 0}, {0, 0}, {37, 0}, {119, 0}, {114, 0}, {-1, 250}, {50, 250}};
  for (const Case& c : cases) {
    SpriteSet s;
    OneFrameSet(&s, 40, 3, 100, c.key);
    for (int i = 0; i < 120; i += 7) s.frames[0].pixels[i] = c.key;
    if (c.at >= 0) s.frames[0].pixels[c.at] = 5;
    ASSERT_EQ(SpriteSetRemapSystemColours(&s), 1);
    for (int i = 0; i < 120; ++i) {
      const uint8_t want = i == c.at ? remapped : i % 7 == 0 ? c.key : 100;
      ASSERT_EQ(s.frames[0].pixels[i], want) << "at " << c.at << " pixel " << i;
    }
    SpriteSetDestroy(&s);
  }
  testworld::ResetAll();
}

TEST(LoadPasses, RemapCommonLowestIndexOnTies) {
  std::vector<uint8_t> common(768, 0);
  for (int i = 10; i <= 245; ++i) common[size_t(i * 3)] = 200;  // far away
  common[20 * 3] = 90, common[20 * 3 + 1] = 0, common[20 * 3 + 2] = 0;    // distance 10
  common[30 * 3] = 110, common[30 * 3 + 1] = 0, common[30 * 3 + 2] = 0;   // distance 10
  common[40 * 3] = 100, common[40 * 3 + 1] = 0, common[40 * 3 + 2] = 20;  // distance 20
  testworld::SetUp(800, 600, Rgb565, common);
  std::vector<uint8_t> own(768, 0);
  own[77 * 3] = 100;
  SetLoadPalette(own);
  SpriteSet s;
  OneFrameSet(&s, 3, 1, 77, 1);
  s.frames[0].pixels[2] = 1;  // key
  ASSERT_EQ(SpriteSetBuildLut(&s.paletteLut, own.data()), 1);

  RendererSetRemapOnLoad(0);
  ASSERT_EQ(SpriteSetRemapCommon(&s, 0), 1);
  EXPECT_EQ(s.frames[0].pixels[0], 77);

  RendererSetRemapOnLoad(1);
  ASSERT_EQ(SpriteSetRemapCommon(&s, 0), 1);
  EXPECT_EQ(s.frames[0].pixels[0], 20);
  EXPECT_EQ(s.frames[0].pixels[2], 1);
  // The lookup now shows the common colours.
  EXPECT_EQ(static_cast<uint16_t*>(s.paletteLut)[20], uint16_t(((90 + 4) >> 3) << 11));
  SpriteSetDestroy(&s);
  testworld::ResetAll();
}

TEST(LoadPasses, LookupPerScreenFormat) {
  std::vector<uint8_t> pal(768, 0);
  pal[3] = 0x12, pal[4] = 0x34, pal[5] = 0x56;
  pal[6] = 255, pal[7] = 255, pal[8] = 255;
  testworld::SetUp(1024, 768, Rgb32, pal);
  void* lut = nullptr;
  ASSERT_EQ(SpriteSetBuildLut(&lut, pal.data()), 1);
  EXPECT_EQ(static_cast<uint32_t*>(lut)[1], 0x123456u);
  MemFree(lut);
  testworld::SetUp(800, 600, Rgb555, pal);
  ASSERT_EQ(SpriteSetBuildLut(&lut, pal.data()), 1);
  EXPECT_EQ(static_cast<uint16_t*>(lut)[2], 0x7FFF);  // rounding stops at 255
  EXPECT_EQ(static_cast<uint16_t*>(lut)[1], uint16_t((0x16 >> 3) << 10 | (0x38 >> 3) << 5 | (0x5A >> 3)));
  MemFree(lut);
  testworld::SetUp(800, 600, Indexed8, pal);
  lut = &pal;
  ASSERT_EQ(SpriteSetBuildLut(&lut, pal.data()), 1);
  EXPECT_EQ(lut, nullptr);
  testworld::ResetAll();
}

TEST(LoadPasses, MeasureRadiiAndCircle) {
  testworld::SetUp(800, 600, Indexed8, testworld::DistinctPalette());
  SpriteSet s;
  OneFrameSet(&s, 64, 40, 0, 0, 2);
  for (int x = 10; x <= 50; ++x) s.frames[0].pixels[30 * 64 + x] = 60;
  SpriteSetMeasureRadii(&s, 30, 30);
  EXPECT_EQ(SpritePassView().ballFrameRadii[0], 23);
  EXPECT_EQ(SpritePassView().ballFrameRadii[1], 2);  // the key right at the point

  // Circle: row 33 from column 26; the first key pixel at 26 + 15.
  for (int x = 0; x < 41; ++x) s.frames[0].pixels[33 * 64 + x] = 60;
  SpriteSetMeasureCircle(&s);
  EXPECT_EQ(SpritePassView().circleFrameRadii[0], 41 - 26 - 2);
  SpriteSetDestroy(&s);

  // A frame only 33 rows high has no row 33: nothing is read past it.
  OneFrameSet(&s, 64, 33, 60);
  SpriteSetMeasureCircle(&s);
  EXPECT_EQ(SpritePassView().circleFrameRadii[0], 0);
  SpriteSetMeasureRadii(&s, 63, 32);
  SpriteSetDestroy(&s);

  // More frames than the tables hold: only the first 256 are measured.
  SpritePassStateForTest().circleFrameRadii[0] = 1234;
  OneFrameSet(&s, 8, 8, 60, 0, 300);
  for (int i = 0; i < 300; ++i) s.frames[i].pixels[4 * 8 + 7] = 0;
  SpriteSetMeasureRadii(&s, 4, 4);
  EXPECT_EQ(SpritePassView().ballFrameRadii[255], 5);
  EXPECT_EQ(SpritePassView().circleFrameRadii[0], 1234);
  SpriteSetDestroy(&s);
  testworld::ResetAll();
}

TEST(LoadPasses, ClipCircleAndCrop) {
  testworld::SetUp(800, 600, Indexed8, testworld::DistinctPalette());
  SpriteSet s;
  OneFrameSet(&s, 60, 60, 70, 0, 1);
  SpritePassStateForTest().circleFrameRadii[0] = 10;
  SpriteSetClipCircle(&s);
  EXPECT_EQ(s.frames[0].pixels[33 * 60 + 36], 70);  // on the circle
  EXPECT_EQ(s.frames[0].pixels[33 * 60 + 37], 0);
  EXPECT_EQ(s.frames[0].pixels[0], 0);
  SpriteSetDestroy(&s);

  OneFrameSet(&s, 10, 8, 0, 0, 2);
  s.frames[0].pixels[2 * 10 + 3] = 50;
  s.frames[0].pixels[5 * 10 + 6] = 51;
  s.frames[0].hotspotX = 5;
  ASSERT_EQ(SpriteSetCrop(&s), 1);
  EXPECT_EQ(s.frames[0].width, 4);
  EXPECT_EQ(s.frames[0].height, 4);
  EXPECT_EQ(s.frames[0].hotspotX, 2);
  EXPECT_EQ(s.frames[0].hotspotY, -2);
  EXPECT_EQ(s.frames[0].pixels[0], 50);
  EXPECT_EQ(s.frames[0].pixels[15], 51);
  EXPECT_EQ(s.frames[1].width, 10);  // nothing but key: unchanged
  SpriteSetDestroy(&s);

  uint8_t px[9] = {0, 0, 0, 0, 0, 7, 8, 0, 0};
  EXPECT_EQ(SpriteFindNearestPixel(px, 3, 3, 2, 0, 0), 7);
  EXPECT_EQ(SpriteFindNearestPixel(px, 3, 3, 0, 0, 0), 8);
  EXPECT_EQ(SpriteFindNearestPixel(px, 3, 3, 0, 2, 0), 8);
  testworld::ResetAll();
}

// The load on an art-scaled screen runs the rescale after the other passes.
TEST(LoadPasses, LoadOnAScaledScreen) {
  const auto pal = testworld::DistinctPalette();
  for (int32_t width : {640, 1024}) {
    testworld::SetUp(width, width * 3 / 4, Rgb565, pal);
    std::vector<uint8_t> pixels(47 * 20, 60);
    SpriteWriterFrame frames[2] = {{47, 20, 0, 0, 0, pixels.data(), false}, {47, 20, 0, 0, 0, pixels.data(), false}};
    for (int32_t packing : {0, 1, 2}) {
      SpriteWriterOptions o;
      o.packing = packing;
      o.palettes = pal.data();
      o.paletteCount = 1;
      std::vector<uint8_t> bytes;
      ASSERT_EQ(SpriteWrite(frames, 2, o, &bytes), 1);
      SpriteSet& s = SpriteSetTable()[40];
      ASSERT_EQ(SpriteSetLoadFromMemory(&s, bytes.data(), uint32_t(bytes.size())), 1);
      EXPECT_EQ(s.packing, packing);
      EXPECT_EQ(s.frames[1].width, width == 640 ? 38 : 61);
      // The blend of four equal colours maps through the set's own cube.
      EXPECT_EQ(SpriteSetPixelAt(&s, 1, 10, 5), ColourCubeLookup(pal[180], pal[181], pal[182]));
      SpriteSetDestroy(&s);
    }
  }
  testworld::ResetAll();
}
