// The heap pair every loader and the decoder allocate through, so that a
// block from one module can be released by another.
#pragma once
#include <cstddef>

void* MemAlloc(size_t bytes);
void MemFree(void* p);
