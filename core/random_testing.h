// Writable access to the random sources for tests that set a register
// directly to check one step. Only tests include this header.
#pragma once
#include "core/random.h"

RandomModule& RandomStateForTest();
