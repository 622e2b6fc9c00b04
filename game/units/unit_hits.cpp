/*
 * Finds which units the balls touch, takes energy from them and deals with what a destroyed unit
 * sets off. BallCollideUnits chooses by ReflectionRect between a sweep of the ball's path against
 * the unit boxes and a plain point test, and both pass contacts to UnitHit. The sweep leaves its
 * result in the units' own sweep fields, which hold for one ball only and must be read before the
 * next search clears them. When energy runs out, Destroy removes the unit, spawns effects and
 * queues damage on others instead of calling UnitHit again, so a chain of explosions does not
 * recurse.
 */
#include "game/units/unit_hits.h"

#include "audio/sound_system.h"
#include "core/float_math.h"
#include "core/geometry.h"
#include "core/numeric.h"
#include "core/random.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"
#include "game/balls.h"
#include "game/capsules.h"
#include "game/effects.h"
#include "game/hue_wobble.h"
#include "game/score.h"
#include "game/script/level_compiler.h"
#include "game/state.h"
#include "game/tunables_list.h"
#include "game/units/unit_hits_testing.h"
#include "game/units/unit_motion.h"
#include "game/units/unit_table.h"
#include "game/units/unit_table_internal.h"

namespace {

constexpr int32_t DragonFiringGroup = 20;
constexpr int32_t SerpentHitsToOpen = 11;
constexpr float QueuedKillDamage = 1000.0f;
constexpr uint32_t QueuedKillDelay = 1000;

// The boxes near a ball that are worth the exact sweep.
constexpr float SweepCoarseMargin = 100.0f;
constexpr float SweepUnset = 1000.0f;
constexpr int SweepRefineSteps = 10;
// A reflected ball is put most of the way to the hit point; its previous
// position trails it by this much travel time.
constexpr float ReflectPlace = 0.9f;
constexpr float ReflectTrailSeconds = 0.001f;
constexpr float PointBoxGrow = 1.5f;
// Units above this base energy ignore blasts around them.
constexpr float BlastProofEnergy = 1e11f;
constexpr float HitEffectDy = 5.0f;

UnitHitsModule gHits{};

bool UnitLiveTarget(const UnitRecord& u) { return UnitIsLive(u) && UnitIsTargetable(u); }

// The hit tests and blasts measure from this point, so a unit still flying in is hit where it is
// seen, not where it will end up.
void DrawnCentre(const UnitRecord& u, float* cx, float* cy) {
  *cx = u.x + u.flyInX;
  *cy = u.y + u.flyInY;
}

// The box height comes from the width: a half width of 20 and an aspect of 0.5 give a half height
// of 10.
float HalfHeight(const UnitRecord& u) { return u.typeData.boxHalfWidth * u.typeData.aspect; }

// Covers units that are not live as well, because the final choice in UnitFindBallHit looks at
// sweepSide alone and would otherwise pick up a result left by an earlier ball.
void ClearSweep() {
  for (UnitRecord& u : UnitTableWritable().units) {
    u.sweepSide = 0;
    u.sweepParameter = SweepUnset;
  }
}

// One sweep of the segment P->B against the unit's box centred at (cx, cy).
// Returns the side found (0 none) and raises *inside when P lies within.
int32_t SweepOne(UnitRecord& u, float cx, float cy, float bx, float by, float px, float py, bool* inside) {
  float w = u.typeData.boxHalfWidth, h = HalfHeight(u);
  // Only the ball's new position is tested, with 100 units to spare: a half width of 20 lets it be
  // up to 120 from the centre. Written as a negation so that a NaN coordinate is turned away too.
  if (!(cx - (w + SweepCoarseMargin) <= bx && bx <= cx + (w + SweepCoarseMargin) &&
        cy - (h + SweepCoarseMargin) <= by && by <= cy + (h + SweepCoarseMargin)))
    return 0;
  HitRect r{cx - w, cy - h, cx + w, cy + h};
  float hx = 0.0f, hy = 0.0f, t = 0.0f;
  int32_t side = SegmentRectHit(&r, px, py, bx, by, &hx, &hy, &t);
  if (side >= SegmentHitLeft && side <= SegmentHitBottom) {
    u.sweepSide = side;
    u.sweepHitX = hx;
    u.sweepHitY = hy;
    u.sweepParameter = t;
    return side;
  }
  // The flag is raised but not lowered here, so one flag can gather the answer over a whole walk
  // of the table.
  if (side == SegmentHitInside) *inside = true;
  return 0;
}

// A refinement pass: the boxes are taken part of the way between where the
// units were and where they are now, so that a ball a unit moved over is
// still found entering it. Returns true when the pass was itself started
// from inside a box.
bool SweepRefine(float step, float bx, float by, float px, float py) {
  bool inside = false;
  for (int k = 0; k < SweepRefineSteps; ++k) {
    ClearSweep();
    // With a step of 0.1 the ten passes cover 0 to 0.9 of the last move, with 0.01 only 0 to 0.09.
    // A unit that went from 100 to 110 is tested at 103 in pass 3 of the coarse step.
    float t = float(k) * step;
    bool found = false;
    for (UnitRecord& u : UnitTableWritable().units) {
      if (!UnitIsLive(u)) continue;
      float cx, cy;
      DrawnCentre(u, &cx, &cy);
      cx = u.previousX + (cx - u.previousX) * t;
      cy = u.previousY + (cy - u.previousY) * t;
      if (SweepOne(u, cx, cy, bx, by, px, py, &inside)) found = true;
    }
    // Stops at the earliest box position that gives a hit and leaves that pass's sweep fields in
    // place for the caller.
    if (found) break;
  }
  return inside;
}

bool InFrameList(const DamageGroup& g, int32_t frame) {
  for (int32_t f : g.frames) {
    // A negative frame number ends the list, so entries after it are not looked at.
    if (f < 0) break;
    if (f == frame) return true;
  }
  return false;
}

// The first group that lists the current animation frame decides, so group order matters. A group
// whose list starts with a negative number ends the search, and a frame found nowhere gives full
// damage.
float DamageGroupFactor(const UnitRecord& u) {
  for (const DamageGroup& g : u.typeData.damage) {
    if (g.frames[0] < 0) break;
    if (InFrameList(g, u.animFrame)) return g.factor;
  }
  return 1.0f;
}

// The hit came from the open side of a one-sided unit?
bool OneSidedOpen(const UnitRecord& u, int32_t ball) {
  static const int32_t openSide[4] = {SegmentHitRight, SegmentHitTop, SegmentHitLeft, SegmentHitBottom};
  int32_t i = u.type - UnitTypeOneSidedFirst;
  if (GameState().ReflectionRect != 0) {
    if (u.sweepSide == 0) return true;  // no side known: no factor
    return u.sweepSide == openSide[i];
  }
  const BallRecord& b = GameState().BallTable[ball];
  // Without a swept side the flight direction stands in for it: a ball moving left came from the
  // right, the open side of the first type. A ball with no movement along the axis in question
  // counts as coming from the closed side.
  switch (u.type) {
    case UnitTypeOneSidedFirst: return !(b.vx >= 0.0f);
    case UnitTypeOneSidedFirst + 1: return !(b.vy <= 0.0f);
    case UnitTypeOneSidedFirst + 2: return !(b.vx <= 0.0f);
    default: return !(b.vy >= 0.0f);
  }
}

SpriteSet* SetOfType(int32_t spriteSet) {
  if (spriteSet < 0 || spriteSet >= SpriteSetSlotCount) return nullptr;
  return SpriteSetTable() + spriteSet;
}

// The multi-stage units show how much energy they have left by their type.
void StepLadder(UnitRecord& u) {
  int32_t t = UnitTypeLadderBottom;
  // The extra 0.01 lets a remainder that is a round ten, give or take rounding, fall to the lower
  // step. 40 left gives UnitTypeLadderFirst + 2, and 25 gives UnitTypeLadderFirst + 1.
  if (u.energy > 40.01f) t = UnitTypeLadderLast;
  else if (u.energy > 30.01f) t = UnitTypeLadderFirst + 2;
  else if (u.energy > 20.01f) t = UnitTypeLadderFirst + 1;
  else if (u.energy > 10.01f) t = UnitTypeLadderFirst;
  const UnitTypeRecord* row = UnitTypeRow(t);
  if (!row) return;
  u.typeData = *row;
  u.type = t;
  SpriteObject* o = SpriteObjectAt(u.spriteObject);
  if (!o) return;
  // The frame is read before the sprite set is swapped and written back afterwards, so the
  // animation keeps its place across the change of type.
  int32_t frame = o->frame;
  SpriteSet* set = SetOfType(row->spriteSet);
  if (set) SpriteObjectSetSprite(set, o);
  SpriteObjectSetFrame(o, frame);
}

void HideObject(int32_t index) {
  SpriteObject* o = SpriteObjectAt(index);
  if (o) SpriteObjectHide(o);
}

// The three result pointers must not be null; UnitHit guarantees this by putting in its own
// locals. Everything that depends on the unit still being live, the tail count above all, has to
// happen before the state changes to UnitRemoved.
void Destroy(UnitRecord& u, float* speedFactor, int32_t* points, int32_t* secondValue) {
  GameStateBlock& g = GameState();
  float cx, cy;
  DrawnCentre(u, &cx, &cy);
  if (u.type >= UnitTypeBigFirst && u.type != UnitTypeDragonTail) {
    g.shakeAmplitude = g.NudgeAmpl0;
    g.shakePhase = g.NudgePhase0;
  }
  if (u.type == UnitTypeBomb)
    UnitsAreaDamage(cx, cy, g.BombHitEnergy, g.BombHitRadius, g.BombHitDelayK);
  else if (u.firing != 0 || u.fireStarting != 0)
    UnitsShooterBlast(cx, cy);
  // This tail still counts itself here, so a count of one means it is the last. Its end queues a
  // kill for the whole firing group.
  if (u.type == UnitTypeDragonTail && UnitsCountOfType(UnitTypeDragonTail) <= 1)
    UnitGroupQueueDamage(DragonFiringGroup, QueuedKillDamage, QueuedKillDelay);

  u.state = UnitRemoved;
  HideObject(u.spriteObject);
  if (u.type == UnitTypeBoss)
    for (int i = 1; i <= UnitBossParts; ++i) HideObject(u.spriteObject + i);

  *points = u.typeData.score;
  *secondValue = u.typeData.spareValue;
  *speedFactor = u.typeData.ballSpeedFactor;

  // A preset bonus wins, then the carrier's chosen kind. Other units with a single explosion may
  // drop something only while CapsulesCount(-1) is below 2, and their kind stays -1.
  int32_t drop = 0, kind = -1;
  if (u.bonus >= 0) {
    drop = 1;
    kind = u.bonus;
  } else if (u.type == UnitTypeBonusCarrier) {
    BonusChooseKind(&kind);  // a kind even when the choice failed
    drop = 1;
  } else if (u.typeData.explosionCount <= 1 && CapsulesCount(-1) < 2) {
    drop = 1;
  }
  EffectSpawn(uint32_t(u.typeData.explosionKind), cx, cy, u.z, drop, 0, kind, 0);
  UnitsHueFlash(cx, cy);
  SoundPlayAt(uint32_t(u.typeData.sound), u.x, u.y, 0.0f, 1, 0);
  if (u.typeData.explosionCount > 1) {
    float w = u.typeData.boxHalfWidth, h = HalfHeight(u);
    EffectSpawn(uint32_t(u.typeData.explosionKind), cx, cy, u.z, 0, 0, -1, 0);
    // The count is widened before doubling so that a large value cannot overflow. A count of 3
    // gives six scattered effects on top of the two at the centre, and none of the extra ones
    // carries a drop.
    const int64_t burst = int64_t(u.typeData.explosionCount) * 2;
    for (int64_t i = 0; i < burst; ++i) {
      float ox = RandomSym(w);
      float oy = RandomSym(h);
      EffectSpawn(uint32_t(u.typeData.explosionKind), cx + ox, cy + oy, u.z, 0, 0, -1, 0);
    }
  }
  // The unit was still live during its own blast and may have queued damage on itself; left in
  // place, that would still be there if the unit is restored.
  u.queuedDamageAmount = 0.0f;
  u.queuedDamageDelay = 0;
  SpriteObject* o = SpriteObjectAt(u.spriteObject);
  if (o) o->paletteLut = nullptr;
}

// The six-part boss: parts are raised by a first hit and broken by a hit
// once all are raised; the body is open to damage once all are broken.
void BossPartHit(UnitRecord& u, float x, float y) {
  const PlayPlaneRect& plane = PlayPlane();
  float span = float(plane.Plane2Dx2) - float(plane.Plane2Dx1);
  // Divides the plane's width into six equal columns: on a plane from 0 to 600, x 250 gives 2.5
  // and so part 2. The clamp below catches hits at or beyond the edges. The 6 has to agree with
  // UnitBossParts.
  int32_t p = SaturateToInt32(double((x - float(plane.Plane2Dx1)) / span * 6.0f));
  if (p < 0) p = 0;
  if (p > UnitBossParts - 1) p = UnitBossParts - 1;
  if (u.bossPhase != 0) {
    if (u.partState[p] != 2) {
      EffectSpawn(uint32_t(u.typeData.explosionKind), x, y + HitEffectDy, u.z, 0, 1, -1, 0);
      u.partState[p] = 2;
      u.partFrame[p] = 0;
      bool all = true;
      for (int32_t s : u.partState)
        if (s != 2) all = false;
      if (all) {
        u.bossPartsGone = 1;
        // The end of the last part also queues a kill for the units of group 1.
        UnitGroupQueueDamage(1, QueuedKillDamage, QueuedKillDelay);
      }
    }
  } else {
    // Hits toggle a part while the phase is 0, so hitting a raised one lowers it again. The phase
    // moves on only when no part is down at the same moment.
    if (u.partState[p] == 0) {
      u.partState[p] = 1;
      u.partFrame[p] = 0;
    } else {
      u.partState[p] = 0;
      u.partFrame[p] = 3;
    }
    bool anyDown = false;
    for (int32_t s : u.partState)
      if (s == 0) anyDown = true;
    if (!anyDown) u.bossPhase = 1;
  }
}

float Speed(const BallRecord& b) { return MathSqrtF(b.vx * b.vx + b.vy * b.vy); }

// Speeds the ball up or slows it down by the unit's factor while its speed
// lies within the growth bounds; returns the speed after.
float ApplySpeedFactor(BallRecord& b, float k, float s, bool withSound) {
  const GameStateBlock& g = GameState();
  if (!(0.1f < k && k < 2.0f)) return s;
  if (withSound) SoundPlayAt(k < 1.0f ? 33u : 34u, b.x, b.y, 0.0f, 1, 0);
  if (g.MaxBallSpeed * g.MaxBallSpeedGrowKMin < s && s < g.MaxBallSpeed * g.MaxBallSpeedGrowKMax) {
    b.vx *= k;
    b.vy *= k;
    s = Speed(b);
  }
  return s;
}

float BallDamage(const BallRecord& b) { return b.fireballTime > 0 ? FireballHitDamage : BallHitDamage; }

void SpinScale(BallRecord& b, float k) {
  b.spinX *= k;
  b.spinY *= k;
  b.spinZ *= k;
}

void CollideSwept() {
  GameStateBlock& g = GameState();
  for (int32_t i = 0; i < BallCount; ++i) {
    BallRecord& b = g.BallTable[i];
    if (b.active == 0) continue;
    int32_t unit = -1;
    // Yields the nearest unit only, so a ball hits at most one unit per call on this path.
    if (!UnitFindBallHit(b.x, b.y, b.previousX, b.previousY, &unit)) continue;
    UnitRecord& u = UnitTableWritable().units[unit];
    SpinScale(b, g.BallRotSpeedDecayTarget);
    float k = HitSpeedFactorNone;
    int32_t points = 0, value = 0;
    int r = UnitHit(unit, i, b.x, b.y, BallDamage(b), &k, &points, &value);
    if (r == 1) ScoreAdd(points);
    if (r == 1 && b.fireballTime > 0) continue;  // a fireball flies on through
    // The speed is turned only when the ball is heading into the side it hit. On the left side 200
    // becomes -200 while -50 stays, so a ball already leaving is not sent back in.
    switch (u.sweepSide) {
      case SegmentHitLeft: if (b.vx >= 0.0f) b.vx = -b.vx; break;
      case SegmentHitRight: if (b.vx <= 0.0f) b.vx = -b.vx; break;
      case SegmentHitTop: if (b.vy >= 0.0f) b.vy = -b.vy; break;
      case SegmentHitBottom: if (b.vy <= 0.0f) b.vy = -b.vy; break;
      default: break;
    }
    float s = ApplySpeedFactor(b, k, Speed(b), true);
    BallEnforceMinSpeed(s, &b.vx, &b.vy);
    // Places the ball short of the box: from 100 towards a hit at 200 it ends up at 190.
    b.x = (1.0f - ReflectPlace) * b.previousX + ReflectPlace * u.sweepHitX;
    b.y = (1.0f - ReflectPlace) * b.previousY + ReflectPlace * u.sweepHitY;
    // The next sweep starts from the previous position, so it has to lie just behind the ball on
    // its new course. At 190 with a speed of -200 it becomes 190.2; the old value would describe
    // the path before the bounce.
    b.previousX = b.x - ReflectTrailSeconds * b.vx;
    b.previousY = b.y - ReflectTrailSeconds * b.vy;
  }
}

void CollidePoints() {
  GameStateBlock& g = GameState();
  for (int32_t i = 0; i < BallCount; ++i) {
    BallRecord& b = g.BallTable[i];
    if (b.active == 0) continue;
    // The search goes on after a hit, so a ball touching several units is deflected by each in
    // turn, starting from the speed the one before gave it.
    for (int32_t unit = 0; unit < UnitCount; ++unit) {
      if (UnitTableWritable().units[unit].type == UnitTypeShield) continue;
      float cx = 0.0f, cy = 0.0f;
      if (!UnitHitTestPoint(b.x, b.y, &cx, &cy, unit)) continue;
      SpinScale(b, g.BallRotSpeedDecayTarget);
      float k = HitSpeedFactorNone;
      int32_t points = 0, value = 0;
      int r = UnitHit(unit, i, b.x, b.y, BallDamage(b), &k, &points, &value);
      if (r == 1) ScoreAdd(points);
      if (r == 1 && b.fireballTime > 0) continue;
      float s = ApplySpeedFactor(b, k, Speed(b), false);
      // Sends the ball straight away from the unit's centre at the speed s. An offset of 3 and 4
      // has length 5, so a speed of 200 becomes 120 and 160.
      float dx = b.x - cx, dy = b.y - cy;
      float d = MathSqrtF(dx * dx + dy * dy);
      if (d > 1e-5f) {
        b.vx = s * dx / d;
        b.vy = s * dy / d;
      } else {
        b.vx = -b.vx;
        b.vy = -b.vy;
      }
    }
  }
}

// Takes a plain function pointer, so the predicates cannot capture anything; arg carries the group
// or type they compare with.
int32_t CountUnits(bool (*pred)(const UnitRecord&, int32_t), int32_t arg) {
  int32_t n = 0;
  for (const UnitRecord& u : UnitTableWritable().units)
    if (UnitLiveTarget(u) && pred(u, arg)) ++n;
  return n;
}

// The destructible targets of every group from 0 up to, not including, the
// given one: the dragon segments still ahead of a segment. Counted in one
// walk, since the group id comes from the script and may be in the billions.
int32_t CountDestructibleBelowGroup(int32_t group) {
  return CountUnits(
      [](const UnitRecord& u, int32_t g) { return UnitIsDestructible(u) && u.group >= 0 && u.group < g; }, group);
}

}  // namespace

