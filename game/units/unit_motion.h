// Unit motion: the closed spline paths units fly (the path evaluation and its
// blend), straight moves, path flights and unit shots.
#pragma once
#include <cstdint>

#include "game/script/level_compiler.h"

inline constexpr float SplineTension = 0.9f;

// One coordinate of the spline through p1 (s = 1) and p2 (s = 0); p0 and p3
// bend it, scaled by the tension k.
float SplineBlend4(float p0, float p1, float p2, float p3, float k, float s);

// The point of a closed path at the fraction of (offset + t), run `repeats`
// times when above 1. 0 when the path has no points or 256 or more, when
// offset < 0 or when offset + t is not a finite number; the outputs are then
// untouched. Any output may be null.
int PathEvaluate(const PathRecord* path, float offset, int32_t repeats, float t, float* x, float* y,
                 uint32_t* pointIndex, float* progress);
