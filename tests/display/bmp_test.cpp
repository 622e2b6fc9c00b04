// 8-bit BMP files: the writer's layout, the reader on a hand-built file of
// the published layout, a round trip past the old row limit, hostile headers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/resfile.h"
#include "display/bmp.h"
#include "display/sprite_set.h"
#include "tests/display/display_world.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(uint8_t(c));
  std::fclose(f);
  return out;
}

// Overwrites four bytes in place, lowest first, which is the byte order of BMP headers. The vector
// must already reach at + 4, since nothing here grows it.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A 3 x 2 file laid out by hand: colours used 0 (meaning 256), rows bottom
// first padded to 4 bytes.
std::vector<uint8_t> HandBuilt3x2() {
  // 1078 is the 14-byte file header, the 40-byte info header and 256 colours of 4 bytes; the other
  // 8 are two rows of 3 pixels, each padded to 4.
  std::vector<uint8_t> b(1078 + 8, 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 2, uint32_t(b.size()));
  Put32(b, 10, 1078);
  Put32(b, 14, 40);
  Put32(b, 18, 3);
  Put32(b, 22, 2);
  b[26] = 1;
  b[28] = 8;
  Put32(b, 34, 8);
  // The three ramps differ so that swapped channels can't pass: entry 200 is blue 200, green 55,
  // red 100.
  for (int i = 0; i < 256; ++i) {
    b[54 + 4 * i] = uint8_t(i);            // blue
    b[54 + 4 * i + 1] = uint8_t(255 - i);  // green
    b[54 + 4 * i + 2] = uint8_t(i / 2);    // red
  }
  // The padding is 0xEE, a value no pixel has, so a reader that took padding for pixels would show
  // it.
  const uint8_t bottom[4] = {4, 5, 6, 0xEE}, top[4] = {1, 2, 3, 0xEE};
  std::memcpy(&b[1078], bottom, 4);
  std::memcpy(&b[1082], top, 4);
  return b;
}

}  // namespace

TEST(Bmp, WriterLayout) {
  const std::string path = testworld::TempPath("bmp_30x2.bmp");
  std::vector<uint8_t> pixels(60);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i + 1);
  IndexedImage image{30, 2, 60, pixels.data()};
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t(i % 64);
  ASSERT_EQ(BmpSave8(&image, palette.data(), path.c_str()), 1);
  const std::vector<uint8_t> f = ReadAll(path);
  // A row of 30 is padded to 32, so the size is 1078 + 2 * 32 = 1142.
  ASSERT_EQ(f.size(), 1142u);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(f[2] | f[3] << 8, 1142);
  EXPECT_EQ(f[10] | f[11] << 8, 1078);
  EXPECT_EQ(f[14], 40);
  EXPECT_EQ(f[18], 30);
  EXPECT_EQ(f[22], 2);
  EXPECT_EQ(f[26], 1);
  EXPECT_EQ(f[28], 8);
  EXPECT_EQ(f[34], 64);
  // Entry 1: red 3, green 4, blue 5 (6-bit) as blue, green, red, 0 times 4.
  EXPECT_EQ(f[58], 5 * 4);
  EXPECT_EQ(f[59], 4 * 4);
  EXPECT_EQ(f[60], 3 * 4);
  EXPECT_EQ(f[61], 0);
  // First row in the file is the image's row 1, padded with two zeros.
  EXPECT_EQ(f[1078], 31);
  EXPECT_EQ(f[1078 + 29], 60);
  EXPECT_EQ(f[1078 + 30], 0);
  EXPECT_EQ(f[1078 + 31], 0);
  // The next row starts 32 bytes on, not 30, and is the image's row 0, whose first pixel is 1.
  EXPECT_EQ(f[1078 + 32], 1);

  IndexedImage empty{0, 0, 0, nullptr};
  EXPECT_EQ(BmpSave8(&empty, palette.data(), path.c_str()), 0);
  EXPECT_EQ(BmpSave8(&image, palette.data(), "/nonexistent-dir/x.bmp"), 0);
}

