#include "platform/sdl/sdl_x11_watch.h"

#include <SDL_syswm.h>

#include "platform/system.h"

#if defined(SDL_VIDEO_DRIVER_X11) && defined(KESTRO_HAVE_X11)

namespace {

struct X11Watch {
  Display* display = nullptr;
  SDL_Window* window = nullptr;
  bool lost = false;
  XErrorHandler previousError = nullptr;
  XIOErrorHandler previousIo = nullptr;
};

X11Watch g_watch;

// SDL makes the X window again when a renderer needs another kind (the old
// one is destroyed, and its end reported), so the id is asked for each time;
// asking makes no request to the server.
Window CurrentWindow() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!g_watch.window || !SDL_GetWindowWMInfo(g_watch.window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

void NoteLost() {
  if (g_watch.lost) return;
  g_watch.lost = true;
  SessionEndRequest(SessionEnd::WindowLost);
}

// Called by Xlib as it reads an error; it may make no request itself.
int OnError(Display* display, XErrorEvent* error) {
  if (g_watch.window) {
    // Once the window is gone every error is an echo of it (the renderer,
    // the window's own teardown): the game is on its way out anyway.
    if (g_watch.lost) return 0;
    const bool aboutOurs = error->resourceid != 0 && error->resourceid == CurrentWindow();
    // Drawing into it (core, shared memory and GLX requests) and asking
    // about it are refused as a bad window or drawable, or as the
    // extension's own error for one.
    if (aboutOurs && (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code >= 128)) {
      NoteLost();
      return 0;
    }
  }
  return g_watch.previousError ? g_watch.previousError(display, error) : 0;
}

int OnIoError(Display*) { SessionLost("the connection to the X server was lost"); }

}  // namespace

int SdlX11WatchStart(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  if (!g_watch.display) {
    g_watch.previousError = XSetErrorHandler(OnError);
    g_watch.previousIo = XSetIOErrorHandler(OnIoError);
  }
  g_watch.display = info.info.x11.display;
  g_watch.window = window;
  g_watch.lost = false;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return 1;
}

void SdlX11WatchEvent(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !g_watch.display || !event.syswm.msg) return;
  const SDL_SysWMmsg& msg = *event.syswm.msg;
  if (msg.subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = msg.msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == CurrentWindow()) NoteLost();
}

int SdlX11WindowLost() { return g_watch.lost ? 1 : 0; }

void SdlX11WatchStop() {
  if (!g_watch.display) return;
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  XSync(g_watch.display, False);
  XSetErrorHandler(g_watch.previousError);
  XSetIOErrorHandler(g_watch.previousIo);
  g_watch = X11Watch{};
}

#else

int SdlX11WatchStart(SDL_Window*) { return 0; }
void SdlX11WatchEvent(const SDL_Event&) {}
int SdlX11WindowLost() { return 0; }
void SdlX11WatchStop() {}

#endif
