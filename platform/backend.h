// What a platform backend (headless for tests, SDL for the game) supplies to
// the message, window, input and page services. The backend turns its own
// events into input through platform/input.h and signals timers through
// TimerSignal; everything above it is shared.
#pragma once
#include <cstdint>
#include <string>

enum class WindowShowCommand { Normal, Minimize, Restore };

// The picture the window system shows for the game's window (its title bar,
// the task bar): width x height pixels, 0xAARRGGBB, rows top first.
struct WindowIcon {
  int width = 0;
  int height = 0;
  const uint32_t* argb = nullptr;
};

class PlatformBackend {
 public:
  virtual ~PlatformBackend() = default;

  // The main window at game-screen size (pixels the game draws). 1 or 0.
  virtual int WindowCreate(const char* title, int screenWidth, int screenHeight) = 0;
  virtual void WindowDestroy() = 0;
  virtual void WindowShow(WindowShowCommand command) = 0;
  virtual void WindowRaise() = 0;  // to the front, restored when minimised
  virtual void WindowScreenSizeChanged(int screenWidth, int screenHeight) = 0;
  virtual void WindowSetIcon(const WindowIcon& icon) = 0;

  // Moves pending events of the backend into the queue; never blocks.
  virtual void Pump() = 0;
  // Blocks until something may have arrived. 0 when nothing ever can.
  virtual int Wait() = 0;

  virtual void TimerStart(uint32_t window, uint32_t id, uint32_t periodMs) = 0;
  virtual void TimerStop(uint32_t window, uint32_t id) = 0;

  // Cursor in game-screen pixels (already clamped).
  virtual void CursorWarp(int x, int y) = 0;
  virtual void CursorShow(int visible) = 0;

  // Text entry on: typed text arrives (and an input method may compose it);
  // off: keys only.
  virtual void TextEntry(int on) = 0;

  // 1 when pages can be opened at all; 0 with *why (never null) when there
  // is nothing to open them with.
  virtual int UrlOpenerReady(std::string* why) = 0;
  // Opens an https address in the user's browser. 1, or 0 with *why (never
  // null) saying what went wrong.
  virtual int UrlOpen(const char* url, std::string* why) = 0;
};

// The backend every service uses; null restores the built-in headless one.
// The caller keeps ownership.
void PlatformBackendInstall(PlatformBackend* backend);
PlatformBackend& Backend();
