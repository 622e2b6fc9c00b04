// The level scripts' own files share this: the ACTIONS interpreter runs the
// current level record it keeps its loop and end state in.
#pragma once
#include "game/script/level_compiler.h"

LevelRecord& CurrentLevelRecord();
