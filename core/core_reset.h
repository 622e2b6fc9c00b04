// One call that brings every module of the core back to its program-start
// state: no archive mounted, no tunable registered, the generators at their
// first seeds. Tests start a clean world with it.
#pragma once

void CoreReset();
