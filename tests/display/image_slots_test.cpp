#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/blitters.h"
#include "display/image_slots.h"
#include "display/jpeg_image.h"
#include "display/rects.h"
#include "display/spr24.h"
#include "display_world.h"

namespace {

constexpr uint32_t Key = 0xFF00FF;

// frames pictures of w x h: smooth colours, optionally a key-coloured
// top-left pixel (JPEG coding would smear it into its neighbours).
std::vector<uint8_t> Frames(int frames, int w, int h, bool keyPixel = false) {
  std::vector<uint8_t> p(size_t(frames * w * h * 3));
  for (int f = 0; f < frames; ++f)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* q = &p[size_t(((f * h + y) * w + x) * 3)];
        q[0] = uint8_t(40 + x * 2 + f * 30);
        q[1] = uint8_t(60 + y * 3);
        q[2] = uint8_t(90 + f * 40);
        if (keyPixel && x == 0 && y == 0) q[0] = 0xFF, q[1] = 0, q[2] = 0xFF;
      }
  return p;
}

Spr24Header Header(int frames, int w, int h, int storage, int x = 0, int y = 0) {
  Spr24Header hd{};
  hd.width = w;
  hd.height = h;
  hd.x = x;
  hd.y = y;
  hd.frameCount = frames;
  hd.storage = storage;
  hd.keyColour = Key;
  return hd;
}

std::string WriteStrip(const char* name, const Spr24Header& h, const std::vector<uint8_t>& rgb,
                       const std::vector<uint8_t>& masks = {}, int quality = 100) {
  const std::string path = testworld::TempPath(name);
  Spr24Picture picture{h, rgb.data(), masks.empty() ? nullptr : masks.data(), quality};
  EXPECT_EQ(Spr24Write(path.c_str(), picture), 1);
  return path;
}

uint32_t Frame32(int slot, int frame, int x, int y) {
  const ImageSlot& s = ImageSlotsView().slots[slot];
  uint32_t v;
  std::memcpy(&v, s.frames[frame] + (size_t(y) * size_t(s.width) + size_t(x)) * 4, 4);
  return v;
}

class ImageSlotsTest : public ::testing::Test {
 protected:
  void Screen(int w, int h, PixelFormat f) {
    testworld::SetUp(w, h, f, testworld::DistinctPalette());
    ImageSlotsReset();
  }
  void TearDown() override { ImageSlotsReset(); }
};

}  // namespace

// Both storages give back the written pixels on a 32-bit design screen:
// raw exactly, the JPEG strip within coding noise; the key pixel is transparent.
TEST_F(ImageSlotsTest, WriterAndLoaderAgreeInBothStorages) {
  Screen(800, 600, Rgb32);
  const int w = 20, h = 12, n = 3;
  for (int storage : {Spr24StorageRaw, Spr24StorageJpeg}) {
    SCOPED_TRACE(storage);
    const auto rgb = Frames(n, w, h, storage == Spr24StorageRaw);
    Spr24Header hd = Header(n, w, h, storage, 30, 40);
    hd.border = 2;
    const std::string path = WriteStrip("strip.j24", hd, rgb);
    ASSERT_EQ(ImageSlotLoad(7, path.c_str(), nullptr, 5, 6), 1);
    const ImageSlot& s = ImageSlotsView().slots[7];
    EXPECT_EQ(s.width, w);
    EXPECT_EQ(s.height, h);
    EXPECT_EQ(s.x, 35);
    EXPECT_EQ(s.y, 46);
    EXPECT_EQ(s.frameCount, n);
    EXPECT_EQ(s.keyValue, Key);
    EXPECT_EQ(s.count1, 1);
    int worst = 0;
    for (int f = 0; f < n; ++f)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          if (storage == Spr24StorageRaw && x == 0 && y == 0) {
            if (storage == Spr24StorageRaw) {
              EXPECT_EQ(Frame32(7, f, 0, 0), NativeKey32);
            }
            continue;
          }
          const uint8_t* q = &rgb[size_t(((f * h + y) * w + x) * 3)];
          const uint32_t v = Frame32(7, f, x, y);
          for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int((v >> (16 - 8 * c)) & 255) - int(q[c])));
        }
    EXPECT_LE(worst, storage == Spr24StorageRaw ? 0 : 10);
  }
}

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> b;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return b;
  int c;
  while ((c = std::fgetc(f)) != EOF) b.push_back(uint8_t(c));
  std::fclose(f);
  return b;
}

}  // namespace

