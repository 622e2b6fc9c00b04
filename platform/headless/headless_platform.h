// The headless backend: no window system at all. Input comes from a script of
// events at virtual times, time from the virtual clock (waiting for a message
// moves the clock to the next scripted event or timer tick), and recorders
// keep what the program asked of the platform: pages opened, cursor warps and
// visibility, timer starts and stops and the ticks signalled, window calls.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/input.h"

class HeadlessPlatform final : public PlatformBackend {
 public:
  // Without a virtual clock the real one is used and Wait sleeps for real.
  explicit HeadlessPlatform(VirtualClock* clock = nullptr) : clock_(clock) {}

  // ---- The script: each event enters the queue once the clock reaches atMs ----
  void ScriptKey(uint32_t atMs, uint32_t vk, int down);
  void ScriptKeyPress(uint32_t atMs, uint32_t vk);  // down then up at the same time
  void ScriptChar(uint32_t atMs, uint32_t ch);
  void ScriptMouseMove(uint32_t atMs, int x, int y);
  void ScriptButton(uint32_t atMs, MouseButton button, int down, int x, int y);
  void ScriptActivate(uint32_t atMs, int active);
  void ScriptClose(uint32_t atMs);
  void ScriptExpose(uint32_t atMs);
  size_t ScriptPending() const { return script_.size(); }

  // ---- Recorders ----
  struct TimerRecord {
    uint32_t window, id, period;
    bool running;
    uint64_t lastUs;     // when the current period began
    uint32_t signalled;  // periods reported to the queue
  };
  std::vector<std::string> pagesOpened;
  std::vector<std::pair<int, int>> warps;
  std::vector<int> cursorVisibility;  // each change, 1 shown, 0 hidden
  std::vector<WindowShowCommand> shows;
  std::vector<TimerRecord> timers;
  int textEntry = 0;
  int windowsCreated = 0, windowsDestroyed = 0, raises = 0;
  std::string title;
  WindowIcon icon;  // the last one the window was given
  int screenWidth = 0, screenHeight = 0;
  int urlResult = 1;         // what UrlOpen reports
  int urlOpenerReady = 1;    // what UrlOpenerReady reports
  int failWindowCreate = 0;  // 1: WindowCreate fails

  const TimerRecord* FindTimer(uint32_t window, uint32_t id) const;

  // ---- PlatformBackend ----
  int WindowCreate(const char* title, int screenWidth, int screenHeight) override;
  void WindowDestroy() override;
  void WindowShow(WindowShowCommand command) override;
  void WindowRaise() override;
  void WindowScreenSizeChanged(int screenWidth, int screenHeight) override;
  void WindowSetIcon(const WindowIcon& windowIcon) override { icon = windowIcon; }
  void Pump() override;
  int Wait() override;
  void TimerStart(uint32_t window, uint32_t id, uint32_t periodMs) override;
  void TimerStop(uint32_t window, uint32_t id) override;
  void CursorWarp(int x, int y) override;
  void CursorShow(int visible) override;
  void TextEntry(int on) override { textEntry = on; }
  int UrlOpenerReady(std::string* why) override;
  int UrlOpen(const char* url, std::string* why) override;

 private:
  enum class Kind { Key, Char, Move, Button, Activate, Close, Expose };
  struct Event {
    uint64_t atUs;
    Kind kind;
    uint32_t a;
    int down, x, y;
    MouseButton button;
  };
  void Add(uint32_t atMs, Kind kind, uint32_t a, int down, int x, int y, MouseButton b = MouseButton::Left);
  uint64_t NowUs() const;
  TimerRecord* Timer(uint32_t window, uint32_t id);

  VirtualClock* clock_;
  std::vector<Event> script_;  // kept in time order, stable for equal times
};

// The backend in place when none is installed: a headless one on the real
// clock with an empty script.
PlatformBackend& HeadlessDefaultBackend();
