// The ball painter, the textures and their cycling, and the composite ball
// set: the cases the rules name, the painter's invariants, and the faults
// the loader must not have (a work buffer too small for a later frame, a
// lookup freed twice).
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "core/memory.h"
#include "display/ball_sprite.h"
#include "display/ball_texture_writer.h"
#include "display/sprite_load_passes_testing.h"
#include "tests/display/display_world.h"
#include "display/palette_testing.h"
#include "display/renderer_testing.h"

namespace {

using testworld::TempPath;

// A frame of shading levels: a disc of levels 1..200 on the key 0.
std::vector<uint8_t> ShadedDisc(int w, int h, int cx, int cy, int r) {
  std::vector<uint8_t> px(size_t(w * h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d2 <= r * r) px[size_t(y * w + x)] = uint8_t(1 + (x * 7 + y * 3) % 200);
    }
  return px;
}

// A texture whose values 100..131 say where they were taken from.
std::vector<uint8_t> Stripes(int w, int h) {
  std::vector<uint8_t> t(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t[size_t(y * w + x)] = uint8_t(100 + (x + 3 * y) % 32);
  return t;
}

class BallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testworld::SetUp(64, 48, Indexed8, testworld::DistinctPalette());
    BallTexturesReset();
    BallTextureSetExtentReporter(nullptr);
    // The mix: shade s and texel t give (s + t) mod 256, so each painted
    // pixel tells which texel reached it.
    uint8_t* map = RendererView().tables.colourMapTable;
    for (int s = 0; s < 256; ++s)
      for (int t = 0; t < 256; ++t) map[s * 256 + t] = uint8_t(s + t);
  }
  void TearDown() override { BallTexturesReset(); }

  void LoadTexture(uint32_t slot, int w, int h, const std::vector<uint8_t>& px) {
    const std::string path = TempPath("ball_texture.lsc");
    ASSERT_EQ(ScreenPictureWriteFile(path.c_str(), w, h, px.data(), nullptr), 1);
    ASSERT_EQ(BallTextureLoad(slot, path.c_str()), 1);
  }

  std::vector<uint8_t> Paint(const std::vector<uint8_t>& frame, int w, int h, BallMapBlock b) {
    std::vector<uint8_t> work(frame.size(), 0xAA);
    BallMapShade(w, h, frame.data(), 0, work.data(), &b);
    return work;
  }
};

TEST_F(BallTest, PainterKeepsOutsideAndMixesInside) {
  LoadTexture(0, 32, 32, Stripes(32, 32));
  const int w = 60, h = 50, cx = 29, cy = 24;
  const std::vector<uint8_t> frame = ShadedDisc(w, h, cx, cy, 22);
  struct Case {
    int32_t radius;
    float u, v, angle;
  } cases[] = {{20, 0, 0, 0}, {20, 5.5f, -3.25f, 1.0f}, {9, -14, 15, 4.0f}, {30, 0, 0, -2.0f}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> out = Paint(frame, w, h, {0, c.radius, cx, cy, c.u, c.v, c.angle});
    const int rl = int(0.75f * float(std::min(c.radius, 127)));
    int painted = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = size_t(y * w + x);
        const float d = std::sqrt(float((x - cx) * (x - cx) + (y - cy) * (y - cy)));
        if (frame[i] == 0 || !(d < float(rl)) || std::abs(x - cx) > c.radius || std::abs(y - cy) > c.radius) {
          EXPECT_EQ(out[i], frame[i]) << "outside the disc at " << x << "," << y;
          continue;
        }
        const int texel = uint8_t(out[i] - frame[i]);
        EXPECT_TRUE(texel >= 100 && texel < 132) << "not a colour-mix value at " << x << "," << y;
        ++painted;
      }
    EXPECT_GT(painted, 0) << "radius " << c.radius;
  }
}

