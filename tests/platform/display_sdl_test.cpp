// The SDL display device on SDL's offscreen video driver: every mode is
// offered, each format reaches the screen in its true colours, a flip puts
// exactly the visible page on the window, and flips keep the display's pace.
#ifdef KESTRO_HAVE_SDL
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/display_convert.h"
#include "platform/messages.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_window.h"
#include "platform/window.h"

namespace {

// Runs SdlDisplay against a real SDL window and judges it by the pixels that window ends up
// showing. The usual path is SetMode, CreateFlipChain, a palette for 8-bit modes, then Lock, draw,
// Unlock and Flip, after which ShownPixel or CaptureRgb reads the result. This fixture owns a
// hidden 800 x 600 window and an opened device, and skips the test where SDL cannot provide them.
// Tests that need another start, such as no window yet or a renderer already present, build their
// own device. The device is deleted before the window it draws to.
class DisplaySdl : public testing::Test {
 protected:
  void SetUp() override {
    // The last argument 0 keeps a driver already named in the environment; offscreen is only the
    // default.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The hints come before the window and the device so that both are set up for software
    // drawing.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL video cannot start: " << SDL_GetError();
    window_ = SDL_CreateWindow("test", 0, 0, 800, 600, SDL_WINDOW_HIDDEN);
    if (!window_) GTEST_SKIP() << "no SDL window: " << SDL_GetError();
    display_ = new SdlDisplay(window_);
    if (!display_->Open()) GTEST_SKIP() << "no SDL renderer: " << SDL_GetError();
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when either pointer may still be null; deleting a
    // null display does nothing.
    delete display_;
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // The colour at the middle of what the window shows.
  uint32_t ShownCentre() {
    // Half the window size stays inside the picture whatever the mode, since a scaled picture is
    // centred and its bars lie at the edges.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return display_->ShownPixel(w / 2, h / 2);
  }
  SDL_Window* window_ = nullptr;
  SdlDisplay* display_ = nullptr;
};

int Count(const DisplayModeDesc& mode, void* context) {
  auto* seen = static_cast<std::vector<int>*>(context);
  // Packs width and depth into one number: 640 at 15 bits gives 64015. Depths stay below 100, so
  // two different modes cannot share a number.
  seen->push_back(mode.width * 100 + DisplayModeDepth(mode));
  return 1;
}

}  // namespace

TEST_F(DisplaySdl, OffersEveryModeInSoftware) {
  std::vector<int> seen;
  ASSERT_EQ(display_->EnumerateModes(Count, &seen), 1);
  // Three sizes times five depths.
  EXPECT_EQ(seen.size(), 15u);
  for (int width : {640, 800, 1024})
    for (int depth : {8, 15, 16, 24, 32}) {
      EXPECT_NE(std::find(seen.begin(), seen.end(), width * 100 + depth), seen.end());
      ASSERT_EQ(display_->SetMode(width, width * 3 / 4, depth), 1);
    }
  // A size or a depth outside the list is refused with 0.
  EXPECT_EQ(display_->SetMode(1280, 1024, 32), 0);
  EXPECT_EQ(display_->SetMode(640, 480, 12), 0);
}

// Only what the desktop can show whole is offered, at every depth, so the
// choice of mode falls back to a smaller one where a larger one is asked for.
TEST(DisplaySdlModes, OnlyModesThatFitTheDesktop) {
  struct Case {
    int w, h;
    std::vector<int> widths;
  };
  // Width and height must both fit: 1366 x 720 loses the 1024 mode because that needs 768 rows,
  // and 1023 x 768 loses it for one missing column.
  const Case cases[] = {
      {1280, 1024, {640, 800, 1024}}, {1024, 768, {640, 800, 1024}}, {1366, 720, {640, 800}},
      {1023, 768, {640, 800}},        {800, 600, {640, 800}},        {640, 480, {640}},
      {639, 480, {}},                 {0, 0, {640, 800, 1024}},  // size unknown
  };
  for (const Case& c : cases) {
    std::vector<int> widths;
    for (const DisplayModeDesc& m : SdlDisplay::ModesFitting(c.w, c.h)) {
      EXPECT_EQ(m.height, m.width * 3 / 4);
      // Folds the depths of one size into a single width. This needs the modes grouped by size,
      // and the comparison below also needs them in ascending order.
      if (widths.empty() || widths.back() != m.width) widths.push_back(m.width);
    }
    EXPECT_EQ(widths, c.widths) << c.w << "x" << c.h;
    EXPECT_EQ(SdlDisplay::ModesFitting(c.w, c.h).size(), 5 * c.widths.size()) << "every depth of each size";
  }
}

TEST_F(DisplaySdl, EachFormatIsShownInItsColours) {
  struct Case {
    int depth;
    std::vector<uint8_t> pixel;
    uint32_t shown;
  };
  // Pixel bytes are in memory order, low byte first: 0x1F, 0x7C is the 5:5:5 word 0x7C1F, full red
  // and full blue without green, shown as 0xFF00FF.
  const Case cases[] = {
      {8, {77}, 0x204060},
      {15, {0x1F, 0x7C}, 0xFF00FF},
      {16, {0xE0, 0x07}, 0x00FF00},
      {24, {0x30, 0x20, 0x10}, 0x102030},
      {32, {0x03, 0x02, 0x01, 0x00}, 0x010203},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    ASSERT_EQ(display_->SetMode(640, 480, c.depth), 1);
    ASSERT_EQ(display_->CreateFlipChain(1, 1), 1);
    if (c.depth == 8) {
      DisplayPaletteEntry palette[256];
      // Starts from the system palette so that the entries other than 77 hold defined colours.
      display_->GetSystemPalette(palette);
      palette[77] = DisplayPaletteEntry{0x20, 0x40, 0x60, 0};
      ASSERT_EQ(display_->CreatePalette(palette), 1);
      ASSERT_EQ(display_->AttachPalette(), 1);
    }
    DisplayLockInfo lock;
    ASSERT_EQ(display_->Lock(&lock), 1);
    // Rows are reached through lock.pitch, which need not equal width times pixel size.
    for (int y = 0; y < lock.height; ++y)
      for (int x = 0; x < lock.width; ++x)
        std::memcpy(lock.pixels + y * lock.pitch + x * int(c.pixel.size()), c.pixel.data(), c.pixel.size());
    ASSERT_EQ(display_->Unlock(), 1);
    ASSERT_EQ(display_->Flip(), 1);
    EXPECT_EQ(ShownCentre(), c.shown);

    std::vector<uint8_t> rgb(640 * 480 * 3);
    ASSERT_EQ(display_->CaptureRgb(rgb.data(), 640, 480, 640 * 3), 1);
    // The page is one flat colour, so its first captured pixel must agree with the centre of the
    // window.
    EXPECT_EQ(uint32_t(rgb[0] << 16 | rgb[1] << 8 | rgb[2]), c.shown);
  }
  // An attached palette shows its change at once.
  DisplayPaletteEntry white{255, 255, 255, 0};
  ASSERT_EQ(display_->SetMode(640, 480, 8), 1);
  ASSERT_EQ(display_->CreateFlipChain(1, 0), 1);
  DisplayPaletteEntry palette[256] = {};
  ASSERT_EQ(display_->CreatePalette(palette), 1);
  ASSERT_EQ(display_->AttachPalette(), 1);
  ASSERT_EQ(display_->Flip(), 1);
  // All entries are black, so the centre is black whatever index the page holds.
  EXPECT_EQ(ShownCentre(), 0u);
  // No flip follows, so the palette change itself must redraw the window. Nothing was drawn on the
  // page either, so the white centre also shows that it starts out filled with index 0.
  ASSERT_EQ(display_->SetPaletteEntries(0, 1, &white), 1);
  EXPECT_EQ(ShownCentre(), 0xFFFFFFu);
}

TEST_F(DisplaySdl, PagesPersistAndARenderResetIsALostSurface) {
  ASSERT_EQ(display_->SetMode(800, 600, 16), 1);
  ASSERT_EQ(display_->CreateFlipChain(1, 1), 1);
  DisplayLockInfo lock;
  ASSERT_EQ(display_->Lock(&lock), 1);
  uint8_t* first = lock.pixels;
  // Marks one byte of the first page. The flip must bring up a different buffer, and the second
  // flip must return this one with the mark intact.
  first[10] = 0x5A;
  display_->Unlock();
  display_->Flip();
  ASSERT_EQ(display_->Lock(&lock), 1);
  EXPECT_NE(lock.pixels, first);
  display_->Unlock();
  display_->Flip();
  ASSERT_EQ(display_->Lock(&lock), 1);
  EXPECT_EQ(lock.pixels[10], 0x5A);
  display_->Unlock();

  SDL_Event other{};
  // An unrelated event is the control: it must not make the surface count as lost.
  other.type = SDL_KEYDOWN;
  SdlDisplay::EventHook(other, display_);
  EXPECT_EQ(display_->IsLost(), 0);
  SDL_Event reset{};
  reset.type = SDL_RENDER_TARGETS_RESET;
  SdlDisplay::EventHook(reset, display_);
  EXPECT_EQ(display_->IsLost(), 1);
  // While the surface is lost Lock fails, and only after Restore do locking and flipping work
  // again.
  EXPECT_EQ(display_->Lock(&lock), 0);
  ASSERT_EQ(display_->Restore(), 1);
  ASSERT_EQ(display_->Lock(&lock), 1);
  display_->Unlock();
  EXPECT_EQ(display_->Flip(), 1);

  // Handed to a dialog, the device shows what the dialog painter gives it.
  std::vector<uint8_t> rgb(800 * 600 * 3, 0x80);
  // Before the handover the same call is refused with 0, so a dialog picture cannot replace the
  // game's page.
  EXPECT_EQ(display_->ShowRgb(rgb.data(), 800, 600, 800 * 3), 0);
  ASSERT_EQ(display_->HandOverToDialog(), 1);
  ASSERT_EQ(display_->ShowRgb(rgb.data(), 800, 600, 800 * 3), 1);
  EXPECT_EQ(ShownCentre(), 0x808080u);
}
// The start-up lists the modes before the window exists; the device then
// takes the game's window when it is made and lets go of it before it goes.
TEST(DisplaySdlWindow, ListsModesBeforeTheWindowAndFollowsIt) {
  PlatformReset();
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!SdlPlatformInit()) GTEST_SKIP() << "SDL video cannot start: " << SDL_GetError();
  SdlDisplay display;
  std::vector<int> seen;
  EXPECT_EQ(display.EnumerateModes(Count, &seen), 1);
  EXPECT_EQ(seen.size(), 15u) << "every mode, with no window yet";
  // Listing modes works without a window, but opening needs one.
  EXPECT_EQ(display.Open(), 0);
  // The hook has to be in place before WindowCreate, because that is how the device learns of the
  // window.
  SdlSetWindowHook(SdlDisplay::WindowHook, &display);
  ASSERT_EQ(WindowCreate("test", 1024, 768, DefaultWindowProc), 1);
  EXPECT_EQ(display.Window(), SdlMainWindow());
  ASSERT_EQ(display.Open(), 1);
  ASSERT_EQ(display.SetMode(1024, 768, 24), 1);
  ASSERT_EQ(display.CreateFlipChain(1, 1), 1);
  DisplayLockInfo lock;
  ASSERT_EQ(display.Lock(&lock), 1);
  EXPECT_EQ(lock.width, 1024);
  display.Unlock();
  EXPECT_EQ(display.Flip(), 1);
  // Destroying the window reaches the device through the same hook, which must leave it with no
  // window and no present path.
  WindowDestroy(kMainWindow);
  EXPECT_EQ(display.Window(), nullptr);
  EXPECT_EQ(display.PresentPath(), SdlDisplay::Path::None) << "closed before the window went";
  // The hook holds the address of a local object, so it is removed before that object goes out of
  // scope.
  SdlSetWindowHook(nullptr, nullptr);
  SdlPlatformShutdown();
  PlatformReset();
}
TEST(DisplaySdlChanges, BandsAsWideAsTheirChanges) {
  constexpr int kW = 40, kH = 40;
  struct Change {
    int x, y;
  };
  struct Case {
    int bpp;
    std::vector<Change> changes;
    std::vector<SdlPixelRect> rects;
  };
  // Bands are 16 rows high, so the edges lie at rows 16 and 32. Changes at (3,17) and (10,30)
  // share the second band and give one rectangle, columns 3 to 10 and rows 17 to 30, hence 8 x 14.
  // Rows 15 and 16 fall in different bands and stay two rectangles.
  const Case cases[] = {
      {2, {}, {}},
      {2, {{5, 20}}, {{5, 20, 1, 1}}},
      {2, {{3, 17}, {10, 30}}, {{3, 17, 8, 14}}},
      {2, {{7, 15}, {7, 16}}, {{7, 15, 1, 1}, {7, 16, 1, 1}}},  // across a band's edge
      {3, {{0, 0}, {kW - 1, 39}}, {{0, 0, 1, 1}, {kW - 1, 39, 1, 1}}},
      {1, {{0, 3}, {kW - 1, 3}}, {{0, 3, kW, 1}}},
      {4, {{9, 8}, {8, 9}}, {{8, 8, 2, 2}}},
  };
  for (const Case& c : cases) {
    const int pitch = kW * c.bpp + 8;  // rows wider than their pixels
    std::vector<uint8_t> before(size_t(pitch) * kH, 0x11), after = before;
    // Only the lowest bit of the pixel's last byte changes, so a comparison that stops short of
    // that byte, or rounds it to the wrong pixel, is caught.
    for (const Change& ch : c.changes) after[size_t(ch.y) * pitch + size_t(ch.x) * c.bpp + size_t(c.bpp - 1)] ^= 1;
    after[size_t(pitch) * 5 + size_t(pitch) - 1] ^= 1;  // the padding is no picture
    const std::vector<SdlPixelRect> got = SdlChangedRects(before.data(), after.data(), pitch, kW, kH, c.bpp, 16);
    // The counts must match before the loop indexes both lists; rectangles are expected from the
    // top band down.
    ASSERT_EQ(got.size(), c.rects.size()) << c.bpp << " bytes, " << c.changes.size() << " changes";
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x, c.rects[i].x);
      EXPECT_EQ(got[i].y, c.rects[i].y);
      EXPECT_EQ(got[i].w, c.rects[i].w);
      EXPECT_EQ(got[i].h, c.rects[i].h);
    }
  }
}

