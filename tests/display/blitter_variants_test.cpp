// The blitter variants the game never switches on, one family per test,
// each against a plain per-pixel statement of its rule.
#include <gtest/gtest.h>

#include <functional>

#include "core/memory.h"
#include "tests/display/compose_world.h"
#include "display/screen_testing.h"
#include "display/renderer_testing.h"
#include "display/palette_testing.h"

using namespace composeworld;

namespace {

// Call sites narrow lo..hi around the key or around zero, as with 0..8 for key 4 or 5..9 for key
// 7, so that holes turn up often in short runs.
std::vector<uint8_t> Random(Rng& r, size_t n, int lo = 0, int hi = 255) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(r.In(lo, hi));
  return v;
}

// BlitSpriteZ in every format: clipped, keyed like BlitSprite, and drawn only
// where the object's depth is at least the depth buffer's.
TEST(BlitterVariants, DepthTestedSpriteDraw) {
  for (PixelFormat f : kFormats) {
    World w(48, 24, f, 0);
    ScreenDescriptor& s = ScreenStateForTest();
    // Four bytes of padding per row separate pitch from width: at 8 bits a row is 52 bytes for 48
    // pixels. The page is compared whole, so stepping by width or writing into the padding shows
    // up as a difference.
    s.pitch = s.width * w.bytes + 4;
    Rng r{uint32_t(11 + f)};
    std::vector<uint32_t> lut32(256);
    std::vector<uint16_t> lut16(256);
    for (int i = 0; i < 256; ++i) lut32[size_t(i)] = r.Next() & 0xFFFFFF, lut16[size_t(i)] = uint16_t(r.Next());
    // The table is passed untyped, so its entry size has to match the screen: 16-bit entries for
    // two-byte pixels, 32-bit entries otherwise. The 8-bit rule below copies the index itself and
    // never looks at it.
    BlittersSetLut(w.bytes == 2 ? static_cast<const void*>(lut16.data()) : lut32.data());
    // Both keys lie within the 0..20 range of the random pixels, so either choice leaves holes in
    // the sprite.
    const uint8_t key = w.bytes == 1 ? 9 : 0;
    std::vector<int16_t> depth(size_t(s.width * s.height));
    for (auto& d : depth) d = int16_t(r.In(-5, 5));
    for (int trial = 0; trial < 60; ++trial) {
      // Positions run past the edges on purpose. A sprite at x = -20 with width 10 ends at -11 and
      // must draw nothing, while one of width 30 ends at 9 and is cut by the left edge and perhaps
      // by the clip.
      const int width = r.In(1, 30), height = r.In(1, 12), x = r.In(-20, 40), y = r.In(-10, 20);
      const int16_t z = int16_t(r.In(-5, 5));
      std::vector<uint8_t> px = Random(r, size_t(width * height), 0, 20);
      RendererSetDrawClip({r.In(0, 10), r.In(0, 5), r.In(30, 47), r.In(15, 23)});
      const RendererRect c = RendererView().drawClip;
      std::vector<uint8_t> page(size_t(s.pitch) * s.height, 0xEE), want = page;
      // The expected page is built pixel by pixel. The clip's four edges are inclusive, and the
      // clip test comes before the depth lookup, so a sprite pixel off the screen never becomes an
      // index into depth.
      for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
          const int sx = x + i, sy = y + j;
          const uint8_t v = px[size_t(j * width + i)];
          if (sx < c.left || sx > c.right || sy < c.top || sy > c.bottom || v == key) continue;
          // A tie draws: z = 2 passes over a stored 2 and fails against a stored 3. The depth
          // buffer has one entry per pixel and steps by screen width, not by pitch.
          if (z < depth[size_t(sy * s.width + sx)]) continue;
          const uint32_t out = w.bytes == 1 ? v : w.bytes == 2 ? lut16[v] : lut32[v];
          // Copies the low 1 to 4 bytes of the value, which relies on little-endian order. At 24
          // bits three bytes go out and the neighbouring pixel is not touched.
          std::memcpy(&want[size_t(sy) * s.pitch + size_t(sx) * w.bytes], &out, size_t(w.bytes));
        }
      BlitSpriteZ(x, y, width, height, px.data(), page.data(), depth.data(), key, z);
      ASSERT_EQ(page, want) << kDepth[f] << "-bit, trial " << trial;
    }
    std::vector<uint8_t> page(size_t(s.pitch) * s.height, 0xEE), before = page;
    // The value 1 is neither of the two keys, so keying cannot account for an unchanged page.
    const std::vector<uint8_t> px(16, 1);
    BlitSpriteZ(0, 0, 4, 4, px.data(), page.data(), nullptr, key, 0);
    EXPECT_EQ(page, before) << "no depth buffer, nothing drawn";
  }
}

