/*
 * Builds 4x4 matrices, normalises vectors and finds where a segment enters a rectangle. The axis
 * rotations each start from the identity and overwrite four elements, while the free-axis rotation
 * normalises its axis and fills the whole matrix. The segment test goes from cheap answers to
 * costly ones: start inside, both ends beyond one side, axis-parallel segments, then the general
 * crossing. Each later step relies on the cases ruled out before it.
 */
#include "core/geometry.h"

#include <cmath>

#include "core/float_math.h"

void Matrix4Identity(Matrix4* out) {
  // The diagonal elements sit at 0, 5, 10 and 15, the multiples of five.
  for (int i = 0; i < 16; ++i) out->m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Matrix4Multiply(Matrix4* out, const Matrix4* a, const Matrix4* b) {
  // The product is gathered in a local matrix because out may be a or b, whose elements are still
  // being read.
  Matrix4 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a->m[4 * r + k] * b->m[4 * k + c];
      t.m[4 * r + c] = s;
    }
  *out = t;
}

void Matrix4RotateX(Matrix4* out, float angle) {
  float s = MathSinF(angle), c = MathCosF(angle);
  Matrix4Identity(out);
  out->m[5] = c;
  out->m[6] = s;
  out->m[9] = -s;
  out->m[10] = c;
}

void Matrix4RotateY(Matrix4* out, float angle) {
  float s = MathSinF(angle), c = MathCosF(angle);
  Matrix4Identity(out);
  out->m[0] = c;
  out->m[2] = -s;
  out->m[8] = s;
  out->m[10] = c;
}

void Matrix4RotateZ(Matrix4* out, float angle) {
  float s = MathSinF(angle), c = MathCosF(angle);
  Matrix4Identity(out);
  out->m[0] = c;
  out->m[1] = s;
  out->m[4] = -s;
  out->m[5] = c;
}

// The sine terms have the opposite sign to those of the single-axis functions: for axis (0, 0, 1)
// the result is the transpose of Matrix4RotateZ at the same angle.
void Matrix4RotateAxis(Matrix4* out, const Vector3* axis, float angle) {
  Vector3 n;
  Vector3Normalize(&n, axis);
  float s = MathSinF(angle), c = MathCosF(angle), t = 1.0f - c;
  float x = n.x, y = n.y, z = n.z;
  float* m = out->m;
  m[0] = x * x * t + c;
  m[1] = x * y * t - z * s;
  m[2] = x * z * t + y * s;
  m[3] = 0.0f;
  m[4] = y * x * t + z * s;
  m[5] = y * y * t + c;
  m[6] = y * z * t - x * s;
  m[7] = 0.0f;
  m[8] = z * x * t - y * s;
  m[9] = z * y * t + x * s;
  m[10] = z * z * t + c;
  m[11] = 0.0f;
  m[12] = m[13] = m[14] = 0.0f;
  m[15] = 1.0f;
}

void Vector3Normalize(Vector3* out, const Vector3* in) {
  float length = MathSqrtF(in->x * in->x + in->y * in->y + in->z * in->z);
  // A vector this short is copied unscaled to avoid dividing by almost zero, so callers cannot
  // count on unit length.
  if (length > 1e-6f) {
    float k = 1.0f / length;
    *out = Vector3{in->x * k, in->y * k, in->z * k};
  } else {
    *out = *in;
  }
}

namespace {

void Emit(float x, float y, float parameter, float* outX, float* outY, float* outParameter) {
  if (outX) *outX = x;
  if (outY) *outY = y;
  if (outParameter) *outParameter = parameter;
}

}  // namespace

int32_t SegmentRectHit(HitRect* rect, float ax, float ay, float bx, float by, float* outX,
                       float* outY, float* outParameter) {
  if (rect->x0 > rect->x1) {
    float t = rect->x0;
    rect->x0 = rect->x1;
    rect->x1 = t;
  }
  if (rect->y0 > rect->y1) {
    float t = rect->y0;
    rect->y0 = rect->y1;
    rect->y1 = t;
  }
  const float x0 = rect->x0, y0 = rect->y0, x1 = rect->x1, y1 = rect->y1;
  const float dx = bx - ax, dy = by - ay;

  // The comparisons are strict, so a start on the border goes on to the edge tests.
  if (x0 < ax && ax < x1 && y0 < ay && ay < y1) return SegmentHitInside;

  if (ax < x0 && bx < x0) return SegmentHitNone;
  if (ax > x1 && bx > x1) return SegmentHitNone;
  if (ay < y0 && by < y0) return SegmentHitNone;
  if (ay > y1 && by > y1) return SegmentHitNone;

  // Taken first so that later divisions by dy have a divisor of at least 1e-6 in size. A segment
  // with almost no extent in either direction also ends here.
  if (std::fabs(dy) < 1e-6f) {
    if (ay < y0 || ay > y1) return SegmentHitNone;
    // A segment of no length that starts on the edge meets it at once; the
    // plain division would make its parameter NaN.
    if (ax <= x0 && bx >= x0) {
      Emit(x0, ay, dx != 0.0f ? (x0 - ax) / dx : 0.0f, outX, outY, outParameter);
      return SegmentHitLeft;
    }
    if (ax >= x1 && bx <= x1) {
      Emit(x1, ay, dx != 0.0f ? (x1 - ax) / dx : 0.0f, outX, outY, outParameter);
      return SegmentHitRight;
    }
    // A start on the right edge moving away ends here, for example.
    return SegmentHitMiss;
  }

  if (std::fabs(dx) < 1e-6f) {
    if (ax < x0 || ax > x1) return SegmentHitNone;
    if (ay <= y0 && by >= y0) {
      Emit(ax, y0, (y0 - ay) / dy, outX, outY, outParameter);
      return SegmentHitTop;
    }
    if (ay >= y1 && by <= y1) {
      Emit(ax, y1, (y1 - ay) / dy, outX, outY, outParameter);
      return SegmentHitBottom;
    }
    return SegmentHitMiss;
  }

  // A start on or beyond the edge it would enter through (for instance on
  // the box's border, moving out) must not report that edge: its crossing
  // lies behind the start, and a ball would bounce off a box it is leaving.
  const float edgeY = dy > 0.0f ? y0 : y1;
  // Only the edge facing the motion can be entered. No test for tY above 1 is needed, because a
  // segment ending short of this edge has both ends beyond it and was rejected above. In a box
  // from (0, 0) to (10, 10), A = (2, -10) and B = (6, 10) give tY = 0.5 and x = 4, a top hit.
  const float tY = (edgeY - ay) / dy;
  if (tY >= 0.0f) {
    const float x = float((edgeY - ay) * (dx / dy) + ax);
    if (x0 <= x && x <= x1) {
      Emit(x, edgeY, tY, outX, outY, outParameter);
      return dy > 0.0f ? SegmentHitTop : SegmentHitBottom;
    }
  }

  const float edgeX = dx > 0.0f ? x0 : x1;
  // Reached when the horizontal edge gave no entry. With the same box, A = (-10, 2) and B = (10,
  // 6) make tY -0.5, then tX = 0.5 and y = 4, a left hit.
  const float tX = (edgeX - ax) / dx;
  if (tX >= 0.0f) {
    const float y = float((edgeX - ax) * (dy / dx) + ay);
    if (y0 <= y && y <= y1) {
      Emit(edgeX, y, tX, outX, outY, outParameter);
      return dx > 0.0f ? SegmentHitLeft : SegmentHitRight;
    }
  }
  return SegmentHitMiss;
}
