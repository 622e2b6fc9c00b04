#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/resfile.h"
#include "display/blitters.h"
#include "display/image_buffer.h"
#include "display/image_slots.h"
#include "display/jpeg_image.h"
#include "display/palette.h"
#include "display/tga.h"
#include "display_world.h"

namespace {

// A 32-bit picture whose red is the column and green the row (mod 256),
// blue a mix: every source pixel tells where it came from.
ImageBuffer Coordinates(int w, int h) {
  ImageBuffer p{};
  EXPECT_EQ(ImageCreate(&p, w, h), 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ImageSetPixelRgb(&p, x, y, uint32_t(x & 255), uint32_t(y & 255), uint32_t((x + y) & 255));
  return p;
}

uint32_t At32(const ImageBuffer& p, int x, int y) {
  uint32_t v;
  std::memcpy(&v, p.pixels + (size_t(y) * size_t(p.width) + size_t(x)) * 4, 4);
  return v;
}

void SetScreen(int w, int h, PixelFormat f) { testworld::SetUp(w, h, f, testworld::DistinctPalette()); }

}  // namespace

// Loaded from a JPEG and converted for each screen format and size.
TEST(ImageBuffer, LoadsAJpegAndConvertsToEveryScreen) {
  const int w = 800, h = 600;
  std::vector<uint8_t> rgb(size_t(w * h * 3));
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i % 3 == 0 ? (i / 3) % 800 / 4 : i % 3 == 1 ? 100 : 50);
  const std::string path = testworld::TempPath("design.jpg");
  ASSERT_EQ(JpegEncodeFile(path.c_str(), rgb.data(), w, h, 90), 1);
  struct Case {
    int w, h;
    PixelFormat f;
  };
  const Case cases[] = {{800, 600, Indexed8}, {800, 600, Rgb555}, {640, 480, Rgb565},
                        {1024, 768, Rgb24},   {640, 480, Rgb32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << c.f);
    SetScreen(c.w, c.h, c.f);
    ImageBuffer p{};
    ASSERT_EQ(ImageLoadJpeg(&p, path.c_str()), 1);
    EXPECT_EQ(p.format, Rgb32);
    EXPECT_EQ(p.width, 800);
    ASSERT_EQ(ImageConvertToScreen(&p, &ScreenView()), 1);
    EXPECT_EQ(p.width, c.w);
    EXPECT_EQ(p.height, c.h);
    EXPECT_EQ(p.format, c.f);
    ImageFree(&p);
    EXPECT_EQ(p.pixels, nullptr);
  }
}

// The bilinear resampling reads the right neighbours: at 640 x 480 the last
// pixel blends columns 798/799 and rows 598/599; at 1024 x 768 the last
// column repeats column 799.
TEST(ImageBuffer, ResamplingReadsTheRightNeighbours) {
  SetScreen(640, 480, Rgb32);
  ImageBuffer p = Coordinates(800, 600);
  ASSERT_EQ(ImageConvertToScreen(&p, &ScreenView()), 1);
  // 639 x 1.25 = 798.75: red 798 & 255 = 30 and 31 blended 0.25 / 0.75.
  uint32_t v = At32(p, 639, 479);
  EXPECT_EQ((v >> 16) & 255, 30u);  // 30.75 truncated
  EXPECT_EQ((v >> 8) & 255, 86u);   // rows 598/599 -> 86/87, 86.75
  ImageFree(&p);

  SetScreen(1024, 768, Rgb32);
  p = Coordinates(800, 600);
  ASSERT_EQ(ImageConvertToScreen(&p, &ScreenView()), 1);
  v = At32(p, 1023, 767);
  EXPECT_EQ((v >> 16) & 255, uint32_t(799 & 255));
  EXPECT_EQ((v >> 8) & 255, uint32_t(599 & 255));
  ImageFree(&p);

  // Smaller than the screen reads: the last column and row repeat, nothing
  // is read outside (the sanitizer build would see it).
  SetScreen(800, 600, Rgb565);
  p = Coordinates(10, 5);
  ASSERT_EQ(ImageConvertToScreen(&p, &ScreenView()), 1);
  EXPECT_EQ(p.width, 800);
  ImageFree(&p);
  SetScreen(640, 480, Rgb24);
  p = Coordinates(10, 5);
  ASSERT_EQ(ImageConvertToScreen(&p, &ScreenView()), 1);
  EXPECT_EQ(p.pixels[(size_t(479) * 640 + 639) * 3 + 2], 9);  // red of column 9
  ImageFree(&p);
}