TEST_F(BallTest, RadiusZeroCopiesAndRadiusIsCappedAt127) {
  LoadTexture(0, 64, 64, Stripes(64, 64));
  const int w = 300, h = 300;
  const std::vector<uint8_t> frame = ShadedDisc(w, h, 150, 150, 140);
  EXPECT_EQ(Paint(frame, w, h, {0, 0, 150, 150, 3, 4, 1}), frame);
  EXPECT_EQ(Paint(frame, w, h, {0, 200, 150, 150, 3, 4, 1}), Paint(frame, w, h, {0, 127, 150, 150, 3, 4, 1}));
  EXPECT_NE(Paint(frame, w, h, {0, 127, 150, 150, 3, 4, 1}), frame);
}

// An empty slot, a slot out of range (negative too) and a missing mix table
// leave the frame copy alone.
TEST_F(BallTest, NothingToPaintWithLeavesTheCopy) {
  LoadTexture(0, 16, 16, Stripes(16, 16));
  const std::vector<uint8_t> frame = ShadedDisc(40, 40, 20, 20, 15);
  for (int32_t slot : {1, 4, -1, INT32_MIN}) EXPECT_EQ(Paint(frame, 40, 40, {slot, 15, 20, 20, 0, 0, 0}), frame);
  uint8_t* map = RendererView().tables.colourMapTable;
  RendererStateForTest().tables.colourMapTable = nullptr;
  EXPECT_EQ(Paint(frame, 40, 40, {0, 15, 20, 20, 0, 0, 0}), frame);
  RendererStateForTest().tables.colourMapTable = map;
}

// Rolling by one texel paints what the texture moved by one texel paints:
// the roll moves the picture, in the texture's own direction.
TEST_F(BallTest, OffsetScrollsTheTexture) {
  const int tw = 32, th = 32;  // square: every painted coordinate stays positive
  const std::vector<uint8_t> t = Stripes(tw, th);
  std::vector<uint8_t> moved(t.size()), down(t.size());
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x) {
      moved[size_t(y * tw + x)] = t[size_t(y * tw + (x + 1) % tw)];
      down[size_t(y * tw + x)] = t[size_t(((y + 1) % th) * tw + x)];
    }
  const std::vector<uint8_t> frame = ShadedDisc(48, 48, 23, 23, 20);
  LoadTexture(0, tw, th, t);
  LoadTexture(1, tw, th, moved);
  LoadTexture(2, tw, th, down);
  const std::vector<uint8_t> rolled = Paint(frame, 48, 48, {0, 20, 23, 23, 1, 0, 0});
  EXPECT_NE(rolled, Paint(frame, 48, 48, {0, 20, 23, 23, 0, 0, 0}));
  EXPECT_EQ(rolled, Paint(frame, 48, 48, {1, 20, 23, 23, 0, 0, 0}));
  EXPECT_EQ(Paint(frame, 48, 48, {0, 20, 23, 23, 0, 1, 0}), Paint(frame, 48, 48, {2, 20, 23, 23, 0, 0, 0}));
}

TEST_F(BallTest, WrapAndTexel) {
  IndexedImage img{};
  ASSERT_EQ(IndexedImageCreate(&img, 40, 20), 1);
  BallMapBlock b{0, 10, 0, 0, -0.6f * 40, 0.6f * 20, 7.0f};
  BallTextureWrap(&b, &img);
  EXPECT_FLOAT_EQ(b.u, -24.0f + 40.0f);
  EXPECT_FLOAT_EQ(b.v, 12.0f - 20.0f);
  EXPECT_NEAR(b.angle, 7.0f - 2 * 3.14159265f, 1e-5f);
  BallMapBlock inside{0, 10, 0, 0, 20.0f, -10.0f, 1.0f};  // exactly half stays
  BallTextureWrap(&inside, &img);
  EXPECT_FLOAT_EQ(inside.u, 20.0f);
  EXPECT_FLOAT_EQ(inside.v, -10.0f);
  img.pixels[19 * 40 + 39] = 9;
  EXPECT_EQ(BallTextureTexel(&img, 39, 19), 9);
  for (auto [u, v] : {std::pair{40, 0}, {0, 20}, {-1, 0}, {0, -1}}) EXPECT_EQ(BallTextureTexel(&img, u, v), 0);
  IndexedImageFree(&img);
  EXPECT_EQ(BallTextureTexel(&img, 0, 0), 0);
}

