// Test access to the level-script tables: tests compile a level into a slot
// of their own and start it, or hand-build the current level.
#pragma once
#include "game/script/level_compiler.h"

LevelScriptTables& LevelScriptsStateForTest();
inline LevelRecord& CurrentLevelForTest() { return LevelScriptsStateForTest().currentLevel; }
