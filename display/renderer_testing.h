// The writable renderer state for fixtures that set a page count, a clip or
// a countdown directly. Only tests, benchmarks and fuzzers include this header.
#pragma once
#include "display/renderer.h"

RendererState& RendererStateForTest();
