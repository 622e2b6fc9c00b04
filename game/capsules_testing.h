// Test access to the capsules tables: tests that arrange rows and slots of
// their own before the module acts on them.
#pragma once
#include "game/capsules.h"

BonusKindRecord* BonusKindTableStateForTest();
CapsuleRecord* CapsuleTableStateForTest();
