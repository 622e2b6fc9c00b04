#include "game/units/unit_motion.h"

#include <cmath>

float SplineBlend4(float p0, float p1, float p2, float p3, float k, float s) {
  float f = 1.0f - s;
  float g = 1.0f - f;
  return p1 * g + p2 * f + k * (p2 - p3) * g * f * f + k * (p1 - p0) * g * g * f;
}

int PathEvaluate(const PathRecord* path, float offset, int32_t repeats, float t, float* x, float* y,
                 uint32_t* pointIndex, float* progress) {
  if (!path) return 0;
  uint32_t n = path->count;
  if (n == 0 || n >= uint32_t(PathPointCount) || offset < 0) return 0;
  float sum = offset + t;
  if (!std::isfinite(sum)) return 0;
  float u = std::fmod(sum, 1.0f);
  if (u < 0) u += 1.0f;
  if (!(u < 1.0f)) u = 0;  // a tiny negative remainder plus 1 rounds to 1
  float p = u * float(n);
  if (progress) *progress = p;
  if (repeats > 1) p *= float(repeats);
  // p stays below 256 * 2^31, well inside 64 bits.
  int64_t whole = int64_t(p);
  float f = p - float(whole);
  uint32_t i = uint32_t(whole % int64_t(n));
  const float(*pt)[2] = path->points;
  uint32_t i0 = (i + n - 1) % n, i2 = (i + 1) % n, i3 = (i + 2) % n;
  if (x) *x = SplineBlend4(pt[i0][0], pt[i][0], pt[i2][0], pt[i3][0], SplineTension, 1.0f - f);
  if (y) *y = SplineBlend4(pt[i0][1], pt[i][1], pt[i2][1], pt[i3][1], SplineTension, 1.0f - f);
  if (pointIndex) *pointIndex = i;
  return 1;
}
