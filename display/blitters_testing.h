// The blitters' switch for fixtures: the sprite rows drawn by whole vectors
// (where the processor has them) or by the plain loops, so that tests check
// both. Only tests, benchmarks and fuzzers include this header.
#pragma once

// on 1: the vector rows when the processor has them; 0: the plain loops.
// Returns 1 when the vector rows were in use before.
int BlittersUseVectorRows(int on);
