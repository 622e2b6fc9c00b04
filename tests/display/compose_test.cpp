// The frame composer against a from-scratch render: every presented page
// must equal the background with the visible objects drawn over it in draw
// order, whatever moved, appeared, vanished, was stamped, overflowed or shook,
// whether the page is repaired from its dirty lists or copied whole.
#include <gtest/gtest.h>

#include "tests/display/compose_world.h"
#include "core/memory.h"
#include "display/composer_testing.h"
#include "display/palette_testing.h"
#include "display/renderer_testing.h"

using namespace composeworld;

namespace {

int g_menuRects = 0;
void MenuAddsRects() {
  for (int i = 0; i < g_menuRects; ++i) DirtyRectAdd({0, 0, 1, 1});
}

// How the pages are repaired while a test runs; the game's choice after it.
struct RepairChoice {
  explicit RepairChoice(int32_t choice) { ComposerSetRepairChoice(choice); }
  ~RepairChoice() { ComposerSetRepairChoice(ComposerRepairByCost); }
};

struct Case {
  PixelFormat format;
  bool shake;
  int32_t repair;  // ComposerRepairChoice
};

class ComposeProperty : public ::testing::TestWithParam<Case> {};

TEST_P(ComposeProperty, EveryPageEqualsAFreshRender) {
  const Case c = GetParam();
  constexpr int W = 160, H = 96;
  World w(W, H, c.format, 12);
  ASSERT_TRUE(w.ok);
  const RepairChoice choice(c.repair);
  Rng r{uint32_t(1234 + c.format * 7 + c.shake)};
  SpriteSet* sets[4] = {w.MakeSet(1, 6, r), w.MakeSet(2, 5, r, FramePackingRdc), w.MakeSet(3, 4, r, FramePackingDeltaRdc),
                        w.MakeSet(4, 3, r, FramePackingNone, true)};
  std::vector<void*> luts = {w.MakeLut(r), w.MakeLut(r)};
  std::vector<uint8_t> bg(w.row * H);
  for (auto& b : bg) b = uint8_t(r.Next());
  w.SetBackground(bg);
  const ComposerHooks hooks = ComposerSetHooks({MenuAddsRects, nullptr});

  std::vector<int> objects;
  for (int i = 0; i < 90; ++i) {
    const int index = r.In(0, SpriteObjectCount - 1);
    if (std::find(objects.begin(), objects.end(), index) != objects.end()) continue;
    objects.push_back(index);
    SpriteObject* o = SpriteObjectAt(index);
    const int k = r.In(0, 3);
    SpriteObjectSetSprite(sets[k], o);
    if (k == 3) SpriteObjectSetEffect(o, 1);
  }
  std::vector<uint8_t> previous = w.Visible();
  int shaken = 0, skipped = 0, overflows = 0;
  for (int frame = 0; frame < 160; ++frame) {
    for (int index : objects) {
      SpriteObject* o = SpriteObjectAt(index);
      if (r.In(0, 9) < 3) o->x = r.In(-40, W + 40), o->y = r.In(-30, H + 30);
      if (r.In(0, 9) == 0) o->layer = r.In(-1, 5);
      if (r.In(0, 9) == 0) SpriteObjectSetFrame(o, r.In(0, o->sprite->frameCount));
      if (r.In(0, 19) == 0) SpriteObjectHide(o);
      if (r.In(0, 19) == 0 && w.bytes > 1) o->paletteLut = r.In(0, 2) ? luts[size_t(r.In(0, 1))] : nullptr;
      if (r.In(0, 29) == 0) {
        o->clip[0] = r.In(0, W / 2), o->clip[1] = r.In(0, H / 2);
        o->clip[2] = r.In(W / 2, W - 1), o->clip[3] = r.In(H / 2, H - 1);
      }
    }
    const int event = r.In(0, 99);
    if (event < 3) {
      for (auto& b : bg) b = uint8_t(r.Next());
      w.SetBackground(bg);
      RendererRequestFullRedraw();
    } else if (event < 6) {
      SpriteObject* o = SpriteObjectAt(objects[size_t(r.In(0, int(objects.size()) - 1))]);
      SpriteObjectStamp(o);
      w.Draw(bg.data(), o);
    } else if (event < 9) {
      w.device->LoseSurfaces();
    }
    g_menuRects = r.In(0, 24) == 0 ? 5000 : 0;
    overflows += g_menuRects > 0;
    const int failLock = event >= 9 && r.In(0, 29) == 0;  // a restored page has lost what it showed
    w.device->Config().failLock = failLock;
    RendererState& rs = RendererStateForTest();
    const bool shake = c.shake && r.In(0, 2) == 0;
    rs.shakeY = shake ? r.In(-40, 40) : 0;
    rs.shakeX = shake && r.In(0, 1) ? r.In(-40, 40) : 0;
    if (shake && !rs.shakeX && !rs.shakeY) rs.shakeY = 3;

    const int32_t pageBefore = DirtyRectsView().currentPage;
    FramePresent();
    if (failLock) {
      ++skipped;
      ASSERT_EQ(DirtyRectsView().currentPage, pageBefore);
      ASSERT_EQ(w.Visible(), previous) << "frame " << frame;
      continue;
    }
    std::vector<uint8_t> want = w.Reference(bg);
    if (shake) {
      ++shaken;
      want = w.Shifted(want, rs.shakeX, rs.shakeY);
    }
    const std::vector<uint8_t> got = w.Visible();
    ASSERT_EQ(got, want) << "frame " << frame << " format " << c.format << " shaken " << shake << " at "
                         << FirstDifference(got, want, w.row);
    previous = got;
  }
  EXPECT_GT(skipped, 0);
  EXPECT_GT(overflows, 0);
  if (c.shake) {
    EXPECT_GT(shaken, 10);
  }
  for (void* l : luts) MemFree(l);
  ComposerSetHooks(hooks);
}

std::vector<Case> AllCases() {
  std::vector<Case> out;
  for (PixelFormat f : kFormats)
    for (bool s : {false, true})
      for (int32_t repair : {ComposerRepairByCost, ComposerRepairAlways, ComposerRepairNever})
        out.push_back({f, s, repair});
  return out;
}
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  static const char* const kRepair[3] = {"ByCost", "FromLists", "Whole"};
  return std::to_string(kDepth[info.param.format]) + (info.param.shake ? "Shaken" : "Still") +
         kRepair[info.param.repair];
}
INSTANTIATE_TEST_SUITE_P(AllFormats, ComposeProperty, ::testing::ValuesIn(AllCases()), CaseName);

