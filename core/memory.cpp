#include "core/memory.h"

#include <cstdlib>

void* MemAlloc(size_t bytes) {
  // A zero-byte request still yields a block the caller can free, so that
  // "null" keeps meaning "out of memory".
  return std::malloc(bytes ? bytes : 1);
}

void MemFree(void* p) { std::free(p); }
