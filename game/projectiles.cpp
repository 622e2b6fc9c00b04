/*
 * Keeps a fixed pool of shots, enemy and player alike, from spawn to end effect. ProjectileSpawn
 * copies a type's values into a free slot and aims it at a target; ProjectilesMove advances,
 * projects and draws the shots, and the hit functions test them against units, a point and each
 * other. Shots end in Free, either directly and silently or through ProjectileDestroy, which can
 * spawn an effect first. ProjectilesInit must run after the sprite lists are loaded, since it
 * decides which types can be fired.
 */
#include "game/projectiles.h"
#include "game/projectiles_testing.h"

#include "audio/sound_system.h"
#include "core/float_math.h"
#include "core/numeric.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"
#include "game/effects.h"
#include "game/hud.h"
#include "game/projection.h"
#include "game/score.h"
#include "game/script/level_compiler.h"
#include "game/state.h"
#include "game/units/unit_hits.h"
#include "game/units/unit_table.h"

namespace {

constexpr float SweepHalfSide = 30.0f;  // a ball sweeps the shots in this square
constexpr int UnitSamples = 10;         // points tested along a frame's path
constexpr float UnitSampleStep = 0.1f;
// World y at which the unreversed perspective frame is 0 and the last one.
constexpr float FrameNearY = -573.885f, FrameFarY = 2947.448f;
constexpr float MinDistance = 0.1f;
constexpr float SlowSpeed = 0.1f, DefaultSpeed = 500.0f;
constexpr float DesignHeight = 600.0f;
constexpr float CollideMaxY = 2100.0f;

constexpr ProjectileTypeRecord Enemy(int32_t set, int32_t sound, float energy) {
  return ProjectileTypeRecord{set, 2, 3, 30, sound, 99, 1, 2, energy, 1000.0f, 0};
}
constexpr ProjectileTypeRecord Player(int32_t set, float energy, float speed) {
  return ProjectileTypeRecord{set, 3, 3, 30, 74, 9, 0, 0, energy, speed, 0};
}
constexpr ProjectileTypeRecord None() { return ProjectileTypeRecord{-1, 0, 0, 0, -1, 0, 0, 0, 0.0f, 0.0f, 0}; }

struct ProjectilesModule {
  ProjectileTypeRecord types[ProjectileTypeCount];
  ProjectileRecord pool[ProjectilePoolSize];
  ProjectileLog log;
};

ProjectilesModule MakeInitial() {
  ProjectilesModule m{};
  for (int t = 0; t < ProjectileTypeCount; ++t) m.types[t] = ProjectileTypeDefaults[t];
  // Each slot has its own sprite object for good, so a shot never has to search for one.
  for (int i = 0; i < ProjectilePoolSize; ++i) m.pool[i].spriteObject = SpriteObjectProjectiles + i;
  return m;
}

// The defaults table is defined further down, but being constexpr it is set up at compile time,
// before this initialiser runs.
ProjectilesModule gShots = MakeInitial();

bool Fireable(int32_t type) {
  if (type < 0 || type >= ProjectileTypeCount) return false;
  const ProjectileTypeRecord& t = gShots.types[type];
  // The unsigned compare also rejects the sprite set -1 of the empty types.
  return t.loaded != 0 && uint32_t(t.spriteSet) < uint32_t(SpriteSetSlotCount);
}

void Free(ProjectileRecord& p) {
  // Only the active flag changes; position and the other fields stay readable until the slot is
  // used again.
  p.active = 0;
  SpriteObjectHide(SpriteObjectAt(p.spriteObject));
}

int32_t PerspectiveFrame(const ProjectileRecord& p, float worldY) {
  const int32_t n = p.lastFrame;
  // Scales world y to a frame: with last frame 10 and world y 500 the ratio is about 0.305, so
  // frame 3, or 7 when reversed. The animation then shifts it by animationStep - 1, and the clamps
  // keep it within 0 and the last frame.
  int64_t f = SaturateToInt32(double((FrameNearY - worldY) * float(n) / (FrameNearY - FrameFarY)));
  if (p.animationCount > 0) f += int64_t(p.animationStep) - 1;
  if (p.reverse != 0) f = int64_t(n) - f;
  if (f > n) f = n;
  if (f < 0) f = 0;
  return int32_t(f);
}

// The first unit in slot order that any of the ten points along the shot's
// path this frame lies in; -1 none.
int32_t FirstUnitHit(const ProjectileRecord& p, float* hx, float* hy) {
  // The points start at the previous position and stop one tenth short of the new one, which is
  // the first point of the next frame. A shot that moved 100 is tested every 10, so it does not
  // jump over a unit wider than that.
  const float sx = (p.x - p.previousX) * UnitSampleStep, sy = (p.y - p.previousY) * UnitSampleStep;
  // Units are the outer loop, so the lowest slot wins even when another unit lies earlier on the
  // path.
  for (int32_t u = 0; u < UnitCount; ++u) {
    if (UnitTableView().units[u].active == 0) continue;
    for (int k = 0; k < UnitSamples; ++k) {
      const float x = p.previousX + float(k) * sx, y = p.previousY + float(k) * sy;
      if (UnitHitTestPoint(x, y, nullptr, nullptr, u)) {
        *hx = x;
        *hy = y;
        return u;
      }
    }
  }
  return -1;
}

}  // namespace

