// The writable sprite-set module for fixtures that hand the loaders a list of
// their own or set a load setting no production caller sets. Only tests,
// benchmarks and fuzzers include this header.
#pragma once
#include "display/sprite_set.h"

SpriteSetModule& SpriteSetsStateForTest();