TEST_F(BallTest, CycleRingRunsBrightToDarkAndBack) {
  uint8_t* p = PaletteStateForTest().gamePalette;
  // 50 brightest, 60 middle, 70 darkest; 80 ties 60 on the sum but is greener.
  const int colours[4][4] = {{50, 200, 200, 200}, {60, 100, 100, 100}, {70, 10, 10, 10}, {80, 90, 120, 90}};
  for (auto& c : colours) p[c[0] * 3] = uint8_t(c[1]), p[c[0] * 3 + 1] = uint8_t(c[2]), p[c[0] * 3 + 2] = uint8_t(c[3]);
  LoadTexture(0, 3, 1, {70, 50, 60});
  ASSERT_EQ(BallTextureCycle(0, 0.0f), 1);
  const BallTexture& t = BallTexturesView().slots[0];
  ASSERT_EQ(t.cycleLength, 5);
  EXPECT_EQ(std::vector<uint8_t>(t.cycleList, t.cycleList + 5), (std::vector<uint8_t>{50, 60, 70, 70, 60}));
  LoadTexture(1, 2, 2, {60, 80, 60, 80});
  ASSERT_EQ(BallTextureCycle(1, 0.0f), 1);
  EXPECT_EQ(BallTexturesView().slots[1].cycleList[0], 80);
  EXPECT_EQ(BallTexturesView().slots[1].cycleLength, 2);  // two colours: no way back added

  // Steps: two calls of 5 ms stay, the third call of 1 ms steps once.
  EXPECT_EQ(BallTextureCycle(0, 0.005f), 1);
  EXPECT_EQ(BallTextureCycle(0, 0.005f), 1);
  EXPECT_EQ(t.step, 0);
  EXPECT_EQ(BallTextureCycle(0, 0.001f), 1);
  EXPECT_EQ(t.step, 1);
  // Step 1 shows each colour one place further round the ring.
  EXPECT_EQ(std::vector<uint8_t>(t.image.pixels, t.image.pixels + 3), (std::vector<uint8_t>{70, 60, 70}));
  // Ping-pong: 2, 3, 4, stays at 4 turning back, then 3.
  std::vector<int> steps;
  for (int i = 0; i < 5; ++i) BallTextureCycle(0, 0.02f), steps.push_back(t.step);
  EXPECT_EQ(steps, (std::vector<int>{2, 3, 4, 4, 3}));
}

TEST_F(BallTest, LongRingsKeepTheirLength) {
  for (auto [used, length] : {std::pair{240, 240}, {200, 235}, {1, 1}}) {
    BallTexturesReset();
    std::vector<uint8_t> px(256);
    for (int i = 0; i < 256; ++i) px[size_t(i)] = uint8_t(i % used);
    LoadTexture(0, 16, 16, px);
    ASSERT_EQ(BallTextureCycle(0, 0.0f), 1);
    EXPECT_EQ(BallTexturesView().slots[0].cycleLength, length) << used << " colours";
  }
}

TEST_F(BallTest, CycleAndLoadRefuseWhatTheyCannotUse) {
  EXPECT_EQ(BallTextureCycle(0, 0.1f), 0);  // empty
  EXPECT_EQ(BallTextureCycle(4, 0.1f), 0);
  EXPECT_EQ(BallTextureCycle(-1, 0.1f), 0);
  EXPECT_EQ(BallTextureLoad(4, "x"), 0);
  EXPECT_EQ(BallTextureLoad(0, TempPath("no_such_texture.lsc").c_str()), 0);
  const std::string path = TempPath("ball_texture_cut.lsc");
  std::vector<uint8_t> bytes;
  const std::vector<uint8_t> px(64, 3);
  ASSERT_EQ(ScreenPictureWrite(8, 8, px.data(), nullptr, &bytes), 1);
  bytes.resize(bytes.size() - 1);
  testworld::WriteFile(path, bytes);
  EXPECT_EQ(BallTextureLoad(0, path.c_str()), 0);
  EXPECT_EQ(BallTexturesView().slots[0].image.pixels, nullptr);
}