// The row loops with their own destinations: a screen-width buffer, the
// source's own layout, unkeyed 16-bit copies.
TEST(BlitterVariants, RowLoopsIntoBuffersAndCopies) {
  World w(20, 10, Rgb565, 0);
  ScreenDescriptor& s = ScreenStateForTest();
  // Gives a frame pitch of 46 bytes, distinct from the 20 and 40 byte rows of the screen-width
  // buffers and from the 10 byte rows of the source layout. A variant that steps by the wrong one
  // misses from its second row on.
  s.pitch = 20 * 2 + 6;
  Rng r{5};
  // A source row is run + skip = 10 entries long, and only the first 7 are drawn. The last 3 are
  // stepped over, so source pixel i of a row sits at row * 10 + i.
  const int run = 7, skip = 3, rows = 4;
  const uint8_t key = 4;
  const std::vector<uint8_t> src8 = Random(r, size_t((run + skip) * rows), 0, 8);
  std::vector<uint16_t> src16(size_t((run + skip) * rows));
  for (auto& v : src16) v = uint16_t(r.Next());
  std::vector<int16_t> depth(200);
  for (auto& d : depth) d = int16_t(r.In(0, 3));
  const int16_t z = 1;
  // Where pixel (i, row) of the run lands, in bytes, for a destination pitch.
  struct Case {
    // One entry per blitter. The data fields describe the rule for the plain loop below, and the
    // callable runs the real blitter on the same inputs. A new variant needs an entry here and no
    // new checking code.
    const char* what;
    int32_t pitch, bytes;  // destination row bytes and pixel size
    bool keyed, depthTested;
    std::function<void(uint8_t*)> run;
  } cases[] = {
      {"Keyed8ZBuffer", 20, 1, true, true,
       [&](uint8_t* d) { BlitKeyed8ZBuffer(src8.data(), d, depth.data(), run, skip, rows, key, z); }},
      {"Keyed8Buffer", 20, 1, true, false, [&](uint8_t* d) { BlitKeyed8Buffer(src8.data(), d, run, skip, rows, key); }},
      {"Keyed8ZSame", run + skip, 1, true, true,
       [&](uint8_t* d) { BlitKeyed8ZSame(src8.data(), d, depth.data(), run, skip, rows, key, z); }},
      {"Keyed8Z", s.pitch, 1, true, true,
       [&](uint8_t* d) { BlitKeyed8Z(src8.data(), d, depth.data(), run, skip, rows, key, z); }},
      {"Copy16Z", s.pitch, 2, false, true,
       [&](uint8_t* d) { BlitCopy16Z(src16.data(), d, depth.data(), run, skip, rows, z); }},
      {"Copy16ZBuffer", 40, 2, false, true,
       [&](uint8_t* d) {
         BlitCopy16ZBuffer(src16.data(), reinterpret_cast<uint16_t*>(d), depth.data(), run, skip, rows, z);
       }},
      {"Copy16", s.pitch, 2, false, false, [&](uint8_t* d) { BlitCopy16(src16.data(), d, run, skip, rows); }},
      {"Copy16Buffer", 40, 2, false, false,
       [&](uint8_t* d) { BlitCopy16Buffer(src16.data(), reinterpret_cast<uint16_t*>(d), run, skip, rows); }},
  };
  for (const Case& c : cases) {
    // The alignment is needed because some entries treat these bytes as uint16_t. The furthest
    // expected write ends at 3 * 46 + 14 = 152, so the rest of the 512 bytes serves as a guard
    // area that the comparison also covers.
    alignas(4) uint8_t got[512], want[512];
    std::memset(got, 0xEE, sizeof got);
    std::memset(want, 0xEE, sizeof want);
    for (int y = 0; y < rows; ++y)
      for (int i = 0; i < run; ++i) {
        const size_t at = size_t(y * (run + skip) + i);
        if (c.keyed && src8[at] == key) continue;
        // The depth row is 20 entries, the screen width, whatever the destination's pitch. Pixel 3
        // of row 2 is tested against depth[43], and with z = 1 the stored values 0 and 1 let it
        // through.
        if (c.depthTested && z < depth[size_t(y * 20 + i)]) continue;
        // For 8-bit output i is already the byte offset; for 16-bit output it is doubled. Pixel 2
        // of row 1 at pitch 46 fills bytes 50 and 51.
        if (c.bytes == 1)
          want[y * c.pitch + i] = src8[at];
        else
          std::memcpy(&want[y * c.pitch + i * 2], &src16[at], 2);
      }
    c.run(got);
    EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << c.what;
  }
}

