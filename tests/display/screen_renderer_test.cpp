/*
 * Checks the way from a screen mode to a frame that can be drawn on: descriptor fields, art scale,
 * the renderer's buffers and shade tables, and dword access to the frame. Descriptor, renderer
 * state and sprite tables are shared globals. A renderer test therefore sets the screen first,
 * then runs RendererInit or ShadeTablesBuild, and reads the outcome through the View functions.
 * testworld::ResetAll brings the shared state back to its start values between tests.
 */
#include <gtest/gtest.h>

#include "display/sprite_objects.h"
#include "display_world.h"
#include "display/screen_testing.h"
#include "display/renderer_testing.h"

// The scale is width / 800, so 640 gives 0.8 and 1024 gives 1.28, and at 800 artScaled stays 0.
// frameBytes is pitch x height: 1600 x 600 = 960000.
TEST(ScreenDescriptor, InitFillsLayoutAndScale) {
  struct Case {
    int32_t w, h;
    PixelFormat f;
    int32_t pitch, frameBytes;
    uint32_t artScaled;
    double scale, inverse;
    uint32_t masks[3];
    int32_t bits[3];
  };
  const Case cases[] = {
      {800, 600, Rgb565, 1600, 960000, 0, 1.0, 1.0, {0xF800, 0x7E0, 0x1F}, {5, 6, 5}},
      {640, 480, Indexed8, 640, 307200, 1, 0.8, 1.25, {0, 0, 0}, {0, 0, 0}},
      {1024, 768, Rgb32, 4096, 3145728, 1, 1.28, 1 / 1.28, {0xFF0000, 0xFF00, 0xFF}, {8, 8, 8}},
      {800, 600, Rgb555, 1600, 960000, 0, 1.0, 1.0, {0x7C00, 0x3E0, 0x1F}, {5, 5, 5}},
  };
  for (const Case& c : cases) {
    ScreenStateReset();
    ScreenDescriptor d{};
    d.width = c.w, d.height = c.h, d.pixelFormat = c.f;
    ScreenDescriptorInit(&d);
    EXPECT_EQ(d.pitch, c.pitch);
    EXPECT_EQ(d.frameBytes, c.frameBytes);
    EXPECT_EQ(d.artScaled, c.artScaled);
    EXPECT_DOUBLE_EQ(d.artScale, c.scale);
    EXPECT_DOUBLE_EQ(d.artScaleInverse, c.inverse);
    EXPECT_EQ(d.redMask, c.masks[0]);
    EXPECT_EQ(d.greenMask, c.masks[1]);
    EXPECT_EQ(d.blueMask, c.masks[2]);
    EXPECT_EQ(d.greenBits, c.bits[1]);
    EXPECT_EQ(d.greenLoss, c.f == Indexed8 ? 0 : 8 - c.bits[1]);
  }
  EXPECT_EQ(PixelFormatBytes(5), 0);
  EXPECT_EQ(PixelFormatBytes(-1), 0);
}

TEST(ScreenDescriptor, ModeFactsGiveTheFormat) {
  ScreenDescriptor d{};
  // A depth of 16 fits both Rgb555 and Rgb565, so the masks decide. One descriptor is reused
  // throughout, so a later mode must overwrite what an earlier one left, down to redBits 0 on
  // 8-bit.
  ScreenDescriptorApplyMode(&d, 640, 480, 16, 0x7C00, 0x3E0, 0x1F);
  EXPECT_EQ(d.pixelFormat, Rgb555);
  EXPECT_EQ(d.redShift, 10);
  ScreenDescriptorApplyMode(&d, 640, 480, 16, 0xF800, 0x7E0, 0x1F);
  EXPECT_EQ(d.pixelFormat, Rgb565);
  EXPECT_EQ(d.greenBits, 6);
  ScreenDescriptorApplyMode(&d, 1024, 768, 32, 0xFF0000, 0xFF00, 0xFF);
  EXPECT_EQ(d.pixelFormat, Rgb32);
  EXPECT_EQ(d.bytesPerPixel, 4);
  ScreenDescriptorApplyMode(&d, 800, 600, 8, 0, 0, 0);
  EXPECT_EQ(d.pixelFormat, Indexed8);
  EXPECT_EQ(d.redBits, 0);
}

TEST(ScreenDescriptor, ArtScaleTruncatesTowardZero) {
  ScreenStateReset();
  ScreenSetUp(640, 480, Indexed8);
  // 47 x 0.8 = 37.6 gives 37 and -47 gives -37, where rounding down would give -38. A result too
  // large for int32 saturates.
  EXPECT_EQ(ArtScaleValue(47), 37);
  EXPECT_EQ(ArtScaleValue(-47), -37);
  EXPECT_EQ(ArtScaleInverseValue(639), 798);
  EXPECT_EQ(ArtScaleValue(1e300), INT32_MAX);
}

