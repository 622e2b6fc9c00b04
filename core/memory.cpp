#include "core/memory.h"
#include "core/memory_testing.h"

#include <cstdlib>

namespace {

MemoryWatch g_watch{};

}  // namespace

MemoryWatch& MemoryWatchForTest() { return g_watch; }

void* MemAlloc(size_t bytes) {
  if (bytes > g_watch.largestRequest) g_watch.largestRequest = bytes;
  if (g_watch.refuseAbove && bytes > g_watch.refuseAbove) return nullptr;
  // A zero-byte request still yields a block the caller can free, so that
  // "null" keeps meaning "out of memory".
  return std::malloc(bytes ? bytes : 1);
}

void MemFree(void* p) { std::free(p); }