// Every header field outside its range, and sizes the file cannot hold, are
// refused before anything is allocated; the slot keeps no frames.
TEST_F(ImageSlotsTest, RefusesBadHeadersAndShortFiles) {
  Screen(800, 600, Rgb32);
  const auto rgb = Frames(2, 8, 4);
  const auto good = ReadAll(WriteStrip("good.j24", Header(2, 8, 4, Spr24StorageRaw), rgb));
  ASSERT_EQ(good.size(), size_t(Spr24HeaderSize + 2 * 8 * 4 * 3));
  struct Case {
    const char* name;
    size_t at;  // 4-byte field offset; SIZE_MAX for a cut file
    uint32_t value;
  };
  const Case cases[] = {
      {"magic longer than its string", 5, 'X'}, {"version 2", 8, 2},       {"32 bits", 12, 32},
      {"first count 0", 16, 0},                 {"second count 0", 20, 0}, {"width 0", 24, 0},
      {"height -1", 28, 0xFFFFFFFF},            {"257 frames", 40, 257},   {"0 frames", 40, 0},
      {"storage 2", 44, 2},                     {"border 17", 52, 17},     {"border -1", 52, 0xFFFFFFFF},
      {"pixels past the end", 28, 0x40000000},  {"shared mask missing", 56, 1},
      {"per-frame masks missing", 56, 2},       {"short pixels", SIZE_MAX, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> b = good;
    if (c.at == SIZE_MAX)
      b.pop_back();
    else if (c.at == 5)
      b[5] = uint8_t(c.value);
    else
      Put32(b, c.at, c.value);
    const std::string path = testworld::TempPath("bad.j24");
    testworld::WriteFile(path, b);
    EXPECT_EQ(ImageSlotLoad(3, path.c_str(), nullptr, 0, 0), 0);
    EXPECT_EQ(ImageSlotsView().slots[3].frames[0], nullptr);
  }
  // The untouched file loads, so every refusal above came from its one change.
  const std::string path = testworld::TempPath("good2.j24");
  testworld::WriteFile(path, good);
  EXPECT_EQ(ImageSlotLoad(3, path.c_str(), nullptr, 0, 0), 1);
  EXPECT_EQ(ImageSlotLoad(ImageSlotCount, path.c_str(), nullptr, 0, 0), 0);
  EXPECT_EQ(ImageSlotLoad(-1, path.c_str(), nullptr, 0, 0), 0);
}

// 3 frames of 100 x 50 with border 2 need cells of 104 x 56: a strip of
// 312 x 56. One column less is refused.
TEST_F(ImageSlotsTest, JpegStripMustHaveTheCellSize) {
  Screen(800, 600, Rgb32);
  Spr24Header h = Header(3, 100, 50, Spr24StorageJpeg);
  h.border = 2;
  EXPECT_EQ(Spr24CellWidth(h), 104);
  EXPECT_EQ(Spr24CellHeight(h), 56);
  EXPECT_EQ(Spr24StripWidth(h), 312);
  const auto rgb = Frames(3, 100, 50);
  const auto file = ReadAll(WriteStrip("cells.j24", h, rgb, {}, 80));
  ASSERT_GT(file.size(), size_t(Spr24HeaderSize));
  for (int stripWidth : {312, 311}) {
    SCOPED_TRACE(stripWidth);
    std::vector<uint8_t> strip(size_t(stripWidth * 56 * 3), 100);
    const std::string jpg = testworld::TempPath("strip.jpg");
    ASSERT_EQ(JpegEncodeFile(jpg.c_str(), strip.data(), stripWidth, 56, 80), 1);
    std::vector<uint8_t> b(file.begin(), file.begin() + Spr24HeaderSize);
    const auto j = ReadAll(jpg);
    b.insert(b.end(), j.begin(), j.end());
    const std::string path = testworld::TempPath("cells2.j24");
    testworld::WriteFile(path, b);
    EXPECT_EQ(ImageSlotLoad(0, path.c_str(), nullptr, 0, 0), stripWidth == 312 ? 1 : 0);
  }
  // A damaged strip is a failed load, not the end of the program.
  std::vector<uint8_t> b(file.begin(), file.begin() + Spr24HeaderSize + 40);
  const std::string path = testworld::TempPath("cut.j24");
  testworld::WriteFile(path, b);
  EXPECT_EQ(ImageSlotLoad(0, path.c_str(), nullptr, 0, 0), 0);
}

// One colour per screen format, with what the frame holds and the slot's key.
TEST_F(ImageSlotsTest, ConvertsToEveryScreenFormatWithItsKeyRules) {
  struct Case {
    PixelFormat format;
    uint8_t r, g, b;
    uint32_t stored;
    uint32_t key;
  };
  // Channels whose lost low bits are 0 are not touched by the dither.
  const Case cases[] = {
      {Rgb565, 0x10, 0x20, 0x40, (2u << 11) | (8u << 5) | 8u, NativeKey565},
      {Rgb565, 248, 0, 240, 0xF81F, NativeKey565},  // exactly the key: nudged, stays visible
      {Rgb565, 0xFF, 0x00, 0xFF, NativeKey565, NativeKey565},  // the key colour itself
      {Rgb555, 248, 0, 240, 0x7C1F, NativeKey555},
      {Rgb555, 0x10, 0x20, 0x40, (2u << 10) | (4u << 5) | 8u, NativeKey555},
      {Rgb24, 1, 2, 3, 0x010203, Key},
      {Rgb24, 255, 0, 254, NativeKey32, Key},  // a picture colour equal to the native key is lost
      {Rgb32, 0xFF, 0x00, 0xFF, NativeKey32, Key},
      {Rgb32, 0xAB, 0xCD, 0xEF, 0xABCDEF, Key},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " colour " << int(c.r) << "," << int(c.g) << ","
                                    << int(c.b));
    Screen(800, 600, c.format);
    const uint8_t rgb[3] = {c.r, c.g, c.b};
    uint8_t frame[4] = {};
    uint32_t key = 12345;
    ASSERT_EQ(ImageSlotConvertFrame(rgb, frame, Key, 3, 4, 1, 1, &key), 1);
    uint32_t v = 0;
    std::memcpy(&v, frame, size_t(ImageSlotFrameBytes()));
    EXPECT_EQ(v, c.stored);
    EXPECT_EQ(key, c.key);
  }
  // 8-bit: the cube's entry, and 0 for the key colour.
  Screen(800, 600, Indexed8);
  const uint8_t rgb[6] = {0xFF, 0x00, 0xFF, 90, 20, 200};
  uint8_t frame[2] = {9, 9};
  uint32_t key = 7;
  ASSERT_EQ(ImageSlotConvertFrame(rgb, frame, Key, 0, 0, 2, 1, &key), 1);
  EXPECT_EQ(frame[0], 0);
  EXPECT_EQ(frame[1], ColourCubeLookup(90, 20, 200));
  EXPECT_NE(frame[1], 0);
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(ImageSlotConvertFrame(nullptr, frame, Key, 0, 0, 2, 1, &key), 0);
  EXPECT_EQ(ImageSlotConvertFrame(rgb, frame, Key, 0, 0, 0, 1, &key), 0);
}