// One 4x4 opaque frame of a given colour index in its own set.
SpriteObject* Square(World& w, int index, int slot, uint8_t colour, int x, int y, int layer) {
  Rng r{uint32_t(slot)};
  SpriteSet* set = w.MakeSet(slot, 1, r);
  SpriteFrame& f = set->frames[0];
  f.width = f.height = 4;
  f.hotspotX = f.hotspotY = 0;
  f.plainSize = f.storedSize = 16;
  MemFree(f.pixels);
  f.pixels = static_cast<uint8_t*>(MemAlloc(16));
  std::memset(f.pixels, colour, 16);
  f.keyIndex = 0;
  SpriteObject* o = SpriteObjectAt(index);
  SpriteObjectSetSprite(set, o);
  o->x = x, o->y = y, o->layer = layer;
  return o;
}

// Big mostly opaque frames (packed and plain) moving over small ones: the
// repair leaves out what they will paint over, and every page must still
// equal a fresh render, also where they are clipped or leave the screen.
TEST(Compose, BigOpaqueFramesStillShowWhatLiesAround) {
  const RepairChoice choice(ComposerRepairAlways);  // a page copied whole leaves nothing out
  for (PixelFormat format : {Rgb565, Rgb24, Rgb32}) {
    constexpr int W = 320, H = 200;
    World w(W, H, format, 8);
    ASSERT_TRUE(w.ok);
    Rng r{uint32_t(99 + format)};
    std::vector<uint8_t> bg(w.row * H);
    for (auto& b : bg) b = uint8_t(r.Next());
    w.SetBackground(bg);
    SpriteSet* small = w.MakeSet(1, 4, r);
    std::vector<SpriteObject*> objects;
    for (int k = 0; k < 3; ++k) {
      SpriteSet* big = w.MakeSet(2 + k, 1, r);
      SpriteFrame& f = big->frames[0];
      f.width = 170 + 10 * k, f.height = 125, f.hotspotX = f.hotspotY = 0;
      f.plainSize = f.storedSize = f.width * f.height;
      MemFree(f.pixels);
      f.pixels = static_cast<uint8_t*>(MemAlloc(size_t(f.plainSize)));
      // Opaque but for ragged edges, a hole and a transparent band.
      for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
          const bool clear = x < (y * 7) % 23 || (y > 40 && y < 50) || (x > 60 && x < 70 && y > 80);
          f.pixels[y * f.width + x] = clear ? 0 : uint8_t(r.In(1, 255));
        }
      if (k == 2) SpriteSetPack(big, FramePackingRdc);
      SpriteObject* o = SpriteObjectAt(600 + k);
      SpriteObjectSetSprite(big, o);
      o->layer = 2 + k;
      objects.push_back(o);
    }
    for (int i = 0; i < 12; ++i) {
      SpriteObject* o = SpriteObjectAt(100 + i);
      SpriteObjectSetSprite(small, o);
      SpriteObjectSetFrame(o, i % 4);
      o->layer = 1 + i % 6;
      objects.push_back(o);
    }
    for (int frame = 0; frame < 60; ++frame) {
      for (SpriteObject* o : objects) {
        if (r.In(0, 2) == 0) o->x = r.In(-60, W), o->y = r.In(-50, H);
        if (r.In(0, 9) == 0) o->layer = r.In(1, 6);
        if (r.In(0, 14) == 0) {
          o->clip[0] = r.In(0, W / 2), o->clip[1] = r.In(0, H / 2);
          o->clip[2] = r.In(W / 2, W - 1), o->clip[3] = r.In(H / 2, H - 1);
        }
      }
      FramePresent();
      const std::vector<uint8_t> got = w.Visible(), want = w.Reference(bg);
      ASSERT_EQ(got, want) << "format " << format << " frame " << frame << " at " << FirstDifference(got, want, w.row);
    }
  }
}

