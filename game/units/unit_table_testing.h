// Test access to the unit table: tests that place raw units as a fixture
// before the module acts on them.
#pragma once
#include "game/units/unit_table.h"

UnitTableState& UnitTableStateForTest();
