// The SDL backend without a display: SDL's offscreen (or dummy) video driver.
#ifdef KESTRO_HAVE_SDL
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/sdl/sdl_window.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

std::vector<PlatformMessage> g_got;

LResult SmokeProc(WindowId w, uint32_t m, WParam wp, LParam lp) {
  PlatformMessage msg;
  msg.window = w;
  msg.message = m;
  msg.wParam = wp;
  msg.lParam = lp;
  g_got.push_back(msg);
  return m == WM_CLOSE ? 0 : DefaultWindowProc(w, m, wp, lp);
}

size_t Count(uint32_t message) {
  size_t n = 0;
  for (const PlatformMessage& m : g_got) n += m.message == message;
  return n;
}

void Drain() {
  PlatformMessage m;
  while (PeekMessage(&m, PM_REMOVE)) DispatchMessage(m);
}

class SdlSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    ClockInstall(nullptr);
    PlatformReset();
    g_got.clear();
    bool up = false;
    for (const char* driver : {"offscreen", "dummy"}) {
      setenv("SDL_VIDEODRIVER", driver, 1);
      if (SdlPlatformInit()) {
        up = true;
        break;
      }
    }
    if (!up) GTEST_SKIP() << "SDL video cannot start here: " << SDL_GetError();
  }
  void TearDown() override {
    WindowDestroy(kMainWindow);
    SdlPlatformShutdown();
    SystemReset();
    PlatformReset();
  }
};

}  // namespace

TEST_F(SdlSmoke, WindowMessagesAndTimer) {
  ASSERT_EQ(WindowCreate("Kestro smoke", 800, 600, &SmokeProc), 1);
  ASSERT_NE(SdlMainWindow(), nullptr);
  EXPECT_EQ(Count(WM_CREATE), 1u);

  // Posted messages come back through SDL's pump.
  ASSERT_EQ(PostMessage(kMainWindow, WM_USER + 5, 42, 7), 1);
  Drain();
  ASSERT_EQ(Count(WM_USER + 5), 1u);
  EXPECT_EQ(Count(WM_ACTIVATEAPP), 1u);

  // SDL events become messages: a key and a close request.
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_KEYDOWN;
  e.key.windowID = SDL_GetWindowID(SdlMainWindow());
  e.key.keysym.scancode = SDL_SCANCODE_PAUSE;
  e.key.keysym.sym = SDLK_PAUSE;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  InputTextEntry(1);
  SDL_zero(e);
  e.type = SDL_TEXTINPUT;
  e.text.windowID = SDL_GetWindowID(SdlMainWindow());
  SDL_strlcpy(e.text.text, "a\xC3\xA9\xE2\x82\xAC", sizeof e.text.text);  // a, e acute, euro sign
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  // The window's close button is the window's request; SDL's quit is the
  // system asking the program to end, not a second close.
  SDL_zero(e);
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(SdlMainWindow());
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  SDL_zero(e);
  e.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  Drain();
  std::vector<WParam> chars;
  for (const PlatformMessage& m : g_got)
    if (m.message == WM_CHAR) chars.push_back(m.wParam);
  EXPECT_EQ(chars, (std::vector<WParam>{'a', 0xE9}));
  ASSERT_EQ(Count(WM_KEYDOWN), 1u);
  for (const PlatformMessage& m : g_got) {
    if (m.message == WM_KEYDOWN) {
      EXPECT_EQ(m.wParam, VK_PAUSE);
    }
  }
  EXPECT_EQ(Count(WM_CLOSE), 1u);
  ASSERT_EQ(Count(WM_ENDSESSION), 1u);
  for (const PlatformMessage& m : g_got) {
    if (m.message == WM_ENDSESSION) {
      EXPECT_EQ(SessionEnd(m.lParam), SessionEnd::Asked);
    }
  }

  // SDL's timer: ticks arrive, and a long stall leaves only one waiting.
  ASSERT_EQ(TimerStart(kMainWindow, 1, 50), 1);
  PlatformMessage m;
  uint32_t start = PlatformTickCount();
  int ticks = 0;
  while (ticks < 2 && PlatformTickCount() - start < 5000) {
    if (!PeekMessage(&m, PM_REMOVE)) {
      SDL_Delay(2);
      continue;
    }
    if (m.message == WM_TIMER) ++ticks;
    DispatchMessage(m);
  }
  EXPECT_EQ(ticks, 2);
  PlatformSleep(400);
  g_got.clear();
  Drain();
  EXPECT_EQ(Count(WM_TIMER), 1u);
  TimerStop(kMainWindow, 1);

  // A warp is no move.
  g_got.clear();
  CursorSetPos(400, 300);
  Drain();
  EXPECT_EQ(Count(WM_MOUSEMOVE), 0u);
  int x, y;
  CursorGetPos(&x, &y);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
}

