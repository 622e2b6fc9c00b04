#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "core/resfile.h"
#include "display/image_buffer.h"
#include "display/jpeg_image.h"
#include "display_world.h"

namespace {

// A smooth picture that survives JPEG coding with a small error.
std::vector<uint8_t> Gradient(int w, int h) {
  std::vector<uint8_t> p(size_t(w * h * 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &p[size_t((y * w + x) * 3)];
      // Dividing by w - 1 and h - 1 makes the last column and row reach exactly 255, so both sizes
      // must be at least 2. The third channel stays near 128: for 61 x 37 it runs from 119 to 143.
      q[0] = uint8_t(x * 255 / (w - 1));
      q[1] = uint8_t(y * 255 / (h - 1));
      q[2] = uint8_t(128 + (x - y) / 4);
    }
  return p;
}

// A JPEG in another colour space or coded arithmetically, written with the
// library directly (our encoder only writes RGB with Huffman tables).
void WriteJpegInSpace(const std::string& path, J_COLOR_SPACE space, int components, int w, int h,
                      bool arithmetic = false) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = components;
  c.in_color_space = space;
  jpeg_set_defaults(&c);
  c.arith_code = arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(w * components));
  for (int y = 0; y < h; ++y) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 7 + size_t(y) * 3);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

int MaxError(const uint8_t* a, const uint8_t* b, size_t n) {
  int worst = 0;
  // Widening to int first keeps the difference signed; 3 against 5 gives 2, not a wrapped value.
  for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

}  // namespace

TEST(Jpeg, EncodeThenDecodeRoundTripsWithinASmallError) {
  const int w = 61, h = 37;  // not multiples of the block size
  const auto rgb = Gradient(w, h);
  const std::string path = testworld::TempPath("round.jpg");
  ASSERT_EQ(JpegEncodeFile(path.c_str(), rgb.data(), w, h, 95), 1);

  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  // With only the input set, the first job reads the size and needs no pixel buffer.
  JpegJob info{};
  info.input = f;
  ASSERT_EQ(JpegReadInfo(&info), 1);
  EXPECT_EQ(info.width, w);
  EXPECT_EQ(info.height, h);
  EXPECT_EQ(info.components, 3);
  EXPECT_EQ(info.failed, 0);

  std::vector<uint8_t> out(rgb.size());
  // Reading the header moved the file position, so the second job has to start again from the
  // first byte.
  std::rewind(f);
  JpegJob job{};
  job.input = f;
  job.pixels = out.data();
  job.pixelBytes = out.size();
  int rowsSeen = 0;
  job.progressWindow = &rowsSeen;
  // The window pointer carries the address of rowsSeen. Each report overwrites the last, so the
  // final one must equal the full height of 37.
  job.progressSend = [](void* window, uint32_t, int32_t rows, int32_t) { *static_cast<int*>(window) = rows; };
  ASSERT_EQ(JpegDecode(&job), 1);
  std::fclose(f);
  EXPECT_EQ(rowsSeen, h);
  EXPECT_LE(MaxError(rgb.data(), out.data(), rgb.size()), 12);
}

// The decoder never writes past the buffer it was given.
TEST(Jpeg, DecodeRefusesABufferTooSmall) {
  const auto rgb = Gradient(16, 16);
  const std::string path = testworld::TempPath("small.jpg");
  ASSERT_EQ(JpegEncodeFile(path.c_str(), rgb.data(), 16, 16, 80), 1);
  FILE* f = std::fopen(path.c_str(), "rb");
  // One byte short: 767 where 16 x 16 pixels of 3 bytes need 768.
  std::vector<uint8_t> out(16 * 16 * 3 - 1);
  JpegJob job{};
  job.input = f;
  job.pixels = out.data();
  job.pixelBytes = out.size();
  EXPECT_EQ(JpegDecode(&job), 0);
  EXPECT_EQ(job.failed, 1);
  std::fclose(f);
}

