/*
 * Moves the balls: start on the paddle, launch, flight, bounces, splitting and the rolling of
 * their textures. A ball is placed by BallResetOnPaddle, gets its velocity from BallLaunch and is
 * then advanced by BallStep, which calls BallLaunch again for a paddle bounce. Positions and
 * tuning values live in the shared game state; only the texture extents are kept here, and they
 * must be set through BallTextureSetExtent before rolling shifts a texture. Playfield y grows
 * downwards, so a rising ball has a negative vy.
 */
#include "game/balls.h"

#include "audio/sound_system.h"
#include "core/float_math.h"
#include "core/numeric.h"
#include "core/random.h"
#include "game/effects.h"
#include "game/units/unit_table.h"

namespace {

// The spin a ball takes from its own motion, per unit of speed per second.
constexpr float SpinFromMotion = 0.002f;
constexpr float TextureRollFactor = 1.5f;
// Sparks sit this far inside the ball's edge.
constexpr float SparkInset = 7.0f;
// A paddle moving further than this per frame counts as moving.
constexpr float PaddleMovingDelta = 0.1f;
// Time steps this short are not divided by.
constexpr float TinyTimeStep = 0.0001f;
constexpr uint32_t SparkEffect = 3;

struct BallsModule {
  int32_t textureWidth[BallTextureSlots];
  int32_t textureHeight[BallTextureSlots];
};
BallsModule gBalls{};

void BounceSound(const BallRecord* b) {
  uint32_t slot = RandomInt(2) == 0 ? 0u : 1u;
  SoundPlayAt(slot, b->x, b->y, 0.0f, 1, 0);
}

void Spark(float x, float y) { EffectSpawn(SparkEffect, x, y, 0.0f, 0, 0, -1, 0); }

void SpinScale(BallRecord* b, float k) {
  b->spinX *= k;
  b->spinY *= k;
  b->spinZ *= k;
}

// Moves a spin towards zero by d without crossing it: with d = 2, 5 becomes 3, -5 becomes -3 and 1
// becomes 0.
float SpinDecayed(float s, float d) {
  if (MathAbsF(s) > d) return s > 0.0f ? s - d : s + d;
  return 0.0f;
}

// The slot indexes the extent arrays, so the public texture functions check it before they call
// RollAmount or TextureWrap.
bool TextureSlotValid(const BallMapBlock* b) {
  return b->textureSlot >= 0 && b->textureSlot < BallTextureSlots;
}

// Keeps the texture offsets within half a texture of the origin and the
// angle within one turn.
void TextureWrap(BallMapBlock* b) {
  int32_t w = gBalls.textureWidth[b->textureSlot];
  int32_t h = gBalls.textureHeight[b->textureSlot];
  AngleWrap(&b->angle);
  // With a width of 128 the limit is 64, and an offset of 70 becomes -58, the same place on a
  // repeating texture. An extent of 0 adds nothing.
  float hw = float(w / 2), hh = float(h / 2);
  if (b->v < -hh) b->v += float(h);
  if (b->v > hh) b->v -= float(h);
  if (b->u < -hw) b->u += float(w);
  if (b->u > hw) b->u -= float(w);
}

// Converts a roll angle to texels: one full turn is the texture's width, times TextureRollFactor.
// Half a turn on a 128-wide texture gives 64 * 1.5 = 96.
float RollAmount(const BallMapBlock* b, float a) {
  float k = float(gBalls.textureWidth[b->textureSlot]) / (2.0f * MathPi) * a;
  return k * TextureRollFactor;
}

}  // namespace

void BallTextureSetExtent(uint32_t slot, int32_t width, int32_t height) {
  if (slot >= uint32_t(BallTextureSlots)) return;
  gBalls.textureWidth[slot] = width > 0 ? width : 0;
  gBalls.textureHeight[slot] = height > 0 ? height : 0;
}

void BallsReset() { gBalls = BallsModule{}; }

