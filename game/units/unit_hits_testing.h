// Test access to the unit hits' own state: a test of the switch transform
// raises the switch-hit flag without a hit on a switch unit.
#pragma once
#include <cstdint>

struct UnitHitsModule {
  int32_t switchHit;
};
UnitHitsModule& UnitHitsStateForTest();
