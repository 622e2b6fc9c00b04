// Test access to the effects tables: tests that arrange rows and slots of
// their own before the module acts on them.
#pragma once
#include "game/effects.h"

EffectTypeRecord* EffectTypeTableStateForTest();
EffectRecord* EffectPoolStateForTest();
