/*
 * Implements the real clock on the system's monotonic clock, read in nanoseconds, and holds the
 * pointer to the clock in use.
 */
#include "platform/clock.h"

#include <time.h>

namespace {

class RealClock final : public PlatformClock {
 public:
  uint32_t TickCount() override { return uint32_t(Now() / 1000000u); }
  uint64_t PerfCounter() override { return Now(); }
  uint64_t PerfFrequency() override { return 1000000000u; }
  void Sleep(uint32_t milliseconds) override {
    timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep writes the time still left into ts, so the loop sleeps only the
    // remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
  }

 private:
  static uint64_t Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
  }
};

RealClock g_realClock;
PlatformClock* g_clock = &g_realClock;

}  // namespace

PlatformClock& Clock() { return *g_clock; }
void ClockInstall(PlatformClock* clock) { g_clock = clock ? clock : &g_realClock; }
