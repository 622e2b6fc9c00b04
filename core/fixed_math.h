// 16.16 fixed point and the cosine table of the rotated-sprite rasteriser.
// Fixed-point angles are integers in tenths of a degree (3600 a full turn).
#pragma once
#include <cstdint>

inline constexpr int32_t FixedOne = 65536;
inline constexpr int CosTableSize = 901;
// Entry i = round(65536 * cos(i tenths of a degree)), i = 0..900.
extern const int32_t CosTable[CosTableSize];

// (a * b + 0x8000) >> 16 over the 64-bit product, low 32 bits kept.
int32_t FixedMul(int32_t a, int32_t b);
// (a * 65536) / b truncated toward zero. A zero divisor or a quotient that
// does not fit 32 bits saturates to the bound of the quotient's sign (0 / 0
// gives 0) instead of trapping.
int32_t FixedDiv(int32_t a, int32_t b);
void FixedCosSin(int32_t angle, int32_t* outCos, int32_t* outSin);
int32_t FixedCos(int32_t angle);
int32_t FixedSin(int32_t angle);
