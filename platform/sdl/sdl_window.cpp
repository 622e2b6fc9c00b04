#include "platform/sdl/sdl_window.h"

#include <atomic>

#include "platform/input.h"
#include "platform/messages.h"
#include "platform/sdl/sdl_x11_watch.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

constexpr unsigned kTimerSlots = 16;
constexpr uint32_t kInitFlags = SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS;

// One window timer. SDL runs the callback on its own thread; all it touches
// is the atomics and SDL_PushEvent. The slots live for the whole run, so a
// callback still in flight after SDL_RemoveTimer finds valid memory, and the
// generation tells the main thread its event is stale.
struct TimerSlot {
  std::atomic<uint32_t> generation{0};
  std::atomic<bool> queued{false};  // one tick event in SDL's queue at most
  uint32_t window = 0, id = 0;
  SDL_TimerID sdlId = 0;
  bool used = false;
};

TimerSlot g_timers[kTimerSlots];
uint32_t g_tickEvent = 0;  // SDL event type of our ticks
SdlEventHook g_hook = nullptr;
void* g_hookContext = nullptr;

Uint32 TimerCallback(Uint32 interval, void* param) {
  TimerSlot* slot = static_cast<TimerSlot*>(param);
  if (!slot->queued.exchange(true)) {
    SDL_Event e;
    SDL_zero(e);
    e.type = g_tickEvent;
    e.user.code = int(slot - g_timers);
    e.user.data1 = reinterpret_cast<void*>(uintptr_t(slot->generation.load()));
    if (SDL_PushEvent(&e) != 1) slot->queued.store(false);
  }
  return interval;
}

SdlWindowHook g_windowHook = nullptr;
void* g_windowHookContext = nullptr;

void NotifyWindow(SDL_Window* window) {
  if (g_windowHook) g_windowHook(window, g_windowHookContext);
}

class SdlPlatform final : public PlatformBackend {
 public:
  SDL_Window* window = nullptr;
  int screenW = 0, screenH = 0;

