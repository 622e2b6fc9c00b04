/*
 * Carries units along straight lines and closed splines and lets groups shoot. A start function
 * sets the unit's state, anchor and duration, copying any path it needs into the unit; UnitMove
 * then advances that state until it falls back to idle. Because duration is stored in the unit, a
 * new path time affects later starts and leaves flights under way alone. The two kinds of movement
 * meet the shooting at fire points: reaching one during a flight can start the firing animation of
 * one unit in the group.
 */
#include "game/units/unit_motion.h"

#include <cmath>
#include <cstring>

#include "audio/sound_system.h"
#include "core/random.h"
#include "game/projectiles.h"
#include "game/state.h"
#include "game/units/unit_table.h"
#include "game/units/unit_table_internal.h"
#include "game/units/unit_types.h"

// Here f runs from p1 to p2 and g is s again. The tension terms vanish at both ends, so the curve
// passes exactly through p1 and p2. For 0, 10, 20, 20 with k = 0.9 and s = 0.5 the result is 15 +
// 1.125 = 16.125.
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
  // Stops NaN and infinity here, since converting them to an integer further down would be
  // undefined.
  if (!std::isfinite(sum)) return 0;
  float u = std::fmod(sum, 1.0f);
  if (u < 0) u += 1.0f;
  if (!(u < 1.0f)) u = 0;  // a tiny negative remainder plus 1 rounds to 1
  float p = u * float(n);
  // Taken before the repeats are applied, so progress counts points along a single run of the
  // path.
  if (progress) *progress = p;
  if (repeats > 1) p *= float(repeats);
  // p stays below 256 * 2^31, well inside 64 bits.
  int64_t whole = int64_t(p);
  float f = p - float(whole);
  // The remainder closes the path and folds repeats back onto it. With 4 points, u = 0.5 and 3
  // repeats, p goes from 2 to 6, which is point 2 again.
  uint32_t i = uint32_t(whole % int64_t(n));
  const float(*pt)[2] = path->points;
  uint32_t i0 = (i + n - 1) % n, i2 = (i + 1) % n, i3 = (i + 2) % n;
  // The blend's s counts down from p1 to p2, hence 1 - f. With 4 points and a sum of 1.375, p is
  // 1.5, halfway from point 1 to point 2.
  if (x) *x = SplineBlend4(pt[i0][0], pt[i][0], pt[i2][0], pt[i3][0], SplineTension, 1.0f - f);
  if (y) *y = SplineBlend4(pt[i0][1], pt[i][1], pt[i2][1], pt[i3][1], SplineTension, 1.0f - f);
  if (pointIndex) *pointIndex = i;
  return 1;
}

namespace {
UnitMotionState g_motion{PathTimeDefault, 0};

constexpr float NoMotion = 0.001f;
constexpr float FirePointTolerance = 0.05f;
constexpr float ShotAimFactor = 1.2f;
constexpr int32_t RandomShotMargin = 50;
constexpr float FanSpacing = 30.0f;
constexpr float NeverChosen = 1000000.0f;

bool LevelPathIndexOk(int32_t i) { return i >= 0 && i < LevelPathCount; }

void RefreshOverlay(UnitRecord* u) {
  if (LevelPathIndexOk(u->overlayIndex))
    u->overlayPath = CurrentLevelView().paths[u->overlayIndex];
  else
    std::memset(&u->overlayPath, 0, sizeof u->overlayPath);
}

bool HasOverlay(const UnitRecord* u) { return LevelPathIndexOk(u->overlayIndex); }

// The unit of the group nearest to the paddle among the candidates; every
// candidate gets its loop mark (and, for FIRE, its firing fields cleared).
UnitRecord* NearestToPaddle(int32_t group, bool needsShotMode, bool clearFiring) {
  const GameStateBlock& g = GameState();
  UnitRecord* best = nullptr;
  float bestDistance = NeverChosen;
  for (UnitRecord& u : UnitTableWritable().units) {
    if (!UnitIsLive(u) || !UnitIsTargetable(u) || u.group != group) continue;
    if (needsShotMode && u.typeData.shotMode == 0) continue;
    u.loopMark = 1;
    if (clearFiring) {
      u.firing = 0;
      u.fireStarting = 0;
    }
    float dx = u.x - g.paddleX, dy = u.y - g.paddleY;
    float d = std::sqrt(dx * dx + dy * dy);
    // On a tie the unit earlier in the table stays chosen.
    if (d < bestDistance) {
      bestDistance = d;
      best = &u;
    }
  }
  return best;
}

// Fires the group when the point just reached is one of the copy's fire
// points; each fire point fires once per copy.
void FireAtPoint(UnitRecord* u, uint32_t point) {
  for (int32_t& fp : u->path.firePoints) {
    if (fp >= 0 && uint32_t(fp) == point) {
      // The mark is made in the unit's own copy, so the level's path keeps its fire points and a
      // start that copies it again re-arms them.
      fp = -1;
      UnitGroupStartFiring(u->group);
      return;
    }
  }
}
}  // namespace