// Flips that change parts of the page leave the window showing exactly the
// visible page, scaled evenly and centred as the mouse mapping reads it,
// with black bars, in every format; a window that lost its contents gets the
// picture back when it is exposed.
TEST_F(DisplaySdl, TheWindowShowsExactlyTheVisiblePage) {
  SDL_SetWindowSize(window_, 1000, 700);  // 640 x 480 at 1.458, bars left and right
  // Pacing is turned off because this test is about the picture, not about time.
  display_->SetPaced(0);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  ASSERT_EQ(ww, 1000);
  // Works backwards from the window: each of its 1000 x 700 pixels is mapped to a page pixel,
  // converted on its own and compared with what is shown. Pixels that map outside the page belong
  // to the bars and must be black. Mismatches are counted, so a failure gives one line instead of
  // thousands.
  auto check = [&](int format, const DisplayLockInfo& page, const DisplayConverter& colours) {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    ASSERT_NE(s, nullptr);
    int wrong = 0;
    for (int y = 0; y < wh; ++y)
      for (int x = 0; x < ww; ++x) {
        int sx = 0, sy = 0;
        SdlWindowToScreen(ww, wh, 640, 480, x, y, &sx, &sy);
        uint32_t want = 0;
        if (sx >= 0 && sx < 640 && sy >= 0 && sy < 480) {
          const int bpp = DisplayFormatBytes(format);
          uint8_t rgb[3];
          colours.ToRgb(format, page.pixels + sy * page.pitch + sx * bpp, page.pitch, rgb, 3, 1, 1);
          want = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
        }
        wrong += display_->ShownPixel(x, y) != want;
      }
    EXPECT_EQ(wrong, 0) << "format " << format;
  };
  // A fixed seed makes the scribbles the same on each run; the unsigned arithmetic wraps by
  // design.
  uint32_t seed = 7;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int depth : {8, 16, 24}) {
    ASSERT_EQ(display_->SetMode(640, 480, depth), 1);
    ASSERT_EQ(display_->CreateFlipChain(1, 1), 1);
    const int format = DisplayFormatOf(DisplayModeMake(640, 480, depth));
    DisplayConverter colours;
    if (depth == 8) {
      DisplayPaletteEntry palette[256];
      for (int i = 0; i < 256; ++i) palette[i] = DisplayPaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
      ASSERT_EQ(display_->CreatePalette(palette), 1);
      ASSERT_EQ(display_->AttachPalette(), 1);
      // The test's own converter gets the same palette as the device, or the expected colours
      // would not match.
      colours.SetPalette(palette);
    }
    // Each page gets its own scribbles on top of what it held two flips ago.
    std::vector<uint8_t> visible;
    for (int frame = 0; frame < 6; ++frame) {
      DisplayLockInfo lock;
      ASSERT_EQ(display_->Lock(&lock), 1);
      for (int n = 0; n < 4; ++n) {
        // The ranges keep each block on the page: the largest start 599 plus width 40 ends at 639,
        // and 439 plus 40 at 479.
        const int x0 = int(next() % 600), y0 = int(next() % 440), w = 1 + int(next() % 40), h = 1 + int(next() % 40);
        const uint8_t v = uint8_t(next() >> 24);
        for (int y = y0; y < y0 + h; ++y)
          std::memset(lock.pixels + y * lock.pitch + x0 * DisplayFormatBytes(format), v,
                      size_t(w) * size_t(DisplayFormatBytes(format)));
      }
      // Copied while the page is still locked, since the pointer is only used between Lock and
      // Unlock; after the flip this copy stands for the visible page.
      visible.assign(lock.pixels, lock.pixels + size_t(lock.pitch) * 480);
      const DisplayLockInfo shown{visible.data(), lock.pitch, 640, 480};
      ASSERT_EQ(display_->Unlock(), 1);
      ASSERT_EQ(display_->Flip(), 1);
      // Frame 0 follows a fresh flip chain, while frame 5 follows several partial updates, where a
      // region missed by an earlier flip would still be visible.
      if (frame == 0 || frame == 5) check(format, shown, colours);
      if (frame == 5) {
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        // Overwrites the window with a dark grey that matches neither bars nor page. No flip
        // follows, so the exposed event alone has to bring the picture back.
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 9, 9, 9));
        SDL_Event exposed{};
        exposed.type = SDL_WINDOWEVENT;
        exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
        exposed.window.windowID = SDL_GetWindowID(window_);
        SdlDisplay::EventHook(exposed, display_);
        check(format, shown, colours);
      }
    }
  }
}