TEST(BlitterVariants, DepthMaskKeysHiddenPixels) {
  World w(16, 8, Indexed8, 0);
  Rng r{3};
  const uint8_t key = 7;
  std::vector<int16_t> depth(16 * 8);
  for (auto& d : depth) d = int16_t(r.In(0, 4));
  RendererSetDrawClip({2, 1, 12, 6});
  // The object hangs over the left edge and the top of the clip. Work column 3 is the first inside
  // it (screen x = 2), and so is work row 1 (screen y = 1).
  const int x = -1, y = 0, width = 9, height = 5;
  std::vector<uint8_t> work = Random(r, size_t(width * height), 5, 9), want = work;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      const int sx = x + i, sy = y + j;
      // Pixels outside the clip keep their value even where something would hide them. This test
      // also has to come before the depth read, since screen x starts at -1.
      if (sx < 2 || sx > 12 || sy < 1 || sy > 6) continue;
      uint8_t& p = want[size_t(j * width + i)];
      // With object depth 2, stored depths 3 and 4 turn a pixel into the key, and a stored 2
      // leaves it. The result is a hole in the work buffer, which a later keyed draw skips; no
      // screen memory is involved.
      if (p != key && 2 < depth[size_t(sy * 16 + sx)]) p = key;
    }
  ZMaskApply(x, y, width, height, work.data(), depth.data(), key, 2);
  EXPECT_EQ(work, want);
}

// The shadow in every format through the tables ShadeTablesBuild fills; the
// frame and the composition buffer get the same darkened pixel.
TEST(BlitterVariants, ShadeThroughEachFormatsTable) {
  for (PixelFormat f : kFormats) {
    World w(24, 12, f, 0);
    ScreenDescriptor& s = ScreenStateForTest();
    // The frame rows get 8 spare bytes while the composition rows stay packed, so the two
    // destinations need different offsets for the same pixel.
    s.pitch = s.width * w.bytes + 8;
    Rng r{uint32_t(21 + f)};
    const std::vector<uint8_t> palette = Random(r, 768);
    ASSERT_EQ(ShadeTablesBuild(palette.data(), 0), 1);
    RendererTables& t = RendererStateForTest().tables;
    if (f == Indexed8) {
      ASSERT_NE(t.shadeWork, nullptr);
      // Known bytes replace the built 8-bit table, so the expected values follow from the lookup
      // alone. The table must exist first, hence the check that the build allocated it.
      for (int i = 0; i < 65536; ++i) t.shadeWork[i] = uint8_t(i * 7 + 3);
    }
    RendererSetDrawClip({1, 1, 20, 10});
    // With y = -2 and the clip's top at 1, the first three mask rows fall away. Drawing has to
    // start with the fourth mask row and not with the first.
    const int x = 3, y = -2, width = 10, height = 9;
    // Levels stay within 0..7 because the 15 and 16-bit lookups have three bits for them. Level 0
    // means no shadow at that pixel.
    const std::vector<uint8_t> mask = Random(r, size_t(width * height), 0, 7);
    std::vector<uint8_t> page = Random(r, size_t(s.pitch) * s.height), comp(size_t(s.width * s.height * w.bytes), 0);
    std::vector<uint8_t> want = page, wantComp = comp;
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < width; ++i) {
        const int sx = x + i, sy = y + j;
        const uint8_t m = mask[size_t(j * width + i)];
        if (!m || sx < 1 || sx > 20 || sy < 1 || sy > 10) continue;
        uint8_t* p = &want[size_t(sy) * s.pitch + size_t(sx) * w.bytes];
        uint16_t v16;
        // Two bytes are read in every format, though only the 15 and 16-bit cases use them. The
        // clip ends at (20, 10) on a 24 by 12 page, so the extra byte at 8 bits is still inside
        // the page.
        std::memcpy(&v16, p, 2);
        // The 15 and 16-bit tables are indexed by the pixel with its low three bits replaced by
        // the level: 0xFFFF at level 5 looks up 0xFFFD. The 8-bit table takes pixel * 256 + level,
        // and the default case uses that same form for one colour byte at a time.
        switch (f) {
          case Indexed8: *p = t.shadeWork[*p * 256 + m]; break;
          case Rgb555: v16 = t.shade15[(v16 & 0x7FF8) | m], std::memcpy(p, &v16, 2); break;
          case Rgb565: v16 = t.shade16[(v16 & 0xFFF8) | m], std::memcpy(p, &v16, 2); break;
          default:
            for (int k = 0; k < 3; ++k) p[k] = t.shade24[p[k] * 256 + m];  // the fourth byte stays
        }
        // Offsets here use the width, as the composition has no padding. At 32 bits three bytes
        // are copied, because the fourth is not written by the shadow: it stays random in the page
        // and zero in the composition.
        std::memcpy(&wantComp[size_t(sy * s.width + sx) * w.bytes], p, size_t(w.bytes == 4 ? 3 : w.bytes));
      }
    BlitShade(x, y, width, height, mask.data(), page.data(), comp.data(), 0);
    EXPECT_EQ(page, want) << kDepth[f];
    EXPECT_EQ(comp, wantComp) << kDepth[f];
    // Without the format's table nothing is drawn.
    uint8_t* kept[4] = {t.shadeWork, t.shade24, reinterpret_cast<uint8_t*>(t.shade16),
                        reinterpret_cast<uint8_t*>(t.shade15)};
    // All four pointers are cleared, so no format can fall back on another's table. They are put
    // back below because they belong to the renderer state and not to this test.
    t.shadeWork = t.shade24 = nullptr;
    t.shade16 = t.shade15 = nullptr;
    const std::vector<uint8_t> before = page;
    BlitShade(x, y, width, height, mask.data(), page.data(), comp.data(), 0);
    EXPECT_EQ(page, before) << kDepth[f];
    t.shadeWork = kept[0], t.shade24 = kept[1];
    t.shade16 = reinterpret_cast<uint16_t*>(kept[2]), t.shade15 = reinterpret_cast<uint16_t*>(kept[3]);
  }
}

