/*
 * Pins the numeric helpers: table-driven fixed-point trigonometry, saturating conversions, angle
 * arithmetic, matrices and vectors, the segment against rectangle test, and colour conversion.
 * Most tests feed literal inputs and compare literal results, with the awkward values (NaN,
 * infinity, zero divisors, points exactly on an edge) listed beside the ordinary ones. Two tests
 * sweep a range instead, one against the standard cosine and sine and one over segment directions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/colour_space.h"
#include "core/fixed_math.h"
#include "core/float_math.h"
#include "core/geometry.h"
#include "core/numeric.h"

// Angles are in tenths of a degree, so 3600 is a full turn, and results are 16.16 fixed point with
// 65536 as 1.0. Negative angles and angles beyond one turn must reduce to the same table entries.
TEST(FixedMath, CosSinAtTheQuarterTurnsAndWrap) {
  struct Case {
    int32_t angle, cos, sin;
  } cases[] = {{0, 65536, 0},     {900, 0, 65536},  {1800, -65536, 0}, {-900, 0, -65536},
               {2700, 0, -65536}, {3600, 65536, 0}, {7200, 65536, 0},  {-3600, 65536, 0}};
  for (const Case& c : cases) {
    int32_t co, si;
    FixedCosSin(c.angle, &co, &si);
    EXPECT_EQ(co, c.cos) << c.angle;
    EXPECT_EQ(si, c.sin) << c.angle;
  }
  EXPECT_EQ(FixedCos(7300), FixedCos(100));
  EXPECT_EQ(FixedSin(7300), FixedSin(100));
  // The remainder of INT32_MIN by 3600 is -848, which becomes 2752 after adding a turn. Negating
  // the angle first would overflow, so this value guards the reduction.
  EXPECT_EQ(FixedCos(INT32_MIN), FixedCos(INT32_MIN % 3600 + 3600));
  // Every tenth of a degree matches the real functions closely.
  for (int a = -3600; a <= 7200; a += 7) {
    double r = a * 0.1 * 3.14159265358979 / 180.0;
    // The tolerance of 1.0 is one fixed-point unit, or 1/65536.
    ASSERT_NEAR(FixedCos(a), 65536.0 * std::cos(r), 1.0) << a;
    ASSERT_NEAR(FixedSin(a), 65536.0 * std::sin(r), 1.0) << a;
  }
  EXPECT_EQ(CosTable[0], 65536);
  EXPECT_EQ(CosTable[900], 0);
  EXPECT_EQ(CosTable[600], 32768);  // cos 60 degrees
}

TEST(FixedMath, MulRoundsAndDivSaturates) {
  // 0x18000 is 1.5, and 1.5 squared is 2.25, or 0x24000.
  EXPECT_EQ(FixedMul(0x18000, 0x18000), 0x24000);
  // The product is -1/65536 of a unit. A bare arithmetic shift would floor it to -1; rounding
  // brings it to 0.
  EXPECT_EQ(FixedMul(-1, 1), 0);
  EXPECT_EQ(FixedMul(-0x10000, 0x30000), -0x30000);
  EXPECT_EQ(FixedMul(INT32_MIN, INT32_MIN), 0);  // 2^46: low 32 bits of the shifted product
  EXPECT_EQ(FixedDiv(0x30000, 0x20000), 0x18000);
  EXPECT_EQ(FixedDiv(-0x30000, 0x20000), -0x18000);
  // 65536 / 3 is 21845.33, and the fraction is dropped. The negative case below would give -21846
  // if the quotient were floored.
  EXPECT_EQ(FixedDiv(1, 3), 21845);
  EXPECT_EQ(FixedDiv(-1, 3), -21845);  // toward zero
  // A zero divisor or an overflowing quotient saturates instead of trapping.
  EXPECT_EQ(FixedDiv(5, 0), INT32_MAX);
  EXPECT_EQ(FixedDiv(-5, 0), INT32_MIN);
  EXPECT_EQ(FixedDiv(0, 0), 0);
  // The divisor 1 is 1/65536, so the quotient is the dividend times 65536 and does not fit in 32
  // bits. The sign of the true quotient picks the limit, which is why INT32_MIN over -1 gives
  // INT32_MAX.
  EXPECT_EQ(FixedDiv(INT32_MAX, 1), INT32_MAX);
  EXPECT_EQ(FixedDiv(INT32_MIN, 1), INT32_MIN);
  EXPECT_EQ(FixedDiv(INT32_MIN, -1), INT32_MAX);
}

TEST(Numeric, SaturatingConversions) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN has no nearest limit and becomes 0; infinities and large values clamp. Fractions are cut
  // toward zero, so -1.7 gives -1 and 2.5 gives 2.
  EXPECT_EQ(SaturateToInt32(nan), 0);
  EXPECT_EQ(SaturateToInt32(inf), INT32_MAX);
  EXPECT_EQ(SaturateToInt32(-inf), INT32_MIN);
  EXPECT_EQ(SaturateToInt32(3e9), INT32_MAX);
  EXPECT_EQ(SaturateToInt32(-1.7), -1);
  EXPECT_EQ(SaturateToInt32(2.5), 2);
  EXPECT_EQ(SaturateToUint32(-3.0), 0u);
  EXPECT_EQ(SaturateToUint32(1e20), UINT32_MAX);
  EXPECT_EQ(SaturateToUint32(7.9), 7u);
  EXPECT_EQ(SaturateToByte(300.0), 255);
  EXPECT_EQ(SaturateToByte(nan), 0);
  // Unlike the saturating forms, this one keeps the value modulo 2^32.
  EXPECT_EQ(WrapToUint32(4294967296.0 + 5.0), 5u);
  EXPECT_EQ(WrapToUint32(nan), 0u);
}

// Angles here are radians. Wrapping brings them into one turn starting at 0, and non-finite input
// becomes 0 so that it cannot spread through later arithmetic.
TEST(Angles, WrapTurnNearDistance) {
  float a = -0.5f;
  AngleWrap(&a);
  EXPECT_FLOAT_EQ(a, MathTwoPi - 0.5f);
  a = 7.0f;
  AngleWrap(&a);
  EXPECT_FLOAT_EQ(a, 7.0f - MathTwoPi);
  a = std::numeric_limits<float>::infinity();
  AngleWrap(&a);
  EXPECT_EQ(a, 0.0f);
  a = std::numeric_limits<float>::quiet_NaN();
  AngleWrap(&a);
  EXPECT_EQ(a, 0.0f);

  // Going up from 0.1 to 6.0 takes 5.9, more than half a turn, so the shorter way is down through
  // 0, about 0.38. Equal angles count as an upward turn.
  EXPECT_EQ(AngleTurnDirection(0.1f, 6.0f), -1.0f);
  EXPECT_EQ(AngleTurnDirection(6.0f, 0.1f), 1.0f);
  EXPECT_EQ(AngleTurnDirection(1.0f, 2.0f), 1.0f);
  EXPECT_EQ(AngleTurnDirection(2.0f, 1.0f), -1.0f);
  EXPECT_EQ(AngleTurnDirection(1.0f, 1.0f), 1.0f);

  // The plain difference is 6.1; the way round through 0 is 2 pi - 6.1, about 0.183. The AngleNear
  // calls below put their limits on either side of that, at 0.2 and 0.15.
  EXPECT_NEAR(AngleDistance(0.1f, 6.2f), 0.1831853f, 1e-5);
  EXPECT_NEAR(AngleDistance(6.2f, 0.1f), 0.1831853f, 1e-5);
  EXPECT_NEAR(AngleDistance(-1.0f, 1.0f), 2.0f, 1e-5);
  EXPECT_EQ(AngleNear(0.1f, 6.2f, 0.2f), 1);
  EXPECT_EQ(AngleNear(0.1f, 6.2f, 0.15f), 0);
  EXPECT_EQ(AngleNear(1.0f, 1.05f, 0.1f), 1);
}

TEST(FloatMath, WrappersAndMatrices) {
  EXPECT_FLOAT_EQ(MathAtan2F(1.0f, 0.0f), MathPi / 2);
  EXPECT_FLOAT_EQ(MathSqrF(-3.0f), 9.0f);
  EXPECT_FLOAT_EQ(MathAbsF(-2.5f), 2.5f);
  EXPECT_FLOAT_EQ(MathPowF(2.0f, 10.0f), 1024.0f);

  Matrix4 rz, rz2, both;
  Matrix4RotateZ(&rz, 0.3f);
  Matrix4RotateZ(&rz2, 0.5f);
  // Turns about the same axis add up, so 0.3 followed by 0.5 must equal a single turn of 0.8.
  Matrix4Multiply(&both, &rz, &rz2);
  Matrix4 expect;
  Matrix4RotateZ(&expect, 0.8f);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(both.m[i], expect.m[i], 1e-6) << i;
  // In place: out may be one of the inputs.
  Matrix4Multiply(&rz, &rz, &rz2);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(rz.m[i], expect.m[i], 1e-6) << i;

  // Rotation about the z axis by RotateAxis has the axis form's signs.
  Vector3 zAxis{0, 0, 2};
  Matrix4 axis;
  Matrix4RotateAxis(&axis, &zAxis, 0.8f);
  EXPECT_NEAR(axis.m[1], -std::sin(0.8f), 1e-6);
  EXPECT_NEAR(axis.m[4], std::sin(0.8f), 1e-6);
  EXPECT_EQ(axis.m[15], 1.0f);

  Vector3 v{3, 0, 4}, n;
  Vector3Normalize(&n, &v);
  EXPECT_FLOAT_EQ(n.x, 0.6f);
  EXPECT_FLOAT_EQ(n.z, 0.8f);
  // A vector this short is passed through unchanged instead of being divided by a length close to
  // zero.
  Vector3 tiny{1e-8f, 0, 0};
  Vector3Normalize(&n, &tiny);
  EXPECT_EQ(n.x, 1e-8f);
}

namespace {

// One segment from a to b against the box 0,0 to 10,10. Sides 1 to 4 are left, right, top and
// bottom, with y growing downward; -1 means the start is inside, 0 that both ends lie beyond the
// same edge, and -2 any other miss.
struct HitCase {
  const char* what;
  float ax, ay, bx, by;
  int32_t side;
  float x, y, t;  // checked when side is 1..4
};

}  // namespace

TEST(SegmentRectHit, Table) {
  // For the diagonal through the left edge, x runs from -4 to 4 and reaches 0 at t = 0.5, where y
  // = 2 + 0.5 * 4 = 4. The one beside the corner crosses x = 0 at y of about 12.6 and y = 10 at x
  // of about -2.8, both off the box, hence -2.
  const HitCase cases[] = {
      {"enters left edge", -5, 5, 5, 5, 1, 0, 5, 0.5f},
      {"enters right edge", 15, 5, 5, 5, 2, 10, 5, 0.5f},
      {"enters top edge", 5, -5, 5, 5, 3, 5, 0, 0.5f},
      {"enters bottom edge", 5, 15, 5, 5, 4, 5, 10, 0.5f},
      {"corner: horizontal edge wins", -5, -5, 5, 5, 3, 0, 0, 0.5f},
      {"diagonal through left edge", -4, 2, 4, 6, 1, 0, 4, 0.5f},
      {"diagonal through bottom edge", 8, 14, 4, 6, 4, 6, 10, 0.5f},
      {"start inside", 5, 5, 20, 20, -1, 0, 0, 0},
      {"both ends left of the box", -5, -5, -1, 20, 0, 0, 0, 0},
      {"both ends below", 3, 11, 7, 30, 0, 0, 0, 0},
      {"passes beside the corner", -5, 8, 8, 20, -2, 0, 0, 0},
      {"horizontal above the box", -5, -1, 5, -1, 0, 0, 0, 0},
      {"horizontal ends short of the box", -5, 5, -1, 5, 0, 0, 0, 0},
      {"start on left edge moving in", 0, 5, 5, 5, 1, 0, 5, 0.0f},
      {"start on top edge moving in", 5, 0, 5, 5, 3, 5, 0, 0.0f},
      {"start on left edge moving in diagonally", 0, 5, 5, 8, 1, 0, 5, 0.0f},
      // Starts on an edge, leaving: no hit behind the start.
      {"start on left edge leaving up-left", 0, 5, -5, 0, -2, 0, 0, 0},
      {"start on bottom edge leaving down-right", 5, 10, 10, 20, -2, 0, 0, 0},
      {"start on top edge leaving up", 5, 0, 5, -5, -2, 0, 0, 0},
      {"start on right edge leaving", 10, 5, 15, 5, -2, 0, 0, 0},
      {"zero length on the left edge", 0, 5, 0, 5, 1, 0, 5, 0.0f},
      {"zero length outside", -3, 5, -3, 5, 0, 0, 0, 0},
  };
  for (const HitCase& c : cases) {
    HitRect r{0, 0, 10, 10};
    // -99 lies outside every expected result, so a write on a miss shows up.
    float x = -99, y = -99, t = -99;
    int32_t side = SegmentRectHit(&r, c.ax, c.ay, c.bx, c.by, &x, &y, &t);
    EXPECT_EQ(side, c.side) << c.what;
    if (c.side >= 1) {
      EXPECT_FLOAT_EQ(x, c.x) << c.what;
      EXPECT_FLOAT_EQ(y, c.y) << c.what;
      EXPECT_FLOAT_EQ(t, c.t) << c.what;
    } else {
      EXPECT_EQ(x, -99) << c.what << ": outputs untouched";
      EXPECT_EQ(t, -99) << c.what;
    }
  }
}

// Swapped corners are put in order in the caller's own rectangle, so callers see it changed after
// the call.
TEST(SegmentRectHit, NormalisesTheCallersRectangle) {
  HitRect r{10, 10, 0, 0};
  float x, y, t;
  EXPECT_EQ(SegmentRectHit(&r, -5, 5, 5, 5, &x, &y, &t), 1);
  EXPECT_EQ(r.x0, 0);
  EXPECT_EQ(r.y0, 0);
  EXPECT_EQ(r.x1, 10);
  EXPECT_EQ(r.y1, 10);
}

TEST(SegmentRectHit, NeverReportsAHitBehindTheStartOrPastTheEnd) {
  // A sweep over starts on and around the border in every direction.
  for (int sx = -2; sx <= 12; ++sx)
    for (int sy = -2; sy <= 12; ++sy)
      for (int d = 0; d < 16; ++d) {
        float ang = d * MathTwoPi / 16;
        HitRect r{0, 0, 10, 10};
        // Starting t at -1 makes a reported hit fail the check below if it never wrote t.
        float x, y, t = -1;
        float bx = sx + 4 * std::cos(ang), by = sy + 4 * std::sin(ang);
        int32_t side = SegmentRectHit(&r, float(sx), float(sy), bx, by, &x, &y, &t);
        if (side >= 1) {
          ASSERT_GE(t, 0.0f) << sx << "," << sy << " dir " << d;
          ASSERT_LE(t, 1.0f + 1e-6f) << sx << "," << sy << " dir " << d;
        }
      }
}

// Hue is in degrees, saturation runs from 0 to 1 and value from 0 to 255. Greys and black have no
// hue of their own and must report 0 for it.
TEST(ColourSpace, RgbToHsvAndBack) {
  struct Case {
    uint8_t r, g, b;
    float h, s, v;
  } cases[] = {{255, 0, 0, 0, 1, 255},   {0, 0, 255, 240, 1, 255}, {0, 0, 0, 0, 0, 0},
               {128, 128, 128, 0, 0, 128}, {0, 255, 0, 120, 1, 255}, {255, 0, 255, 300, 1, 255}};
  for (const Case& c : cases) {
    uint8_t rgb[3] = {c.r, c.g, c.b};
    float hsv[3];
    ColourRgbToHsv(hsv, rgb);
    EXPECT_FLOAT_EQ(hsv[0], c.h);
    EXPECT_FLOAT_EQ(hsv[1], c.s);
    EXPECT_FLOAT_EQ(hsv[2], c.v);
    uint8_t back[3];
    ColourHsvToRgb(back, hsv);
    EXPECT_EQ(back[0], c.r);
    EXPECT_EQ(back[1], c.g);
    EXPECT_EQ(back[2], c.b);
  }
  // Hue 360 falls just past the last of the six 60-degree sectors, yet it has to give the same red
  // as hue 0.
  float green[3] = {120, 1, 255}, red360[3] = {360, 1, 255};
  uint8_t out[3];
  ColourHsvToRgb(out, green);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[2], 0);
  ColourHsvToRgb(out, red360);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 0);
  // Wild inputs: a sector outside 0..5 writes nothing; channels saturate.
  float wild[3] = {std::numeric_limits<float>::quiet_NaN(), 1, 255};
  uint8_t keep[3] = {1, 2, 3};
  ColourHsvToRgb(keep, wild);
  // A NaN hue reads as sector 0 with a NaN fraction: the NaN channel gives 0.
  EXPECT_EQ(keep[0], 255);
  EXPECT_EQ(keep[1], 0);
  EXPECT_EQ(keep[2], 0);
  // This hue is finite but far outside the sectors, so the output array must keep its old
  // contents.
  float far[3] = {1e30f, 1, 255};
  uint8_t untouched[3] = {1, 2, 3};
  ColourHsvToRgb(untouched, far);
  EXPECT_EQ(untouched[0], 1);
  float bright[3] = {0, 0, 1000};
  ColourHsvToRgb(out, bright);
  EXPECT_EQ(out[0], 255);
}