// Shifts along the direction (sin, cos) of the current angle, and BallTextureRollY along (-cos,
// sin), at right angles to it. The roll therefore keeps its direction on the ball however far the
// texture has been turned; at angle 0 this one changes only v.
void BallTextureRollX(BallMapBlock* b, float a) {
  if (!TextureSlotValid(b)) return;
  float k = RollAmount(b, a);
  b->u += MathSinF(b->angle) * k;
  b->v += MathCosF(b->angle) * k;
  TextureWrap(b);
}

void BallTextureRollY(BallMapBlock* b, float a) {
  if (!TextureSlotValid(b)) return;
  float k = RollAmount(b, a);
  b->u -= MathCosF(b->angle) * k;
  b->v += MathSinF(b->angle) * k;
  TextureWrap(b);
}

void BallTextureTurn(BallMapBlock* b, float a) {
  if (!TextureSlotValid(b)) return;
  b->angle += a * TextureRollFactor;
  TextureWrap(b);
}

void BallResetOnPaddle(uint32_t n) {
  if (n >= uint32_t(BallCount)) return;
  GameStateBlock& g = GameState();
  BallRecord& b = g.BallTable[n];
  b.active = 1;
  b.radius = g.BallRadius0;
  // StartLockTime is in seconds and lockTime in milliseconds: 2.5 becomes 2500. The product is
  // taken as a double and saturated, so a huge setting cannot overflow.
  b.lockTime = SaturateToUint32(double(g.StartLockTime) * 1000.0);
  b.x = g.paddleX;
  b.y = g.paddleY + float(g.BallLockDY);
  // Previous and current position agree, so the jump to the paddle does not count as movement.
  b.previousX = b.x;
  b.previousY = b.y;
  b.lockOffset = RandomSym(g.PaddleRandomStart) * float(g.PaddleW23);
  b.fireballTime = 0;
  b.spinX = b.spinY = b.spinZ = 0.0f;
}

// The offset o from the paddle's centre sets the direction, and the ball always leaves upwards
// when MaxBallSpeed and MinBoundKY are positive. With half width 50, o = 25, BoundKX 1, BoundKY
// 0.5 and top speed 400, vx is 200 and vy is -400 * 0.75 = -300.
void BallLaunch(BallRecord* b, float o) {
  const GameStateBlock& g = GameState();
  int32_t w = g.halfWidth;
  if (w <= 0) {
    // No paddle to lean from: the offset means nothing, so straight up.
    b->vx = 0.0f;
    b->vy = -g.MaxBallSpeed;
    return;
  }
  float fw = float(w);
  b->vx = o / fw * g.BoundKX * g.MaxBallSpeed;
  float f = 1.0f - MathAbsF(o) / fw * g.BoundKY;
  // Hits far from the centre would leave almost flat; this floor keeps some upward speed.
  if (f < g.MinBoundKY) f = g.MinBoundKY;
  b->vy = -g.MaxBallSpeed * f;
}

int32_t BallCountLocked() {
  int32_t n = 0;
  for (const BallRecord& b : GameState().BallTable)
    if (b.active != 0 && b.lockTime != 0) ++n;
  return n;
}