// Grabs out of the frame (its pitch) or a screen-width buffer into a packed
// work area, and the copy under a mask.
TEST(BlitterVariants, GrabsAndCopyUnderMask) {
  World w(16, 8, Rgb565, 0);
  // The frame pitch becomes 42 bytes, against 16 or 32 for a screen-width buffer of 8 or 16-bit
  // pixels. The same source bytes read with the wrong step give a different picture.
  ScreenStateForTest().pitch = 16 * 2 + 10;
  Rng r{9};
  const std::vector<uint8_t> frame = Random(r, 42 * 8);
  const int run = 5, skip = 2, rows = 3;
  struct Case {
    const char* what;
    int32_t srcPitch, bytes;
    std::function<void(uint8_t*)> grab;
  } cases[] = {
      {"GrabRows8", 42, 1, [&](uint8_t* d) { GrabRows8(frame.data(), d, run, skip, rows); }},
      {"GrabRows8Buffer", 16, 1, [&](uint8_t* d) { GrabRows8Buffer(frame.data(), d, run, skip, rows); }},
      {"GrabRows16", 42, 2,
       [&](uint8_t* d) { GrabRows16(frame.data(), reinterpret_cast<uint16_t*>(d), run, skip, rows); }},
      {"GrabRows16Buffer", 32, 2,
       [&](uint8_t* d) {
         GrabRows16Buffer(reinterpret_cast<const uint16_t*>(frame.data()), reinterpret_cast<uint16_t*>(d), run, skip,
                          rows);
       }},
  };
  for (const Case& c : cases) {
    // The fill value marks what a grab must leave alone, which is the two skipped pixels at the
    // end of each packed row and the bytes past the last row.
    alignas(4) uint8_t got[128], want[128];
    std::memset(got, 0x5A, sizeof got);
    std::memset(want, 0x5A, sizeof want);
    // Source rows step by the source pitch, work rows by run + skip pixels. For GrabRows16, row 2
    // comes from frame bytes 84..93 and lands in work bytes 28..37.
    for (int y = 0; y < rows; ++y)
      std::memcpy(&want[y * (run + skip) * c.bytes], &frame[size_t(y * c.srcPitch)], size_t(run * c.bytes));
    c.grab(got);
    EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << c.what;
  }
  std::vector<uint8_t> work = Random(r, size_t((run + skip) * rows), 0, 3), want = work;
  // The work area is its own mask: a byte equal to 2 is kept and any other is replaced from the
  // frame. The frame steps by its pitch of 42 and the work area by 7, and the two skipped columns
  // stay as they were.
  for (int y = 0; y < rows; ++y)
    for (int i = 0; i < run; ++i)
      if (want[size_t(y * (run + skip) + i)] != 2) want[size_t(y * (run + skip) + i)] = frame[size_t(y * 42 + i)];
  CopyUnderMask8(frame.data(), work.data(), run, skip, rows, 2);
  EXPECT_EQ(work, want);
}