// The dither rounds a channel up where the position's noise is below the
// lost bits: over a row the average comes out right, and it depends only on
// the position.
TEST_F(ImageSlotsTest, DitherDependsOnlyOnThePosition) {
  EXPECT_EQ(DitherNoise(0, 0), int32_t((134775813u + 1u) % 32768u));
  // v = 16 x 134775813 + 1 wraps to -2138554287: the remainder keeps the
  // sign, and its low bits are v's.
  EXPECT_EQ(DitherNoise(15, 0), -(2138554287 % 32768));
  EXPECT_EQ(uint32_t(DitherNoise(15, 0)) & 0xFF, (16u * 134775813u + 1u) & 0xFF);
  Screen(800, 600, Rgb565);
  const int n = 256;
  std::vector<uint8_t> rgb(size_t(n) * 3);
  for (int i = 0; i < n; ++i) rgb[size_t(i) * 3] = rgb[size_t(i) * 3 + 1] = rgb[size_t(i) * 3 + 2] = 0x0C;
  std::vector<uint16_t> a(n), b(n);
  uint32_t key;
  ASSERT_EQ(ImageSlotConvertFrame(rgb.data(), reinterpret_cast<uint8_t*>(a.data()), Key, 0, 0, n, 1, &key), 1);
  ASSERT_EQ(ImageSlotConvertFrame(rgb.data(), reinterpret_cast<uint8_t*>(b.data()), Key, 0, 0, n, 1, &key), 1);
  EXPECT_EQ(a, b);
  double red = 0;
  for (uint16_t v : a) red += v >> 11;
  // 0x0C is 1.5 steps of 8: about half the pixels round up.
  EXPECT_NEAR(red / n, 1.5, 0.15);
}

