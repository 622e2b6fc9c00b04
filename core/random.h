// The program's three pseudo-random sources: the game generator every
// gameplay decision draws from (a 32-bit linear congruential generator with
// 15-bit outputs), a C-library-style generator that only the sound dither
// uses, and four shift registers that are seeded and never read.
#pragma once
#include <cstdint>

// Game generator.
uint32_t RandomSeed();  // state = tick count + 0x07955432
uint32_t RandomGetState();
uint32_t RandomSetState(uint32_t s);
uint32_t RandomNext();             // 0..32767
int32_t RandomInt(int32_t n);      // 0..n-1; n < 1 gives 0 without a step
float RandomFloat(float a);        // [0, a]
float RandomSym(float a);          // [-a, a]

// The dither's generator: the classic 15-bit C-library sequence, our own
// copy so that its outputs do not depend on the host's rand().
void CrtSrand(uint32_t seed);
int32_t CrtRand();                 // 0..32767
void CrtRandFill(int32_t* out, uint32_t count);  // the next count CrtRand values
uint32_t RandomSeedCrt();          // CrtSrand(tick count); returns the tick count
int32_t RandomCrtInt(int32_t n);   // n < 1 gives 0

// Shift registers.
void LfsrSeed();
int32_t LfsrNextBit();
int32_t LfsrCombinedBit();
uint32_t LfsrNext15();
int32_t LfsrInt(int32_t n);
float LfsrFloat(float a);
float LfsrSym(float a);

// The whole state of the three sources, for tests and diagnostics (a test
// that sets a register directly goes through core/random_testing.h).
struct RandomModule {
  uint32_t state;      // game generator
  uint32_t crtState;   // C-library-style generator
  uint32_t lfsr[4];    // R0..R3
};
const RandomModule& RandomView();
// Everything back to program start: all zero, the C-library state at its
// default seed of 1.
void RandomReset();
