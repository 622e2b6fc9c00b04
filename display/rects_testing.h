// Writable dirty-rectangle lists for tests that start from a given page or
// count. Only tests include this header.
#pragma once
#include "display/rects.h"

DirtyRectState& DirtyRectsStateForTest();