// More rectangles than the composition buffer's batch holds (two pages of
// 300 menu areas), repaired from the lists: the pages stay right.
TEST(Compose, RepairsPastTheBatchCapacity) {
  World w(160, 96, Rgb32, 8);
  ASSERT_TRUE(w.ok);
  const RepairChoice choice(ComposerRepairAlways);
  Rng r{5};
  std::vector<uint8_t> bg(w.row * 96);
  for (auto& b : bg) b = uint8_t(r.Next());
  w.SetBackground(bg);
  g_menuRects = 300;
  const ComposerHooks hooks = ComposerSetHooks({MenuAddsRects, nullptr});
  SpriteSet* set = w.MakeSet(1, 3, r);
  for (int i = 0; i < 20; ++i) {
    SpriteObject* o = SpriteObjectAt(40 + i);
    SpriteObjectSetSprite(set, o);
    SpriteObjectSetFrame(o, i % 3);
    o->layer = 1 + i % 4;
  }
  for (int frame = 0; frame < 12; ++frame) {
    for (int i = 0; i < 20; ++i) SpriteObjectAt(40 + i)->x = r.In(-20, 170), SpriteObjectAt(40 + i)->y = r.In(-20, 100);
    FramePresent();
    ASSERT_EQ(w.Visible(), w.Reference(bg)) << "frame " << frame;
  }
  EXPECT_GT(DirtyRectsView().counts[0] + DirtyRectsView().counts[1], RectBatchCapacity);
  ComposerSetHooks(hooks);
  g_menuRects = 0;
}

// A page is repaired from its lists while that is cheaper, and copied whole
// once its rectangles cover the screen many times over. A background pixel
// changed without asking for a redraw tells which was done: only a whole
// copy takes it to the page.
TEST(Compose, PageCopiedWholeOnlyWhenThatCostsLess) {
  for (PixelFormat format : {Indexed8, Rgb565, Rgb24, Rgb32}) {
    World w(320, 200, format, 8);
    ASSERT_TRUE(w.ok);
    Rng r{uint32_t(format)};
    std::vector<uint8_t> bg(w.row * 200);
    for (auto& b : bg) b = uint8_t(r.Next());
    w.SetBackground(bg);
    SpriteSet* set = w.MakeSet(1, 2, r);
    for (int i = 0; i < 120; ++i) {
      SpriteObject* o = SpriteObjectAt(500 + i);
      SpriteObjectSetSprite(set, o);
      o->layer = -1;
    }
    auto place = [&](int visible) {
      for (int i = 0; i < 120; ++i) {
        SpriteObject* o = SpriteObjectAt(500 + i);
        o->layer = i < visible ? 1 + i % 3 : -1;
        o->x = r.In(0, 250), o->y = r.In(0, 150);  // frames of 40 x 30 at most: never at the corner
      }
    };
    for (int i = 0; i < 4; ++i) FramePresent();  // past the start's full copies
    for (const int visible : {2, 120}) {
      for (int frame = 0; frame < 2; ++frame) {  // both pages hold this scene's rectangles
        place(visible);
        FramePresent();
      }
      const size_t corner = bg.size() - 1;
      bg[corner] ^= 0x5A;
      ScreenView().background[corner] = bg[corner];
      place(visible);
      FramePresent();
      const bool whole = w.Visible()[corner] == bg[corner];
      EXPECT_EQ(whole, visible == 120) << "format " << format << ", " << visible << " objects";
      RendererRequestFullRedraw();  // the page agrees with the background again
      for (int i = 0; i < 4; ++i) FramePresent();
    }
  }
}

