// Time for the whole program: a wrapping millisecond tick count, a
// high-resolution performance counter and Sleep, behind one interface with a
// real implementation (the default) and a virtual one for tests, in which
// Sleep advances the clock and returns at once.
#pragma once
#include <cstdint>

class PlatformClock {
 public:
  virtual ~PlatformClock() = default;
  virtual uint32_t TickCount() = 0;          // milliseconds, wraps at 2^32
  virtual uint64_t PerfCounter() = 0;        // counts of PerfFrequency() per second
  virtual uint64_t PerfFrequency() = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
};

// The clock every caller uses. Starts as the real clock.
PlatformClock& Clock();
// Installs a clock (null restores the real one). The caller keeps ownership.
void ClockInstall(PlatformClock* clock);

// Shorthands over Clock().
inline uint32_t PlatformTickCount() { return Clock().TickCount(); }
inline uint64_t PlatformPerfCounter() { return Clock().PerfCounter(); }
inline uint64_t PlatformPerfFrequency() { return Clock().PerfFrequency(); }
inline void PlatformSleep(uint32_t ms) { Clock().Sleep(ms); }

// The virtual clock of tests: time moves only when told to, or by Sleep.
class VirtualClock final : public PlatformClock {
 public:
  explicit VirtualClock(uint64_t startMicroseconds = 0) : now_us_(startMicroseconds) {}
  uint32_t TickCount() override { return uint32_t(now_us_ / 1000); }
  uint64_t PerfCounter() override { return now_us_; }
  uint64_t PerfFrequency() override { return 1000000; }
  void Sleep(uint32_t milliseconds) override { now_us_ += uint64_t(milliseconds) * 1000; }
  void AdvanceMicroseconds(uint64_t us) { now_us_ += us; }
  void AdvanceMilliseconds(uint64_t ms) { now_us_ += ms * 1000; }
  uint64_t NowMicroseconds() const { return now_us_; }

 private:
  uint64_t now_us_;
};
