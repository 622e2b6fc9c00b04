// Geometry shared by the renderer and gameplay: 4x4 row-major matrices,
// 3-vectors and the segment-against-rectangle test through which balls are
// swept against unit boxes and ball paths are predicted.
#pragma once
#include <cstdint>

struct Matrix4 {
  float m[16];  // element (r, c) at 4r + c
};

struct Vector3 {
  float x, y, z;
};

void Matrix4Identity(Matrix4* out);
void Matrix4Multiply(Matrix4* out, const Matrix4* a, const Matrix4* b);  // out may be a or b
void Matrix4RotateX(Matrix4* out, float angle);
void Matrix4RotateY(Matrix4* out, float angle);
void Matrix4RotateZ(Matrix4* out, float angle);
void Matrix4RotateAxis(Matrix4* out, const Vector3* axis, float angle);
void Vector3Normalize(Vector3* out, const Vector3* in);

// The box of SegmentRectHit: left, top, right, bottom (top has the smaller y).
struct HitRect {
  float x0, y0, x1, y1;
};

// Result of SegmentRectHit.
enum SegmentHitSide : int32_t {
  SegmentHitNone = 0,       // both ends beyond one side, or the line misses
  SegmentHitInside = -1,    // the start lies strictly inside
  SegmentHitMiss = -2,      // passes the box without entering through an edge
  SegmentHitLeft = 1,       // x0, entered moving toward +x
  SegmentHitRight = 2,      // x1, entered moving toward -x
  SegmentHitTop = 3,        // y0, entered moving toward +y
  SegmentHitBottom = 4,     // y1, entered moving toward -y
};

// Sweeps the segment A->B against the box, which is first normalised in place
// (x0 <= x1, y0 <= y1). On a hit (1..4) writes the entry point and the
// fraction of the segment from A to it, which is never negative: an edge the
// start already lies beyond is not an entry. At a corner the horizontal edge
// wins. Other results leave the outputs untouched.
int32_t SegmentRectHit(HitRect* rect, float ax, float ay, float bx, float by, float* outX,
                       float* outY, float* outParameter);