TEST(Compose, LayersThenLowerIndexOnTop) {
  World w(64, 32, Indexed8, 0);
  ASSERT_TRUE(w.ok);
  std::vector<uint8_t> bg(w.row * 32, 9);
  w.SetBackground(bg);
  Square(w, 7, 1, 70, 0, 0, 1);
  Square(w, 5, 2, 50, 2, 0, 1);  // same layer, lower index: on top
  Square(w, 9, 3, 90, 10, 0, 2);
  Square(w, 3, 4, 30, 12, 0, 1);  // layer 1 under layer 2 whatever the index
  Square(w, 2, 5, 20, 20, 0, 0);  // layer 0: never drawn
  FramePresent();
  const auto page = w.Visible();
  EXPECT_EQ(page[1], 70);
  EXPECT_EQ(page[3], 50);
  EXPECT_EQ(page[12], 90);
  EXPECT_EQ(page[14], 30);
  EXPECT_EQ(page[20], 9);
  EXPECT_EQ(DirtyRectsView().counts[0], 4);  // layer 0 records nothing

  EXPECT_EQ(DrawOrderCompare({5, 1}, {7, 1}), 1);
  EXPECT_EQ(DrawOrderCompare({7, 1}, {5, 1}), -1);
  EXPECT_EQ(DrawOrderCompare({9, 2}, {3, 1}), 1);
  EXPECT_EQ(DrawOrderCompare({5, 1}, {5, 1}), 0);  // irreflexive: a strict weak ordering
}

// After a picture change with two pages the next three frames are full
// copies (3, 2, 1, 0, each decremented before drawing, so each records), and
// the fourth repairs from what the second and third recorded.
TEST(Compose, FullRedrawCountdown) {
  World w(64, 32, Rgb565, 8);
  ASSERT_TRUE(w.ok);
  std::vector<uint8_t> bg(w.row * 32, 0x11);
  w.SetBackground(bg);
  SpriteObject* o = Square(w, 500, 1, 3, 4, 4, 1);
  RendererRequestFullRedraw();
  const int32_t want[4] = {2, 1, 0, 0};
  for (int i = 0; i < 4; ++i) {
    o->x += 8;
    FramePresent();
    EXPECT_EQ(RendererView().fullRedrawCount, want[i]) << i;
    EXPECT_EQ(DirtyRectsView().counts[i % 2], 1) << i;
    EXPECT_EQ(w.Visible(), w.Reference(bg)) << i;
  }
  // While more redraws are pending than there are pages, nothing is recorded.
  RendererStateForTest().fullRedrawCount = 4;
  FramePresent();
  EXPECT_EQ(DirtyRectsView().counts[0], 0);
}

// The effect path takes the object's effect source only in pass 1 and only
// when the frame carries its first layer buffer.
TEST(Compose, EffectSourceComesWithTheFirstLayerBuffer) {
  World w(64, 32, Rgb565, 0);
  ASSERT_TRUE(w.ok);
  struct Case {
    int layerBuffer;  // which of the three layer buffers the frame has, -1 none
    int pass;
    bool sourceTaken;
  } cases[] = {{-1, 1, false}, {0, 1, true}, {1, 1, false}, {2, 1, false}, {0, 0, false}};
  SpriteObject* source = SpriteObjectAt(300);
  for (const Case& c : cases) {
    Rng r{7};
    SpriteSet* set = w.MakeSet(1, 1, r, FramePackingNone, true);
    SpriteFrame& f = set->frames[0];
    if (c.layerBuffer >= 0) f.layer[c.layerBuffer] = static_cast<uint8_t*>(MemAlloc(size_t(f.plainSize)));
    SpriteObject* o = SpriteObjectAt(0);
    SpriteObjectSetSprite(set, o);
    SpriteObjectSetEffect(o, 1);
    SpriteObjectSetEffectSource(o, source);
    o->layer = 1;
    RendererStateForTest().currentEffectSource = 1;
    SpriteObjectDraw(o, c.pass);
    EXPECT_EQ(RendererView().currentEffectSource, c.sourceTaken ? reinterpret_cast<uintptr_t>(source) : 0u)
        << "layer buffer " << c.layerBuffer << ", pass " << c.pass;
    SpriteSetDestroy(set);
  }
}

