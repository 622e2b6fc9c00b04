// Writable radius tables for tests that give ball frames a radius without
// loading and measuring a set. Only tests include this header.
#pragma once
#include "display/sprite_load_passes.h"

SpritePassState& SpritePassStateForTest();