const UnitMotionState& UnitMotionView() { return g_motion; }
void UnitMotionSetPathTime(float seconds) { g_motion.pathTime = seconds; }

void UnitMotionReset() { g_motion = UnitMotionState{PathTimeDefault, 0}; }

void UnitMoveToStart(UnitRecord* u, float tx, float ty) {
  if (!u || !UnitIsLive(*u)) return;
  u->targetX = tx;
  u->targetY = ty;
  u->startX = u->x;
  u->startY = u->y;
  u->pathTime = 0;
  u->duration = g_motion.pathTime;
  u->state = UnitMoveTo;
  RefreshOverlay(u);
}

int UnitMoveToStep(UnitRecord* u, float seconds) {
  // A duration of NoMotion or less counts as an ended move, so UnitMove puts the unit on its
  // target at once.
  if (!u || u->state != UnitMoveTo || !(u->duration > NoMotion)) return 0;
  u->pathTime += seconds;
  if (u->pathTime >= u->duration) return 0;
  float g = u->pathTime / u->duration;
  u->x = u->startX + (u->targetX - u->startX) * g;
  u->y = u->startY + (u->targetY - u->startY) * g;
  float ox, oy;
  if (HasOverlay(u) && PathEvaluate(&u->overlayPath, g, u->overlayRepeats, u->phase, &ox, &oy, nullptr, nullptr)) {
    u->x += ox;
    u->y += oy;
  }
  return 1;
}

int UnitPathStart(UnitRecord* u, int32_t byWait) {
  if (!u) return 0;
  RefreshOverlay(u);
  UnitMoveState flying = byWait ? UnitPathByWait : UnitPathByMoveCPath;
  const LevelRecord& level = CurrentLevelView();
  bool usable = LevelPathIndexOk(u->pathIndex) && level.paths[u->pathIndex].count >= 2;
  if (UnitIsTargetable(*u)) {
    if (!usable) return 0;
    u->state = flying;
    u->path = level.paths[u->pathIndex];
  } else {
    if (!LevelPathIndexOk(u->pathIndex)) {
      // Flies its previous path copy again from where it is.
      u->state = flying;
      // The start position is left as it was, so the path keeps its earlier anchor; fire points
      // already spent in the copy stay spent.
      u->pathTime = 0;
      u->duration = g_motion.pathTime;
      u->pathIndex = -1;
      return 1;
    }
    if (usable) {
      u->state = flying;
      u->path = level.paths[u->pathIndex];
    }
    // The index is used up: unless a new one is set, the next start takes the replay branch above.
    u->pathIndex = -1;
  }
  u->x = u->previousX = u->startX = u->homeX;
  u->y = u->previousY = u->startY = u->homeY;
  u->pathTime = 0;
  u->duration = g_motion.pathTime;
  // No real point equals -1, so the first step of the flight always counts as reaching a point and
  // can fire there.
  u->pointIndex = -1;
  if (u->phase > 0.00001f) {
    float px, py, progress;
    uint32_t point;
    if (PathEvaluate(&u->path, u->phase, 1, 0, &px, &py, &point, &progress)) {
      // Fires at the start only when the phase lies on a point or just after it: with 8 points,
      // phase 0.25 gives progress 2.0 and qualifies, 0.3 gives 2.4 and does not. The first step
      // checks the point again, but finds that entry spent.
      if (u->state == UnitPathByMoveCPath && std::fabs(float(point) - progress) < FirePointTolerance)
        FireAtPoint(u, point);
      // Shifts the anchor so that a flight begun in mid-path still begins at home. With home x 100
      // and a path x of 30 at the phase, the anchor becomes 70, and 70 + 30 is 100.
      u->startX -= px;
      u->startY -= py;
    }
  }
  return 1;
}

int UnitPathStep(UnitRecord* u, float seconds) {
  if (!u || (u->state != UnitPathByMoveCPath && u->state != UnitPathByWait)) return 0;
  u->pathTime += seconds;
  if (u->pathTime < u->duration && u->duration > NoMotion) {
    float g = u->pathTime / u->duration;
    float px, py;
    uint32_t point;
    int32_t before = u->pointIndex;
    if (PathEvaluate(&u->path, g, 1, u->phase, &px, &py, &point, nullptr)) {
      u->pointIndex = int32_t(point);
      // Only the point reached by this step is checked; points jumped over in one long step do not
      // fire.
      if (u->state == UnitPathByMoveCPath && int32_t(point) != before) FireAtPoint(u, point);
      float ox, oy;
      if (HasOverlay(u) &&
          PathEvaluate(&u->overlayPath, g, u->overlayRepeats, u->phase, &ox, &oy, nullptr, nullptr)) {
        px += ox;
        py += oy;
      }
      u->x = u->startX + px;
      u->y = u->startY + py;
      return 1;
    }
  }
  // Reached when the time is up, the duration is too short or the path cannot be evaluated. The
  // unit stays where the last step put it, and the ending step still returns 1.
  u->state = UnitIdle;
  return 1;
}