int32_t SwitchHitFlag() { return gHits.switchHit; }
void SwitchHitFlagClear() { gHits.switchHit = 0; }
UnitHitsModule& UnitHitsStateForTest() { return gHits; }

void BallCollideUnits() {
  if (GameState().ReflectionRect != 0)
    CollideSwept();
  else
    CollidePoints();
}

int UnitFindBallHit(float bx, float by, float px, float py, int32_t* unit) {
  ClearSweep();
  bool inside = false;
  for (UnitRecord& u : UnitTableWritable().units) {
    if (!UnitIsLive(u) || u.type == UnitTypeShield) continue;
    float cx, cy;
    DrawnCentre(u, &cx, &cy);
    SweepOne(u, cx, cy, bx, by, px, py, &inside);
  }
  // The refinement runs only if the ball's path began inside some box. The finer pass follows when
  // the coarse one met the same case, and either pass replaces the results of the direct sweep.
  if (inside && SweepRefine(0.1f, bx, by, px, py)) SweepRefine(0.01f, bx, by, px, py);

  int32_t best = -1;
  float bestT = 0.0f;
  for (int32_t i = 0; i < UnitCount; ++i) {
    const UnitRecord& u = UnitTableWritable().units[i];
    if (u.sweepSide == 0) continue;
    // The smallest parameter is the first contact along the path, so 0.3 beats 0.6. On a tie the
    // unit with the lower index stays.
    if (best < 0 || u.sweepParameter < bestT) {
      best = i;
      bestT = u.sweepParameter;
    }
  }
  if (best < 0) return 0;
  if (unit) *unit = best;
  return 1;
}