// On an 8-bit screen a later frame's pixel within a channel-difference sum
// of 6 of frame 0 takes frame 0's colour; 7 keeps its own.
TEST_F(ImageSlotsTest, EightBitFramesSnapToFrameZero) {
  Screen(800, 600, Indexed8);
  // A cube whose entry tells the red cell, so that a colour change shows.
  uint8_t* cube = PaletteView().colourCube;
  for (int i = 0; i < 32768; ++i) cube[i] = uint8_t(10 + (i >> 10));
  std::vector<uint8_t> rgb(2 * 2 * 3);
  const uint8_t f0[6] = {7, 100, 100, 7, 100, 100};
  const uint8_t f1[6] = {13, 100, 100, 14, 100, 100};  // sums 6 and 7
  std::memcpy(rgb.data(), f0, 6);
  std::memcpy(rgb.data() + 6, f1, 6);
  const std::string path = WriteStrip("snap.j24", Header(2, 2, 1, Spr24StorageRaw), rgb);
  ASSERT_EQ(ImageSlotLoad(1, path.c_str(), nullptr, 0, 0), 1);
  const ImageSlot& s = ImageSlotsView().slots[1];
  EXPECT_EQ(s.frames[0][0], 10);
  EXPECT_EQ(s.frames[1][0], 10);  // snapped to red 7
  EXPECT_EQ(s.frames[1][1], 11);  // red 14 kept
}

// At the 640 x 480 art scale a 100 x 40 picture at (10, 10) becomes 80 x 32
// at (8, 8) with a transparent one-pixel rim; the inside is the picture.
TEST_F(ImageSlotsTest, ArtScaleResamplesWithATransparentRim) {
  Screen(640, 480, Rgb32);
  const auto rgb = Frames(1, 100, 40);
  const std::string path = WriteStrip("scaled.j24", Header(1, 100, 40, Spr24StorageRaw, 10, 10), rgb);
  ASSERT_EQ(ImageSlotLoad(2, path.c_str(), nullptr, 0, 0), 1);
  const ImageSlot& s = ImageSlotsView().slots[2];
  EXPECT_EQ(s.width, 80);
  EXPECT_EQ(s.height, 32);
  EXPECT_EQ(s.x, 8);
  EXPECT_EQ(s.y, 8);
  for (int x = 0; x < 80; ++x) {
    EXPECT_EQ(Frame32(2, 0, x, 0), NativeKey32);
    EXPECT_EQ(Frame32(2, 0, x, 31), NativeKey32);
  }
  for (int y = 0; y < 32; ++y) {
    EXPECT_EQ(Frame32(2, 0, 0, y), NativeKey32);
    EXPECT_EQ(Frame32(2, 0, 79, y), NativeKey32);
  }
  // Screen (9, 9) is design (11.25, 11.25): picture pixel (1.25, 1.25).
  // Red is 40 + 2x: 42.5, green 60 + 3y: 63.75, both truncated.
  const uint32_t v = Frame32(2, 0, 1, 1);
  EXPECT_EQ((v >> 16) & 255, 42u);
  EXPECT_EQ((v >> 8) & 255, 63u);
  EXPECT_EQ(v & 255, 90u);
  // The caller's offset is scaled with the position.
  ASSERT_EQ(ImageSlotLoad(2, path.c_str(), nullptr, 10, 20), 1);
  EXPECT_EQ(s.x, 16);
  EXPECT_EQ(s.y, 24);
}