// Fills up to n free slots with copies of the source and returns 1 only if there was room for all
// of them. The source itself is left as it is unless it was an inactive slot.
int32_t BallSplit(const BallRecord* source, int32_t n) {
  GameStateBlock& g = GameState();
  const BallRecord src = *source;  // the source may be one of the slots filled below
  float s = MathSqrtF(src.vx * src.vx + src.vy * src.vy);
  float avy = MathAbsF(src.vy);
  int32_t all = 1;
  for (int32_t i = 0; i < n; ++i) {
    BallRecord* b = nullptr;
    for (BallRecord& slot : g.BallTable)
      if (slot.active == 0) {
        b = &slot;
        break;
      }
    if (!b) {
      all = 0;
      continue;
    }
    *b = src;
    b->active = 1;
    b->lockTime = 0;
    b->fireballTime = 0;
    b->spinX = b->spinY = b->spinZ = 0.0f;
    b->vy = RandomFloat(avy * g.BallSplitRandK) - avy;
    if (n > 1) {
      // Several new balls fan out over the upper half circle at the source's speed, each in the
      // middle of an equal slice: three leave at 30, 90 and 150 degrees. This replaces the random
      // vy set above, which counts only for a single new ball.
      float t = MathPi / float(n) * (float(i) + 0.5f);
      b->vx = MathCosF(t) * s;
      b->vy = -MathSinF(t) * s;
    } else if (MathAbsF(src.vx) > 0.2f * g.MaxBallSpeed) {
      // A single new ball has to part from its source: clear sideways motion is mirrored,
      // otherwise it is pushed left or right at random.
      b->vx = -src.vx;
    } else if (RandomInt(2) == 0) {
      b->vx = src.vx + 0.4f * g.MaxBallSpeed;
    } else {
      b->vx = src.vx - 0.4f * g.MaxBallSpeed;
    }
  }
  return all;
}

// Lifts a component that is too slow by a fixed amount in its own direction, zero counting as
// positive: with a minimum of 50 and an addition of 30, -40 becomes -70. Only when both were fast
// enough is a little randomness added instead, which keeps bounces from repeating exactly. Callers
// reverse the velocity first, so the push points away from the wall.
void BallEnforceMinSpeed(float, float* vx, float* vy) {
  const GameStateBlock& g = GameState();
  bool changed = false;
  if (MathAbsF(*vy) < g.MinBallSpeedY) {
    *vy = *vy < 0.0f ? *vy - g.BallSpeedYAdd : *vy + g.BallSpeedYAdd;
    changed = true;
  }
  if (MathAbsF(*vx) < g.MinBallSpeedX) {
    *vx = *vx < 0.0f ? *vx - g.BallSpeedXAdd : *vx + g.BallSpeedXAdd;
    changed = true;
  }
  if (!changed) {
    *vx += RandomSym(MathAbsF(*vx) * g.BallRandomReflK);
    *vy += RandomSym(MathAbsF(*vy) * g.BallRandomReflK);
  }
}

