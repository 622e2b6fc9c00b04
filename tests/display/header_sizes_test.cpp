// Sizes a picture's header claims are measured against the bytes its file
// holds before anything of that size is allocated: small hostile files that
// claim gigabytes are refused without asking the heap for them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/rdc.h"
#include "display/image_buffer.h"
#include "display/ball_sprite.h"
#include "display/image_slots.h"
#include "display/jpeg_image.h"
#include "display/small_pictures.h"
#include "display/spr24.h"
#include "display_world.h"
#include "support/memory_watch.h"

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> Jpeg(int w, int h) {
  std::vector<uint8_t> rgb(size_t(w * h * 3), 90);
  const std::string path = testworld::TempPath("small.jpg");
  EXPECT_EQ(JpegEncodeFile(path.c_str(), rgb.data(), w, h, 80), 1);
  return ReadFile(path);
}

// A small JPEG whose frame header claims w x h: the library would fill the
// missing rows out to that size.
std::vector<uint8_t> ForgedJpeg(uint16_t w, uint16_t h) {
  std::vector<uint8_t> j = Jpeg(16, 16);
  for (size_t i = 0; i + 8 < j.size(); ++i)
    if (j[i] == 0xFF && j[i + 1] == 0xC0) {
      j[i + 5] = uint8_t(h >> 8), j[i + 6] = uint8_t(h);
      j[i + 7] = uint8_t(w >> 8), j[i + 8] = uint8_t(w);
      return j;
    }
  ADD_FAILURE() << "no frame header";
  return j;
}

std::vector<uint8_t> Spr24File(int32_t w, int32_t h, int32_t storage, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> b(size_t(Spr24HeaderSize), 0);
  std::memcpy(b.data(), "SPR24", 5);
  const uint32_t fields[] = {1, 24, 1, 1, uint32_t(w), uint32_t(h), 0, 0, 1, uint32_t(storage), 0xFF00FF, 0, 0};
  for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) Put32(b, 8 + 4 * i, fields[i]);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

std::vector<uint8_t> PackedMask(int32_t w, int32_t h, const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> b(size_t(ImageMaskHeaderSize), 0);
  std::memcpy(b.data(), "IMMASK", 6);
  Put32(b, 8, 1);
  Put32(b, 12, uint32_t(w));
  Put32(b, 16, uint32_t(h));
  Put32(b, 20, uint32_t(stream.size()));
  Put32(b, 24, 1);
  b.insert(b.end(), stream.begin(), stream.end());
  return b;
}

int LoadSlot(const std::string& path) {
  const int ok = ImageSlotLoad(7, path.c_str(), nullptr, 0, 0);
  ImageSlotFree(7);
  return ok;
}

int LoadPicture(const std::string& path) {
  ImageBuffer p{};
  const int ok = ImageLoadJpeg(&p, path.c_str());
  ImageFree(&p);
  return ok;
}

int LoadMask(const std::string& path) {
  ImageMask m{};
  const int ok = ImageMaskLoad(&m, path.c_str());
  ImageMaskFree(&m);
  return ok;
}

}  // namespace

TEST(HeaderSizes, HostileSizesAreRefusedBeforeTheyAreAllocated) {
  testworld::SetUp(800, 600, Rgb32, testworld::DistinctPalette());
  ImageSlotsReset();
  // A run item of three bytes: the most an RDC stream can say in so few.
  const std::vector<uint8_t> run = {0x00, 0x80, 0x1F, 0xFF, 0x00};
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::function<int(const std::string&)> load;
  };
  const Case cases[] = {
      {"picture strip of 40000 x 40000 around a 16 x 16 JPEG",
       Spr24File(40000, 40000, Spr24StorageJpeg, Jpeg(16, 16)), LoadSlot},
      {"picture strip whose JPEG claims the strip's 40000 x 40000",
       Spr24File(40000, 40000, Spr24StorageJpeg, ForgedJpeg(40000, 40000)), LoadSlot},
      {"JPEG picture claiming 40000 x 40000", ForgedJpeg(40000, 40000), LoadPicture},
      {"packed mask of 30000 x 30000 from one run", PackedMask(30000, 30000, run), LoadMask},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = testworld::TempPath("hostile.bin");
    testworld::WriteFile(path, c.file);
    MemoryWatchScope watch;
    EXPECT_EQ(c.load(path), 0);
    EXPECT_LE(watch.largest(), size_t(1) << 20);
  }
}

// The composite ball set lines its layers up by their hotspots: two 1 x 1
// frames 60000 pixels apart would make a frame of 3.6 G pixels, more than a
// frame's 32-bit plain size can hold. The load fails without allocating it.
TEST(HeaderSizes, CompositeFrameTheRecordCannotHoldIsRefused) {
  testworld::SetUp(800, 600, Indexed8, testworld::DistinctPalette());
  const uint8_t pixel = 20;
  const std::string main = testworld::TempPath("near.img"), layer = testworld::TempPath("far.img");
  SpriteWriterFrame frame{1, 1, 0, 0, 0, &pixel, false};
  ASSERT_EQ(SpriteWriteFile(main.c_str(), &frame, 1, SpriteWriterOptions{}), 1);
  frame.hotspotX = frame.hotspotY = 60000;
  ASSERT_EQ(SpriteWriteFile(layer.c_str(), &frame, 1, SpriteWriterOptions{}), 1);
  SpriteSet& target = SpriteSetTable()[0];
  {
    MemoryWatchScope watch;
    EXPECT_EQ(SpriteSetLoadComposite(&target, main.c_str(), nullptr, nullptr, layer.c_str()), 0);
    EXPECT_LE(watch.largest(), size_t(1) << 20);
  }
  EXPECT_EQ(target.frames, nullptr);
  // Ten pixels apart they line up into one frame of 11 x 11.
  frame.hotspotX = frame.hotspotY = 10;
  ASSERT_EQ(SpriteWriteFile(layer.c_str(), &frame, 1, SpriteWriterOptions{}), 1);
  ASSERT_EQ(SpriteSetLoadComposite(&target, main.c_str(), nullptr, nullptr, layer.c_str()), 1);
  EXPECT_EQ(target.frames[0].width, 11);
  EXPECT_EQ(target.frames[0].plainSize, 121);
  SpriteSetDestroy(&target);
}
