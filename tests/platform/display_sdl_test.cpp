// The SDL display device on SDL's offscreen video driver: every mode is
// offered, each format reaches the screen in its true colours.
#ifdef KESTRO_HAVE_SDL
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/messages.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_window.h"
#include "platform/window.h"

namespace {

class DisplaySdl : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL video cannot start: " << SDL_GetError();
    window_ = SDL_CreateWindow("test", 0, 0, 800, 600, SDL_WINDOW_HIDDEN);
    if (!window_) GTEST_SKIP() << "no SDL window: " << SDL_GetError();
    display_ = new SdlDisplay(window_);
    if (!display_->Open()) GTEST_SKIP() << "no SDL renderer: " << SDL_GetError();
  }
  void TearDown() override {
    delete display_;
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // The colour at the middle of what the renderer shows.
  uint32_t ShownCentre() {
    EXPECT_EQ(display_->DrawFrame(), 1);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(display_->Renderer(), &w, &h);
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    EXPECT_EQ(SDL_RenderReadPixels(display_->Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4), 0)
        << SDL_GetError();
    return pixels[size_t(h / 2) * size_t(w) + size_t(w / 2)] & 0xFFFFFF;
  }
  SDL_Window* window_ = nullptr;
  SdlDisplay* display_ = nullptr;
};

int Count(const DisplayModeDesc& mode, void* context) {
  auto* seen = static_cast<std::vector<int>*>(context);
  seen->push_back(mode.width * 100 + DisplayModeDepth(mode));
  return 1;
}

}  // namespace

TEST_F(DisplaySdl, OffersEveryModeInSoftware) {
  std::vector<int> seen;
  ASSERT_EQ(display_->EnumerateModes(Count, &seen), 1);
  EXPECT_EQ(seen.size(), 15u);
  for (int width : {640, 800, 1024})
    for (int depth : {8, 15, 16, 24, 32}) {
      EXPECT_NE(std::find(seen.begin(), seen.end(), width * 100 + depth), seen.end());
      ASSERT_EQ(display_->SetMode(width, width * 3 / 4, depth), 1);
    }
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
  const Case cases[] = {
      {1280, 1024, {640, 800, 1024}}, {1024, 768, {640, 800, 1024}}, {1366, 720, {640, 800}},
      {1023, 768, {640, 800}},        {800, 600, {640, 800}},        {640, 480, {640}},
      {639, 480, {}},                 {0, 0, {640, 800, 1024}},  // size unknown
  };
  for (const Case& c : cases) {
    std::vector<int> widths;
    for (const DisplayModeDesc& m : SdlDisplay::ModesFitting(c.w, c.h)) {
      EXPECT_EQ(m.height, m.width * 3 / 4);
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
      display_->GetSystemPalette(palette);
      palette[77] = DisplayPaletteEntry{0x20, 0x40, 0x60, 0};
      ASSERT_EQ(display_->CreatePalette(palette), 1);
      ASSERT_EQ(display_->AttachPalette(), 1);
    }
    DisplayLockInfo lock;
    ASSERT_EQ(display_->Lock(&lock), 1);
    for (int y = 0; y < lock.height; ++y)
      for (int x = 0; x < lock.width; ++x)
        std::memcpy(lock.pixels + y * lock.pitch + x * int(c.pixel.size()), c.pixel.data(), c.pixel.size());
    ASSERT_EQ(display_->Unlock(), 1);
    ASSERT_EQ(display_->Flip(), 1);
    EXPECT_EQ(ShownCentre(), c.shown);

    std::vector<uint8_t> rgb(640 * 480 * 3);
    ASSERT_EQ(display_->CaptureRgb(rgb.data(), 640, 480, 640 * 3), 1);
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
  EXPECT_EQ(ShownCentre(), 0u);
  ASSERT_EQ(display_->SetPaletteEntries(0, 1, &white), 1);
  EXPECT_EQ(ShownCentre(), 0xFFFFFFu);
}

TEST_F(DisplaySdl, PagesPersistAndARenderResetIsALostSurface) {
  ASSERT_EQ(display_->SetMode(800, 600, 16), 1);
  ASSERT_EQ(display_->CreateFlipChain(1, 1), 1);
  DisplayLockInfo lock;
  ASSERT_EQ(display_->Lock(&lock), 1);
  uint8_t* first = lock.pixels;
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
  other.type = SDL_KEYDOWN;
  SdlDisplay::EventHook(other, display_);
  EXPECT_EQ(display_->IsLost(), 0);
  SDL_Event reset{};
  reset.type = SDL_RENDER_TARGETS_RESET;
  SdlDisplay::EventHook(reset, display_);
  EXPECT_EQ(display_->IsLost(), 1);
  EXPECT_EQ(display_->Lock(&lock), 0);
  ASSERT_EQ(display_->Restore(), 1);
  ASSERT_EQ(display_->Lock(&lock), 1);
  display_->Unlock();
  EXPECT_EQ(display_->Flip(), 1);

  // Handed to a dialog, the device shows what the dialog painter gives it.
  std::vector<uint8_t> rgb(800 * 600 * 3, 0x80);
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
  EXPECT_EQ(display.Open(), 0);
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
  WindowDestroy(kMainWindow);
  EXPECT_EQ(display.Window(), nullptr);
  EXPECT_EQ(display.Renderer(), nullptr) << "closed before the window went";
  SdlSetWindowHook(nullptr, nullptr);
  SdlPlatformShutdown();
  PlatformReset();
}
#endif