TEST(BlitterVariants, Spans) {
  World w(16, 8, Rgb565, 0);
  Rng r{13};
  // 37 is not a multiple of 2, 4 or 8, so a loop that handles pixels in groups is left with a
  // remainder to finish.
  const int n = 37;
  const uint8_t key = 3;
  const std::vector<uint8_t> s = Random(r, n, 0, 6), mask = Random(r, n, 250, 255), d0 = Random(r, n);
  std::vector<uint8_t> table(65536);
  // The formula is lopsided so that the two index orders give different results. With old byte 10
  // and source 2, Blend8 reads entry 10 * 256 + 2 and gets 32, while Blend8Swapped reads 2 * 256 +
  // 10 and gets 16.
  for (int i = 0; i < 65536; ++i) table[size_t(i)] = uint8_t((i >> 8) * 3 + (i & 255));
  std::vector<uint16_t> lut(256);
  for (int i = 0; i < 256; ++i) lut[size_t(i)] = uint16_t(i * 257 + 1);
  BlittersSetLut(lut.data());
  // Keyed8 writes where the source is not the key and PunchKey8 writes only where it is, so the
  // two split a span between them. BlendMasked8 takes no key: a mask byte below 255 blends even a
  // source byte equal to 3, and 255 leaves the destination.
  struct Case {
    const char* what;
    std::function<void(uint8_t*)> fast;
    std::function<uint8_t(uint8_t, int)> rule;  // old destination byte, index
  } cases[] = {
      {"Keyed8", [&](uint8_t* d) { SpanKeyed8(s.data(), d, n, key); },
       [&](uint8_t o, int i) { return s[size_t(i)] == key ? o : s[size_t(i)]; }},
      {"PunchKey8", [&](uint8_t* d) { SpanPunchKey8(s.data(), d, n, key); },
       [&](uint8_t o, int i) { return s[size_t(i)] == key ? key : o; }},
      {"Blend8", [&](uint8_t* d) { SpanBlend8(s.data(), d, n, key, table.data()); },
       [&](uint8_t o, int i) { return s[size_t(i)] == key ? o : table[size_t(o * 256 + s[size_t(i)])]; }},
      {"Blend8Swapped", [&](uint8_t* d) { SpanBlend8Swapped(s.data(), d, n, key, table.data()); },
       [&](uint8_t o, int i) { return s[size_t(i)] == key ? o : table[size_t(s[size_t(i)] * 256 + o)]; }},
      {"BlendMasked8", [&](uint8_t* d) { SpanBlendMasked8(mask.data(), s.data(), d, n, table.data()); },
       [&](uint8_t o, int i) { return mask[size_t(i)] < 255 ? table[size_t(o * 256 + s[size_t(i)])] : o; }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> d = d0, want = d0;
    for (int i = 0; i < n; ++i) want[size_t(i)] = c.rule(d0[size_t(i)], i);
    c.fast(d.data());
    EXPECT_EQ(d, want) << c.what;
  }
  std::vector<uint16_t> d16(n, 0xBEEF), want16 = d16;
  // SpanLut16 has no key argument, and zero is its fixed hole. The value 3, the key of the cases
  // above, is an ordinary colour here and comes out as 3 * 257 + 1 = 772.
  for (int i = 0; i < n; ++i)
    if (s[size_t(i)]) want16[size_t(i)] = lut[s[size_t(i)]];
  SpanLut16(s.data(), d16.data(), n);
  EXPECT_EQ(d16, want16);
}

// Lens fetches: inside the background as displaced; before its start the
// first pixel; past its end moved back four screen rows at a time.
TEST(BlitterVariants, LensFetches) {
  World w(10, 20, Rgb565, 0);  // four rows: 40 pixels
  std::vector<uint8_t> bg(100);
  // Each background pixel holds its own position plus one, so a fetched value tells where it came
  // from and 1 can only mean the first pixel.
  for (int i = 0; i < 100; ++i) bg[size_t(i)] = uint8_t(i + 1);
  std::vector<uint16_t> bg16(100), map(65536);
  for (int i = 0; i < 100; ++i) bg16[size_t(i)] = uint16_t(i + 1);
  for (int i = 0; i < 65536; ++i) map[size_t(i)] = uint16_t(i * 2);
  const uint8_t key = 0;
  // The third pixel is the key, so its displacement of 9 must be ignored: the 8-bit form keeps the
  // 0 and the 16-bit form keeps the 0x7777 already in the output.
  std::vector<uint8_t> work = {5, 5, 0, 5, 5, 5};
  // A fetch position is the start (40) plus the index in the span plus the displacement. The
  // fourth pixel gives 40 + 3 - 50 = -7, which becomes 0. The last gives 40 + 5 + 139 = 184 and
  // needs three steps of 40 to come back below 100.
  const std::vector<int32_t> lens = {0, 3, 9, -50, 57, 139};
  // At 40: 40, 44, (key), before the start, 101 -> 61, 184 -> 64.
  const std::vector<uint8_t> want = {41, 45, 0, 1, 62, 65};
  std::vector<uint16_t> out(6, 0x7777);
  // The 16-bit form writes to a separate span and sends the fetched pixel through the map, which
  // doubles it here: 41 becomes 82. The 8-bit form below fetches into the work span itself.
  SpanLens16(work.data(), out.data(), lens.data(), 6, key, bg16.data(), 100, 40, map.data());
  SpanLens8(work.data(), lens.data(), 6, key, bg.data(), 100, 40);
  EXPECT_EQ(work, want);
  EXPECT_EQ(out, (std::vector<uint16_t>{82, 90, 0x7777, 2, 124, 130}));
}

}  // namespace