// The balls learn each texture's size from the loader, also for textures
// loaded before they asked.
TEST_F(BallTest, LoaderReportsTextureSizes) {
  static std::vector<std::array<int32_t, 3>> told;
  told.clear();
  LoadTexture(1, 24, 12, Stripes(24, 12));
  BallTextureSetExtentReporter([](uint32_t s, int32_t w, int32_t h) { told.push_back({int32_t(s), w, h}); });
  LoadTexture(0, 40, 20, Stripes(40, 20));
  EXPECT_EQ(told, (std::vector<std::array<int32_t, 3>>{{1, 24, 12}, {0, 40, 20}}));
  BallTextureSetExtentReporter(nullptr);
}

// ---- The composite set ----

struct SetFile {
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<SpriteWriterFrame> frames;
  void Add(int w, int h, int hx, int hy, uint8_t fill) {
    pixels.emplace_back(size_t(w * h), fill);
    pixels.back()[0] = 0;
    frames.push_back({w, h, hx, hy, 0, nullptr, false});
  }
  std::string Write(const char* name) {
    for (size_t i = 0; i < frames.size(); ++i) frames[i].pixels = pixels[i].data();
    SpriteWriterOptions o;
    const std::vector<uint8_t> palette = testworld::DistinctPalette();
    o.palettes = palette.data();
    o.paletteCount = 1;
    const std::string path = TempPath(name);
    EXPECT_EQ(SpriteWriteFile(path.c_str(), frames.data(), int32_t(frames.size()), o), 1);
    return path;
  }
};

TEST(BallSet, CompositeLinesLayersUpAndSizesTheWorkBuffer) {
  for (PixelFormat f : {Indexed8, Rgb565, Rgb32}) {
    testworld::SetUp(800, 600, f, testworld::DistinctPalette());  // unscaled art
    SetFile main, layer;
    main.Add(4, 4, 2, 2, 20);
    main.Add(30, 20, 1, 1, 21);  // larger than frame 0: the work buffer must hold it
    layer.Add(6, 3, 4, 1, 30);
    layer.Add(2, 2, 1, 1, 31);
    const std::string m = main.Write("ball_main.img"), l = layer.Write("ball_layer.img");
    SpriteSet* set = &SpriteSetTable()[0];
    ASSERT_EQ(SpriteSetLoadComposite(set, m.c_str(), "", nullptr, l.c_str()), 1);
    ASSERT_EQ(set->frameCount, 2);
    const SpriteFrame& f0 = set->frames[0];
    // Union: hotspot (2, 1); width max(4 + 0, 6 + 2) = 8, height max(4 + 1, 3 + 0) = 5.
    EXPECT_EQ(std::vector<int32_t>({f0.width, f0.height, f0.hotspotX, f0.hotspotY}), (std::vector<int32_t>{8, 5, 2, 1}));
    EXPECT_EQ(f0.layer[0], nullptr);
    EXPECT_EQ(f0.layer[1], nullptr);
    ASSERT_NE(f0.layer[2], nullptr);
    EXPECT_EQ(f0.pixels[1 * 8 + 0], 0);   // the main frame's own hole, copied
    EXPECT_NE(f0.pixels[1 * 8 + 1], 0);   // main pixel (1, 0) lands at (1, 1)
    EXPECT_EQ(f0.pixels[0 * 8 + 3], f0.keyIndex);  // outside the main frame: the key
    EXPECT_EQ(f0.coverage[0 * 8 + 3], 1);  // but the layer covers it
    EXPECT_EQ(f0.coverage[4 * 8 + 7], 0);
    EXPECT_EQ(set->packing, FramePackingNone);
    EXPECT_EQ(set->paletteLut != nullptr, f != Indexed8);
    // Every frame painted into the work buffer: the larger one must fit.
    BallMapBlock b{0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 2; ++i)
      BallMapShade(set->frames[i].width, set->frames[i].height, set->frames[i].pixels, 0,
                   static_cast<uint8_t*>(set->workBuffer), &b);
    SpriteSetDestroy(set);  // the handed-over lookup is freed once (ASan)
  }
}

