// Test access to the unit types tables: tests that arrange rows and slots of
// their own before the module acts on them.
#pragma once
#include "game/units/unit_types.h"

UnitTypeRecord* UnitTypeTableStateForTest();