  int WindowCreate(const char* title, int w, int h) override {
    if (window) return 0;
    // The game always runs full screen. The window starts at the desktop's
    // size as well, so a display without a window manager to honour the
    // full-screen request still shows the whole picture, not a corner of it.
    int cw = w, ch = h;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
      cw = desktop.w;
      ch = desktop.h;
    }
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, cw, ch,
                              SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_SHOWN);
    if (!window) return 0;
    screenW = w;
    screenH = h;
    SdlX11WatchStart(window);
    NotifyWindow(window);
    return 1;
  }

  void WindowDestroy() override {
    if (!window) return;
    NotifyWindow(nullptr);
    SDL_DestroyWindow(window);
    window = nullptr;
  }

  void WindowShow(WindowShowCommand command) override {
    if (!window) return;
    if (command == WindowShowCommand::Minimize) {
      SDL_MinimizeWindow(window);
    } else {
      SDL_RestoreWindow(window);
      SDL_RaiseWindow(window);
    }
  }

  void WindowRaise() override { WindowShow(WindowShowCommand::Restore); }

  void WindowSetIcon(const WindowIcon& icon) override {
    if (!window) return;
    // SDL copies the pixels; the surface only lends them for the call.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon.argb), icon.width, icon.height,
                                                        32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_SetWindowIcon(window, s);
    SDL_FreeSurface(s);
  }

  void WindowScreenSizeChanged(int w, int h) override {
    screenW = w;
    screenH = h;
  }

  void Pump() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (g_hook) g_hook(e, g_hookContext);
      SdlX11WatchEvent(e);
      Convert(e);
    }
  }

  int Wait() override {
    // The tick wakes us at least every period; the cap keeps front requests
    // of a second copy served while no timer runs.
    SDL_WaitEventTimeout(nullptr, 250);
    return 1;
  }

  void TimerStart(uint32_t w, uint32_t id, uint32_t periodMs) override {
    TimerStop(w, id);
    for (TimerSlot& t : g_timers) {
      if (t.used) continue;
      t.used = true;
      t.window = w;
      t.id = id;
      t.generation.fetch_add(1);
      t.queued.store(false);
      t.sdlId = SDL_AddTimer(periodMs, &TimerCallback, &t);
      if (!t.sdlId) t.used = false;
      return;
    }
  }

  void TimerStop(uint32_t w, uint32_t id) override {
    for (TimerSlot& t : g_timers) {
      if (!t.used || t.window != w || t.id != id) continue;
      SDL_RemoveTimer(t.sdlId);
      t.generation.fetch_add(1);
      t.used = false;
      t.sdlId = 0;
    }
  }

  void CursorWarp(int x, int y) override {
    if (!window) return;
    int wx, wy;
    SDL_Renderer* r = SDL_GetRenderer(window);
    int lw = 0, lh = 0;
    if (r) SDL_RenderGetLogicalSize(r, &lw, &lh);
    if (r && lw > 0) {
      SDL_RenderLogicalToWindow(r, float(x) + 0.5f, float(y) + 0.5f, &wx, &wy);
    } else {
      int ww, wh;
      SDL_GetWindowSize(window, &ww, &wh);
      SdlScreenToWindow(ww, wh, screenW, screenH, x, y, &wx, &wy);
    }
    // The window system reports the warp back as motion to the window pixel
    // the pointer went to, and at most scales that pixel maps back into a
    // neighbouring game pixel. That one position is taken for the warp's
    // own, so the echo is no move; it waits until it is seen, since motion
    // that was already under way may come first.
    warp.pending = true;
    warp.x = x;
    warp.y = y;
    if (r && lw > 0) {
      float fx = 0, fy = 0;
      SDL_RenderWindowToLogical(r, wx, wy, &fx, &fy);
      warp.echoX = int(fx);  // truncated, as SDL maps the event itself
      warp.echoY = int(fy);
    } else {
      int ww, wh;
      SDL_GetWindowSize(window, &ww, &wh);
      SdlWindowToScreen(ww, wh, screenW, screenH, wx, wy, &warp.echoX, &warp.echoY);
    }
    SDL_WarpMouseInWindow(window, wx, wy);
  }

  void CursorShow(int visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

  void TextEntry(int on) override {
    if (on)
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
  }

  int UrlOpenerReady(std::string* why) override { return DesktopOpenerFound(why); }
  int UrlOpen(const char* url, std::string* why) override { return DesktopOpen(url, why); }

 private:
  // Window pixels of an event to game-screen pixels (clamped later).
  void ToScreen(int x, int y, int* sx, int* sy) const {
    SDL_Renderer* r = SDL_GetRenderer(window);
    int lw = 0, lh = 0;
    if (r) SDL_RenderGetLogicalSize(r, &lw, &lh);
    if (r && lw > 0) {  // SDL's renderer already mapped the event
      *sx = x;
      *sy = y;
      return;
    }
    int ww, wh;
    SDL_GetWindowSize(window, &ww, &wh);
    SdlWindowToScreen(ww, wh, screenW, screenH, x, y, sx, sy);
  }

  // Pointer positions of events, with the echo of the last warp put back
  // where the warp asked for.
  void PointerToScreen(int x, int y, int* sx, int* sy) {
    ToScreen(x, y, sx, sy);
    if (warp.pending && *sx == warp.echoX && *sy == warp.echoY) {
      warp.pending = false;
      *sx = warp.x;
      *sy = warp.y;
    }
  }

  struct WarpEcho {
    bool pending = false;
    int x = 0, y = 0;          // where the warp went, in game-screen pixels
    int echoX = 0, echoY = 0;  // where its echo will map to
  } warp;

  static void PostText(const char* text) {
    // UTF-8 to character codes; only those a byte can carry reach the game.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
      uint32_t c = *p++;
      int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      if (c >= 0x80 && c < 0xC0) continue;  // a stray continuation byte
      c &= more == 3 ? 0x07u : more == 2 ? 0x0Fu : more == 1 ? 0x1Fu : 0x7Fu;
      for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3Fu);
      if (more == 0 && c >= 32 && c < 256 && c != 127) InputPostChar(c);
    }
  }

  void Convert(const SDL_Event& e) {
    if (e.type == g_tickEvent && g_tickEvent != 0) {
      unsigned index = unsigned(e.user.code);
      if (index >= kTimerSlots) return;
      TimerSlot& t = g_timers[index];
      t.queued.store(false);
      if (t.used && uintptr_t(e.user.data1) == t.generation.load()) TimerSignal(t.window, t.id);
      return;
    }
    if (!window) return;
    uint32_t ownId = SDL_GetWindowID(window);
    switch (e.type) {
      case SDL_QUIT:
        // With SDL's signal handlers off and the close button no longer
        // doubled as a quit, this is the system asking the program to end.
        SessionEndRequest(SessionEnd::Asked);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID != ownId) break;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: InputPostClose(); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: InputPostActivate(1); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: InputPostActivate(0); break;
          case SDL_WINDOWEVENT_EXPOSED: InputPostPaint(); break;
          case SDL_WINDOWEVENT_MINIMIZED:
            WindowNoteMinimized(1);
            InputPostSize(screenW, screenH);
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
            WindowNoteMinimized(0);
            InputPostSize(screenW, screenH);
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED: InputPostSize(screenW, screenH); break;
          default: break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.windowID != ownId && e.key.windowID != 0) break;
        uint32_t vk = SdlKeyToVirtualKey(e.key.keysym);
        if (vk) InputPostKey(vk, e.type == SDL_KEYDOWN, e.key.repeat);
        break;
      }
      case SDL_TEXTINPUT:
        PostText(e.text.text);
        break;
      case SDL_MOUSEMOTION: {
        if (e.motion.windowID != ownId || e.motion.which == SDL_TOUCH_MOUSEID) break;
        int x, y;
        PointerToScreen(e.motion.x, e.motion.y, &x, &y);
        InputPostMouseMove(x, y);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.windowID != ownId || e.button.which == SDL_TOUCH_MOUSEID) break;
        MouseButton b;
        if (e.button.button == SDL_BUTTON_LEFT)
          b = MouseButton::Left;
        else if (e.button.button == SDL_BUTTON_RIGHT)
          b = MouseButton::Right;
        else if (e.button.button == SDL_BUTTON_MIDDLE)
          b = MouseButton::Middle;
        else
          break;
        int x, y;
        PointerToScreen(e.button.x, e.button.y, &x, &y);
        InputPostButton(b, e.type == SDL_MOUSEBUTTONDOWN, x, y);
        break;
      }
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        InputPostPaint();
        break;
      default:
        break;
    }
  }
};