// Types 0 to 5 are enemy shots, 10 to 14 rockets and 15 to 19 lasers; the rest are empty. The
// paddle adds 0 to 4 to first types 10 and 15, so these positions must not move.
constexpr ProjectileTypeRecord ProjectileTypeDefaults[ProjectileTypeCount] = {
    Enemy(110, 70, 40.0f), Enemy(111, 71, 30.0f), Enemy(112, 72, 20.0f),
    Enemy(113, 73, 20.0f), Enemy(114, 74, 40.0f), Enemy(111, 74, 40.0f),
    None(), None(), None(), None(),
    Player(120, 200.0f, 1000.0f), Player(121, 200.0f, 1000.0f), Player(122, 200.0f, 1000.0f),
    Player(123, 200.0f, 1000.0f), Player(124, 200.0f, 1000.0f),
    Player(125, 10.0f, 1500.0f), Player(126, 10.0f, 1500.0f), Player(127, 10.0f, 1500.0f),
    Player(128, 10.0f, 1500.0f), Player(129, 10.0f, 1500.0f),
    None(), None(), None(), None(), None(), None(), None(), None(), None(), None(),
    None(), None(), None(), None(), None(), None(), None(), None(), None(), None(),
};

const ProjectileTypeRecord* ProjectileTypeTableView() { return ProjectileTypeTableStateForTest(); }
ProjectileTypeRecord* ProjectileTypeTableStateForTest() { return gShots.types; }
const ProjectileRecord* ProjectilePoolView() { return ProjectilePoolStateForTest(); }
ProjectileRecord* ProjectilePoolStateForTest() { return gShots.pool; }

void ProjectilesReset() { gShots = MakeInitial(); }

int ProjectilesInit() {
  for (int t = 0; t < ProjectileTypeCount; ++t) {
    ProjectileTypeRecord& r = gShots.types[t];
    r = ProjectileTypeDefaults[t];
    // A type whose sprite list is not loaded at this moment cannot be fired until this runs again.
    r.loaded = SpriteListIsLoaded(r.spriteSet) ? 1 : 0;
  }
  for (int i = 0; i < ProjectilePoolSize; ++i) {
    gShots.pool[i].active = 0;
    gShots.pool[i].type = 0;
    gShots.pool[i].spriteObject = SpriteObjectProjectiles + i;
  }
  return 1;
}

void ProjectilesClear() {
  for (ProjectileRecord& p : gShots.pool) {
    // Removes the shots without end effects, unlike ProjectilesDestroyAll.
    Free(p);
    p.type = 0;
  }
}

int ProjectileSpawn(int32_t type, float x, float y, float tx, float ty, int32_t hostile, int32_t spare) {
  ProjectileLog& log = gShots.log;
  // Refused spawns are logged too. The count goes on past the capacity, so it can be larger than
  // the number of stored entries.
  if (log.count < uint32_t(ProjectileLogCapacity)) log.entries[log.count] = {type, x, y, tx, ty, hostile};
  if (log.count < UINT32_MAX) ++log.count;

  if (!Fireable(type)) return 0;
  ProjectileRecord* p = nullptr;
  for (ProjectileRecord& s : gShots.pool)
    if (s.active == 0) {
      p = &s;
      break;
    }
  if (!p) return 0;  // a full pool never takes over a shot in flight

  const ProjectileTypeRecord& t = gShots.types[type];
  p->active = 1;
  p->hostile = hostile;
  p->type = type;
  p->lastFrame = t.lastFrame;
  p->reverse = t.reverse;
  p->animationCount = t.animationCount;
  p->endEffect = t.endEffect;
  // Enemy energy is fixed at launch with the level's attack factor; player shots keep the type's
  // value.
  p->energy = hostile != 0 ? t.energy * CurrentLevelView().enemyAttack : t.energy;
  p->x = p->previousX = x;
  p->y = p->previousY = y;
  p->z = 0.0f;
  p->targetX = tx;
  p->targetY = ty;
  p->spare = spare;
  float d = MathSqrtF((tx - x) * (tx - x) + (ty - y) * (ty - y));
  // Avoids dividing by 0 when start and target coincide; the negated test also catches NaN.
  if (!(d >= MinDistance)) d = MinDistance;
  const float speed = t.speed <= SlowSpeed ? DefaultSpeed : t.speed;
  // From (0, 0) to (30, 40) the distance is 50, so speed 1000 gives a velocity of (600, 800).
  p->vx = (tx - x) * speed / d;
  p->vy = (ty - y) * speed / d;

  SpriteObject* o = SpriteObjectAt(p->spriteObject);
  SpriteObjectSetSprite(SpriteSetTable() + t.spriteSet, o);
  SpriteObjectSetFrame(o, 0);
  if (t.launchSound >= 0) SoundPlayAt(uint32_t(t.launchSound), x, 0.0f, 0.0f, 1, 0);
  return 1;
}

