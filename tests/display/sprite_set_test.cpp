/*
 * Builds sprite files in memory with the writer, damages some of them on purpose, and checks what
 * the loader makes of them. Frames go from MakeFrames through Write into SpriteSetLoadFromMemory
 * or SpriteSetParse, and come back through testworld::FramePixels to be compared with the source.
 * testworld::SetUp has to run before a load, since screen format and common palette decide how
 * colours are converted. Sets are freed with SpriteSetDestroy or left to testworld::ResetAll,
 * which closes each test. The last test goes one level up and loads files from disk by a list of
 * rows.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/rdc.h"
#include "display/sprite_list.h"
#include "display_world.h"

namespace {

// The entries of frames point into the buffers held by pixels, so this struct must outlive any
// write. A copy would still point into the original's pixels. Changing texels in place is fine,
// and the writer then sees the new values.
struct TestFrames {
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<SpriteWriterFrame> frames;
};

// n frames of w x h: a game-colour pattern with a transparent (0) border,
// each frame a little different from the one before.
TestFrames MakeFrames(int n, int w, int h) {
  TestFrames t;
  for (int f = 0; f < n; ++f) {
    std::vector<uint8_t> p(size_t(w * h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
        // 10 + n % 236 stays within 10 to 245, so no inner texel is the transparent 0. Column f +
        // 2 is raised by 50 and moves with the frame: at (4, 4), frame 0 has 10 + 1 + 2 = 13 and
        // frame 2 has 63.
        p[size_t(y * w + x)] = border ? 0 : uint8_t(10 + (x / 3 + y / 2 + (x == f + 2 ? 50 : 0)) % 236);
      }
    t.pixels.push_back(p);
  }
  for (int f = 0; f < n; ++f) t.frames.push_back({w, h, f, 2 * f, 0, t.pixels[size_t(f)].data(), false});
  return t;
}

// The options only borrow palette and colour table pointers, so the caller's arrays must live
// through this call.
std::vector<uint8_t> Write(const TestFrames& t, SpriteWriterOptions o) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(SpriteWrite(t.frames.data(), int32_t(t.frames.size()), o, &bytes), 1);
  return bytes;
}

// Compares every byte with a zeroed set, so a single pointer or count left behind by a destroy or
// a refused load shows up.
bool SlotEmpty(const SpriteSet& s) {
  static const SpriteSet zero{};
  return std::memcmp(&s, &zero, sizeof s) == 0;
}

// Overwrites four bytes in place, low byte first: 99 becomes 63 00 00 00 in hex and -1 four times
// FF. The vector must already reach at + 4.
void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}

// The hooks are plain functions without a context argument, so what they record has to live in
// globals. Each test resets the ones it reads.
const SpriteSet* g_detached = nullptr;
int g_detachCount = 0;
void RecordDetach(const SpriteSet* s) {
  g_detached = s;
  ++g_detachCount;
}
int g_ticks = 0;
void CountTick() { ++g_ticks; }

}  // namespace

// Writer and loader agree in every packing on an 8-bit and a high-colour screen.
TEST(SpriteSet, RoundTripsInEveryPacking) {
  const auto pal = testworld::DistinctPalette();
  const TestFrames t = MakeFrames(4, 23, 17);
  for (PixelFormat format : {Indexed8, Rgb565}) {
    for (int32_t packing : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "format " << format << " packing " << packing);
      testworld::SetUp(800, 600, format, pal);
      SpriteWriterOptions o;
      o.packing = packing;
      o.palettes = pal.data();
      o.paletteCount = 1;
      const auto bytes = Write(t, o);
      SpriteSet& s = SpriteSetTable()[20];
      ASSERT_EQ(SpriteSetLoadFromMemory(&s, bytes.data(), uint32_t(bytes.size())), 1);
      EXPECT_EQ(s.packing, packing);
      EXPECT_EQ(s.frameCount, 4);
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(testworld::FramePixels(&s, i), t.pixels[size_t(i)]) << "frame " << i;
        EXPECT_EQ(s.frames[i].hotspotY, 2 * i);
      }
      // Backwards after forwards replays from the start and still agrees.
      EXPECT_EQ(testworld::FramePixels(&s, 1), t.pixels[1]);
      EXPECT_EQ(std::memcmp(s.paletteCopy, pal.data(), 768), 0);
      if (format == Rgb565) {
        ASSERT_NE(s.paletteLut, nullptr);
        const uint16_t* lut = static_cast<const uint16_t*>(s.paletteLut);
        // Rounds to the nearest step instead of cutting off: 100 gives 104 >> 3 = 13, where 100 >>
        // 3 is 12. The cap at 255 matters, as 255 + 4 would give 32, which does not fit five bits
        // and would spill into the neighbouring colour.
        auto round5 = [](int c) { return std::min(c + 4, 255) >> 3; };
        auto round6 = [](int c) { return std::min(c + 2, 255) >> 2; };
        const int i = 100;
        EXPECT_EQ(lut[i], uint16_t(round5(pal[i * 3]) << 11 | round6(pal[i * 3 + 1]) << 5 | round5(pal[i * 3 + 2])));
        // The common cube is back after the load.
        EXPECT_EQ(std::memcmp(PaletteView().colourCube, PaletteView().colourCubeSaved, ColourCubeSize), 0);
      } else {
        EXPECT_EQ(s.paletteLut, nullptr);
      }
      SpriteSetDestroy(&s);
      EXPECT_TRUE(SlotEmpty(s));
    }
  }
  testworld::ResetAll();
}

TEST(SpriteSet, StoredPlainFramesAndIncompressibleFrames) {
  testworld::SetUp(800, 600, Rgb565, testworld::DistinctPalette());
  TestFrames t = MakeFrames(3, 16, 16);
  // Frame 2 is noise: the packer gives up and the frame stays plain.
  uint32_t x = 1;
  // The high half of the generator's state is used because its low bits repeat after short
  // periods, which a packer could exploit. The size stays the same, so the pointer in t.frames[2]
  // remains valid.
  for (auto& p : t.pixels[2]) p = uint8_t(10 + ((x = x * 1103515245u + 12345u) >> 16) % 236);
  t.frames[1].storePlain = true;
  for (int32_t packing : {1, 2}) {
    SpriteWriterOptions o;
    o.packing = packing;
    const auto bytes = Write(t, o);
    SpriteSet s{};
    ASSERT_EQ(SpriteSetParse(&s, bytes.data(), uint32_t(bytes.size())), 1);
    EXPECT_EQ(s.frames[0].storedPlain, 0);
    EXPECT_EQ(s.frames[1].storedPlain, 1);
    EXPECT_EQ(s.frames[2].storedPlain, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(testworld::FramePixels(&s, i), t.pixels[size_t(i)]);
    // The loop above fetched frames one at a time; after unpacking, each frame's own pixels can be
    // read directly, 16 x 16 = 256 bytes.
    ASSERT_EQ(SpriteSetUnpack(&s), 1);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(std::vector<uint8_t>(s.frames[i].pixels, s.frames[i].pixels + 256), t.pixels[size_t(i)]);
    SpriteSetDestroy(&s);
  }
  testworld::ResetAll();
}

TEST(SpriteSet, Palettes) {
  const auto common = testworld::DistinctPalette();
  testworld::SetUp(640, 480, Indexed8, common);
  const TestFrames t = MakeFrames(1, 8, 8);
  // Two palettes of 6-bit components: all 63, then i % 64.
  std::vector<uint8_t> eight(768 * 2);
  // Multiples of 4 survive the trip through c >> 2 and x 4 unchanged. Index 16, the green of entry
  // 5, holds 64 in the second palette and 252 in the first, so the check tells the two apart.
  for (int i = 0; i < 768; ++i) eight[size_t(i)] = 252, eight[size_t(768 + i)] = uint8_t((i % 64) * 4);
  SpriteWriterOptions o;
  o.palette8Bit = false;  // written as c >> 2, read back as x 4
  o.palettes = eight.data();
  o.paletteCount = 2;
  const auto bytes = Write(t, o);
  SpriteSet s{};
  ASSERT_EQ(SpriteSetParse(&s, bytes.data(), uint32_t(bytes.size())), 1);
  // The second palette is the set's; on an 8-bit screen its copy is the common one.
  EXPECT_EQ(SpriteLoadPalette()[3 * 5 + 1], uint8_t((16 % 64) * 4));
  EXPECT_EQ(std::memcmp(s.paletteCopy, common.data(), 768), 0);
  SpriteSetDestroy(&s);

  // One palette of 6-bit 63s: components 252.
  o.paletteCount = 1;
  const auto bytes1 = Write(t, o);
  ASSERT_EQ(SpriteSetParse(&s, bytes1.data(), uint32_t(bytes1.size())), 1);
  EXPECT_EQ(SpriteLoadPalette()[0], 252);
  EXPECT_EQ(SpriteLoadPalette()[767], 252);
  SpriteSetDestroy(&s);

  // Without remapping the set keeps its own colours.
  RendererSetRemapOnLoad(0);
  // The switch acts during the parse, so it has to be cleared before this call. The file's 252
  // then stays in the copy instead of the common palette.
  ASSERT_EQ(SpriteSetParse(&s, bytes1.data(), uint32_t(bytes1.size())), 1);
  EXPECT_EQ(s.paletteCopy[100], 252);
  SpriteSetDestroy(&s);
  testworld::ResetAll();
}

TEST(SpriteSet, ColourTableBlocks) {
  const TestFrames t = MakeFrames(1, 8, 8);
  std::vector<uint8_t> cube(32768), table(65536);
  for (size_t i = 0; i < cube.size(); ++i) cube[i] = uint8_t(10 + i % 200);
  // i * 7 alone would repeat every 256 entries; mixing in i >> 9 makes distant parts of the table
  // differ, so a wrong red or green index is noticed.
  for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t((i * 7) ^ (i >> 9));
  SpriteWriterOptions o;
  o.packing = 1;

  testworld::SetUp(800, 600, Rgb565, testworld::DistinctPalette());
  uint8_t* working = PaletteView().colourCube;
  SpriteSet s{};
  o.colourTable = SpriteColourTable::Cube;
  o.colourTableData = cube.data();
  auto bytes = Write(t, o);
  // SpriteSetParse leaves the set's cube in the working buffer, where it can be compared.
  // SpriteSetLoadFromMemory puts the common cube back afterwards.
  ASSERT_EQ(SpriteSetParse(&s, bytes.data(), uint32_t(bytes.size())), 1);
  EXPECT_GT(s.colourTableSize, 0);
  EXPECT_EQ(std::memcmp(working, cube.data(), 32768), 0);
  SpriteSetDestroy(&s);

  o.colourTable = SpriteColourTable::Table565;
  o.colourTableData = table.data();
  bytes = Write(t, o);
  ASSERT_EQ(SpriteSetParse(&s, bytes.data(), uint32_t(bytes.size())), 1);
  EXPECT_LT(s.colourTableSize, 0);
  // The sign of the size tells the kinds apart: negative means a 565 table, which is thinned to 32
  // steps of green by taking even entries. For r 7, g 13, b 31, cube entry 7615 comes from table
  // entry 14336 + 832 + 31 = 15199.
  for (uint32_t r : {0u, 7u, 31u})
    for (uint32_t g : {0u, 13u, 31u})
      for (uint32_t b : {0u, 31u}) EXPECT_EQ(working[r * 1024 + g * 32 + b], table[r << 11 | g << 6 | b]);
  SpriteSetDestroy(&s);

  // No block: the cube is built from the set's palette.
  o.colourTable = SpriteColourTable::None;
  const auto pal = testworld::DistinctPalette();
  o.palettes = pal.data();
  o.paletteCount = 1;
  bytes = Write(t, o);
  // The buffer still holds the previous block's colours; clearing it proves that the parse itself
  // fills the cube.
  std::fill(working, working + 32768, 0);
  ASSERT_EQ(SpriteSetParse(&s, bytes.data(), uint32_t(bytes.size())), 1);
  std::vector<uint8_t> expect(32768);
  ColourCubeBuild(pal.data(), expect.data());
  EXPECT_EQ(std::memcmp(working, expect.data(), 32768), 0);
  SpriteSetDestroy(&s);

  // A negative block that unpacks to 65535 bytes: refused on high colour,
  // skipped on 8-bit.
  o.paletteCount = 0;
  bytes = Write(t, o);
  // With no palettes, the block sits right behind the single frame record. It is one byte short of
  // the 65536 a 565 table needs, and header offset 48 takes its stored size, negated.
  const auto block = SpriteWriterRdcStream(table.data(), 65535);
  const size_t at = SpriteHeaderSize + SpriteFrameRecordSize;
  bytes.insert(bytes.begin() + long(at), block.begin(), block.end());
  Put32(bytes, 48, -int32_t(block.size()));
  EXPECT_EQ(SpriteSetParse(&s, bytes.data(), uint32_t(bytes.size())), 0);
  EXPECT_TRUE(SlotEmpty(s));
  testworld::SetUp(800, 600, Indexed8, testworld::DistinctPalette());
  EXPECT_EQ(SpriteSetParse(&s, bytes.data(), uint32_t(bytes.size())), 1);
  // Correct pixels show that the loader stepped over the block by its stored size and found the
  // frame data behind it.
  EXPECT_EQ(testworld::FramePixels(&s, 0), t.pixels[0]);
  SpriteSetDestroy(&s);
  testworld::ResetAll();
}

// Every malformed file is refused and leaves the slot empty.
TEST(SpriteSet, RefusesBadFiles) {
  testworld::SetUp(800, 600, Rgb565, testworld::DistinctPalette());
  const TestFrames t = MakeFrames(2, 10, 10);
  SpriteWriterOptions o;
  o.packing = 1;
  const auto good = Write(t, o);
  SpriteWriterOptions plainOptions;
  const auto plain = Write(t, plainOptions);
  // Within a frame record, width is at 0, height at 4, plain size at 16, stored size at 20 and the
  // stored-plain flag at 50.
  const size_t rec0 = SpriteHeaderSize, rec1 = SpriteHeaderSize + SpriteFrameRecordSize;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Works on a copy of the base, so each case carries only its own damage.
  auto mutate = [&](const char* what, const std::vector<uint8_t>& base, auto fn) {
    auto b = base;
    fn(b);
    cases.push_back({what, b});
  };
  mutate("only the header", good, [](auto& b) { b.resize(104); });
  mutate("ends after the records", good, [&](auto& b) { b.resize(rec1 + SpriteFrameRecordSize); });
  mutate("version 2", good, [](auto& b) { Put32(b, 8, 2); });
  mutate("16 bits per pixel", good, [](auto& b) { b[16] = 16; });
  mutate("wrong magic", good, [](auto& b) { b[5] = 'X'; });
  mutate("no frames", good, [](auto& b) { Put32(b, 12, 0); });
  mutate("negative frame count", good, [](auto& b) { Put32(b, 12, -1); });
  mutate("huge frame count", good, [](auto& b) { Put32(b, 12, INT32_MAX); });
  mutate("unknown packing", good, [](auto& b) { Put32(b, 24, 3); });
  mutate("negative palette count", good, [](auto& b) { Put32(b, 20, -1); });
  mutate("palette past the end", good, [](auto& b) { Put32(b, 20, 5); });
  // INT32_MIN has no positive counterpart in 32 bits, so simply negating it does not give a usable
  // size.
  mutate("colour table INT_MIN", good, [](auto& b) { Put32(b, 48, INT32_MIN); });
  mutate("colour table past the end", good, [](auto& b) { Put32(b, 48, 1 << 20); });
  // -10 x -10 is 100, the true plain size, so the product check alone would let this through.
  mutate("negative width", good, [&](auto& b) { Put32(b, rec0, -10), Put32(b, rec0 + 4, -10); });
  mutate("empty frame of absurd width", plain, [&](auto& b) {
    Put32(b, rec1, 2022834176), Put32(b, rec1 + 4, 0), Put32(b, rec1 + 16, 0);
  });
  mutate("plain size not w x h", good, [&](auto& b) { Put32(b, rec1 + 16, 99); });
  mutate("negative stored size", good, [&](auto& b) { Put32(b, rec1 + 20, -5); });
  mutate("plain frame stored short", plain, [&](auto& b) { Put32(b, rec0 + 20, 99); });
  // The flag now claims plain pixels, but the stored size is still that of the packed stream, not
  // 100.
  mutate("stored-plain frame stored short", good, [&](auto& b) { b[rec0 + 50] = 1; });
  mutate("frame data cut", good, [](auto& b) { b.pop_back(); });
  // 11 x 10 = 110 agrees with the plain size, so the header looks right; the stream yields only
  // the 100 bytes of the real frame.
  mutate("stream unpacks short", good, [&](auto& b) {
    Put32(b, rec0, 11), Put32(b, rec0 + 4, 10), Put32(b, rec0 + 16, 110);
  });
  mutate("stream too short for its size", good, [&](auto& b) {
    Put32(b, rec0, 10000), Put32(b, rec0 + 4, 10000), Put32(b, rec0 + 16, 100000000);
  });
  for (const Case& c : cases) {
    SpriteSet& s = SpriteSetTable()[30];
    // A good set goes in first, so a refusal must also clear away the set that was there before.
    ASSERT_EQ(SpriteSetLoadFromMemory(&s, good.data(), uint32_t(good.size())), 1) << c.what;
    EXPECT_EQ(SpriteSetLoadFromMemory(&s, c.bytes.data(), uint32_t(c.bytes.size())), 0) << c.what;
    EXPECT_TRUE(SlotEmpty(s)) << c.what;
  }
  EXPECT_EQ(SpriteSetParse(&SpriteSetTable()[30], nullptr, 500), 0);
  testworld::ResetAll();
}

TEST(SpriteSet, LoadingIntoAShownSlotDetachesTheOldSet) {
  testworld::SetUp(800, 600, Indexed8, testworld::DistinctPalette());
  SpriteSetSetDetachHook(RecordDetach);
  const auto bytes = Write(MakeFrames(1, 4, 4), SpriteWriterOptions{});
  SpriteSet& s = SpriteSetTable()[12];
  ASSERT_EQ(SpriteSetLoadFromMemory(&s, bytes.data(), uint32_t(bytes.size())), 1);
  // The first load may call the hook too, so the counters are reset here and only the second load
  // is measured.
  g_detachCount = 0;
  g_detached = nullptr;
  ASSERT_EQ(SpriteSetLoadFromMemory(&s, bytes.data(), uint32_t(bytes.size())), 1);
  EXPECT_EQ(g_detached, &s);
  EXPECT_GE(g_detachCount, 1);
  SpriteSetSetDetachHook(nullptr);
  testworld::ResetAll();
}

TEST(SpriteList, TheStartUpListAndItsFlags) {
  static_assert(sizeof(SpriteListTable) / sizeof(SpriteListTable[0]) == 108);
  EXPECT_EQ(SpriteListTable[0].slot, 15);
  EXPECT_STREQ(SpriteListTable[37].name, "RES\\ANIM\\SSHIPS\\S_MULTI.I04");
  EXPECT_EQ(SpriteListTable[37].slot, 60);
  EXPECT_EQ(SpriteListTable[106].slot, 214);
  EXPECT_EQ(SpriteListTable[107].slot, 450);

  testworld::SetUp(800, 600, Indexed8, testworld::DistinctPalette());
  SpriteSetSetLoadingTickHook(CountTick);
  g_ticks = 0;
  const std::string good = testworld::TempPath("list_good.img");
  testworld::WriteFile(good, Write(MakeFrames(2, 6, 6), SpriteWriterOptions{}));
  EXPECT_EQ(SpriteListIsLoaded(450), 0);  // before any list
  SpriteListRow rows[5] = {};
  // The copy stops one short of the field, and the zeroed row supplies the terminator. The 7 is
  // neither 0 nor 1, so the load must write a result into every row, failed ones included.
  auto row = [&](int i, const std::string& name, int32_t slot) {
    std::strncpy(rows[i].name, name.c_str(), SpriteListNameSize - 1);
    rows[i].slot = slot;
    rows[i].loaded = 7;
  };
  row(0, good, 10);
  row(1, "", 11);
  row(2, testworld::TempPath("list_missing.img"), 12);
  row(3, good, 600);
  row(4, good, 450);
  // Row 2's missing file makes the whole call return 0, yet row 4 after it is still loaded. Row 3
  // names a good file and fails on slot 600.
  EXPECT_EQ(SpriteListLoad(rows, 5), 0);  // one row failed
  EXPECT_EQ(rows[0].loaded, 1);
  EXPECT_EQ(rows[1].loaded, 0);
  EXPECT_EQ(rows[2].loaded, 0);
  EXPECT_EQ(rows[3].loaded, 0);
  EXPECT_EQ(rows[4].loaded, 1);
  // Two ticks match the two rows that loaded, 0 and 4; the empty, missing and refused rows add
  // none.
  EXPECT_EQ(g_ticks, 2);
  EXPECT_EQ(SpriteListIsLoaded(450), 1);
  EXPECT_EQ(SpriteListIsLoaded(12), 0);
  EXPECT_EQ(SpriteListIsLoaded(600), 0);
  EXPECT_EQ(SpriteListIsLoaded(99), 0);
  EXPECT_EQ(SpriteSetTable()[450].frameCount, 2);
  EXPECT_EQ(SpriteListLoad(nullptr, 3), 0);
  SpriteSetSetLoadingTickHook(nullptr);
  testworld::ResetAll();
}