TEST(ImageBuffer, ConversionRulesAndRefusals) {
  // A design-size 32-bit screen keeps the picture as it is.
  SetScreen(800, 600, Rgb32);
  ImageBuffer p = Coordinates(800, 600);
  uint8_t* before = p.pixels;
  ASSERT_EQ(ImageConvertToScreen(&p, &ScreenView()), 1);
  EXPECT_EQ(p.pixels, before);

  // 16-bit: the same result every time (the dither depends on the position only).
  SetScreen(800, 600, Rgb565);
  ImageBuffer a{}, b{};
  ASSERT_EQ(ImageCopy(&a, &p), 1);
  ASSERT_EQ(ImageCopy(&b, &p), 1);
  ASSERT_EQ(ImageConvertToScreen(&a, &ScreenView()), 1);
  ASSERT_EQ(ImageConvertToScreen(&b, &ScreenView()), 1);
  EXPECT_EQ(std::memcmp(a.pixels, b.pixels, 800 * 600 * 2), 0);
  // Red 248 has no bits to lose: exactly 31 wherever it stands.
  ImageSetPixelRgb(&p, 7, 3, 248, 0, 0);
  ImageFree(&a);
  ASSERT_EQ(ImageCopy(&a, &p), 1);
  ASSERT_EQ(ImageConvertToScreen(&a, &ScreenView()), 1);
  uint16_t px;
  std::memcpy(&px, a.pixels + (3 * 800 + 7) * 2, 2);
  EXPECT_EQ(px, 0xF800);
  ImageFree(&a);
  ImageFree(&b);

  // Refused: an already converted picture, no picture, an 8-bit screen without a cube.
  ASSERT_EQ(ImageCopy(&a, &p), 1);
  ASSERT_EQ(ImageConvertToScreen(&a, &ScreenView()), 1);
  EXPECT_EQ(ImageConvertToScreen(&a, &ScreenView()), 0);
  ImageFree(&a);
  ImageBuffer empty{};
  EXPECT_EQ(ImageConvertToScreen(&empty, &ScreenView()), 0);
  SetScreen(800, 600, Indexed8);
  PaletteStateReset();
  EXPECT_EQ(ImageConvertToScreen(&p, &ScreenView()), 0);
  EXPECT_EQ(p.format, Rgb32);
  ImageFree(&p);
}

TEST(ImageBuffer, PixelUtilities) {
  ImageBuffer p{};
  ASSERT_EQ(ImageCreate(&p, 3, 2), 1);
  EXPECT_EQ(ImageGetPixel(&p, 2, 1), 0u);
  EXPECT_EQ(ImageSetPixelRgb(&p, 2, 1, 1, 2, 3), 1);
  EXPECT_EQ(ImageGetPixel(&p, 2, 1), 0x010203u);
  EXPECT_EQ(ImageSetPixel(&p, 3, 0, 5), 0);
  EXPECT_EQ(ImageSetPixel(&p, -1, 0, 5), 0);
  EXPECT_EQ(ImageGetPixel(&p, 0, 2), 0u);
  ASSERT_EQ(ImageSwapRedBlue(&p), 1);
  EXPECT_EQ(ImageGetPixel(&p, 2, 1), 0x030201u);
  // A copy into a buffer of the same shape reuses it.
  ImageBuffer q{};
  ASSERT_EQ(ImageCreate(&q, 3, 2), 1);
  uint8_t* kept = q.pixels;
  ASSERT_EQ(ImageCopy(&q, &p), 1);
  EXPECT_EQ(q.pixels, kept);
  EXPECT_EQ(ImageGetPixel(&q, 2, 1), 0x030201u);

  // A partial conversion, and an unscaled blit from a source origin.
  SetScreen(800, 600, Rgb32);
  ImageBuffer src = Coordinates(8, 8);
  ImageBuffer dst{};
  ASSERT_EQ(ImageCreate(&dst, 4, 4), 1);
  const ImageRect r{1, 1, 3, 3};
  ASSERT_EQ(ImageConvertRect(&dst, &src, &ScreenView(), &r), 1);
  EXPECT_EQ(ImageGetPixel(&dst, 0, 0), 0u);
  EXPECT_EQ(ImageGetPixel(&dst, 2, 2), ImageGetPixel(&src, 2, 2));
  EXPECT_EQ(ImageGetPixel(&dst, 3, 3), 0u);
  ASSERT_EQ(ImageConvertBlit(&dst, &src, ImageRect{0, 0, 4, 4}, 5, 6), 1);
  EXPECT_EQ(ImageGetPixel(&dst, 0, 0), ImageGetPixel(&src, 5, 6));
  EXPECT_EQ(ImageGetPixel(&dst, 2, 1), ImageGetPixel(&src, 7, 7));
  EXPECT_EQ(ImageGetPixel(&dst, 3, 1), 0u);  // past the source: untouched
  for (ImageBuffer* b : {&p, &q, &src, &dst}) ImageFree(b);
}