TEST(Compose, ShakeIsClampedAndStoredBack) {
  World w(64, 64, Rgb32, 0);
  ASSERT_TRUE(w.ok);
  std::vector<uint8_t> bg(w.row * 64);
  for (size_t i = 0; i < bg.size(); ++i) bg[i] = uint8_t(i / w.row + 1);  // row number
  w.SetBackground(bg);
  RendererSetShakeY(50);
  FramePresent();
  EXPECT_EQ(RendererView().shakeY, 32);
  EXPECT_EQ(w.Visible()[0], 33);
  RendererSetShakeY(-5);
  FramePresent();
  const auto page = w.Visible();
  for (int y = 0; y < 5; ++y) EXPECT_EQ(page[y * w.row], 0) << y;
  EXPECT_EQ(page[5 * w.row], 1);
}

// The mended fault: a shaken frame draws sprites into the composition
// buffer; the full copies after it repair only the page. Without a repair of
// the composition buffer the sprite shows again at the next shake although
// it has gone.
TEST(Compose, NoGhostAtTheNextShake) {
  World w(64, 32, Rgb555, 4);
  ASSERT_TRUE(w.ok);
  std::vector<uint8_t> bg(w.row * 32, 0x22);
  w.SetBackground(bg);
  SpriteObject* o = Square(w, 600, 1, 7, 20, 10, 1);
  RendererSetShakeY(1);
  FramePresent();
  RendererSetShakeY(0);
  o->layer = -1;
  for (int i = 0; i < 3; ++i) FramePresent();
  RendererSetShakeY(1);
  FramePresent();
  EXPECT_EQ(w.Visible(), w.Shifted(bg, 0, 1));
  RendererSetShakeY(0);
}

TEST(Compose, FailedLockDrawsNothing) {
  World w(64, 32, Rgb24, 0);
  ASSERT_TRUE(w.ok);
  std::vector<uint8_t> bg(w.row * 32, 0x33);
  w.SetBackground(bg);
  Square(w, 10, 1, 5, 0, 0, 1);
  w.device->Config().failLock = 1;
  const uint64_t flips = w.device->FlipCount();
  FramePresent();
  EXPECT_EQ(DirtyRectsView().currentPage, 0);
  EXPECT_EQ(w.device->FlipCount(), flips);
  EXPECT_EQ(RendererView().fullRedrawCount, 3);
  FramePresent();
  EXPECT_EQ(DirtyRectsView().currentPage, 1);
}

TEST(Compose, FirstEightBitFrameClearsAndUploadsThePalette) {
  World w(64, 32, Indexed8, 0);
  ASSERT_TRUE(w.ok);
  uint8_t* pal = PaletteStateForTest().gamePalette;
  for (int i = 0; i < 768; ++i) pal[i] = uint8_t(i * 7);
  std::vector<uint8_t> bg(w.row * 32, 0x44);
  w.SetBackground(bg);
  FramePresent();
  EXPECT_EQ(w.device->FlipCount(), 2u);  // the cleared page, then the frame
  DisplayPaletteEntry e[256];
  ASSERT_EQ(w.device->GetPaletteEntries(0, 256, e), 1);
  DisplayPaletteEntry sys[256];
  DisplaySystemPalette(sys);
  EXPECT_EQ(e[9].red, sys[9].red);
  EXPECT_EQ(e[10].red, pal[30]);
  EXPECT_EQ(e[245].blue, pal[245 * 3 + 2]);
  EXPECT_EQ(e[246].green, sys[246].green);
  FramePresent();
  EXPECT_EQ(w.device->FlipCount(), 3u);  // only once
}

TEST(Compose, LostSurfaceAsksForThreeFullCopies) {
  World w(64, 32, Rgb32, 0);
  ASSERT_TRUE(w.ok);
  std::vector<uint8_t> bg(w.row * 32, 0x55);
  w.SetBackground(bg);
  for (int i = 0; i < 4; ++i) FramePresent();
  EXPECT_EQ(RendererView().fullRedrawCount, 0);
  w.device->LoseSurfaces();
  FramePresent();
  EXPECT_EQ(RendererView().fullRedrawCount, 2);
  EXPECT_EQ(w.Visible(), bg);
}

}  // namespace