int UnitHitTestPoint(float x, float y, float* centreX, float* centreY, int32_t unit) {
  const UnitRecord* u = UnitWritableAt(unit);
  if (!u || !UnitIsLive(*u)) return 0;
  float cx, cy;
  DrawnCentre(*u, &cx, &cy);
  float dx = MathAbsF(x - cx), dy = MathAbsF(y - cy);
  float w = u->typeData.boxHalfWidth, h = HalfHeight(*u);
  bool in;
  // With swept reflection the box is a fixed half larger, so a half width of 20 reaches 30. The
  // centre is written only on a hit.
  if (GameState().ReflectionRect != 0)
    in = dx < PointBoxGrow * w && dy < PointBoxGrow * h;
  else  // the box grows by the unit's last move, so a fast unit cannot skip a ball
    in = dx < MathAbsF(u->x - u->previousX) + w && dy < h + MathAbsF(u->y - u->previousY);
  if (!in) return 0;
  if (centreX) *centreX = cx;
  if (centreY) *centreY = cy;
  return 1;
}

// The results get neutral values first, so the early returns leave nothing undefined. Then the
// damage passes through the unit type's own rules, the one-sided factor and the frame and level
// factors before it is taken off. Returns 1 only if this hit destroyed the unit.
int UnitHit(int32_t unit, int32_t ball, float x, float y, float d, float* speedFactor, int32_t* points,
            int32_t* secondValue) {
  float kOut = HitSpeedFactorNone;
  int32_t pOut = 0, vOut = 0;
  float* k = speedFactor ? speedFactor : &kOut;
  int32_t* p = points ? points : &pOut;
  int32_t* v = secondValue ? secondValue : &vOut;
  *k = HitSpeedFactorNone;
  *p = 0;
  *v = 0;
  UnitRecord* up = UnitWritableAt(unit);
  if (!up) return 0;
  UnitRecord& u = *up;
  GameStateBlock& g = GameState();

  // Switches lose no energy; the hit is only noted for UnitGroupTransformToType. The flag is
  // written before the live and interval checks, so a call that ends there still changes it.
  if (u.type >= UnitTypeSwitchFirst && u.type <= UnitTypeSwitchLast) {
    gHits.switchHit = 1;
    d = 0.0f;
  } else {
    gHits.switchHit = 0;
  }
  if (!UnitIsLive(u)) return 0;
  const bool isBall = ball >= 0 && ball < BallCount;
  if (isBall) {
    // The same ball cannot hit a unit again within the interval, though other balls can. The
    // unsigned difference stays right when the clock wraps: 5 minus 4294967291 gives 10.
    uint32_t now = g.clockNowRounded;
    if (now - u.lastBallHit[ball] < BallHitIntervalMs) return 0;
    u.lastBallHit[ball] = now;
  }

  switch (u.type) {
    case UnitTypeDragonTail:
    case UnitTypeDragonHead: {
      // A tail segment is weakened against damage while destructible targets of lower groups
      // remain, so the segments are best taken in group order. The head is protected as long as
      // any tail lives.
      const int32_t n = CountDestructibleBelowGroup(u.group);
      if (u.type == UnitTypeDragonHead && UnitsCountOfType(UnitTypeDragonTail) > 0) d *= g.DragonHeadTailAliveEnegyFactor;
      if (u.type == UnitTypeDragonTail && n > 0) d *= g.DragonTailTailAliveEnegyFactor;
      bool anyFiring = false;
      for (const UnitRecord& o : UnitTableWritable().units)
        if (UnitIsLive(o) && o.group == DragonFiringGroup && o.firing != 0) anyFiring = true;
      if (!anyFiring) UnitGroupStartFiring(DragonFiringGroup);
      break;
    }
    case UnitTypeSerpent:
      // Hits 1 to 10 are reduced and the eleventh is the first to do full damage. The counter
      // stops at 11.
      if (u.hitCount < SerpentHitsToOpen) ++u.hitCount;
      if (u.hitCount < SerpentHitsToOpen) d *= g.DragonHeadTailAliveEnegyFactor;
      break;
    case UnitTypeBoss:
      if (u.bossPartsGone == 0) d *= g.DragonHeadTailAliveEnegyFactor;
      break;
    default:
      if (u.type >= UnitTypeToggleFirst && u.type <= UnitTypeToggleLast) u.hitToggle = u.hitToggle ? 0 : 1;
      break;
  }
  if (isBall && u.type >= UnitTypeOneSidedFirst && u.type <= UnitTypeOneSidedLast && !OneSidedOpen(u, ball))
    d *= g.OneSideEnegyFactor;

  if (UnitIsTargetable(u)) {
    float f = DamageGroupFactor(u);
    // Until the level's loop has been seen, a unit that is not firing takes reduced damage. A hit
    // of 10 with a frame factor of 0.5 and a level factor of 0.2 costs 1.
    if (CurrentLevelView().loopSeen == 0 && u.firing == 0 && u.fireStarting == 0) f *= g.StartLevelEnegyFactor;
    u.energy -= d * f;
    if (u.type >= UnitTypeLadderFirst && u.type <= UnitTypeLadderLast) StepLadder(u);
  }

  // The negated test also treats a NaN energy as used up, so such a unit cannot stay on forever.
  if (!(u.energy > 0.0f)) {
    Destroy(u, k, p, v);
    return 1;
  }

  *k = u.typeData.ballSpeedFactor;
  float cx, cy;
  DrawnCentre(u, &cx, &cy);
  // The hit effect normally sits halfway between the unit's centre and the contact. The serpent
  // and the boss show it at the contact itself.
  float hx = (cx + x) * 0.5f, hy = (cy + y) * 0.5f;
  if (u.type == UnitTypeSerpent || u.type == UnitTypeBoss) {
    hx = x;
    hy = y;
  }
  if (u.type == UnitTypeBoss) BossPartHit(u, x, y);
  EffectSpawn(uint32_t(u.typeData.hitEffect), hx, hy + HitEffectDy, u.z, 0, 1, -1, 0);
  return 0;
}

