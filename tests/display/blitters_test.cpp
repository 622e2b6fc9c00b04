// The blitters against a pixel-by-pixel rule: clipping, the key of each
// screen kind, lookups, and the native keyed draws of converted pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/display/compose_world.h"
#include "display/blitters_testing.h"
#include "display/screen_testing.h"

using namespace composeworld;

namespace {

// A frame buffer with padded rows, the screen's frame pointed at it.
struct Frame {
  explicit Frame(int padding) {
    ScreenDescriptor& s = ScreenStateForTest();
    s.pitch = s.width * s.bytesPerPixel + padding;
    bytes.assign(size_t(s.pitch) * s.height, 0xEE);
  }
  uint8_t* data() { return bytes.data(); }
  uint32_t At(int x, int y) const {
    const ScreenDescriptor& s = ScreenView();
    uint32_t v = 0;
    std::memcpy(&v, &bytes[size_t(y) * s.pitch + size_t(x) * s.bytesPerPixel], size_t(s.bytesPerPixel));
    return v;
  }
  std::vector<uint8_t> bytes;
};

// Every run length (whole vectors, groups of eight and their tails), every
// offset, every mix of transparent and opaque pixels, in every format, drawn
// by the vector rows and by the plain loops, directly and from a converted
// copy: the fast loops give what the per-pixel rule gives, and touch
// nothing outside the drawn pixels.
TEST(Blitters, SpriteDrawMatchesThePixelRule) {
  const int vectorRows = BlittersUseVectorRows(1);
  for (int vector : {1, 0}) {
    BlittersUseVectorRows(vector);
    for (PixelFormat f : kFormats) {
      World w(160, 40, f, 0);
      Rng r{uint32_t(77 + f + 10 * vector)};
      std::vector<uint32_t> lut32(256);
      std::vector<uint16_t> lut16(256);
      for (int i = 0; i < 256; ++i) lut32[i] = r.Next() & 0xFFFFFF, lut16[i] = uint16_t(r.Next());
      BlittersSetLut(w.bytes == 2 ? static_cast<const void*>(lut16.data()) : lut32.data());
      const uint8_t key = w.bytes == 1 ? 42 : 0;
      for (int trial = 0; trial < 300; ++trial) {
        const int width = r.In(1, trial % 3 ? 40 : 110), height = r.In(1, 12);
        const int x = r.In(-45 - width / 2, 159), y = r.In(-14, 39);
        std::vector<uint8_t> px(size_t(width * height));
        const int density = r.In(0, 4);
        for (auto& p : px) p = r.In(0, 4) < density ? uint8_t(r.In(0, 255)) : key;
        if (w.bytes > 1)
          for (auto& p : px) p = p == 42 ? 43 : p;  // 42 is drawn on high colour screens
        RendererSetDrawClip({r.In(0, 20), r.In(0, 10), r.In(60, 159), r.In(25, 39)});
        const RendererRect c = RendererView().drawClip;
        Frame fr(r.In(0, 3) * 4);
        Frame want = fr, noted = fr, cached = fr;
        for (int j = 0; j < height; ++j)
          for (int i = 0; i < width; ++i) {
            const int sx = x + i, sy = y + j;
            const uint8_t v = px[size_t(j * width + i)];
            if (sx < c.left || sx > c.right || sy < c.top || sy > c.bottom || v == key) continue;
            const uint32_t out = w.bytes == 1 ? v : w.bytes == 2 ? lut16[v] : lut32[v];
            std::memcpy(&want.bytes[size_t(sy) * ScreenView().pitch + size_t(sx) * w.bytes], &out, size_t(w.bytes));
          }
        BlitSprite(x, y, width, height, px.data(), fr.data(), key);
        ASSERT_EQ(fr.bytes, want.bytes) << "format " << f << " vector " << vector << " trial " << trial;
        // The first sighting only takes note; the second draws from the copy.
        BlitSpriteCached(x, y, width, height, px.data(), noted.data(), key);
        BlitSpriteCached(x, y, width, height, px.data(), cached.data(), key);
        ASSERT_EQ(cached.bytes, want.bytes) << "cached, format " << f << " vector " << vector << " trial " << trial;
      }
    }
  }
  BlittersUseVectorRows(vectorRows);
}

TEST(Blitters, ClipEdges) {
  World w(640, 480, Indexed8, 0);
  Frame fr(0);
  std::vector<uint8_t> px(100);
  for (int i = 0; i < 100; ++i) px[i] = uint8_t(i + 1);
  RendererSetDrawClip({0, 0, 639, 479});
  BlitSprite(-3, 0, 10, 10, px.data(), fr.data(), 0);
  EXPECT_EQ(fr.At(0, 0), 4u);  // column 3 of the frame
  EXPECT_EQ(fr.At(6, 0), 10u);
  EXPECT_EQ(fr.At(7, 0), 0xEEu);
  BlitSprite(639, 479, 10, 10, px.data(), fr.data(), 0);
  EXPECT_EQ(fr.At(639, 479), 1u);  // one pixel at the clip's corner
  Frame untouched(0);
  BlitSprite(640, 479, 10, 10, px.data(), untouched.data(), 0);
  BlitSprite(10, 10, 10, 0, px.data(), untouched.data(), 0);  // height 0
  EXPECT_EQ(untouched.bytes, Frame(0).bytes);
}

TEST(Blitters, KeyOfEachScreenKind) {
  std::vector<uint8_t> px = {0, 5};
  {
    World w(64, 8, Rgb565, 0);
    std::vector<uint16_t> lut(256, 0x1234);
    BlittersSetLut(lut.data());
    Frame fr(0);
    BlitSprite(0, 0, 2, 1, px.data(), fr.data(), 5);  // the frame's key is ignored
    EXPECT_EQ(fr.At(0, 0), 0xEEEEu);
    EXPECT_EQ(fr.At(1, 0), 0x1234u);
    BlittersSetLut(nullptr);  // no lookup: nothing drawn
    Frame none(0);
    BlitSprite(0, 0, 2, 1, px.data(), none.data(), 5);
    EXPECT_EQ(none.bytes, Frame(0).bytes);
  }
  {
    World w(64, 8, Indexed8, 0);
    Frame fr(0);
    BlitSprite(0, 0, 2, 1, px.data(), fr.data(), 5);
    EXPECT_EQ(fr.At(0, 0), 0u);
    EXPECT_EQ(fr.At(1, 0), 0xEEu);
  }
}

TEST(Blitters, NativePicturesKeyedOnTheirOwnScreenOnly) {
  {
    World w(64, 8, Rgb24, 0);
    Frame fr(0);
    const uint32_t src[2] = {NativeKey32, NativeKey32 + 1};
    BlitNative24(0, 0, 2, 1, src, fr.data());
    EXPECT_EQ(fr.At(0, 0), 0xEEEEEEu);
    EXPECT_EQ(fr.bytes[3], 0xFF);  // low byte first
    EXPECT_EQ(fr.bytes[4], 0x00);
    EXPECT_EQ(fr.bytes[5], 0xFF);
    EXPECT_EQ(fr.bytes[6], 0xEE);
    BlitNative32(0, 0, 2, 1, src, fr.data());  // not this screen
    EXPECT_EQ(fr.bytes[0], 0xEE);
  }
  {
    World w(64, 8, Rgb32, 0);
    Frame fr(0);
    const uint16_t s16[2] = {1, 2};
    BlitNative16(0, 0, 2, 1, s16, fr.data());
    EXPECT_EQ(fr.bytes, Frame(0).bytes);
    const uint32_t src[3] = {7, NativeKey32, 9};
    BlitNative32(0, 0, 3, 1, src, fr.data());
    EXPECT_EQ(fr.At(0, 0), 7u);
    EXPECT_EQ(fr.At(1, 0), 0xEEEEEEEEu);
    EXPECT_EQ(fr.At(2, 0), 9u);
  }
  for (PixelFormat f : {Rgb555, Rgb565}) {
    World w(64, 8, f, 0);
    Frame fr(0);
    const uint16_t src[3] = {NativeKey555, NativeKey565, 3};
    BlitNative16(0, 0, 3, 1, src, fr.data());
    EXPECT_EQ(fr.At(0, 0), f == Rgb555 ? 0xEEEEu : NativeKey555);
    EXPECT_EQ(fr.At(1, 0), f == Rgb565 ? 0xEEEEu : NativeKey565);
    EXPECT_EQ(fr.At(2, 0), 3u);
  }
}

// Rows long enough for the 16-byte lanes, keys anywhere in them (also in a
// lane's first and last pixel), clipped on the left so the rows start
// unaligned: every pixel is the source's unless the source holds the key.
TEST(Blitters, LongNativeRowsKeepTheFrameUnderTheirKey) {
  for (PixelFormat f : {Rgb555, Rgb565, Rgb32}) {
    World w(64, 8, f, 0);
    Frame fr(4);
    const bool wide = f == Rgb32;
    const uint32_t key = wide ? NativeKey32 : f == Rgb565 ? NativeKey565 : NativeKey555;
    constexpr int W = 41, H = 3;
    std::vector<uint32_t> src32(W * H);
    std::vector<uint16_t> src16(W * H);
    for (int i = 0; i < W * H; ++i) {
      const uint32_t v = i % 3 == 0 || i % 8 == 7 ? key : uint32_t(i * 2654435761u) >> (wide ? 0 : 16);
      src32[size_t(i)] = v;
      src16[size_t(i)] = uint16_t(v);
    }
    RendererSetDrawClip({0, 0, 63, 7});
    if (wide)
      BlitNative32(-3, 1, W, H, src32.data(), fr.data());
    else
      BlitNative16(-3, 1, W, H, src16.data(), fr.data());
    for (int y = 0; y < H; ++y)
      for (int x = 3; x < W; ++x) {
        const uint32_t v = wide ? src32[size_t(y * W + x)] : src16[size_t(y * W + x)];
        const uint32_t want = v == key ? (wide ? 0xEEEEEEEEu : 0xEEEEu) : v;
        ASSERT_EQ(fr.At(x - 3, y + 1), want) << f << " at " << x << "," << y;
      }
  }
}

TEST(Blitters, DepthTestedDrawNeedsItsDepthBuffer) {
  World w(8, 2, Rgb32, 0);
  std::vector<uint32_t> lut(256, 0xABCDEF);
  BlittersSetLut(lut.data());
  Frame fr(0);
  std::vector<int16_t> depth(16, 5);
  depth[1] = 9;
  const uint8_t px[3] = {1, 1, 0};
  RendererSetDrawClip({0, 0, 7, 1});
  BlitSpriteZ(0, 0, 3, 1, px, fr.data(), depth.data(), 0, 6);
  EXPECT_EQ(fr.At(0, 0), 0xABCDEFu);
  EXPECT_EQ(fr.At(1, 0), 0xEEEEEEEEu);  // in front
  EXPECT_EQ(fr.At(2, 0), 0xEEEEEEEEu);  // transparent
  Frame none(0);
  BlitSpriteZ(0, 0, 3, 1, px, none.data(), nullptr, 0, 6);
  EXPECT_EQ(none.bytes, Frame(0).bytes);
}

}  // namespace