namespace {

// The whole effect draw on an 8-bit screen: the frame over the grabbed
// background, darkened where its shade layer says, the shadow moved but kept
// inside the clip, and the uncovered pixels left as they were.
TEST(BlitterVariants, EffectCompositeOnEightBits) {
  World w(16, 8, Indexed8, 0);
  ASSERT_TRUE(w.ok);
  ScreenDescriptor& s = ScreenStateForTest();
  std::vector<uint8_t> page(size_t(s.pitch) * s.height);
  for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t(100 + i % 16);
  s.frameBuffer = page.data();
  std::vector<uint8_t> comp(16 * 8);
  // Frame and composition start with the same picture, 100 plus the column, so a pixel the effect
  // must not change can be recognised by its x alone.
  for (size_t i = 0; i < comp.size(); ++i) comp[i] = uint8_t(100 + i % 16);
  std::memcpy(s.composition, comp.data(), comp.size());
  uint8_t* shade = RendererView().tables.shadeWork;
  // The row is the pixel and the column is the level, so level 2 over colour 52 gives 50. The
  // expected values below are simple subtractions because of this.
  for (int i = 0; i < 65536; ++i) shade[i] = uint8_t((i >> 8) - (i & 255));  // index - level

  SpriteSet* set = &SpriteSetTable()[2];
  std::memset(set, 0, sizeof *set);
  set->frameCount = 1;
  ASSERT_EQ(SpriteSetAllocFrames(set, 1), 1);
  SpriteFrame& f = set->frames[0];
  f.width = 4, f.height = 2, f.plainSize = f.storedSize = 8, f.keyIndex = 9;
  // Two rows of four. The entries cover a plain pixel (50), a covered key (top row, second),
  // shaded pixels (52 and 57) and, at the start of the second row, a key that is also uncovered.
  const uint8_t px[8] = {50, 9, 52, 53, 9, 9, 56, 57}, shadeLevels[8] = {0, 0, 2, 0, 0, 0, 0, 1};
  const uint8_t cover[8] = {1, 1, 1, 1, 0, 1, 1, 1};
  f.pixels = static_cast<uint8_t*>(MemAlloc(8));
  f.layer[0] = static_cast<uint8_t*>(MemAlloc(8));
  f.coverage = static_cast<uint8_t*>(MemAlloc(8));
  std::memcpy(f.pixels, px, 8);
  std::memcpy(f.layer[0], shadeLevels, 8);
  std::memcpy(f.coverage, cover, 8);
  set->workBuffer = MemAlloc(8);
  SpriteObject* o = SpriteObjectAt(5);
  SpriteObjectSetSprite(set, o);
  o->x = 2, o->y = 3;
  o->clip[0] = 0, o->clip[1] = 0, o->clip[2] = 15, o->clip[3] = 7;
  DrawEffectComposite(o, 0, 0);
  auto at = [&](int x, int y) { return page[size_t(y) * s.pitch + size_t(x)]; };
  EXPECT_EQ(at(2, 3), 50);
  EXPECT_EQ(at(3, 3), 100 + 3);  // the frame's key shows the grabbed background
  EXPECT_EQ(at(4, 3), 52 - 2);   // darkened by its shade level
  EXPECT_EQ(at(2, 4), 100 + 2);  // not covered: punched out, the background stays
  EXPECT_EQ(at(3, 4), 100 + 3);  // covered but keyed
  EXPECT_EQ(at(5, 4), 57 - 1);
  EXPECT_EQ(at(6, 4), 100 + 6);  // outside the object
  EXPECT_EQ(s.composition[3 * 16 + 4], 52 - 2);
  EXPECT_EQ(s.composition[4 * 16 + 5], 57 - 1);

  // A shadow moved far down stops with its last row on the clip's bottom row.
  const std::vector<uint8_t> before = page;
  // Unclamped, the two shadow rows would land on 53 and 54. The clip ends at row 7, so they are
  // held at 6 and 7, and the levels 2 and 1 darken (4, 6) and (5, 7). The old place at (4, 3) must
  // not be darkened a second time.
  DrawShadowLayer(o, 0, 50);
  EXPECT_EQ(at(4, 6), before[6 * size_t(s.pitch) + 4] - 2);
  EXPECT_EQ(at(5, 7), before[7 * size_t(s.pitch) + 5] - 1);
  EXPECT_EQ(at(4, 3), before[3 * size_t(s.pitch) + 4]);
  // page is a local vector, so the screen must not keep pointing at it once the test ends.
  s.frameBuffer = nullptr;
}

}  // namespace

namespace {

// A palette of colours on the cube's cell corners, so that a colour drawn
// from it reads back as its own index on every screen.
std::vector<uint8_t> CornerPalette() {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 256; ++i) {
    // Channels are multiples of 8, so a 5-bit channel holds them without loss. The 256 colours are
    // distinct: blue fixes i / 8, and red differs among the eight indices that share a blue. Index
    // 9 gives (104, 24, 8).
    p[size_t(i) * 3 + 0] = uint8_t((i * 5 % 32) * 8);
    p[size_t(i) * 3 + 1] = uint8_t((i * 11 % 32) * 8);
    p[size_t(i) * 3 + 2] = uint8_t((i / 8) * 8);
  }
  return p;
}

// Packs palette colour i as the current screen stores it, dropping low bits to fit each channel.
// With 5, 6 and 5 bits in red, green, blue order, index 9 becomes 13, 6 and 1, or 0x68C1. It reads
// the live screen description, so a World of the wanted format must exist.
uint32_t Native(const std::vector<uint8_t>& p, int i) {
  const ScreenDescriptor& s = ScreenView();
  const uint32_t r = p[size_t(i) * 3], g = p[size_t(i) * 3 + 1], b = p[size_t(i) * 3 + 2];
  return ((r >> (8 - s.redBits)) << s.redShift) | ((g >> (8 - s.greenBits)) << s.greenShift) |
         ((b >> (8 - s.blueBits)) << s.blueShift);
}