void UnitsHueFlash(float x, float y) {
  const HueTunables& hue = HueTunablesView();
  for (UnitRecord& u : UnitTableWritable().units) {
    if (!UnitIsLive(u)) continue;
    float cx, cy;
    DrawnCentre(u, &cx, &cy);
    float dx = cx - x, dy = cy - y;
    HueWobbleQueue(&u.hue, hue.hitImpulse[0], hue.hitImpulse[1], hue.hitImpulse[2], MathSqrtF(dx * dx + dy * dy));
  }
}

// Every live target a blast at (x, y) of radius r reaches, with its distance
// from the blast (the blast-proof types are never reached).
template <class Hit>
void ForUnitsInBlast(float x, float y, float r, Hit&& hit) {
  for (int32_t i = 0; i < UnitCount; ++i) {
    const UnitRecord& u = UnitTableWritable().units[i];
    if (!UnitLiveTarget(u) || u.typeData.baseEnergy > BlastProofEnergy) continue;
    float cx, cy;
    DrawnCentre(u, &cx, &cy);
    float d = MathSqrtF((cx - x) * (cx - x) + (cy - y) * (cy - y));
    // The test is strict, so a radius of 0 reaches nothing, not even a unit right at the centre.
    if (d < r) hit(i, d);
  }
}

