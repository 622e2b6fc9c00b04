/*
 * Writes small images with the PNG writers and checks what ends up on disk. ReadBack decodes a
 * finished file with libpng, so the first test can compare size and channel order, while the
 * second checks that refused calls return 0 and leave no file behind.
 */
#include "platform/headless/png_file.h"

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

// Reads a file back through libpng's simplified reader as RGB.
bool ReadBack(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb->resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, which the offsets checked below rely on.
  bool ok = png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
  *w = int(image.width);
  *h = int(image.height);
  return ok;
}

TEST(PngFile, XrgbPixelsComeBackAsWritten) {
  TempDir dir;
  std::string path = dir.path() + "/frame.png";
  const uint32_t px[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x123456, 0x000000};
  ASSERT_EQ(PngWriteXrgb(path.c_str(), px, 3, 2), 1);
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(ReadBack(path, &w, &h, &rgb));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // A row is 3 pixels of 3 bytes, so offset 9 opens row 1 and offset 12 is the red byte of
  // 0x123456.
  EXPECT_EQ(rgb[9], 0xFF);  // the second row starts white
  EXPECT_EQ(rgb[12], 0x12);
  EXPECT_EQ(rgb[13], 0x34);
  EXPECT_EQ(rgb[14], 0x56);
}

TEST(PngFile, RefusedWritesLeaveNoFile) {
  TempDir dir;
  const uint8_t rgb[12] = {};
  EXPECT_EQ(PngWriteRgb((dir.path() + "/no/such/folder.png").c_str(), rgb, 2, 2, 6), 0);
  std::string path = dir.path() + "/bad.png";
  EXPECT_EQ(PngWriteRgb(path.c_str(), rgb, 2, 2, 5), 0);  // pitch shorter than a row
  EXPECT_EQ(PngWriteRgb(path.c_str(), rgb, 0, 2, 6), 0);
  FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_EQ(f, nullptr);
  if (f) std::fclose(f);
}

}  // namespace