// Advances one ball by dt seconds and reports what it met. The order matters: movement, walls,
// bumper, bottom edge, then paddle, each working on the position the one before left. lockTime is
// not looked at, so a held ball passed in would fly like a free one.
int32_t BallStep(BallRecord* b, float dt) {
  GameStateBlock& g = GameState();
  const PlayPlaneRect& plane = PlayPlane();
  if (b->active == 0) {
    b->previousX = b->x;
    b->previousY = b->y;
    return BallStepFree;
  }
  const float oldX = b->x, oldY = b->y;
  int32_t result = BallStepFree;

  BallTextureRollX(&b->ballMap, b->spinX);
  BallTextureRollY(&b->ballMap, b->spinY);
  BallTextureTurn(&b->ballMap, b->spinZ);

  float d = g.BallRotSpeedDecay * dt;
  b->spinX = SpinDecayed(b->spinX, d);
  b->spinY = SpinDecayed(b->spinY, d);
  b->spinZ = SpinDecayed(b->spinZ, d);
  b->spinX += -b->vy * SpinFromMotion * dt;
  b->spinZ += b->vx * SpinFromMotion * dt;

  // A ball moves faster the further up the table it is, which makes the far
  // end look as lively as the near one.
  float dx = b->vx * dt, dy = b->vy * dt;
  // Skips the division for a plane without height. The factor is 1 at the bottom edge and grows
  // towards the top: with BallSpeedFakeK 0.5 it is 1.25 halfway up. Only this step's distance is
  // scaled, never the velocity, so the boost does not build up.
  if (plane.Plane2Dy2 > plane.Plane2Dy1) {
    float h = (float(plane.Plane2Dy2) - b->y) / float(plane.Plane2Dy2 - plane.Plane2Dy1);
    float k = g.BallSpeedFakeK * h + 1.0f;
    if (k < 1.0f) k = 1.0f;
    dx *= k;
    dy *= k;
  }
  b->x += dx;
  b->y += dy;

  {
    // Spin bends the path: the heading turns while the speed s is kept. vy is negated on the way
    // in and out because the angle is measured with y pointing up. The position has already moved,
    // so the bend shows from the next step.
    float s = MathSqrtF(b->vx * b->vx + b->vy * b->vy);
    float a = MathAtan2F(-b->vy, b->vx);
    a = (g.BallDXAdAngleK * b->spinX * dt + g.BallDYAdAngleK * b->spinY * dt +
         g.BallDZAdAngleK * b->spinZ * dt) + a;
    b->vx = MathCosF(a) * s;
    b->vy = -(MathSinF(a) * s);
  }

  if (b->x < float(plane.Plane2Dx1)) {
    b->x = float(plane.Plane2Dx1);
    // The position is always clamped, but only a ball still heading outwards is reflected; one
    // already on its way back would otherwise be turned into the wall again.
    if (b->vx < 0.0f) {
      b->vx = -b->vx;
      BallEnforceMinSpeed(0.0f, &b->vx, &b->vy);
      BounceSound(b);
      Spark(b->x - b->radius + SparkInset, b->y);
      SpinScale(b, g.BallRotSpeedDecayWall);
    }
    result = BallStepWall;
  }
  if (b->x > float(plane.Plane2Dx2)) {
    b->x = float(plane.Plane2Dx2);
    if (b->vx > 0.0f) {
      b->vx = -b->vx;
      BallEnforceMinSpeed(0.0f, &b->vx, &b->vy);
      BounceSound(b);
      Spark(b->x + b->radius - SparkInset, b->y);
      SpinScale(b, g.BallRotSpeedDecayWall);
    }
    result = BallStepWall;
  }
  if (b->y < float(plane.Plane2Dy1)) {
    b->y = float(plane.Plane2Dy1);
    if (b->vy < 0.0f) {
      b->vy = -b->vy;
      BallEnforceMinSpeed(0.0f, &b->vx, &b->vy);
      BounceSound(b);
      Spark(b->x, b->y);
      SpinScale(b, g.BallRotSpeedDecayWall);
    }
    result = BallStepWall;
  }
  // Tested before the bottom edge, so a ball that passed both in one step is first put back at
  // SafetyY0. Even a ball that is already rising uses the bumper up.
  if (g.safetyBumper != 0 && b->y > float(g.SafetyY0)) {
    g.safetyBumper = 0;  // the bumper serves once
    b->y = float(g.SafetyY0);
    if (b->vy > 0.0f) {
      BounceSound(b);
      Spark(b->x, b->y);
      b->vy = -b->vy;
      BallEnforceMinSpeed(0.0f, &b->vx, &b->vy);
      SpinScale(b, g.BallRotSpeedDecayWall);
    }
    result = BallStepWall;
  }
  if (b->y > float(plane.Plane2Dy2)) {
    // Clearing active also frees the slot for BallSplit.
    b->active = 0;
    b->previousX = oldX;
    b->previousY = oldY;
    return BallStepLost;
  }

  const int32_t w = g.halfWidth;
  if (w > 0) {
    const float fw = float(w);
    // The zone is the paddle widened by the ball's radius on both sides: with half width 50 and
    // radius 10, the centre may be up to 60 away. Downwards it reaches BallPaddleZoneRadii radii
    // below the paddle line.
    const bool inZone = g.paddleY <= b->y && b->y <= g.paddleY + BallPaddleZoneRadii * b->radius &&
                        g.paddleX - fw - b->radius <= b->x && b->x <= g.paddleX + fw + b->radius;
    // Only a ball that was above the line before this step bounces; one that gets into the zone
    // from the side or below is handled by the sideways push.
    if (inZone && oldY < g.paddleY) {
      b->y = g.paddleY;
      BallLaunch(b, b->x - g.paddleX);
      BounceSound(b);
      Spark(b->x, b->y + b->radius - SparkInset);
      b->previousX = oldX;
      b->previousY = oldY;
      // The paddle's speed, which drags spin onto the ball. For a tiny dt the plain distance is
      // used, as the quotient would explode.
      float p = g.paddleX - g.previousPaddleX;
      if (dt > TinyTimeStep) p /= dt;
      SpinScale(b, g.BallRotSpeedDecayPaddle);
      b->spinX += p * g.BallRotSpeedFactorX;
      b->spinY += p * g.BallRotSpeedFactorY;
      b->spinZ += p * g.BallRotSpeedFactorZ;
      // The magnet catches the ball unless fire is held or another ball is already held. The
      // contact offset is kept in lockOffset so that a later BallLaunch can send it off in the
      // direction of this hit.
      if (g.magnetTime > 0 && g.fireHeld == 0 && BallCountLocked() == 0) {
        b->spinX = b->spinY = b->spinZ = 0.0f;
        b->lockTime = g.magnetTime;
        b->y = g.paddleY + float(g.BallLockDY);
        b->previousX = b->x;
        b->previousY = b->y;
        b->lockOffset = b->x - g.paddleX;
      }
      if (g.fireballTime > 0) b->fireballTime = g.fireballTime;
      return BallStepPaddle;
    }
    if (inZone) {
      // Already at or below the paddle line: the paddle only pushes the ball
      // out sideways, it cannot bounce it up any more.
      float m = g.paddleX - g.previousPaddleX;
      const float right = g.paddleX + fw + b->radius, left = g.paddleX - fw - b->radius;
      // A moving paddle pushes the ball to the side it was on relative to the paddle's old centre,
      // and the ball's sideways speed takes the paddle's direction.
      if (m > PaddleMovingDelta) {
        b->x = b->previousX > g.previousPaddleX ? right : left;
        b->vx = MathAbsF(b->vx);
      } else if (m < -PaddleMovingDelta) {
        b->x = b->previousX < g.previousPaddleX ? left : right;
        b->vx = -MathAbsF(b->vx);
      } else {
        // With the paddle practically still, the ball leaves by the side of the centre it is on
        // and heads outwards.
        if (b->x < g.previousPaddleX) {
          b->x = left;
          b->vx = -MathAbsF(b->vx);
        } else {
          b->x = right;
          b->vx = MathAbsF(b->vx);
        }
        SpinScale(b, g.BallRotSpeedDecayPaddle);
      }
    }
  }
  b->previousX = oldX;
  b->previousY = oldY;
  return result;
}

// Takes free balls along with moving units. A ball whose previous position lies in a unit's
// present box is shifted by that unit's movement, previous and current position alike, so its own
// path relative to the unit is unchanged.
void BallCarryByUnits() {
  GameStateBlock& g = GameState();
  for (BallRecord& b : g.BallTable) {
    if (b.active == 0 || b.lockTime != 0) continue;
    // Read once before the unit loop, so overlapping units are tested against the same point and
    // their shifts add up.
    const float px = b.previousX, py = b.previousY;
    for (const UnitRecord& u : UnitTableView().units) {
      if (u.active == 0 || u.state == UnitRemoved) continue;
      float w = u.typeData.boxHalfWidth, h = w * u.typeData.aspect;
      float ux = u.x + u.flyInX, uy = u.y + u.flyInY;
      if (ux - w <= px && px <= ux + w && uy - h <= py && py <= uy + h) {
        float dx = ux - u.previousX, dy = uy - u.previousY;
        b.previousX += dx;
        b.previousY += dy;
        b.x += dx;
        b.y += dy;
      }
    }
  }
}