void UnitMove(UnitRecord* u, float seconds) {
  if (!u) return;
  switch (u->state) {
    case UnitPathByMoveCPath:
    case UnitPathByWait:
      UnitPathStep(u, seconds);
      break;
    case UnitMoveTo:
      if (!UnitMoveToStep(u, seconds)) {
        // The last step does not write a position, so the unit is set exactly on the target here,
        // without overlay offset.
        u->x = u->targetX;
        u->y = u->targetY;
        u->speedX = u->speedY = 0;
        u->state = UnitIdle;
      }
      break;
    default:
      break;
  }
}

void UnitFireShot(int32_t projectileType, int32_t shotMode, float x, float y) {
  const GameStateBlock& g = GameState();
  // Aims beyond the paddle's height: a paddleY of 500 gives 600.
  float ty = g.paddleY * ShotAimFactor;
  float tx;
  uint32_t sound;
  switch (shotMode) {
    case 1:
      tx = x;
      sound = uint32_t(RandomInt(2) + 14);
      break;
    case 2:
      tx = g.paddleX;
      sound = uint32_t(RandomInt(2) + 12);
      break;
    case 3: {
      const PlayPlaneRect& p = PlayPlane();
      // Unsigned arithmetic wraps where signed would overflow. A plane from 100 to 700 gives a
      // span of 500, counted from 150.
      int32_t span = int32_t(uint32_t(p.Plane2Dx2) - uint32_t(p.Plane2Dx1) - 2u * uint32_t(RandomShotMargin));
      tx = float(p.Plane2Dx1 + RandomShotMargin + RandomInt(span));
      sound = uint32_t(RandomInt(2) + 16);
      break;
    }
    default:
      return;
  }
  SoundPlayAt(sound, x, y, 0, 1, 0);
  ProjectileSpawn(projectileType, x, y, tx, ty, 1, 0);
}

void UnitGroupStartFiring(int32_t group) {
  // Clears the firing fields of all candidates before one is chosen, so a new order replaces a
  // firing still running in the group. No shot is spawned here, only animation state is set.
  UnitRecord* u = NearestToPaddle(group, true, true);
  if (!u) return;
  const AnimDescriptor& start = u->typeData.anims[UnitAnimFireStart];
  u->firing = 1;
  u->animBackwards = 0;
  // Without a usable start animation the unit goes straight to the first frame of its fire
  // animation.
  if (start.first >= 0 && start.last >= 0 && start.interval != 0) {
    u->fireStarting = 1;
    u->animFrame = start.first;
  } else {
    u->animFrame = u->typeData.anims[UnitAnimFire].first;
  }
  u->animLoops = 0;
  u->animTimer = 0;
  if (u->type == UnitTypeFiresWithSound) SoundPlayAt(11, u->x, u->y, 0, 1, 0);
}

void UnitGroupFireNow(int32_t group) {
  // Units with shot mode 0 can be chosen here too; UnitFireShot then fires nothing.
  UnitRecord* u = NearestToPaddle(group, false, false);
  if (!u) return;
  const UnitTypeRecord& t = u->typeData;
  float sx = u->x + float(t.shotDx) + u->flyInX;
  float sy = u->y + float(t.shotDy) + u->flyInY;
  if (u->type != UnitTypeSerpent) {
    UnitFireShot(t.projectileType, t.shotMode, sx, sy);
    return;
  }
  const GameStateBlock& g = GameState();
  uint32_t now = g.clockNowRounded;
  // The unsigned difference stays right when the clock wraps around. The wait is shared, so one
  // unit's fan also holds back the others.
  if (now - g_motion.lastFanTime < uint32_t(g.PongShotTime)) return;
  g_motion.lastFanTime = now;
  int32_t n = u->hitCount;
  for (int32_t k = 0; k < n; ++k) {
    float x = sx + (float(k) - float(n) * 0.5f) * FanSpacing;
    // The outer shots start higher than the middle ones. For 3 shots the x offsets are -45, -15
    // and 15, and the y offsets -30, 0 and -30.
    float y = sy - FanSpacing * std::fabs(float(k) - float(n - 1) * 0.5f);
    UnitFireShot(t.projectileType, t.shotMode, x, y);
  }
}
