// Conversion of the five page formats for the screen and the capture.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/display_convert.h"
#include "platform/display_convert_testing.h"

// Drives DisplayConverter over synthetic rows and compares the output with expected words or with
// its own single-pixel conversion. ToXrgb gets padded and unpadded buffers, ToRgb is read back at
// one pixel, and indexed input is coloured by the palette given to SetPalette beforehand. The
// choice between vector and plain rows is made through a free function rather than on a converter,
// so the test that changes it hands the earlier setting back at its end.
TEST(DisplayConvert, SixteenBitRowsMatchTheChannelExpansionForEveryPixel) {
  DisplayConverter c;
  for (int format : {kDisplayRgb555, kDisplayRgb565}) {
    std::vector<uint8_t> src(65536 * 2);
    for (uint32_t p = 0; p < 65536; ++p) {
      src[2 * p] = uint8_t(p);
      src[2 * p + 1] = uint8_t(p >> 8);
    }
    std::vector<uint32_t> dst(65536);
    // The pixels form a single row of 65536, so both pitches can be 0: no second row is reached.
    c.ToXrgb(format, src.data(), 0, reinterpret_cast<uint8_t*>(dst.data()), 0, 65536, 1);
    for (uint32_t p = 0; p < 65536; ++p)
      ASSERT_EQ(dst[p], DisplayConverter::PixelToXrgb(format, p)) << format << " " << p;
  }
  // Full channels reach 255, empty ones 0; the spare bit of 5:5:5 is ignored.
  EXPECT_EQ(DisplayConverter::PixelToXrgb(kDisplayRgb565, 0xFFFF), 0xFFFFFFFFu);
  EXPECT_EQ(DisplayConverter::PixelToXrgb(kDisplayRgb565, 0x07E0), 0xFF00FF00u);
  EXPECT_EQ(DisplayConverter::PixelToXrgb(kDisplayRgb555, 0x7C00), 0xFFFF0000u);
  EXPECT_EQ(DisplayConverter::PixelToXrgb(kDisplayRgb555, 0x8000), 0xFF000000u);
}

TEST(DisplayConvert, EveryFormatHonoursPitchesAndByteOrder) {
  DisplayConverter c;
  DisplayPaletteEntry pal[256] = {};
  pal[3] = DisplayPaletteEntry{0x11, 0x22, 0x33, 0};
  c.SetPalette(pal);
  struct Case {
    int format;
    std::vector<uint8_t> pixel;  // one pixel's bytes
    uint32_t expect;
  };
  const Case cases[] = {
      {kDisplayIndexed8, {3}, 0xFF112233u},
      {kDisplayRgb555, {0x1F, 0x00}, 0xFF0000FFu},
      {kDisplayRgb565, {0x00, 0xF8}, 0xFFFF0000u},
      {kDisplayRgb24, {0x33, 0x22, 0x11}, 0xFF112233u},
      {kDisplayRgb32, {0x33, 0x22, 0x11, 0x00}, 0xFF112233u},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.format);
    const int bpp = DisplayFormatBytes(k.format);
    ASSERT_EQ(size_t(bpp), k.pixel.size());
    // Both pitches exceed the pixel bytes, so stepping by width alone would land in padding: at 3
    // bytes a pixel a row holds 21 bytes but its pitch is 26. The 0xEE filler would then show up
    // as a wrong colour.
    const int w = 7, h = 3, srcPitch = w * bpp + 5, dstPitch = w * 4 + 12;
    std::vector<uint8_t> src(size_t(srcPitch) * h, 0xEE);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) std::memcpy(&src[size_t(y * srcPitch + x * bpp)], k.pixel.data(), size_t(bpp));
    std::vector<uint8_t> dst(size_t(dstPitch) * h, 0x77);
    c.ToXrgb(k.format, src.data(), srcPitch, dst.data(), dstPitch, w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint32_t v;
        std::memcpy(&v, &dst[size_t(y * dstPitch + x * 4)], 4);
        ASSERT_EQ(v, k.expect) << x << "," << y;
      }
      EXPECT_EQ(dst[size_t(y * dstPitch + w * 4)], 0x77) << "row padding untouched";
    }
    std::vector<uint8_t> rgb(size_t(w) * 3 * h);
    c.ToRgb(k.format, src.data(), srcPitch, rgb.data(), w * 3, w, h);
    // With seven pixels to a row, pixel 8 is column 1 of row 1, so this depends on the source
    // pitch as well as on the order red, green, blue.
    EXPECT_EQ(rgb[3 * 8 + 0], uint8_t(k.expect >> 16));
    EXPECT_EQ(rgb[3 * 8 + 1], uint8_t(k.expect >> 8));
    EXPECT_EQ(rgb[3 * 8 + 2], uint8_t(k.expect));
  }
}

// Every row length (whole groups of eight and their tails) and every index,
// through the vector loop and the plain one: each pixel is its palette entry.
TEST(DisplayConvert, IndexedRowsGiveEachPixelItsPaletteEntry) {
  DisplayConverter c;
  DisplayPaletteEntry pal[256];
  // Each channel takes all 256 values once, so a wrong index changes all three; entry 3 is 21,
  // 252, 0x59.
  for (int i = 0; i < 256; ++i) pal[i] = DisplayPaletteEntry{uint8_t(i * 7), uint8_t(255 - i), uint8_t(i ^ 0x5A), 0};
  c.SetPalette(pal);
  std::vector<uint8_t> src(256 + 40);
  // 131 is odd, so any 256 neighbouring bytes hold each index exactly once.
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 131 + 7);
  const int vectorRows = DisplayConvertUseVectorRows(1);
  for (int vector : {1, 0}) {
    DisplayConvertUseVectorRows(vector);
    // Widths 1 to 40 go one by one, covering tails of 0 to 7 pixels; steps of 37 then run from 77
    // to 262, long enough to use every index.
    for (int width = 1; width <= int(src.size()); width += width < 40 ? 1 : 37) {
      std::vector<uint32_t> dst(size_t(width) + 1, 0x77777777u);
      c.ToXrgb(kDisplayIndexed8, src.data(), 0, reinterpret_cast<uint8_t*>(dst.data()), 0, width, 1);
      for (int x = 0; x < width; ++x) {
        const DisplayPaletteEntry& e = pal[src[size_t(x)]];
        ASSERT_EQ(dst[size_t(x)], 0xFF000000u | uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue)
            << "vector " << vector << " width " << width << " pixel " << x;
      }
      ASSERT_EQ(dst[size_t(width)], 0x77777777u) << "past the row, vector " << vector << " width " << width;
    }
  }
  DisplayConvertUseVectorRows(vectorRows);
}
