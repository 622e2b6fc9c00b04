// The conversion's switch for fixtures: 8-bit rows through the vector loop
// (where the processor has it) or the plain one, so that tests check both.
// Only tests, benchmarks and fuzzers include this header.
#pragma once

// on 1: the vector loop when the processor has it; 0: the plain one.
// Returns 1 when the vector loop was in use before.
int DisplayConvertUseVectorRows(int on);