TEST(BallSet, CompositeFailuresLeaveTheTargetEmpty) {
  testworld::SetUp(800, 600, Rgb565, testworld::DistinctPalette());
  SetFile main, longer;
  main.Add(4, 4, 2, 2, 20);
  longer.Add(4, 4, 2, 2, 30);
  longer.Add(4, 4, 2, 2, 31);
  const std::string m = main.Write("ball_one.img"), l = longer.Write("ball_two.img");
  SpriteSet* set = &SpriteSetTable()[0];
  const char* missing = "no_such_ball.img";
  struct Case {
    const char *main, *l1, *l2, *l3;
  } cases[] = {{missing, nullptr, nullptr, nullptr}, {m.c_str(), l.c_str(), nullptr, nullptr},
               {m.c_str(), nullptr, nullptr, missing}};
  for (const Case& c : cases) {
    ASSERT_EQ(SpriteSetLoadComposite(set, m.c_str(), nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(SpriteSetLoadComposite(set, c.main, c.l1, c.l2, c.l3), 0);
    EXPECT_EQ(set->frames, nullptr);
    EXPECT_EQ(set->frameCount, 0);
    EXPECT_EQ(set->workBuffer, nullptr);
  }
}

// The lens through its second layer: a pixel exactly on the circle (where
// the tangent explodes) still gives a displacement within one screen.
TEST(BallSet, LensStaysWithinTheScreen) {
  testworld::SetUp(800, 600, Indexed8, testworld::DistinctPalette());
  SetFile main, lens;
  main.Add(21, 21, 10, 10, 20);
  lens.Add(21, 21, 10, 10, 40);
  const std::string m = main.Write("lens_main.img"), l = lens.Write("lens_layer.img");
  SpriteCircleSetup(10, 10, 6);  // (16, 10) lies on the circle
  SpriteSet* set = &SpriteSetTable()[0];
  ASSERT_EQ(SpriteSetLoadComposite(set, m.c_str(), nullptr, l.c_str(), nullptr), 1);
  ASSERT_NE(set->lensTable, nullptr);
  const int32_t* t = static_cast<const int32_t*>(set->lensTable);
  const int32_t bound = 800 + 600 * 800;
  for (int i = 0; i < 21 * 21; ++i) EXPECT_LE(std::abs(t[i]), bound) << "pixel " << i;
  // At the centre: d = 0, so the unit vector is (0, 0) and t = tan(atan2(R, R)) = 1.
  EXPECT_EQ(t[10 * 21 + 10], 0);
  SpriteSetDestroy(set);
}

TEST(BallSet, NeverCalledHelpers) {
  testworld::SetUp(800, 600, Indexed8, testworld::DistinctPalette());
  uint8_t* p = PaletteStateForTest().gamePalette;
  std::memset(p, 0, 768);
  for (int j = 10; j <= 245; ++j) p[j * 3] = uint8_t(j);
  p[5 * 3] = 100;  // a system colour is never chosen
  uint8_t flags[256] = {};
  EXPECT_EQ(PaletteNearestFree(flags, 5), 100);
  flags[100] = 1;
  EXPECT_EQ(PaletteNearestFree(flags, 5), 99);  // 99 and 101 tie: the lower wins
  std::memset(flags, 1, sizeof flags);
  EXPECT_EQ(PaletteNearestFree(flags, 5), 10);

  SpriteCircleSetup(26, 33, 21);
  EXPECT_EQ(RendererView().circleCentreScaledX, 26);
  EXPECT_EQ(RendererView().circleRadius, 21);
  EXPECT_EQ(BallSpriteFrameRadius(-1), 0);
  EXPECT_EQ(BallSpriteFrameRadius(1024), 0);
  SpritePassStateForTest().ballFrameRadii[3] = 17;
  EXPECT_EQ(BallSpriteFrameRadius(3), 17);

  SetFile main;
  main.Add(3, 2, 0, 0, 5);
  const std::string m = main.Write("touch.img");
  ASSERT_EQ(SpriteSetLoadComposite(&SpriteSetTable()[7], m.c_str(), nullptr, nullptr, nullptr), 1);
  // The pixels (remapped on load) and the coverage mask's five 1s.
  const SpriteFrame& f = SpriteSetTable()[7].frames[0];
  EXPECT_EQ(SpriteSetsTouch(), std::accumulate(f.pixels, f.pixels + 6, 0u) + 5u);
}

}  // namespace
