// Writable display state for tests that list modes or turn on the windowed
// variants the game never sets. Only tests include this header.
#pragma once
#include "display/display.h"

DisplayState& DisplayStateForTest();