// A shared mask keys the same pixels of every frame; per-frame masks their own.
TEST_F(ImageSlotsTest, MasksMakePixelsTransparent) {
  Screen(800, 600, Rgb32);
  const int w = 4, h = 2;
  const auto rgb = Frames(2, w, h);
  for (int mode : {Spr24MaskShared, Spr24MaskPerFrame}) {
    SCOPED_TRACE(mode);
    Spr24Header hd = Header(2, w, h, Spr24StorageRaw);
    hd.maskMode = mode;
    std::vector<uint8_t> masks(size_t(w * h * (mode == Spr24MaskShared ? 1 : 2)), 1);
    masks[1] = 0;                                                // frame 0 (and, shared, frame 1) pixel (1, 0)
    if (mode == Spr24MaskPerFrame) masks[size_t(w * h + 6)] = 0;  // frame 1 pixel (2, 1)
    const std::string path = WriteStrip("masked.j24", hd, rgb, masks);
    ASSERT_EQ(ImageSlotLoad(4, path.c_str(), nullptr, 0, 0), 1);
    EXPECT_EQ(Frame32(4, 0, 1, 0), NativeKey32);
    EXPECT_EQ(Frame32(4, 1, 1, 0) == NativeKey32, mode == Spr24MaskShared);
    EXPECT_EQ(Frame32(4, 1, 2, 1) == NativeKey32, mode == Spr24MaskPerFrame);
    EXPECT_NE(Frame32(4, 0, 2, 1), NativeKey32);
  }
}

TEST_F(ImageSlotsTest, FrameSteppingAndRect) {
  Screen(800, 600, Rgb32);
  const std::string path = WriteStrip("steps.j24", Header(3, 5, 6, Spr24StorageRaw, 100, 200), Frames(3, 5, 6));
  ASSERT_EQ(ImageSlotLoad(9, path.c_str(), nullptr, 0, 0), 1);
  ImageSlotSetFrame(9, 2);
  EXPECT_EQ(ImageSlotsView().slots[9].currentFrame, 2);
  ImageSlotSetFrame(9, 3);  // the frame count: nothing
  ImageSlotSetFrame(9, -1);
  EXPECT_EQ(ImageSlotsView().slots[9].currentFrame, 2);
  ImageSlotNextFrame(9);
  EXPECT_EQ(ImageSlotsView().slots[9].currentFrame, 0);
  ImageSlotPrevFrame(9);
  EXPECT_EQ(ImageSlotsView().slots[9].currentFrame, 2);
  ImageSlotPrevFrame(10);  // an empty slot stays at 0
  EXPECT_EQ(ImageSlotsView().slots[10].currentFrame, 0);
  DirtyRect r;
  ImageSlotGetRect(9, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 200);
  EXPECT_EQ(r.right, 105);
  EXPECT_EQ(r.bottom, 206);
  EXPECT_GT(ImageSlotsTouch(), 0u);
  ImageSlotFree(9);
  const ImageSlot zero{};
  EXPECT_EQ(std::memcmp(&ImageSlotsView().slots[9], &zero, sizeof zero), 0);
}

#include "compose_world.h"
#include "display/screen_testing.h"