SdlPlatform* g_sdl = nullptr;

// Whether the video driver SDL settled on shows nothing (its drivers for
// tests), and nobody asked for it by name: SDL falls back to those when no
// real display can be reached, and the game would run unseen.
bool OnlyAnUnseenDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0)) return false;
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);  // the variable of that name as well
  if (!asked) return true;
  // The hint may name several drivers, comma-separated, tried in order.
  const size_t n = SDL_strlen(driver);
  for (const char* p = asked; *p;) {
    const char* end = SDL_strchr(p, ',');
    const size_t len = end ? size_t(end - p) : SDL_strlen(p);
    if (len == n && SDL_strncasecmp(p, driver, n) == 0) return false;
    if (!end) break;
    p = end + 1;
  }
  return true;
}

}  // namespace

int SdlPlatformInit() {
  if (g_sdl) return 1;
  // A termination signal is the session ending, which the program hears of
  // itself (SessionSignalsWatch), not a close request; the close button
  // stays the window's own (during play it opens the pause menu).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(kInitFlags) != 0) return 0;
  if (OnlyAnUnseenDriver()) {
    SDL_QuitSubSystem(kInitFlags);
    SDL_SetError("no display to open: DISPLAY (or WAYLAND_DISPLAY) is unset or names none that answers");
    return 0;
  }
  if (g_tickEvent == 0) {
    uint32_t type = SDL_RegisterEvents(1);
    if (type == uint32_t(-1)) {
      SDL_QuitSubSystem(kInitFlags);
      return 0;
    }
    g_tickEvent = type;
  }
  g_sdl = new SdlPlatform;
  PlatformBackendInstall(g_sdl);
  // SDL starts with text input on; the game window takes keys only until a
  // text field asks for text.
  g_sdl->TextEntry(InputTextEntryOn());
  return 1;
}

void SdlPlatformShutdown() {
  if (!g_sdl) return;
  for (TimerSlot& t : g_timers) {
    if (!t.used) continue;
    SDL_RemoveTimer(t.sdlId);
    t.generation.fetch_add(1);
    t.used = false;
  }
  g_sdl->WindowDestroy();
  SdlX11WatchStop();
  PlatformBackendInstall(nullptr);
  delete g_sdl;
  g_sdl = nullptr;
  SDL_QuitSubSystem(kInitFlags);
}

SDL_Window* SdlMainWindow() { return g_sdl ? g_sdl->window : nullptr; }

void SdlSetWindowHook(SdlWindowHook hook, void* context) {
  g_windowHook = hook;
  g_windowHookContext = context;
  if (SDL_Window* w = SdlMainWindow()) NotifyWindow(w);
}

void SdlSetEventHook(SdlEventHook hook, void* context) {
  g_hook = hook;
  g_hookContext = context;
}