void UnitsAreaDamage(float x, float y, float e, float r, float k) {
  ForUnitsInBlast(x, y, r, [&](int32_t i, float d) {
    // The blast is strongest at its rim: what stands right at the bomb is
    // already caught by the bomb's own explosion.
    float amount = r <= 0.1f ? e * 0.1f : e * (d / r);
    // With energy 100, radius 200 and k 2, a unit 50 away gets 25 after a delay of 100. Adding 0.5
    // rounds to the nearest whole number, and nearer units are struck first.
    UnitQueueDamage(i, amount, SaturateToUint32(double(d * k) + 0.5));
  });
}

void UnitsShooterBlast(float x, float y) {
  const GameStateBlock& g = GameState();
  if (!(g.ShooterHitEnergy > 0.0f)) return;
  // Unlike the bomb, this blast gives full energy at any distance inside the radius. Its delay
  // uses the bomb's factor, so tuning BombHitDelayK changes both.
  ForUnitsInBlast(x, y, g.ShooterHitRadius, [&](int32_t i, float d) {
    UnitQueueDamage(i, g.ShooterHitEnergy, SaturateToUint32(double(d * g.BombHitDelayK) + 0.5));
  });
}

int UnitQueueDamage(int32_t unit, float amount, uint32_t delay) {
  UnitRecord* u = UnitWritableAt(unit);
  if (!u || !UnitLiveTarget(*u)) return 0;
  // Amounts add up but the newest delay replaces the old one: 30 with delay 500, then 20 with
  // delay 100, leaves 50 with delay 100.
  u->queuedDamageAmount += amount;
  u->queuedDamageDelay = delay;
  return 1;
}