namespace {

void DrawOverlaySlot5() { ImageSlotDrawOverlay(5); }

}  // namespace

// Through the composer on every screen format: a stamped slot reaches every
// page once (the refresh count never passes the page count), and an overlay
// drawn by the menu layer is gone again once its page is repaired.
TEST(ImageSlotsCompose, StampReachesEveryPageAndOverlaysAreRepaired) {
  for (int fi = 0; fi < 5; ++fi) {
    const PixelFormat format = composeworld::kFormats[fi];
    SCOPED_TRACE(testing::Message() << "format " << format);
    composeworld::World w(48, 32, format, 8);
    ASSERT_TRUE(w.ok);
    // A small screen taken as the design size: no art scale.
    ScreenSetArtScaled(0);
    ScreenStateForTest().artScale = ScreenStateForTest().artScaleInverse = 1.0;
    ImageSlotsReset();
    const auto pal = testworld::DistinctPalette();
    ASSERT_EQ(ColourCubeAllocate(), 1);
    ColourCubeBuild(pal.data(), PaletteView().colourCube);
    std::vector<uint8_t> bg(w.row * 32);
    for (size_t i = 0; i < bg.size(); ++i) bg[i] = uint8_t(0x31 + i % 7);
    w.SetBackground(bg);
    const std::string path = WriteStrip("compose.j24", Header(2, 10, 6, Spr24StorageRaw, 5, 4), Frames(2, 10, 6, true));
    ASSERT_EQ(ImageSlotLoad(4, path.c_str(), nullptr, 0, 0), 1);
    ASSERT_EQ(ImageSlotLoad(5, path.c_str(), nullptr, 20, 20), 1);
    ImageSlotSetFrame(5, 1);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(FrameRender(), 1);  // past the first full redraws

    ImageSlotStamp(4);
    ImageSlotStamp(4);
    const int32_t pages = RendererView().pageCount;
    EXPECT_EQ(ImageSlotsView().refreshCounts[4], pages);
    const ScreenDescriptor& s = ScreenView();
    const size_t bpp = size_t(s.bytesPerPixel);
    const auto at = [&](const uint8_t* buffer, int x, int y) {
      uint32_t v = 0;
      std::memcpy(&v, buffer + (size_t(y) * size_t(s.width) + size_t(x)) * bpp, bpp);
      return v;
    };
    const uint8_t* frame = ImageSlotsView().slots[4].frames[0];
    uint32_t pictured = 0;
    std::memcpy(&pictured, frame + size_t(ImageSlotFrameBytes()), bpp);  // frame pixel (1, 0)
    EXPECT_EQ(at(s.background, 6, 4), pictured);
    EXPECT_EQ(at(s.background, 5, 4), at(bg.data(), 5, 4));  // the key pixel left the background alone
    const std::vector<uint8_t> stamped(s.background, s.background + bg.size());
    for (int p = 0; p < pages; ++p) {
      ASSERT_EQ(FrameRender(), 1);
      EXPECT_EQ(w.Visible(), stamped) << composeworld::FirstDifference(w.Visible(), stamped, w.row);
    }
    EXPECT_EQ(ImageSlotsView().refreshCounts[4], 0);

    const ComposerHooks hooks = ComposerSetHooks({DrawOverlaySlot5, nullptr});
    ASSERT_EQ(FrameRender(), 1);
    ComposerSetHooks(hooks);
    const auto shown = w.Visible();
    const uint8_t* f1 = ImageSlotsView().slots[5].frames[1];
    uint32_t overlay = 0;
    std::memcpy(&overlay, f1 + size_t(ImageSlotFrameBytes()) * 11, bpp);  // frame 1 pixel (1, 1)
    EXPECT_EQ(at(shown.data(), 26, 25), overlay);
    for (int p = 0; p < pages; ++p) ASSERT_EQ(FrameRender(), 1);
    EXPECT_EQ(w.Visible(), stamped) << composeworld::FirstDifference(w.Visible(), stamped, w.row);
    ImageSlotsReset();
  }
}