TEST_F(SdlSmoke, TheEchoOfAWarpIsNoMoveAtAnyScale) {
  // A window system reports a warp back as pointer motion at the window
  // pixel the pointer went to; mapped back through the renderer's scaling,
  // that pixel can fall into the neighbouring game pixel.
  ASSERT_EQ(WindowCreate("Kestro warp", 800, 600, &SmokeProc), 1);
  SDL_Window* window = SdlMainWindow();
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // the surface in memory, as the display tests have it
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> owned(
      SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE), &SDL_DestroyRenderer);
  SDL_Renderer* renderer = owned.get();
  if (!renderer) GTEST_SKIP() << "no renderer: " << SDL_GetError();
  for (int logical : {640, 800, 1024}) {
    const int w = logical, h = logical * 3 / 4;
    WindowSetScreenSize(w, h);
    SDL_RenderSetLogicalSize(renderer, w, h);
    Drain();
    for (int y = 0; y < h; y += 7) {
      const int x = (y * 5) % w;
      g_got.clear();
      CursorSetPos(x, y);
      int wx = 0, wy = 0;
      SDL_GetMouseState(&wx, &wy);  // where the warp put the pointer
      SDL_Event e;
      SDL_zero(e);
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = SDL_GetWindowID(window);
      e.motion.x = wx;
      e.motion.y = wy;
      ASSERT_EQ(SDL_PushEvent(&e), 1);
      Drain();
      int cx, cy;
      CursorGetPos(&cx, &cy);
      ASSERT_EQ(Count(WM_MOUSEMOVE), 0u) << logical << ": warp to " << x << "," << y << " came back as " << cx << "," << cy;
      ASSERT_EQ(cx, x);
      ASSERT_EQ(cy, y);
    }
  }
}

// Without a display SDL falls back to a driver that shows nothing; the game
// must not start on it unseen, though a test may still ask for it by name.
TEST(SdlVideoDriver, AnUnseenDriverOnlyWhenAskedFor) {
  PlatformReset();
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  } saved[] = {{"DISPLAY", "", false}, {"WAYLAND_DISPLAY", "", false}, {"SDL_VIDEODRIVER", "", false}};
  for (Saved& v : saved) {
    if (const char* now = std::getenv(v.name)) v.value = now, v.set = true;
    unsetenv(v.name);
  }
  struct Case {
    const char* driver;  // null: nothing asked for
    bool starts;
  };
  for (const Case& c : {Case{nullptr, false}, Case{"offscreen", true}, Case{"x11,OFFSCREEN", true}}) {
    if (c.driver)
      setenv("SDL_VIDEODRIVER", c.driver, 1);
    else
      unsetenv("SDL_VIDEODRIVER");
    const int up = SdlPlatformInit();
    const char* driver = up ? SDL_GetCurrentVideoDriver() : nullptr;
    const std::string error = up ? "" : SDL_GetError();
    SdlPlatformShutdown();
    if (!c.starts && up && SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0)
      continue;  // this machine has a display of another kind (a console's)
    EXPECT_EQ(up, c.starts ? 1 : 0) << (c.driver ? c.driver : "no driver asked for") << ": " << error;
    if (!up) {
      EXPECT_FALSE(error.empty());
    }
  }
  for (const Saved& v : saved) {
    if (v.set)
      setenv(v.name, v.value.c_str(), 1);
    else
      unsetenv(v.name);
  }
  PlatformReset();
}

