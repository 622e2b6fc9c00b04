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

struct UnitRecord;

// The motion module's globals: PATHTIME, the duration in seconds of every new
// straight move and path flight, and the frame-clock time of the last fan of
// shots (shared by all units that fire fans).
struct UnitMotionState {
  float pathTime;
  uint32_t lastFanTime;
};
const UnitMotionState& UnitMotionView();
// PATHTIME, as the ACTIONS command sets it.
void UnitMotionSetPathTime(float seconds);
// PATHTIME 8 s, no fan yet.
void UnitMotionReset();
inline constexpr float PathTimeDefault = 8.0f;

// Straight move from where the unit is to (tx, ty) in PATHTIME; live units only.
void UnitMoveToStart(UnitRecord* u, float tx, float ty);
// 0 when the unit is not moving straight or the move has ended.
int UnitMoveToStep(UnitRecord* u, float seconds);
// Starts the unit on its path; 0 when it has no usable path.
int UnitPathStart(UnitRecord* u, int32_t byWait);
// 0 when the unit is not flying a path.
int UnitPathStep(UnitRecord* u, float seconds);
// The per-frame motion of one unit.
void UnitMove(UnitRecord* u, float seconds);
// One enemy shot from (x, y) by shot mode (1 down, 2 at the paddle, 3 at a
// random point; others fire nothing).
void UnitFireShot(int32_t projectileType, int32_t shotMode, float x, float y);
// FIRE: the group's unit nearest to the paddle starts its firing animation.
void UnitGroupStartFiring(int32_t group);
// FIREFAST: the group's unit nearest to the paddle fires at once.
void UnitGroupFireNow(int32_t group);