// Damaged input is a failed load, never the end of the program.
TEST(Jpeg, DamagedFilesFailAndLeaveNoPicture) {
  const auto rgb = Gradient(32, 32);
  const std::string good = testworld::TempPath("good.jpg");
  ASSERT_EQ(JpegEncodeFile(good.c_str(), rgb.data(), 32, 32, 90), 1);
  std::vector<uint8_t> bytes;
  {
    FILE* f = std::fopen(good.c_str(), "rb");
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
    std::fclose(f);
  }
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  // A frame header claiming no rows: the library's fatal error.
  std::vector<uint8_t> noRows = bytes;
  // After the marker FF C0 come two length bytes and one precision byte, so the height sits at i +
  // 5 and i + 6. The loop bound keeps both inside the data.
  for (size_t i = 0; i + 6 < noRows.size(); ++i)
    if (noRows[i] == 0xFF && noRows[i + 1] == 0xC0) {
      noRows[i + 5] = noRows[i + 6] = 0;
      break;
    }
  const std::vector<Case> cases = {
      {"not a jpeg", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"empty", {}},
      {"header only", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20)},
      {"no rows", noRows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = testworld::TempPath("damaged.jpg");
    if (c.data.empty()) {
      // Opening and closing leaves a file of zero bytes, which is a different case from the
      // missing file tried at the end.
      FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_TRUE(f);
      std::fclose(f);
    } else {
      testworld::WriteFile(path, c.data);
    }
    ImageBuffer picture{};
    EXPECT_EQ(ImageLoadJpeg(&picture, path.c_str()), 0);
    EXPECT_EQ(picture.pixels, nullptr);
    EXPECT_EQ(picture.width, 0);
  }
  EXPECT_EQ(ImageLoadJpeg(nullptr, good.c_str()), 0);
  ImageBuffer missing{};
  EXPECT_EQ(ImageLoadJpeg(&missing, testworld::TempPath("no-such.jpg").c_str()), 0);
}

// Grayscale arrives as three equal channels; CMYK, which cannot be turned
// into RGB, is refused instead of being copied as if it were.
TEST(Jpeg, OtherColourSpacesAreRgbOrRefused) {
  const std::string gray = testworld::TempPath("gray.jpg");
  WriteJpegInSpace(gray, JCS_GRAYSCALE, 1, 24, 8);
  ImageBuffer p{};
  ASSERT_EQ(ImageLoadJpeg(&p, gray.c_str()), 1);
  EXPECT_EQ(p.width, 24);
  EXPECT_EQ(p.height, 8);
  EXPECT_EQ(p.format, Rgb32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 24; ++x) {
      // Comparing the two upper colour bytes with the lowest proves all three equal.
      const uint32_t v = ImageGetPixel(&p, x, y);
      EXPECT_EQ((v >> 16) & 255, v & 255);
      EXPECT_EQ((v >> 8) & 255, v & 255);
    }
  // p is used again below, so its pixels are released before the next load.
  ImageFree(&p);

  const std::string cmyk = testworld::TempPath("cmyk.jpg");
  WriteJpegInSpace(cmyk, JCS_CMYK, 4, 24, 8);
  EXPECT_EQ(ImageLoadJpeg(&p, cmyk.c_str()), 0);
  EXPECT_EQ(p.pixels, nullptr);
}

// No ratio bounds what arithmetic coding packs into a few bytes: such a JPEG
// is refused, while the same picture with Huffman tables loads.
TEST(Jpeg, ArithmeticCodingIsRefused) {
  for (bool arithmetic : {true, false}) {
    SCOPED_TRACE(arithmetic);
    const std::string path = testworld::TempPath("coding.jpg");
    WriteJpegInSpace(path, JCS_RGB, 3, 64, 48, arithmetic);
    ImageBuffer p{};
    EXPECT_EQ(ImageLoadJpeg(&p, path.c_str()), arithmetic ? 0 : 1);
    ImageFree(&p);
  }
}