TEST(Bmp, ReadsTheHandBuiltFileTopRowFirst) {
  const std::string path = testworld::TempPath("bmp_3x2.bmp");
  testworld::WriteFile(path, HandBuilt3x2());
  int32_t w = 0, h = 0;
  uint8_t* p = BmpLoad8(path.c_str(), &w, &h);
  ASSERT_NE(p, nullptr) << BmpLastError();
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // Six bytes for 3 x 2: the loader turns the rows over and drops their padding, so the buffer has
  // no gaps. The caller owns it and releases it with MemFree.
  EXPECT_EQ(std::vector<uint8_t>(p, p + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  MemFree(p);
  // Red comes first here although the file stores blue first, and the 8-bit values are kept
  // unscaled.
  EXPECT_EQ(BmpPalette()[200 * 3], 100) << "red";
  EXPECT_EQ(BmpPalette()[200 * 3 + 1], 55) << "green";
  EXPECT_EQ(BmpPalette()[200 * 3 + 2], 200) << "blue";
  EXPECT_STREQ(BmpLastError(), "");
  EXPECT_EQ(BmpLoad8(testworld::TempPath("bmp_missing.bmp").c_str(), &w, &h), nullptr);
}

TEST(Bmp, RoundTripWiderThanTheOldRowBuffer) {
  const std::string path = testworld::TempPath("bmp_wide.bmp");
  const int32_t width = 9001, height = 3;
  std::vector<uint8_t> pixels(size_t(width) * height);
  // i * 31 alone repeats every 256 pixels in a byte; the i / 7 term shifts the pattern, so a row
  // read from the wrong place does not match.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 31 + i / 7);
  IndexedImage image{width, height, int32_t(pixels.size()), pixels.data()};
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t((i * 5) % 64);
  ASSERT_EQ(BmpSave8(&image, palette.data(), path.c_str()), 1);
  EXPECT_EQ(ReadAll(path).size(), 1078u + 9004u * 3u);
  int32_t w = 0, h = 0;
  uint8_t* p = BmpLoad8(path.c_str(), &w, &h);
  ASSERT_NE(p, nullptr) << BmpLastError();
  ASSERT_EQ(w, width);
  ASSERT_EQ(h, height);
  EXPECT_EQ(std::vector<uint8_t>(p, p + pixels.size()), pixels);
  MemFree(p);
  // The writer's factor of 4 is not undone on reading: a 6-bit 63 comes back as 252.
  for (int i = 0; i < 768; ++i) ASSERT_EQ(BmpPalette()[i], palette[size_t(i)] * 4) << i;
}

TEST(Bmp, HostileHeadersAreRefused) {
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;  // written as 32 bits, or 16 when at is the bit count
    size_t cut;      // bytes kept, 0: all
  };
  // Each case spoils the good 3 x 2 file in one place. As signed numbers 0xFFFFFFFD is a width of
  // -3 and 0xFFFFFFFE a height of -2. The last three keep the BM signature and fail by their
  // length: 1085 of 1086 bytes lack only the final padding byte, 600 end inside the colour table
  // and 10 inside the file header.
  const Case cases[] = {
      {"signature", 0, 'X' | 'M' << 8 | 40u << 16, 0},
      {"bit count 24", 28, 24, 0},
      {"bit count 0", 28, 0, 0},
      {"RLE compression", 30, 1, 0},
      {"257 colours", 46, 257, 0},
      {"huge colour count", 46, 0xFFFFFFFF, 0},
      {"zero width", 18, 0, 0},
      {"negative width", 18, 0xFFFFFFFD, 0},
      {"top-down height", 22, 0xFFFFFFFE, 0},
      {"huge width", 18, 0x7FFFFFFF, 0},
      {"huge height", 22, 0x7FFFFFFF, 0},
      {"rows cut short", 0, 'B' | 'M' << 8 | 0x46u << 16 | 4u << 24, 1078 + 7},
      {"no colour table", 0, 'B' | 'M' << 8 | 0x46u << 16 | 4u << 24, 600},
      {"no header", 0, 'B' | 'M' << 8 | 0x46u << 16 | 4u << 24, 10},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = HandBuilt3x2();
    // The bit count has 16 bits; Put32 at 28 would also overwrite the compression field at 30, and
    // a refusal would no longer point to one field.
    if (c.at == 28) b[28] = uint8_t(c.value), b[29] = uint8_t(c.value >> 8);
    else Put32(b, c.at, c.value);
    if (c.cut) b.resize(c.cut);
    // -5 marks the outputs as unwritten: a refusal has to leave w as it was.
    int32_t w = -5, h = -5;
    uint8_t* p = BmpParse8(b.data(), uint32_t(b.size()), &w, &h);
    EXPECT_EQ(p, nullptr) << c.what;
    MemFree(p);
    EXPECT_STRNE(BmpLastError(), "") << c.what;
    EXPECT_EQ(w, -5) << c.what;
  }
  // Fewer colours move the rows forward: 2 colours, rows right behind them.
  std::vector<uint8_t> b = HandBuilt3x2();
  // The offset field at 10 still says 1078, so this shows that the rows are located from the
  // table's size. Two colours end at 54 + 8 = 62, the bottom row takes 62 to 65 and the top row
  // starts at 66, the blue byte of old entry 3; p[0] is therefore 3, not the 1 stored at 1082.
  Put32(b, 46, 2);
  int32_t w = 0, h = 0;
  uint8_t* p = BmpParse8(b.data(), uint32_t(b.size()), &w, &h);
  ASSERT_NE(p, nullptr) << BmpLastError();
  EXPECT_EQ(p[0], b[54 + 8 + 4]) << "top row = the file's second row from the table's end";
  MemFree(p);
}

TEST(Bmp, SpriteSetFromBitmaps) {
  std::vector<uint8_t> common = testworld::DistinctPalette();
  // The writer multiplies 6-bit values by 4, so only multiples of 4 survive the division below and
  // the save unchanged. Without this the files' colours would not equal the common ones exactly.
  for (uint8_t& c : common) c = uint8_t(c & ~3);
  // The files' palette is the common one reversed: file index i is common 255 - i.
  std::vector<uint8_t> filePalette(768);
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 3; ++k) filePalette[size_t(i * 3 + k)] = uint8_t(common[size_t((255 - i) * 3 + k)] / 4);
  const std::string a = testworld::TempPath("frames_a.bmp"), b = testworld::TempPath("frames_b.bmp");
  std::vector<uint8_t> pa(20 * 10, 100), pb(8 * 4, 0);
  pa[0] = 0;
  pb[5] = 200;
  IndexedImage ia{20, 10, 200, pa.data()}, ib{8, 4, 32, pb.data()};
  ASSERT_EQ(BmpSave8(&ia, filePalette.data(), a.c_str()), 1);
  ASSERT_EQ(BmpSave8(&ib, filePalette.data(), b.c_str()), 1);

  testworld::SetUp(800, 600, Indexed8, common);
  SpriteSet& set = SpriteSetTable()[33];
  const char* names[] = {a.c_str(), b.c_str(), "", "never read"};
  ASSERT_EQ(SpriteSetLoadBitmaps(&set, 4, names), 1);
  ASSERT_EQ(set.frameCount, 2) << "ends at the empty name";
  EXPECT_EQ(set.bitsPerPixel, 8);
  EXPECT_EQ(set.version, 1u);
  const SpriteFrame& f0 = set.frames[0];
  EXPECT_EQ(f0.width, 20);
  EXPECT_EQ(f0.height, 10);
  EXPECT_EQ(f0.plainSize, 200);
  EXPECT_EQ(f0.keyIndex, 0);
  EXPECT_EQ(f0.hotspotX, 0);
  // Index 0 is exempt from the remap: by colour it would become 255, as 100 becomes 155 and 200
  // becomes 55.
  EXPECT_EQ(f0.pixels[0], 0) << "the key stays";
  EXPECT_EQ(f0.pixels[1], 155) << "remapped to the common palette";
  EXPECT_EQ(set.frames[1].pixels[5], 55);
  EXPECT_EQ(SpriteLoadPalette()[100 * 3], common[155 * 3]) << "the first file's palette";

  // On a 640-wide screen the frames are rescaled.
  testworld::SetUp(640, 480, Indexed8, common);
  ASSERT_EQ(SpriteSetLoadBitmaps(&set, 1, names), 1);
  EXPECT_EQ(set.frameCount, 1);
  EXPECT_LT(set.frames[0].width, 20);

  // A file that does not load fails the whole call and leaves the set empty.
  const std::string missing = testworld::TempPath("frames_missing.bmp");
  // The good file comes first, so the set already has a frame to give up when the second one
  // fails.
  const char* broken[] = {a.c_str(), missing.c_str()};
  EXPECT_EQ(SpriteSetLoadBitmaps(&set, 2, broken), 0);
  EXPECT_EQ(set.frameCount, 0);
  EXPECT_EQ(set.frames, nullptr);
  EXPECT_EQ(SpriteSetLoadBitmaps(&set, 0, names), 0);
  testworld::ResetAll();
}