// A flip waits for the display's next refresh: frames come no faster than
// it refreshes, however little they cost.
TEST_F(DisplaySdl, FlipsKeepTheDisplaysPace) {
  ASSERT_EQ(display_->SetMode(640, 480, 16), 1);
  ASSERT_EQ(display_->CreateFlipChain(1, 1), 1);
  const int hz = display_->RefreshRate();
  // The rate is a divisor below, so zero must stop the test here.
  ASSERT_GT(hz, 0);
  auto flips = [&](int n) {
    const uint64_t start = SDL_GetTicks64();
    for (int i = 0; i < n; ++i) {
      DisplayLockInfo lock;
      EXPECT_EQ(display_->Lock(&lock), 1);
      // Changes one byte per frame so that each flip has something new to show.
      lock.pixels[i] ^= 1;
      display_->Unlock();
      EXPECT_EQ(display_->Flip(), 1);
    }
    return SDL_GetTicks64() - start;
  };
  constexpr int kFlips = 12;
  // The first flip may come at once, so 12 flips guarantee only 11 intervals: at 60 Hz that is at
  // least 183 ms.
  EXPECT_GE(flips(kFlips), uint64_t((kFlips - 1) * 1000 / hz)) << hz << " Hz";
}

// A renderer the window's owner made is drawn through, not around.
TEST(DisplaySdlRenderer, AWindowWithARendererIsShownThroughIt) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // the software renderer draws into the surface in memory
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL video cannot start: " << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("test", 0, 0, 800, 600, SDL_WINDOW_HIDDEN);
  // The renderer exists before the device opens, which is what should make the device choose the
  // renderer path.
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!renderer) {
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    GTEST_SKIP() << "no SDL renderer: " << SDL_GetError();
  }
  {
    // The inner scope ends the device before the renderer and window it uses are destroyed.
    SdlDisplay display(window);
    ASSERT_EQ(display.Open(), 1);
    EXPECT_EQ(display.PresentPath(), SdlDisplay::Path::Renderer);
    display.SetPaced(0);
    ASSERT_EQ(display.SetMode(800, 600, 32), 1);
    ASSERT_EQ(display.CreateFlipChain(1, 1), 1);
    // Two colours in turn, so a second flip that left the first picture standing would fail.
    for (uint32_t colour : {0x102030u, 0x405060u}) {
      DisplayLockInfo lock;
      ASSERT_EQ(display.Lock(&lock), 1);
      for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) std::memcpy(lock.pixels + y * lock.pitch + x * 4, &colour, 4);
      display.Unlock();
      ASSERT_EQ(display.Flip(), 1);
      // Mode and window are both 800 x 600, so this window pixel is the page pixel at the same
      // place, with no scaling.
      EXPECT_EQ(display.ShownPixel(400, 300), colour);
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
#endif
