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
  Spr24WriteSpec spec{h, rgb.data(), masks.empty() ? nullptr : masks.data(), quality};
  EXPECT_EQ(Spr24Write(path.c_str(), spec), 1);
  return path;
}

uint32_t Frame32(int slot, int frame, int x, int y) {
  const ImageSlot& s = ImageSlots().slots[slot];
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
    const ImageSlot& s = ImageSlots().slots[7];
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
