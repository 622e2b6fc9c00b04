/*
 * Pins down how a phase becomes a point on a closed path. SplineBlend4 mixes four neighbouring
 * coordinates, and PathEvaluate turns an offset, a repeat count and a time into a segment and a
 * remainder, then blends x and y from the points around it. The cases share one square path of
 * four points, so a quarter of the phase is one point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "game/units/unit_motion.h"

namespace {

PathRecord Square() {
  PathRecord p;
  // Zeroing first gives the points past the fourth and the remaining fields a defined value.
  std::memset(&p, 0, sizeof p);
  const float pts[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  p.count = 4;
  std::memcpy(p.points, pts, sizeof pts);
  return p;
}

TEST(SplineBlend4, PassesThroughItsInnerPoints) {
  // The last argument runs backwards: 1 yields the second point and 0 the third, so the start of a
  // segment needs a weight of 1.
  EXPECT_FLOAT_EQ(SplineBlend4(7, 1, 5, 9, 0.9f, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(SplineBlend4(7, 1, 5, 9, 0.9f, 0.0f), 5.0f);
  // f = 0.25: 1*0.75 + 5*0.25 + 0.9*(5-9)*0.75*0.0625 + 0.9*(1-7)*0.5625*0.25
  EXPECT_NEAR(SplineBlend4(7, 1, 5, 9, 0.9f, 0.75f), 0.75 + 1.25 - 0.16875 - 0.759375, 1e-5);
}

TEST(PathEvaluate, PhasePointsOfAClosedPath) {
  PathRecord p = Square();
  struct Case {
    float offset, t;
    float x, y;
    uint32_t index;
    float progress;
  } cases[] = {
      {0, 0, 0, 0, 0, 0},           {0, 0.5f, 100, 100, 2, 2},   {0.75f, 0.5f, 100, 0, 1, 1},
      {0, 0.25f, 100, 0, 1, 1},     {0, 0.75f, 0, 100, 3, 3},    {0, 1.0f, 0, 0, 0, 0},
      {2.5f, 0, 100, 100, 2, 2},    {0, -0.25f, 0, 100, 3, 3},
  };
  // The sum of offset and t keeps its fraction and is scaled by the four points: 0.75 + 0.5 = 1.25
  // leaves 0.25, which is point 1 at progress 1. A negative time wraps upwards, so -0.25 counts as
  // 0.75 and lands on point 3.
  for (const Case& c : cases) {
    float x = -1, y = -1, progress = -1;
    uint32_t index = 99;
    ASSERT_EQ(PathEvaluate(&p, c.offset, 1, c.t, &x, &y, &index, &progress), 1) << c.offset << " " << c.t;
    EXPECT_NEAR(x, c.x, 1e-3) << c.offset << " " << c.t;
    EXPECT_NEAR(y, c.y, 1e-3) << c.offset << " " << c.t;
    EXPECT_EQ(index, c.index) << c.offset << " " << c.t;
    EXPECT_NEAR(progress, c.progress, 1e-5) << c.offset << " " << c.t;
  }
}

TEST(PathEvaluate, SegmentsWrapAroundTheEnds) {
  PathRecord p = Square();
  const auto& q = p.points;
  float x, y;
  uint32_t index;
  // u = 0.875: halfway from point 3 back to point 0, bent by points 2 and 1.
  ASSERT_EQ(PathEvaluate(&p, 0, 1, 0.875f, &x, &y, &index, nullptr), 1);
  EXPECT_EQ(index, 3u);
  EXPECT_FLOAT_EQ(x, SplineBlend4(q[2][0], q[3][0], q[0][0], q[1][0], 0.9f, 0.5f));
  EXPECT_FLOAT_EQ(y, SplineBlend4(q[2][1], q[3][1], q[0][1], q[1][1], 0.9f, 0.5f));
  // Segment 0 takes the last point as the one before.
  ASSERT_EQ(PathEvaluate(&p, 0, 1, 0.125f, &x, &y, &index, nullptr), 1);
  EXPECT_EQ(index, 0u);
  EXPECT_FLOAT_EQ(x, SplineBlend4(q[3][0], q[0][0], q[1][0], q[2][0], 0.9f, 0.5f));
  EXPECT_FLOAT_EQ(y, SplineBlend4(q[3][1], q[0][1], q[1][1], q[2][1], 0.9f, 0.5f));
}

TEST(PathEvaluate, RepeatsRunThePathSeveralTimes) {
  PathRecord p = Square();
  float x, y, progress;
  uint32_t index;
  ASSERT_EQ(PathEvaluate(&p, 0.25f, 3, 0, &x, &y, &index, &progress), 1);
  // A phase of 0.25 over four points is progress 1, while the position uses 0.25 * 3 = 0.75 and so
  // stands on point 3.
  EXPECT_FLOAT_EQ(progress, 1.0f);  // before the repetitions
  EXPECT_EQ(index, 3u);
  EXPECT_NEAR(x, 0, 1e-3);
  EXPECT_NEAR(y, 100, 1e-3);
  // Huge repetition counts stay defined.
  ASSERT_EQ(PathEvaluate(&p, 0.3f, INT32_MAX, 0, &x, &y, &index, &progress), 1);
  EXPECT_LT(index, 4u);
}

TEST(PathEvaluate, RefusesUnusableInput) {
  PathRecord p = Square();
  float x = 5, y = 6;
  uint32_t index = 7;
  // The sign of the offset alone is enough for a refusal, since -0.01 + 0.5 would be a usable
  // phase.
  EXPECT_EQ(PathEvaluate(&p, -0.01f, 1, 0.5f, &x, &y, &index, nullptr), 0);
  EXPECT_EQ(PathEvaluate(&p, 0, 1, std::numeric_limits<float>::quiet_NaN(), &x, &y, &index, nullptr), 0);
  EXPECT_EQ(PathEvaluate(&p, std::numeric_limits<float>::infinity(), 1, 0, &x, &y, &index, nullptr), 0);
  EXPECT_EQ(PathEvaluate(nullptr, 0, 1, 0, &x, &y, &index, nullptr), 0);
  p.count = 0;
  EXPECT_EQ(PathEvaluate(&p, 0, 1, 0, &x, &y, &index, nullptr), 0);
  p.count = 256;
  EXPECT_EQ(PathEvaluate(&p, 0, 1, 0, &x, &y, &index, nullptr), 0);
  // The starting values are still there: a refused call writes none of its outputs.
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  EXPECT_EQ(index, 7u);
  // One point is a path that stands still.
  p.count = 1;
  ASSERT_EQ(PathEvaluate(&p, 0, 1, 0.6f, &x, &y, &index, nullptr), 1);
  EXPECT_FLOAT_EQ(x, 0);
  EXPECT_FLOAT_EQ(y, 0);
  EXPECT_EQ(index, 0u);
}

}  // namespace