TEST(SdlMapping, LetterboxRoundTripsAndClampsOutside) {
  struct Case {
    int ww, wh, sw, sh;
  };
  const Case cases[] = {{1920, 1080, 800, 600}, {1280, 1024, 640, 480}, {800, 600, 800, 600}, {1366, 768, 800, 600}};
  for (const Case& c : cases) {
    for (int sx : {0, 1, c.sw / 2, c.sw - 1}) {
      for (int sy : {0, c.sh / 3, c.sh - 1}) {
        int wx, wy, bx, by;
        SdlScreenToWindow(c.ww, c.wh, c.sw, c.sh, sx, sy, &wx, &wy);
        EXPECT_GE(wx, 0);
        EXPECT_LT(wx, c.ww);
        SdlWindowToScreen(c.ww, c.wh, c.sw, c.sh, wx, wy, &bx, &by);
        EXPECT_EQ(bx, sx) << c.ww << "x" << c.wh;
        EXPECT_EQ(by, sy) << c.ww << "x" << c.wh;
      }
    }
  }
  // 800 x 600 centred on 1920 x 1080 at scale 1.8: the bars are outside.
  int sx, sy;
  SdlWindowToScreen(1920, 1080, 800, 600, 0, 0, &sx, &sy);
  EXPECT_LT(sx, 0);
  SdlWindowToScreen(1920, 1080, 800, 600, 1919, 1079, &sx, &sy);
  EXPECT_GT(sx, 799);  // beyond the screen; the input layer clamps
  EXPECT_EQ(sy, 599);
}

TEST(SdlMapping, KeysBecomeTheProgramsVirtualKeys) {
  struct Case {
    SDL_Scancode sc;
    SDL_Keycode sym;
    uint32_t vk;
  };
  const Case cases[] = {
      {SDL_SCANCODE_RETURN, SDLK_RETURN, VK_RETURN},  {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, VK_ESCAPE},
      {SDL_SCANCODE_PAUSE, SDLK_PAUSE, VK_PAUSE},     {SDL_SCANCODE_F1, SDLK_F1, VK_F1},
      {SDL_SCANCODE_F4, SDLK_F4, VK_F4},              {SDL_SCANCODE_F12, SDLK_F12, VK_F12},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, VK_SPACE},     {SDL_SCANCODE_TAB, SDLK_TAB, VK_TAB},
      {SDL_SCANCODE_UP, SDLK_UP, VK_UP},              {SDL_SCANCODE_DOWN, SDLK_DOWN, VK_DOWN},
      {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, VK_SHIFT},   {SDL_SCANCODE_RALT, SDLK_RALT, VK_MENU},
      {SDL_SCANCODE_Z, SDLK_y, 'Y'},  // a German layout: the letter printed on the key
      {SDL_SCANCODE_5, SDLK_5, '5'},                  {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, VK_RETURN},
      {SDL_SCANCODE_KP_0, SDLK_KP_0, VK_NUMPAD0},     {SDL_SCANCODE_KP_9, SDLK_KP_9, VK_NUMPAD0 + 9},
      {SDL_SCANCODE_Q, SDL_Keycode(0x439), 'Q'},  // a Cyrillic layout: by the key's place
      {SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, 0},
  };
  for (const Case& c : cases) {
    SDL_Keysym k;
    SDL_zero(k);
    k.scancode = c.sc;
    k.sym = c.sym;
    EXPECT_EQ(SdlKeyToVirtualKey(k), c.vk) << SDL_GetScancodeName(c.sc);
  }
}
#endif
