// The rotated and four-corner draws: what an unturned frame covers (one
// column and one row short), a quarter turn, the corner orders that draw
// nothing, the clip, and texels through the lookup on high-colour screens.
#include <gtest/gtest.h>

#include "core/memory.h"
#include "display/rotated_sprites.h"
#include "tests/display/compose_world.h"
#include "display/screen_testing.h"

using namespace composeworld;

namespace {

// A frame whose texel (x, y) is 1 + x + 10 y on a screen buffer of 0xEE.
struct RotWorld {
  RotWorld(PixelFormat f, int w, int h, int hx, int hy) : world(40, 30, f, 0) {
    ScreenDescriptor& s = ScreenStateForTest();
    s.pitch = s.width * s.bytesPerPixel;
    page.assign(size_t(s.pitch) * s.height, 0xEE);
    s.frameBuffer = page.data();
    set = &SpriteSetTable()[3];
    std::memset(set, 0, sizeof *set);
    set->frameCount = 1;
    set->decodedFrame = -1;
    EXPECT_EQ(SpriteSetAllocFrames(set, 1), 1);
    SpriteFrame& fr = set->frames[0];
    fr.width = w, fr.height = h, fr.hotspotX = hx, fr.hotspotY = hy;
    fr.plainSize = fr.storedSize = w * h;
    fr.keyIndex = 0;
    fr.pixels = static_cast<uint8_t*>(MemAlloc(size_t(w * h)));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) fr.pixels[y * w + x] = uint8_t(1 + x + 10 * y);
    o = SpriteObjectAt(0);
    SpriteObjectSetSprite(set, o);
    o->x = 10, o->y = 10, o->layer = 1;
    RendererSetDrawClip({0, 0, s.width - 1, s.height - 1});
    for (int i = 0; i < 256; ++i) lut[i] = 0x10000u * uint32_t(i) + 7u;
    BlittersSetLut(lut);
  }
  ~RotWorld() { ScreenStateForTest().frameBuffer = nullptr; }
  uint32_t At(int x, int y) const {
    const ScreenDescriptor& s = ScreenView();
    uint32_t v = 0;
    std::memcpy(&v, &page[size_t(y) * s.pitch + size_t(x) * s.bytesPerPixel], size_t(s.bytesPerPixel));
    return v;
  }
  uint32_t Blank() const { return 0xEEEEEEEEu >> (8 * (4 - ScreenView().bytesPerPixel)); }
  int Drawn() const {
    int n = 0;
    for (int y = 0; y < ScreenView().height; ++y)
      for (int x = 0; x < ScreenView().width; ++x) n += At(x, y) != Blank();
    return n;
  }
  World world;
  std::vector<uint8_t> page;
  SpriteSet* set;
  SpriteObject* o;
  uint32_t lut[256];
};

