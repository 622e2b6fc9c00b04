// Watches the heap pair while the object lives: requests above the ceiling
// fail as if memory were short, so that a loader sizing from a hostile header
// asks for gigabytes without getting them, and largest() tells whether it
// asked at all.
#pragma once
#include <cstddef>

#include "core/memory_testing.h"

class MemoryWatchScope {
 public:
  explicit MemoryWatchScope(size_t ceiling = size_t(64) << 20) : saved_(MemoryWatchForTest()) {
    MemoryWatchForTest() = MemoryWatch{0, ceiling};
  }
  ~MemoryWatchScope() { MemoryWatchForTest() = saved_; }
  MemoryWatchScope(const MemoryWatchScope&) = delete;
  MemoryWatchScope& operator=(const MemoryWatchScope&) = delete;
  size_t largest() const { return MemoryWatchForTest().largestRequest; }
  void Clear() { MemoryWatchForTest().largestRequest = 0; }

 private:
  MemoryWatch saved_;
};