// One scene drawn with DrawEffectComposite: a background of palette
// colours, an object with every layer, the lens and (with depth) a depth
// buffer hiding part of it. The frame and composition buffers come back
// as palette indices read through the screen's colours.
struct EffectScene {
  static constexpr int W = 16, H = 8, FW = 6, FH = 4;
  std::vector<uint8_t> palette = CornerPalette();
  std::vector<uint8_t> page, composition;
  std::vector<int16_t> depth = std::vector<int16_t>(W * H, 0);
  int bytes = 1, pitch = 0;

  // Values stay within 10..239, so the background never contains the frame's key, 0. Pixel (4, 3)
  // is 10 + 139 = 149.
  uint8_t Background(int x, int y) const { return uint8_t(10 + (x * 13 + y * 29) % 230); }

  // Draws the scene on a World that lives only for this call, so both results are kept in members
  // for the caller to read afterwards. offPaletteAt is a pixel number, y * W + x, that gets a
  // colour outside the palette; -1 selects none.
  void Draw(PixelFormat format, bool depthTest, int offPaletteAt = -1) {
    World w(W, H, format, 0);
    ASSERT_TRUE(w.ok);
    ScreenDescriptor& s = ScreenStateForTest();
    bytes = s.bytesPerPixel;
    pitch = s.pitch;
    std::copy(palette.begin(), palette.end(), PaletteStateForTest().gamePalette);
    // Allocation has to come first, as the build writes into the cube that PaletteView returns.
    ASSERT_EQ(ColourCubeAllocate(), 1);
    ColourCubeBuild(palette.data(), PaletteView().colourCube);
    page.assign(size_t(pitch) * H, 0);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        uint32_t v = bytes == 1 ? Background(x, y) : Native(palette, Background(x, y));
        // 0x5A is 90, not a multiple of 8, so no palette entry matches it at 24 or 32 bits. The
        // mask trims the value to what a pixel of this size can hold.
        if (y * W + x == offPaletteAt) v = 0x5A5A5A & (bytes == 2 ? 0xFFFF : 0xFFFFFF);
        std::memcpy(&page[size_t(y) * pitch + size_t(x) * bytes], &v, size_t(bytes));
        std::memcpy(s.composition + size_t(y * W + x) * bytes, &v, size_t(bytes));
      }
    s.frameBuffer = page.data();
    const RendererTables& t = RendererView().tables;
    // Three different formulas keep the shade layer and the two distortion tables apart, so using
    // the wrong table changes the picture. Results stay within 10..245.
    for (int i = 0; i < 65536; ++i) {
      t.shadeWork[i] = uint8_t(10 + ((i >> 8) * 3 + (i & 255)) % 236);
      t.distortion[0][i] = uint8_t(10 + ((i >> 8) + (i & 255) * 7) % 236);
      t.distortion[1][i] = uint8_t(10 + ((i >> 8) * 5 + (i & 255)) % 236);
    }
    std::vector<uint32_t> lut32(256);
    std::vector<uint16_t> lut16(256);
    for (int i = 0; i < 256; ++i) lut32[size_t(i)] = Native(palette, i), lut16[size_t(i)] = uint16_t(lut32[size_t(i)]);
    BlittersSetLut(bytes == 2 ? static_cast<const void*>(lut16.data()) : lut32.data());

