/*
 * Turns a time-ordered script of events and a list of timers into queued messages once the clock
 * reaches them. Pump delivers what is due, and Wait moves a virtual clock forward, or sleeps on
 * the real one, so that a later Pump finds the next item. The window, cursor and URL calls record
 * what was asked and give back results a test can set; showing or raising the window also posts an
 * activation.
 */
#include "platform/headless/headless_platform.h"

#include <algorithm>

#include "platform/messages.h"

void HeadlessPlatform::Add(uint32_t atMs, Kind kind, uint32_t a, int down, int x, int y, MouseButton b) {
  // Widened before the multiplication, because milliseconds times 1000 would overflow 32 bits
  // after about 71 minutes.
  Event e{uint64_t(atMs) * 1000, kind, a, down, x, y, b};
  // upper_bound finds the place after events of equal time, so a key press keeps its down before
  // its up. With events at 10, 20 and 20 ms, a new one at 20 goes to index 3.
  auto at = std::upper_bound(script_.begin(), script_.end(), e.atUs,
                             [](uint64_t t, const Event& ev) { return t < ev.atUs; });
  script_.insert(at, e);
}

void HeadlessPlatform::ScriptKey(uint32_t atMs, uint32_t vk, int down) { Add(atMs, Kind::Key, vk, down, 0, 0); }
void HeadlessPlatform::ScriptKeyPress(uint32_t atMs, uint32_t vk) {
  ScriptKey(atMs, vk, 1);
  ScriptKey(atMs, vk, 0);
}
void HeadlessPlatform::ScriptChar(uint32_t atMs, uint32_t ch) { Add(atMs, Kind::Char, ch, 0, 0, 0); }
void HeadlessPlatform::ScriptMouseMove(uint32_t atMs, int x, int y) { Add(atMs, Kind::Move, 0, 0, x, y); }
void HeadlessPlatform::ScriptButton(uint32_t atMs, MouseButton button, int down, int x, int y) {
  Add(atMs, Kind::Button, 0, down, x, y, button);
}
void HeadlessPlatform::ScriptActivate(uint32_t atMs, int active) { Add(atMs, Kind::Activate, 0, active, 0, 0); }
void HeadlessPlatform::ScriptClose(uint32_t atMs) { Add(atMs, Kind::Close, 0, 0, 0, 0); }
void HeadlessPlatform::ScriptExpose(uint32_t atMs) { Add(atMs, Kind::Expose, 0, 0, 0, 0); }

uint64_t HeadlessPlatform::NowUs() const {
  if (clock_) return clock_->NowMicroseconds();
  PlatformClock& c = Clock();
  uint64_t f = c.PerfFrequency();
  uint64_t t = c.PerfCounter();
  // Whole seconds and the remainder are converted apart, so that a large counter does not overflow
  // when multiplied. With f = 3 and t = 10 this gives 3000000 + 333333 microseconds.
  return f == 0 ? 0 : (t / f) * 1000000u + (t % f) * 1000000u / f;
}

// The pointer holds only until timers grows, since push_back may move the records.
HeadlessPlatform::TimerRecord* HeadlessPlatform::Timer(uint32_t window, uint32_t id) {
  for (TimerRecord& t : timers)
    if (t.window == window && t.id == id) return &t;
  return nullptr;
}

const HeadlessPlatform::TimerRecord* HeadlessPlatform::FindTimer(uint32_t window, uint32_t id) const {
  for (const TimerRecord& t : timers)
    if (t.window == window && t.id == id) return &t;
  return nullptr;
}

int HeadlessPlatform::WindowCreate(const char* t, int w, int h) {
  // A failed creation leaves the counter, title and sizes as they were.
  if (failWindowCreate) return 0;
  ++windowsCreated;
  title = t ? t : "";
  screenWidth = w;
  screenHeight = h;
  return 1;
}

void HeadlessPlatform::WindowDestroy() { ++windowsDestroyed; }

void HeadlessPlatform::WindowShow(WindowShowCommand command) {
  shows.push_back(command);
  // As on a desktop: a minimised window loses the focus, a restored one has it.
  InputPostActivate(command == WindowShowCommand::Minimize ? 0 : 1);
}

void HeadlessPlatform::WindowRaise() {
  ++raises;
  InputPostActivate(1);
}