TEST(Rotated, AngleZeroDrawsAllButTheLastColumnAndRow) {
  RotWorld w(Indexed8, 5, 4, 2, 1);
  w.o->angle = 0;
  SpriteObjectDrawRotated(w.o);
  EXPECT_EQ(w.Drawn(), 4 * 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(w.At(8 + x, 9 + y), uint32_t(1 + x + 10 * y)) << x << "," << y;
}

// A positive quarter turn is counter-clockwise: the frame's top row runs
// upwards on the screen, its first texel at the bottom.
TEST(Rotated, QuarterTurnRunsTheTopRowUpwards) {
  RotWorld w(Indexed8, 6, 6, 0, 0);
  w.o->angle = 900;
  SpriteObjectDrawRotated(w.o);
  EXPECT_GT(w.Drawn(), 0);
  // The top row (texels 1..6) lies in the column of the hotspot, above it.
  std::vector<uint32_t> column;
  for (int y = 0; y < 30; ++y)
    if (w.At(10, y) != w.Blank()) column.push_back(w.At(10, y));
  ASSERT_FALSE(column.empty());
  for (size_t i = 1; i < column.size(); ++i) EXPECT_GT(column[i - 1], column[i]);  // rising upwards
  EXPECT_LE(column.back(), 6u);
  for (int y = 11; y < 30; ++y) EXPECT_EQ(w.At(10, y), w.Blank());
}

TEST(Rotated, QuadCornerOrders) {
  struct Case {
    const char* what;
    int32_t corners[4][2];
    int drawn;
  } cases[] = {
      {"clockwise", {{5, 5}, {15, 5}, {15, 12}, {5, 12}}, 10 * 7},
      {"counter-clockwise", {{5, 5}, {5, 12}, {15, 12}, {15, 5}}, 0},
      {"flat", {{5, 5}, {9, 5}, {15, 5}, {2, 5}}, 0},
      {"stretched", {{0, 0}, {39, 0}, {39, 29}, {0, 29}}, 39 * 29},
  };
  for (const Case& c : cases) {
    RotWorld w(Indexed8, 4, 4, 0, 0);
    std::memcpy(w.o->corners, c.corners, sizeof c.corners);
    w.o->rotation = w.o->quad = 1;
    SpriteObjectDraw(w.o, 0);  // the composer's dispatch
    EXPECT_EQ(w.Drawn(), c.drawn) << c.what;
  }
}

// Clipped spans skip the clip's right column and bottom row, and the
// texture advances past a clipped left edge.
TEST(Rotated, ClipIsOneShortOnTheRightAndAtTheBottom) {
  RotWorld w(Indexed8, 8, 8, 0, 0);
  RendererSetDrawClip({12, 12, 14, 14});
  w.o->angle = 0;
  SpriteObjectDrawRotated(w.o);
  EXPECT_EQ(w.Drawn(), 2 * 2);
  EXPECT_EQ(w.At(12, 12), uint32_t(1 + 2 + 20));
  EXPECT_EQ(w.At(13, 13), uint32_t(1 + 3 + 30));
}

// High-colour screens: through the current lookup, index 0 transparent.
TEST(Rotated, HighColourGoesThroughTheLookup) {
  for (PixelFormat f : {Rgb565, Rgb24, Rgb32}) {
    RotWorld w(f, 3, 3, 0, 0);
    std::vector<uint16_t> lut16(256);
    for (int i = 0; i < 256; ++i) lut16[size_t(i)] = uint16_t(0x100 * i + 7);
    if (w.world.bytes == 2) BlittersSetLut(lut16.data());
    w.set->frames[0].pixels[1] = 0;
    w.o->angle = 0;
    SpriteObjectDrawRotated(w.o);
    const uint32_t mask = w.world.bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * w.world.bytes)) - 1;
    auto expect = [&](uint8_t t) { return (w.world.bytes == 2 ? lut16[t] : w.lut[t]) & mask; };
    EXPECT_EQ(w.At(10, 10), expect(1)) << kDepth[f];
    EXPECT_EQ(w.At(11, 10), w.Blank()) << "index 0 is transparent";
    EXPECT_EQ(w.At(11, 11), expect(12));
  }
}

}  // namespace

namespace {

// A turned object stamped goes into the background (and the composition
// buffer), at the background's layout, not into the page.
TEST(Rotated, StampGoesIntoTheBackground) {
  RotWorld w(Indexed8, 5, 4, 0, 0);
  ScreenDescriptor& s = ScreenStateForTest();
  const size_t size = size_t(s.width) * s.height;
  std::memset(s.background, 0xEE, size);
  w.o->rotation = 1;
  w.o->angle = 0;
  SpriteObjectStamp(w.o);
  EXPECT_EQ(w.Drawn(), 0) << "the page is untouched";
  int drawn = 0;
  for (size_t i = 0; i < size; ++i) drawn += s.background[i] != 0xEE;
  EXPECT_EQ(drawn, 4 * 3);
  EXPECT_EQ(s.background[size_t(11 * s.width + 13)], 1 + 3 + 10);
}

}  // namespace