// Returns 1 even if no unit of the group qualified. Units above the blast-proof energy are passed
// over.
int UnitGroupQueueDamage(int32_t group, float amount, uint32_t delay) {
  for (int32_t i = 0; i < UnitCount; ++i) {
    const UnitRecord& u = UnitTableWritable().units[i];
    if (UnitLiveTarget(u) && u.group == group && u.typeData.baseEnergy <= BlastProofEnergy)
      UnitQueueDamage(i, amount, delay);
  }
  return 1;
}

int32_t UnitsCountLooped() {
  return CountUnits([](const UnitRecord& u, int32_t) { return u.loopMark != 0; }, 0);
}

int32_t UnitsCountAliveNonDefenders() {
  return CountUnits([](const UnitRecord& u, int32_t) { return u.type != UnitTypeDefender; }, 0);
}

int32_t UnitsCountDestructible() {
  return CountUnits([](const UnitRecord& u, int32_t) { return UnitIsDestructible(u); }, 0);
}

int32_t UnitGroupCountDestructible(int32_t group) {
  return CountUnits([](const UnitRecord& u, int32_t g) { return UnitIsDestructible(u) && u.group == g; }, group);
}

// Counts destructible targets only, so units of the type that cannot be destroyed do not keep the
// dragon's protection going.
int32_t UnitsCountOfType(int32_t type) {
  return CountUnits([](const UnitRecord& u, int32_t t) { return UnitIsDestructible(u) && u.type == t; }, type);
}