void ProjectileDestroySlot(int32_t slot, int32_t explode) {
  if (slot >= 0 && slot < ProjectilePoolSize) ProjectileDestroy(&gShots.pool[slot], explode);
}

void ProjectileDestroy(ProjectileRecord* p, int32_t explode) {
  if (!p) return;
  // A negative endEffect means the type ends without one.
  if (explode != 0 && p->endEffect >= 0) EffectSpawn(uint32_t(p->endEffect), p->x, p->y, p->z, 0, 1, -1, 0);
  Free(*p);
}

void ProjectilesDestroyAll() {
  for (ProjectileRecord& p : gShots.pool)
    if (p.active != 0) ProjectileDestroy(&p, 1);
}

void ProjectilesMove() {
  const float s = GameState().gameFrameSeconds;
  for (ProjectileRecord& p : gShots.pool) {
    if (p.active == 0) continue;
    // Runs from 0 to animationCount inclusive: with a count of 3 the steps go 1, 2, 3, 0.
    if (++p.animationStep > p.animationCount) p.animationStep = 0;
    p.previousX = p.x;
    p.previousY = p.y;
    p.x += p.vx * s;
    p.y += p.vy * s;
    // A growing distance means the target is behind. With the target at y 0 and 40 per frame, a
    // shot at 30 goes to -10 and flies on, as 10 is less than 30; at -50 it has passed, so it is
    // put back to -10 and explodes there.
    const float before = MathAbsF(p.previousX - p.targetX) + MathAbsF(p.previousY - p.targetY);
    const float now = MathAbsF(p.x - p.targetX) + MathAbsF(p.y - p.targetY);
    if (now > before) {  // past the target
      p.x = p.previousX;
      p.y = p.previousY;
      ProjectileDestroy(&p, 1);
      continue;
    }
    const WorldPoint w = PlayfieldToWorld(p.x, p.y, p.z);
    CameraProjectPoint(w, PlayCameraView(), &p.screenX, &p.screenY, &p.depth);
    // Shots that leave the bottom of the screen vanish without an effect.
    if (float(p.screenY) > DesignHeight) {
      Free(p);
      continue;
    }
    SpriteObject* o = SpriteObjectAt(p.spriteObject);
    SpriteObjectPlace(o, p.screenX, p.screenY, p.depth);
    SpriteObjectSetFrame(o, PerspectiveFrame(p, w.y));
  }
}

int ProjectilesHitUnits() {
  const GameStateBlock& g = GameState();
  for (ProjectileRecord& p : gShots.pool) {
    if (p.active == 0 || p.hostile != 0) continue;
    float hx = 0.0f, hy = 0.0f;
    const int32_t unit = FirstUnitHit(p, &hx, &hy);
    if (unit < 0) continue;
    // A rocket damages the surroundings of the touched point first, and the unit it struck then
    // takes the direct hit as well.
    if (p.type >= ProjectileRocketFirst && p.type <= ProjectileRocketLast)
      UnitsAreaDamage(hx, hy, g.RocketHitEnergy, g.RocketHitRadius, g.RocketHitDelayK);
    int32_t points = 0;
    if (UnitHit(unit, -1, p.x, p.y, p.energy, nullptr, &points, nullptr)) {
      ScoreAdd(points);
      HudRefresh();
    }
    ProjectileDestroy(&p, 1);
  }
  return 0;
}

// Clears all enemy shots within 30 of the point on both axes, not just the nearest; exactly 30
// away is a miss.
int ProjectilesHitPoint(float x, float y) {
  int hit = 0;
  for (ProjectileRecord& p : gShots.pool) {
    if (p.active == 0 || p.hostile == 0) continue;
    if (MathAbsF(p.x - x) < SweepHalfSide && MathAbsF(p.y - y) < SweepHalfSide) {
      ProjectileDestroy(&p, 1);
      hit = 1;
    }
  }
  return hit;
}

void ProjectilesCollide() {
  for (ProjectileRecord& p : gShots.pool) {
    if (p.active == 0) continue;
    if (p.y > CollideMaxY) {
      Free(p);
      continue;
    }
    // The sides are not compared, so two shots of one side also destroy each other when closer
    // than 30 on both axes.
    for (ProjectileRecord& q : gShots.pool) {
      if (&q == &p || q.active == 0) continue;
      if (MathAbsF(p.x - q.x) < SweepHalfSide && MathAbsF(p.y - q.y) < SweepHalfSide) {
        ProjectileDestroy(&p, 1);
        // Only the first shot spawns its effect, giving one explosion per pair.
        ProjectileDestroy(&q, 0);
        // The first shot is gone now and must not take a third one with it.
        break;
      }
    }
  }
}

const ProjectileLog& ProjectileLogView() { return gShots.log; }
void ProjectileLogReset() { gShots.log = ProjectileLog{}; }
