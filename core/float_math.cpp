/*
 * Puts float and double wrappers around the standard math functions and builds radian angle
 * helpers beside them. Most float forms widen the argument, call the double function and round the
 * result once. The distance helpers bring both angles into one turn through AngleWrap and then
 * measure the gap the short way round. AngleTurnDirection skips that wrapping and corrects by one
 * turn at most.
 */
#include "core/float_math.h"

#include <cmath>

float MathSinF(float x) { return float(std::sin(double(x))); }
float MathCosF(float x) { return float(std::cos(double(x))); }
float MathTanF(float x) { return float(std::tan(double(x))); }
float MathAtanF(float x) { return float(std::atan(double(x))); }
float MathAtan2F(float y, float x) { return float(std::atan2(double(y), double(x))); }
float MathAcosF(float x) { return float(std::acos(double(x))); }
float MathAsinF(float x) { return float(std::asin(double(x))); }
float MathLogF(float x) { return float(std::log(double(x))); }
float MathAbsF(float x) { return float(std::fabs(double(x))); }
float MathSqrtF(float x) { return float(std::sqrt(double(x))); }
float MathSqrF(float x) { return x * x; }
float MathPowF(float x, float y) { return float(std::pow(double(x), double(y))); }

double MathSinD(double x) { return std::sin(x); }
double MathCosD(double x) { return std::cos(x); }
double MathTanD(double x) { return std::tan(x); }
double MathAtanD(double x) { return std::atan(x); }
double MathAtan2D(double y, double x) { return std::atan2(y, x); }
double MathAcosD(double x) { return std::acos(x); }
double MathAsinD(double x) { return std::asin(x); }
double MathLogD(double x) { return std::log(x); }
double MathAbsD(double x) { return std::fabs(x); }
double MathSqrtD(double x) { return std::sqrt(x); }
double MathSqrD(double x) { return x * x; }
double MathPowD(double x, double y) { return std::pow(x, y); }

void AngleWrap(float* angle) {
  if (!std::isfinite(*angle)) {
    *angle = 0.0f;
    return;
  }
  // fmod keeps the sign of its first argument: -7 leaves about -0.717, which the added turn lifts
  // to about 5.566.
  float a = std::fmod(*angle, MathTwoPi);
  if (a < 0.0f) a += MathTwoPi;
  *angle = a;
}

float AngleTurnDirection(float from, float to) {
  // From 0.1 to 6.2 the gap of 6.1 exceeds half a turn, so `from` becomes about 6.383 and the
  // answer is -1.
  if (to - from > MathPi)
    from += MathTwoPi;
  else if (from - to > MathPi)
    to += MathTwoPi;
  return from > to ? -1.0f : 1.0f;
}

namespace {

float WrappedDifference(float a, float b) {
  AngleWrap(&a);
  AngleWrap(&b);
  if (a < b) {
    float t = a;
    a = b;
    b = t;
  }
  return a - b;
}

}  // namespace

int32_t AngleNear(float a, float b, float tolerance) {
  float d = WrappedDifference(a, b);
  if (d < tolerance) return 1;
  // A gap above half a turn is shorter the other way: 6.1 becomes about 0.183.
  if (d > MathPi) d = MathTwoPi - d;
  return d < tolerance ? 1 : 0;
}

float AngleDistance(float a, float b) {
  float d = WrappedDifference(a, b);
  if (d > MathPi) d = MathTwoPi - d;
  return d;
}
