// Test access to the projectiles tables: tests that arrange rows and slots of
// their own before the module acts on them.
#pragma once
#include "game/projectiles.h"

ProjectileTypeRecord* ProjectileTypeTableStateForTest();
ProjectileRecord* ProjectilePoolStateForTest();