// TGA: both writer depths read back, rows flipped as stored; run-length packets.
// A screen-sized picture drawn into the frame with its format's key, on
// every format alike, inside the draw clip only.
TEST(ImageBuffer, BlitToScreenKeysEveryFormat) {
  const struct {
    PixelFormat f;
    uint32_t key;
  } cases[] = {{Indexed8, 0}, {Rgb555, NativeKey555}, {Rgb565, NativeKey565}, {Rgb24, NativeKey32}, {Rgb32, NativeKey32}};
  const int w = 5, h = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.f);
    SetScreen(w, h, c.f);
    const int bytes = ScreenView().bytesPerPixel, pitch = w * bytes + 3;
    std::vector<uint8_t> page(size_t(pitch * h), 0xAB);
    ScreenSetFrame(page.data(), pitch);
    RendererSetDrawClip({0, 0, w - 2, h - 1});
    ImageBuffer p{w, h, c.f, static_cast<uint8_t*>(MemAlloc(size_t(w * h * bytes)))};
    for (int i = 0; i < w * h; ++i) {
      // The key at (1, 0); the value above it, low byte first, at (2, 0).
      const uint32_t v = i == 1 ? c.key : i == 2 ? c.key + 1 : uint32_t(0x030201 * (i + 1));
      std::memcpy(p.pixels + i * bytes, &v, size_t(bytes));
    }
    ASSERT_EQ(ImageBlitToScreen(&p), 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* got = &page[size_t(y * pitch + x * bytes)];
        const uint8_t* want = p.pixels + (y * w + x) * bytes;
        const bool kept = (y == 0 && x == 1) || x == w - 1;
        for (int b = 0; b < bytes; ++b)
          EXPECT_EQ(got[b], kept ? 0xAB : want[b]) << x << "," << y << " byte " << b;
      }
    ImageFree(&p);
    ImageBuffer other{w + 1, h, c.f, nullptr};
    EXPECT_EQ(ImageBlitToScreen(&other), 0);
    ScreenDropSurface();
  }
}

TEST(Tga, RoundTripsAndRunLengthPackets) {
  ImageBuffer p = Coordinates(5, 3);
  const std::string path = testworld::TempPath("p.tga");
  ASSERT_EQ(ImageSaveTga(&p, path.c_str()), 1);
  ImageBuffer back{};
  ASSERT_EQ(ImageLoadTga(&back, path.c_str()), 1);
  ASSERT_EQ(back.width, 5);
  ASSERT_EQ(back.height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(ImageGetPixel(&back, x, y), ImageGetPixel(&p, x, y));  // alpha 0 kept
  // 24-bit: alpha 255 on reading.
  ImageBuffer p24{3, 1, Rgb24, nullptr};
  p24.pixels = static_cast<uint8_t*>(MemAlloc(9));
  const uint8_t bgr[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::memcpy(p24.pixels, bgr, 9);
  ASSERT_EQ(ImageSaveTga(&p24, path.c_str()), 1);
  ASSERT_EQ(ImageLoadTga(&back, path.c_str()), 1);
  EXPECT_EQ(ImageGetPixel(&back, 1, 0), 0xFF060504u);
  EXPECT_EQ(ImageSaveTga(&back, nullptr), 0);
  ImageBuffer p8{1, 1, Indexed8, p24.pixels};
  EXPECT_EQ(ImageSaveTga(&p8, path.c_str()), 0);

  // Type 10, 7 x 1, top to bottom: a run of 5, then 2 literal pixels.
  std::vector<uint8_t> t(18, 0);
  t[2] = 10;
  t[12] = 7;
  t[14] = 1;
  t[16] = 24;
  t[17] = 0x20;
  const uint8_t body[] = {0x84, 10, 20, 30, 0x01, 1, 1, 1, 2, 2, 2};
  t.insert(t.end(), body, body + sizeof body);
  testworld::WriteFile(path, t);
  ASSERT_EQ(ImageLoadTga(&back, path.c_str()), 1);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(ImageGetPixel(&back, x, 0), 0xFF1E140Au);
  EXPECT_EQ(ImageGetPixel(&back, 6, 0), 0xFF020202u);
  // Cut short, colour-mapped, or 16 bits deep: refused.
  for (int which = 0; which < 3; ++which) {
    std::vector<uint8_t> bad = t;
    if (which == 0) bad.pop_back();
    if (which == 1) bad[1] = 1;
    if (which == 2) bad[16] = 16;
    testworld::WriteFile(path, bad);
    ImageBuffer none{};
    EXPECT_EQ(ImageLoadTga(&none, path.c_str()), 0) << which;
    EXPECT_EQ(none.pixels, nullptr);
  }
  for (ImageBuffer* b : {&p, &back, &p24}) ImageFree(b);
}
