// Timed messages: short texts shown for a while in their own text layers.
//
// Not written yet: until the text layers land there is no message to count
// down.
#pragma once
#include <cstdint>

// Counts the shown messages down by the elapsed milliseconds.
void MessagesTick(uint32_t elapsedMs);