void HeadlessPlatform::WindowScreenSizeChanged(int w, int h) {
  screenWidth = w;
  screenHeight = h;
}

void HeadlessPlatform::Pump() {
  uint64_t now = NowUs();
  size_t n = 0;
  while (n < script_.size() && script_[n].atUs <= now) ++n;
  // Take the due events out first: queueing them may run no code of ours,
  // but a test may script more from inside a procedure.
  std::vector<Event> due(script_.begin(), script_.begin() + long(n));
  script_.erase(script_.begin(), script_.begin() + long(n));
  for (const Event& e : due) {
    switch (e.kind) {
      case Kind::Key: InputPostKey(e.a, e.down, 0); break;
      case Kind::Char: InputPostChar(e.a); break;
      case Kind::Move: InputPostMouseMove(e.x, e.y); break;
      case Kind::Button: InputPostButton(e.button, e.down, e.x, e.y); break;
      case Kind::Activate: InputPostActivate(e.down); break;
      case Kind::Close: InputPostClose(); break;
      case Kind::Expose: InputPostPaint(); break;
    }
  }
  // TimerSignal only sets a flag in the message layer, so the list cannot change during this loop.
  for (TimerRecord& t : timers) {
    if (!t.running) continue;
    uint64_t period = uint64_t(t.period) * 1000;
    // The period must not be zero, as it divides below. With a period of 100 ms begun at 0 and a
    // clock at 350 ms, one tick is signalled and lastUs becomes 300 ms, so the next is due at 400
    // and the timer does not drift.
    if (now - t.lastUs < period) continue;
    // However many periods went by, the queue hears of one.
    t.lastUs += (now - t.lastUs) / period * period;
    ++t.signalled;
    TimerSignal(t.window, t.id);
  }
}

int HeadlessPlatform::Wait() {
  uint64_t now = NowUs();
  bool any = false;
  uint64_t next = UINT64_MAX;
  if (!script_.empty()) {
    any = true;
    next = script_.front().atUs;
  }
  for (const TimerRecord& t : timers) {
    if (!t.running) continue;
    any = true;
    next = std::min(next, t.lastUs + uint64_t(t.period) * 1000);
  }
  // With no scripted event and no running timer nothing can ever come due; the 0 tells WaitMessage
  // to stop waiting.
  if (!any) return 0;
  if (next > now) {
    // The real sleep is rounded up to whole milliseconds (1500 us becomes 2 ms) and capped at one
    // second; WaitMessage pumps and calls again if that was too short.
    if (clock_)
      clock_->AdvanceMicroseconds(next - now);
    else
      PlatformSleep(uint32_t(std::min<uint64_t>((next - now + 999) / 1000, 1000)));
  }
  return 1;
}

void HeadlessPlatform::TimerStart(uint32_t window, uint32_t id, uint32_t periodMs) {
  TimerRecord* t = Timer(window, id);
  if (!t) {
    timers.push_back(TimerRecord{window, id, periodMs, true, 0, 0});
    t = &timers.back();
  }
  // A restart reuses the record: the period begins anew, but the signalled count carries on.
  t->period = periodMs;
  t->running = true;
  t->lastUs = NowUs();
}

void HeadlessPlatform::TimerStop(uint32_t window, uint32_t id) {
  // The record stays in the list, so FindTimer still shows a stopped timer and its count.
  if (TimerRecord* t = Timer(window, id)) t->running = false;
}

void HeadlessPlatform::CursorWarp(int x, int y) { warps.emplace_back(x, y); }

void HeadlessPlatform::CursorShow(int visible) { cursorVisibility.push_back(visible ? 1 : 0); }

int HeadlessPlatform::UrlOpenerReady(std::string* why) {
  // The reason is written only when the answer is no, and then why must not be null.
  if (!urlOpenerReady) *why = "no opener (headless)";
  return urlOpenerReady;
}

int HeadlessPlatform::UrlOpen(const char* url, std::string* why) {
  pagesOpened.emplace_back(url ? url : "");
  if (!urlResult) *why = "the opener failed (headless)";
  return urlResult;
}

PlatformBackend& HeadlessDefaultBackend() {
  static HeadlessPlatform backend;
  return backend;
}
