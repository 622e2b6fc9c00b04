// Single-precision math wrappers (each computes through the double-precision
// library function) with their double twins, and angle helpers in radians.
#pragma once
#include <cstdint>

inline constexpr float MathPi = 3.1415927f;
inline constexpr float MathTwoPi = 6.2831855f;

float MathSinF(float x);
float MathCosF(float x);
float MathTanF(float x);
float MathAtanF(float x);
float MathAtan2F(float y, float x);
float MathAcosF(float x);
float MathAsinF(float x);
float MathLogF(float x);
float MathAbsF(float x);
float MathSqrtF(float x);
float MathSqrF(float x);
float MathPowF(float x, float y);

double MathSinD(double x);
double MathCosD(double x);
double MathTanD(double x);
double MathAtanD(double x);
double MathAtan2D(double y, double x);
double MathAcosD(double x);
double MathAsinD(double x);
double MathLogD(double x);
double MathAbsD(double x);
double MathSqrtD(double x);
double MathSqrD(double x);
double MathPowD(double x, double y);

// In place: a non-finite angle becomes 0, else it is brought into [0, 2 pi).
void AngleWrap(float* angle);
// +1 or -1: the direction of the short turn from `from` to `to` (unwrapped).
float AngleTurnDirection(float from, float to);
// 1 when the wrapped distance of a and b is below the tolerance.
int32_t AngleNear(float a, float b, float tolerance);
// The wrapped distance in [0, pi].
float AngleDistance(float a, float b);