    SpriteSet* set = &SpriteSetTable()[3];
    std::memset(set, 0, sizeof *set);
    set->frameCount = 1;
    ASSERT_EQ(SpriteSetAllocFrames(set, 1), 1);
    SpriteFrame& f = set->frames[0];
    f.width = FW, f.height = FH, f.plainSize = f.storedSize = FW * FH, f.keyIndex = 0;
    auto block = [](const std::vector<uint8_t>& v) {
      auto* b = static_cast<uint8_t*>(MemAlloc(v.size()));
      std::memcpy(b, v.data(), v.size());
      return b;
    };
    // Frame pixels with holes, the shade levels, the lens layer and a
    // second blend layer here and there, and two pixels not covered.
    f.pixels = block({0, 40, 41, 42, 0, 0,  43, 0, 44, 45, 46, 0,  0, 47, 48, 0, 49, 50,  0, 0, 51, 52, 0, 0});
    f.layer[0] = block({0, 0, 2, 0, 0, 0,  0, 0, 0, 1, 0, 0,  0, 3, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0});
    f.layer[1] = block({0, 60, 0, 0, 0, 0,  0, 61, 62, 0, 0, 0,  0, 0, 0, 63, 0, 0,  0, 0, 0, 0, 0, 0});
    f.layer[2] = block({0, 0, 0, 70, 0, 0,  0, 0, 0, 0, 71, 0,  0, 0, 0, 0, 0, 72,  0, 0, 0, 0, 0, 0});
    f.coverage = block({1, 1, 1, 1, 1, 0,  1, 1, 1, 1, 1, 1,  1, 1, 1, 1, 1, 1,  0, 1, 1, 1, 1, 1});
    auto* lens = static_cast<int32_t*>(MemAlloc(sizeof(int32_t) * FW * FH));
    // Displacements count background pixels, so W means one row down and -1 one pixel left.
    // Multiples of 5 are tested first: entry 15 gets 0, not W. Entry 0 also gets 0, which the
    // off-palette check in the last test relies on.
    for (int i = 0; i < FW * FH; ++i) lens[i] = i % 5 == 0 ? 0 : (i % 3 == 0 ? W : -1);
    set->lensTable = lens;
    set->workBuffer = MemAlloc(FW * FH);
    SpriteObject* o = SpriteObjectAt(5);
    SpriteObjectSetSprite(set, o);
    o->x = 4, o->y = 3, o->layer = 2;  // hotspot at the frame's corner
    o->clip[0] = 0, o->clip[1] = 0, o->clip[2] = W - 2, o->clip[3] = H - 1;
    // W is a multiple of 4, so this makes vertical stripes of depth 9 at x = 1, 5, 9 and 13. The
    // object spans x = 4..9 at layer 2, so columns 5 and 9 are the hidden ones.
    for (int i = 0; i < W * H; ++i) depth[size_t(i)] = int16_t(i % 4 == 1 ? 9 : 0);
    o->zTest = depthTest ? 1 : 0;
    o->zBuffer = depthTest ? depth.data() : nullptr;
    DrawEffectComposite(o, 0, 0);
    // Copied out while w is still alive, since the composition buffer belongs to the screen and
    // not to this struct.
    composition.assign(s.composition, s.composition + size_t(W * H * bytes));
    s.frameBuffer = nullptr;
  }
  // The frame is read by pitch and the composition by packed width. Mixing the two up would shear
  // the picture on a screen whose rows are padded.
  uint32_t PagePixel(int x, int y) const { return Read(&page[size_t(y) * pitch + size_t(x) * bytes]); }
  uint32_t CompositionPixel(int x, int y) const { return Read(&composition[size_t(y * W + x) * bytes]); }
  uint32_t Read(const uint8_t* p) const {
    uint32_t v = 0;
    // Only the pixel's own bytes are filled and the rest stay zero, which makes the result
    // directly comparable with Native.
    std::memcpy(&v, p, size_t(bytes));
    return v;
  }
};

// The same effect on every screen: the picture an 8-bit screen shows, in
// each screen's own colours, into the frame and the composition alike; and
// a pixel the effect leaves as it was keeps its colour, even one the
// palette does not hold.
TEST(BlitterVariants, EffectCompositeInEveryFormat) {
  for (bool depthTest : {false, true}) {
    SCOPED_TRACE(depthTest ? "depth-tested" : "plain");
    EffectScene eight;
    eight.Draw(Indexed8, depthTest);
    // Guards against an empty success: if the effect drew nothing, the formats would still agree
    // with one another.
    int changed = 0;
    for (int y = 0; y < EffectScene::H; ++y)
      for (int x = 0; x < EffectScene::W; ++x) changed += eight.PagePixel(x, y) != eight.Background(x, y);
    EXPECT_GT(changed, 8) << "the effect drew something";
    for (PixelFormat f : {Rgb555, Rgb565, Rgb24, Rgb32}) {
      SCOPED_TRACE(kDepth[f]);
      EffectScene high;
      high.Draw(f, depthTest);
      for (int y = 0; y < EffectScene::H; ++y)
        for (int x = 0; x < EffectScene::W; ++x) {
          // Exact equality is possible because the palette survives the trip from index to screen
          // colour and back. The 8-bit result is the reference, turned into this screen's colour
          // while the scene's format is still current.
          ASSERT_EQ(high.PagePixel(x, y), Native(high.palette, int(eight.PagePixel(x, y)))) << x << "," << y;
          ASSERT_EQ(high.CompositionPixel(x, y), Native(high.palette, int(eight.CompositionPixel(x, y))))
              << x << "," << y;
        }
    }
  }
  // (4, 3) is a covered hole of the frame with no layer on it, whose lens
  // looks at itself.
  for (PixelFormat f : {Rgb555, Rgb565, Rgb24, Rgb32}) {
    EffectScene high;
    // Pixel number 52 is (4, 3), the object's top left corner. If the effect converted this pixel
    // to an index and back, it would return as some palette colour, so the exact value shows that
    // an untouched pixel is left alone.
    high.Draw(f, false, 3 * EffectScene::W + 4);
    EXPECT_EQ(high.PagePixel(4, 3), 0x5A5A5A & (high.bytes == 2 ? 0xFFFFu : 0xFFFFFFu)) << kDepth[f];
  }
}

}  // namespace