namespace {

// Converted copies are found by content: a frame or a lookup rewritten in
// place is drawn as it is now, never from an old copy; clipped draws of a
// copy take the same pixels as the direct draw.
TEST(Blitters, ConvertedCopiesFollowTheirContents) {
  for (PixelFormat f : {Rgb555, Rgb565, Rgb24, Rgb32}) {
    World w(64, 32, f, 0);
    Rng r{uint32_t(f)};
    std::vector<uint32_t> lut(256);
    for (auto& v : lut) v = r.Next() & (w.bytes == 2 ? 0xFFFF : 0xFFFFFF);
    std::vector<uint16_t> lut16(lut.begin(), lut.end());
    const void* l = w.bytes == 2 ? static_cast<const void*>(lut16.data()) : lut.data();
    BlittersSetLut(l);
    std::vector<uint8_t> px(20 * 10);
    for (auto& p : px) p = r.In(0, 2) ? uint8_t(r.In(1, 255)) : 0;
    for (int round = 0; round < 4; ++round) {
      if (round == 2) px[21] = px[21] ? 0 : 9;       // the frame rewritten in place
      if (round == 3) lut[px[30]] ^= 0x0101, lut16[px[30]] ^= 0x0101;  // and the lookup
      const int x = round == 1 ? -7 : 3, y = round == 1 ? 25 : 2;
      RendererSetDrawClip({0, 0, 63, 31});
      Frame direct(4), cached(4);
      BlitSprite(x, y, 20, 10, px.data(), direct.data(), 0);
      Frame again(4);
      BlitSpriteCached(x, y, 20, 10, px.data(), cached.data(), 0);
      BlitSpriteCached(x, y, 20, 10, px.data(), again.data(), 0);  // the second sighting converts
      EXPECT_EQ(cached.bytes, direct.bytes) << f << " round " << round;
      EXPECT_EQ(again.bytes, direct.bytes) << f << " round " << round;
    }
    // With an owner the hashes hold for one composition; the next one sees
    // a rewritten frame.
    for (int round = 0; round < 3; ++round) {
      BlitCacheNewFrame();
      if (round == 2) px[45] = px[45] ? 0 : 17;
      Frame direct(0), cached(0);
      BlitSprite(1, 1, 20, 10, px.data(), direct.data(), 0);
      BlitSpriteCached(1, 1, 20, 10, px.data(), cached.data(), 0, &px, 3);
      BlitSpriteCached(1, 1, 20, 10, px.data(), cached.data(), 0, &px, 3);
      EXPECT_EQ(cached.bytes, direct.bytes) << f << " owned round " << round;
    }
    EXPECT_GT(BlitCacheBytes(), 0u);
    BlittersReset();
    EXPECT_EQ(BlitCacheBytes(), 0u);
  }
}

// Frames of a few KB are keyed by the wide hash: moving equal stripes of 64
// bytes around, or one byte past the first KB or in the tail, still makes
// another key, so no such frame is drawn from the copy of an earlier one.
TEST(Blitters, ConvertedCopiesOfRearrangedFrames) {
  World w(96, 64, Rgb32, 0);
  Rng r{7};
  std::vector<uint32_t> lut(256);
  for (auto& v : lut) v = r.Next() & 0xFFFFFF;
  BlittersSetLut(lut.data());
  constexpr int kW = 64, kH = 41;  // 2624 bytes: three scramble blocks and a tail
  std::vector<uint8_t> px(kW * kH);
  for (auto& p : px) p = r.In(0, 3) ? uint8_t(r.In(1, 255)) : 0;
  auto swapStripes = [&](int a, int b) { std::swap_ranges(&px[a * 64], &px[a * 64 + 64], &px[b * 64]); };
  const std::function<void()> changes[] = {
      [&] { swapStripes(0, 1); }, [&] { swapStripes(3, 20); }, [&] { swapStripes(15, 16); },
      [&] { px[1500] ^= 0x40; },   [&] { px.back() ^= 0x21; },  [&] { swapStripes(2, 39); },
  };
  int n = 0;
  for (const auto& change : changes) {
    RendererSetDrawClip({0, 0, 95, 63});
    Frame before(0);
    BlitSpriteCached(2, 3, kW, kH, px.data(), before.data(), 0);
    BlitSpriteCached(2, 3, kW, kH, px.data(), before.data(), 0);  // converted now
    change();
    Frame direct(0), cached(0);
    BlitSprite(2, 3, kW, kH, px.data(), direct.data(), 0);
    BlitSpriteCached(2, 3, kW, kH, px.data(), cached.data(), 0);
    BlitSpriteCached(2, 3, kW, kH, px.data(), cached.data(), 0);
    EXPECT_NE(before.bytes, direct.bytes) << n;
    EXPECT_EQ(cached.bytes, direct.bytes) << n++;
  }
  BlittersReset();
}

}  // namespace
