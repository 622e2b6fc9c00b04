// The writable palette for fixtures that set the common palette's colours or
// take a cube away. Only tests, benchmarks and fuzzers include this header.
#pragma once
#include "display/palette.h"

PaletteState& PaletteStateForTest();
