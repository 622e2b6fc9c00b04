// Test access to the heap pair's watch: the largest request made since a test
// cleared it, and a ceiling above which requests fail as if memory were short.
// A test shows with them that a loader refused a hostile size before it asked
// for it, without the machine handing out gigabytes on the way.
#pragma once
#include <cstddef>

struct MemoryWatch {
  size_t largestRequest;
  size_t refuseAbove;  // 0: no ceiling
};
MemoryWatch& MemoryWatchForTest();
