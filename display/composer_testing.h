// The composer's switch for fixtures: how a frame's page is repaired, so
// that tests check the repair from the dirty lists as well as the full copy
// that stands in for it. Only tests, benchmarks and fuzzers include this
// header.
#pragma once
#include <cstdint>

enum ComposerRepairChoice : int32_t {
  ComposerRepairByCost = 0,  // the cheaper of the two (the game's choice)
  ComposerRepairAlways = 1,  // always from the dirty lists
  ComposerRepairNever = 2,   // always the whole background
};
// Returns the choice made before.
int32_t ComposerSetRepairChoice(int32_t choice);