TEST(Renderer, InitSetsUpBuffersTablesAndClip) {
  struct Case {
    int32_t w, h;
    PixelFormat f;
  };
  for (Case c : {Case{800, 600, Rgb565}, Case{640, 480, Indexed8}, Case{1024, 768, Rgb24}, Case{800, 600, Rgb555}}) {
    testworld::ResetAll();
    SpriteObjectTable()[9].layer = 4;  // a stale object is hidden again
    ScreenSetUp(c.w, c.h, c.f);
    const ScreenDescriptor& s = ScreenView();
    RendererStateForTest().shakeX = 5;
    SpriteSetTable()[7].frameCount = 3;  // stale content is cleared
    ASSERT_EQ(RendererInit(), 1);
    const RendererState& r = RendererView();
    EXPECT_EQ(r.screenRect.right, c.w - 1);
    EXPECT_EQ(r.screenRect.bottom, c.h - 1);
    EXPECT_EQ(r.drawClip.right, c.w - 1);
    EXPECT_EQ(r.shakeX, 0);
    EXPECT_EQ(SpriteSetTable()[7].frameCount, 0);
    EXPECT_EQ(SpriteObjectTable()[9].layer, -1);
    EXPECT_EQ(SpriteObjectTable()[9].clip[2], c.w - 1);
    EXPECT_EQ(SpriteObjectTable()[1023].clip[3], c.h - 1);
    EXPECT_NE(s.background, nullptr);
    EXPECT_NE(s.composition, nullptr);
    EXPECT_EQ(r.tables.colourMapTable[12345], 0);
    // At most one shade table exists, chosen by the format; Indexed8 has none of the three.
    EXPECT_EQ(r.tables.shade24 != nullptr, c.f == Rgb24 || c.f == Rgb32);
    EXPECT_EQ(r.tables.shade16 != nullptr, c.f == Rgb565);
    EXPECT_EQ(r.tables.shade15 != nullptr, c.f == Rgb555);
  }
  // Without the composition switch no composition buffer is made.
  testworld::ResetAll();
  ScreenSetUp(640, 480, Indexed8);
  // The switch must be set before RendererInit, which decides there whether to allocate the
  // buffer.
  RendererSetComposition(0);
  ASSERT_EQ(RendererInit(), 1);
  EXPECT_EQ(ScreenView().composition, nullptr);
  testworld::ResetAll();
}

TEST(Renderer, InitialSettings) {
  testworld::ResetAll();
  const RendererSettings& r = RendererView();
  EXPECT_EQ(r.fullRedrawCount, 3);
  EXPECT_EQ(r.remapToCommonOnLoad + r.forceKeyOnLoad + r.remapSystemOnLoad, 3u);
  EXPECT_EQ(r.decodeSlack, 1024);
  EXPECT_EQ(r.circleRadius, 21);
  EXPECT_EQ(r.spriteScaleKeyThreshold, 1);
  EXPECT_EQ(r.pageCount, 3);
  EXPECT_FLOAT_EQ(r.shadeParams[2], 254.0f);
  EXPECT_EQ(r.effectDepthOffset, 30);
  EXPECT_EQ(r.shakeLimitY, 32);
}

TEST(Renderer, ShadeTables) {
  std::vector<uint8_t> pal(768, 0);
  pal[5 * 3 + 1] = 200;  // entry 5 green 200: d = trunc(0.3 x 54) = 16
  testworld::SetUp(1024, 768, Rgb32, pal);
  ASSERT_EQ(ShadeTablesBuild(pal.data(), 0), 1);
  const RendererTables& t = RendererView().tables;
  // The row is the component value and the column the palette index: 100 - 16 = 84, while 10 - 16
  // is held at 0.
  EXPECT_EQ(t.shade24[100 * 256 + 5], 84);
  EXPECT_EQ(t.shade24[10 * 256 + 5], 0);
  EXPECT_EQ(t.shade24[100 * 256 + 0], 24);  // green 0: d = trunc(76.2) = 76

  testworld::SetUp(800, 600, Rgb565, pal);
  ASSERT_EQ(ShadeTablesBuild(pal.data(), 0), 1);
  // Red 20, green 40, blue 3 become 17, 34 and 0: green has six bits, so it loses 2k = 6 where the
  // others lose 3.
  const uint16_t v = uint16_t(20 << 11 | 40 << 5 | 3);  // k = 3
  EXPECT_EQ(RendererView().tables.shade16[v], uint16_t(17 << 11 | 34 << 5 | 0));
  ASSERT_EQ(ShadeTablesBuild(pal.data(), 1), 1);
  EXPECT_EQ(RendererView().tables.shade16[v], 0);

  testworld::SetUp(640, 480, Indexed8, pal);
  EXPECT_EQ(ShadeTablesBuild(pal.data(), 0), 1);
  testworld::ResetAll();
}

TEST(Renderer, DwordPokeStaysInTheFrame) {
  testworld::SetUp(640, 480, Indexed8, std::vector<uint8_t>(768));
  std::vector<uint8_t> frame(size_t(ScreenView().frameBytes), 0);
  ScreenStateForTest().surfaceBuffer = frame.data();
  FramePokeDword(4, 1, 0x11223344u);
  EXPECT_EQ(FramePeekDword(4, 1), 0x11223344u);
  EXPECT_EQ(frame[644], 0x44);
  // The start is the frame's last byte, so three of the four bytes would lie beyond it; the write
  // is dropped and the read gives 0.
  FramePokeDword(639, 479, 1);  // would cross the frame's end
  EXPECT_EQ(FramePeekDword(639, 479), 0u);
  EXPECT_EQ(FramePeekDword(-1, 0), 0u);
  // The frame is a local vector, so the global pointer must go before it does.
  ScreenStateForTest().surfaceBuffer = nullptr;
  testworld::ResetAll();
}
