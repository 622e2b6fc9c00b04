// The writable screen for test and benchmark fixtures that give it an
// unusual pitch, a frame of their own or an art scale no mode gives. Only
// tests, benchmarks and fuzzers include this header.
#pragma once
#include "display/screen.h"

ScreenState& ScreenStateForTest();
