/*
 * Keeps the bonus kind rows and the capsule slots in one module-wide record and runs a capsule
 * from drop to catch. BonusDrop either passes a given kind straight to CapsuleSpawn or rolls for
 * one through BonusChooseKind; CapsulesUpdate then moves the live slots until they expire or leave
 * the screen, and CapsuleCatch ends one at the paddle. CapsulesInit has to run after the sprite
 * lists are loaded and before the first drop, because until then the kinds count as not loaded and
 * spawning refuses them. A slot is free exactly when its active field is 0, and its other fields
 * keep their last values.
 */
#include "game/capsules.h"
#include "game/capsules_testing.h"

#include <cstddef>

#include "audio/sound_system.h"
#include "core/numeric.h"
#include "core/random.h"
#include "display/messages.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"
#include "game/effects.h"
#include "game/projection.h"
#include "game/script/level_compiler.h"
#include "game/sound_ids.h"
#include "game/state.h"
#include "game/units/unit_hits.h"

namespace {

constexpr int32_t PopEffect = 13;
constexpr float DesignHeight = 600.0f;
// A capsule that lives this long or less stays where it appeared.
constexpr float DriftMinSeconds = 5.0001f;
// A drifting capsule reaches its target after 1 / DriftPace of its lifetime.
constexpr float DriftPace = 1.35f;
constexpr int TargetTries = 10;
constexpr float TargetMargin = 20.0f;
constexpr float TargetBelowK = 1.25f;
constexpr float SpawnMaxY = 1000.0f;
constexpr int32_t MessageMaxY = 515, MessageDy = -10, MessageDx = 3, MessageLayerAdd = 5;
constexpr uint32_t MessageMs = 1000;
constexpr int ChooseDraws = 100;
constexpr int32_t ExtraLifeMaxLives = 10;
constexpr int32_t LateMission = 128, LateMissionSoft = 123, LateMissionLives = 2;
constexpr int32_t ExplodeCrowd = 10;
constexpr uint32_t ExplodeYoungMs = 60000;
constexpr int32_t SuperMultiMaxBalls = 2;
constexpr float LateBonusK = 0.2f;

// Builds a row at compile time with 60 ms per frame, a 10 second lifetime and loaded at 0. N is
// deduced from the literal and counts the terminator, so "Extra Life" gives 11.
template <size_t N>
constexpr BonusKindRecord Kind(int32_t animation, float value, float weight, int32_t effect, int32_t sound,
                               const char (&name)[N], int32_t minimumWave) {
  // A name that would fill the array without room for its terminator stops the build here.
  static_assert(N <= sizeof(BonusKindRecord::name));
  BonusKindRecord r{animation, 60, 10000, value, weight, effect, sound, {}, minimumWave, 0};
  for (size_t i = 0; i < N; ++i) r.name[i] = name[i];
  return r;
}

constexpr BonusKindRecord EmptyKind() { return BonusKindRecord{-1, 0, 0, 0.0f, 0.0f, 50, -1, {}, 0, 0}; }

struct CapsulesModule {
  BonusKindRecord kinds[BonusKindRows];
  CapsuleRecord slots[CapsuleSlots];
};

CapsulesModule MakeInitial();
// Filled from BonusKindDefaults, which is defined further down; that works because the table is
// constexpr and so exists before any dynamic initialization runs.
CapsulesModule gCapsules = MakeInitial();

// The range test on kind must come before the row is read. Casting the animation to unsigned turns
// -1 into a huge number, so one comparison rejects both ends.
bool Usable(int32_t kind) {
  if (kind < 0 || kind >= BonusKindRows) return false;
  const BonusKindRecord& k = gCapsules.kinds[kind];
  return k.loaded != 0 && uint32_t(k.animation) < uint32_t(SpriteSetSlotCount);
}

// Kind and position survive this, and CapsuleCatch relies on that when it reads them after freeing
// the slot.
void Free(CapsuleRecord& c) {
  c.active = 0;
  SpriteObjectHide(SpriteObjectAt(c.spriteObject));
}

void Clear(bool freezeOnly, int32_t pop) {
  for (CapsuleRecord& c : gCapsules.slots) {
    if (freezeOnly && c.kind != BonusFreeze) continue;
    // The burst has to come before Free, which clears the active flag tested here.
    if (pop != 0 && c.active != 0) EffectSpawn(PopEffect, c.x, c.y, c.z, 0, 0, -1, 0);
    Free(c);
    c.frameCountdown = 0;
    c.timeLeft = 0;
  }
}

// The freeze needs a level inside its loop: before the first LOOP, and once
// the loop or the list is done, there is nothing left to freeze.
bool FreezeUseful() {
  const LevelRecord& L = CurrentLevelView();
  return L.loopSeen != 0 && L.loopDone == 0 && L.listEnded == 0;
}

int32_t ActiveBalls() {
  int32_t n = 0;
  for (const BallRecord& b : GameState().BallTable) n += b.active != 0;
  return n;
}

// Multiplies the table weight of Extra Life: 0 lives triple it, 2 or 3 leave it alone, 6 or more
// cut it to a quarter.
float ExtraLifeFactor(int32_t lives) {
  if (lives < 1) return 3.0f;
  if (lives == 1) return 2.0f;
  if (lives <= 3) return 1.0f;
  if (lives <= 5) return 0.5f;
  return 0.25f;
}

// The first two bounds are exclusive and the third inclusive: a shield of 20 gives 2, while 50 and
// 80 both give 1.
float RepairFactor(float shield) {
  if (shield < 20.0f) return 4.0f;
  if (shield < 50.0f) return 2.0f;
  if (shield <= 80.0f) return 1.0f;
  return 0.5f;
}

// A veto applied after a kind was drawn; BonusChooseKind then draws again. It does not touch
// capsules spawned with a given kind.
bool Rejected(int32_t kind) {
  const GameStateBlock& g = GameState();
  switch (kind) {
    case BonusExtraLife:
      // From mission count 123 to 127 a player with more than 2 lives gets none; from 128 on
      // nobody does.
      return g.lives >= ExtraLifeMaxLives || g.missionCounter >= LateMission ||
             (g.missionCounter >= LateMissionSoft && g.lives > LateMissionLives) || g.continuedGame != 0;
    case BonusMultiBall:
      // The two multi-ball kinds block each other, so a random choice adds neither while one of
      // them is still falling.
      return CapsulesCount(BonusMultiBall) > 0 || CapsulesCount(BonusSuperMultiBall) > 0 ||
             ActiveBalls() >= g.MaxBalls0 / 2;
    case BonusFreeze:
      return !FreezeUseful() || g.freezeTime > 0 || CapsulesCount(BonusFreeze) > 0;
    case BonusExplode:
      // Both conditions must hold: with 10 units or fewer, or after the first minute of the
      // mission, Explode is allowed.
      return UnitsCountAliveNonDefenders() > ExplodeCrowd && g.missionTime < ExplodeYoungMs;
    case BonusSlowDown:
      return g.gameSpeed < CurrentSkillRow().GameSpeedStart;
    case BonusSuperMultiBall:
      return CapsulesCount(BonusSuperMultiBall) > 0 || CapsulesCount(BonusMultiBall) > 0 ||
             ActiveBalls() > SuperMultiMaxBalls;
    default:
      return false;
  }
}

CapsulesModule MakeInitial() {
  CapsulesModule m{};
  for (int k = 0; k < BonusKindRows; ++k) m.kinds[k] = BonusKindDefaults[k];
  // Free and Clear hide the slot's sprite object even for an idle slot, so the ids must be right
  // before CapsulesInit has run.
  for (int i = 0; i < CapsuleSlots; ++i) m.slots[i].spriteObject = SpriteObjectCapsules + i;
  return m;
}

}  // namespace

// The row index is the BonusKind value, so the order must match the enum. Time Extend has weight 0
// and adds nothing to the random total.
constexpr BonusKindRecord BonusKindDefaults[BonusKindRows] = {
    Kind(200, 1.5f, 1.0f, 13, 101, "Extra Life", 0),
    Kind(201, 50.0f, 3.0f, 11, 109, "Multi Ball", 0),
    Kind(202, 15.0f, 1.0f, 12, 102, "Fireball", 0),
    Kind(203, 100.0f, 1.5f, 10, 113, "Safety Bumper", 0),
    Kind(204, 20.0f, 2.0f, 14, 111, "Paddle Repair", 0),
    Kind(205, 15.0f, 2.0f, 10, 103, "Freeze", 0),
    Kind(206, 25.0f, 0.5f, 13, 118, "Explode", 0),
    Kind(207, 0.2f, 3.0f, 14, 114, "Slow Down", 0),
    Kind(208, 0.2f, 1.0f, 14, 115, "Speed Up", 0),
    Kind(209, 8.0f, 0.5f, 14, 116, "Super Multi Ball", 0),
    Kind(210, 30.0f, 1.0f, 14, 110, "Paddle Magnet", 0),
    Kind(211, 15.0f, 0.5f, 14, 106, "Laser Cannon", 0),
    Kind(212, 6.0f, 0.5f, 53, 112, "Rockets", 0),
    Kind(214, 30.0f, 0.0f, 11, 60, "Time Extend", 4),
    EmptyKind(), EmptyKind(), EmptyKind(), EmptyKind(), EmptyKind(), EmptyKind(),
};

const BonusKindRecord* BonusKindTableView() { return BonusKindTableStateForTest(); }
BonusKindRecord* BonusKindTableStateForTest() { return gCapsules.kinds; }
const CapsuleRecord* CapsuleTableView() { return CapsuleTableStateForTest(); }
CapsuleRecord* CapsuleTableStateForTest() { return gCapsules.slots; }

void CapsulesReset() { gCapsules = MakeInitial(); }

int CapsulesInit() {
  for (int k = 0; k < BonusKindRows; ++k) {
    BonusKindRecord& r = gCapsules.kinds[k];
    r = BonusKindDefaults[k];
    // The count test comes first so that the -1 animation of the empty rows is never passed to the
    // sprite list lookup.
    r.loaded = k < BonusKindCount && SpriteListIsLoaded(r.animation) ? 1 : 0;
  }
  for (int i = 0; i < CapsuleSlots; ++i) {
    gCapsules.slots[i].active = 0;
    gCapsules.slots[i].spriteObject = SpriteObjectCapsules + i;
  }
  return 1;
}

void CapsulesClear(int32_t pop) { Clear(false, pop); }
void CapsulesClearFreeze(int32_t pop) { Clear(true, pop); }

// The start point is ignored. On a plane from x 0 to 800 the left limit is 20 and the span 760,
// which keeps the target off the side walls.
int CapsuleRandomTarget(float, float, float* targetX, float* targetY) {
  const PlayPlaneRect& p = PlayPlane();
  const float left = float(p.Plane2Dx1) + TargetMargin;
  const float span = float(p.Plane2Dx2) - TargetMargin - left;
  *targetX = left + float(RandomInt(SaturateToInt32(double(span))));
  *targetY = float(p.Plane2Dy2) * TargetBelowK;
  return 1;
}

int CapsuleSpawn(int32_t kind, float x, float y, float z, int32_t reuse) {
  if (!Usable(kind) || y > SpawnMaxY) return 0;
  CapsuleRecord* c = nullptr;
  for (CapsuleRecord& s : gCapsules.slots)
    if (s.active == 0) {
      c = &s;
      break;
    }
  if (!c) {
    if (reuse == 0) return 0;
    // Each slot is active at this point, so the timeLeft values are all current; on a tie the
    // lowest slot is replaced.
    c = gCapsules.slots;
    for (CapsuleRecord& s : gCapsules.slots)
      if (s.timeLeft < c->timeLeft) c = &s;
  }
  const BonusKindRecord& k = gCapsules.kinds[kind];
  c->active = 1;
  c->kind = kind;
  SpriteObject* o = SpriteObjectAt(c->spriteObject);
  SpriteObjectSetSprite(SpriteSetTable() + k.animation, o);
  SpriteObjectSetFrame(o, 0);
  c->x = c->startX = x;
  c->y = c->startY = y;
  c->z = z;
  // Negative table values become 0 before the conversion, which would otherwise turn them into
  // enormous unsigned times.
  c->frameDelay = c->frameCountdown = k.frameDelay > 0 ? uint32_t(k.frameDelay) : 0u;
  c->timeLeft = c->lifetime = k.lifetime > 0 ? uint32_t(k.lifetime) : 0u;

  const float t = float(c->lifetime) * 0.001f;
  c->vx = c->vy = 0.0f;
  c->targetX = x;
  c->targetY = y;
  if (t > DriftMinSeconds) {
    for (int i = 0; i < TargetTries; ++i)
      if (CapsuleRandomTarget(x, y, &c->targetX, &c->targetY)) break;
    // With a 10 second lifetime, a target 400 units away gives 400 * 1.35 / 10 = 54 units per
    // second, reached after about 7.4 seconds. Nothing stops the capsule there; it drifts on at
    // the same speed.
    c->vx = (c->targetX - x) * DriftPace / t;
    c->vy = (c->targetY - y) * DriftPace / t;
  }
  return 1;
}

void CapsulesUpdate() {
  const GameStateBlock& g = GameState();
  const uint32_t dt = g.gameFrameWholeMs;
  const float s = g.gameFrameSeconds;
  for (CapsuleRecord& c : gCapsules.slots) {
    if (c.active == 0) continue;
    // Testing before subtracting keeps the unsigned timeLeft from wrapping below 0; a capsule with
    // exactly dt left expires now.
    if (c.timeLeft <= dt) {
      Free(c);
      continue;
    }
    c.timeLeft -= dt;
    c.x += c.vx * s;
    c.y += c.vy * s;
    // The bottom test below works on screen pixels, so the projection has to come first.
    CameraProjectPoint(PlayfieldToWorld(c.x, c.y, c.z), PlayCameraView(), &c.screenX, &c.screenY, &c.depth);
    if (float(c.screenY) > DesignHeight) {
      Free(c);
      continue;
    }
    SpriteObject* o = SpriteObjectAt(c.spriteObject);
    SpriteObjectPlace(o, c.screenX, c.screenY, c.depth);
    // At most one animation frame per update, and the overshoot is dropped: with a 60 ms delay and
    // 16 ms updates, the frame changes on every fourth update, after 64 ms.
    if (c.frameCountdown <= dt) {
      SpriteObjectNextFrame(o);
      c.frameCountdown = c.frameDelay;
    } else {
      c.frameCountdown -= dt;
    }
  }
}

// Handles one capsule per call, the lowest slot inside the box, whose edges count as inside.
int CapsuleCatch(float px, float py, float w, float h, int32_t* kind, float* value) {
  for (CapsuleRecord& c : gCapsules.slots) {
    if (c.active == 0 || !(px - w <= c.x && c.x <= px + w && py <= c.y && c.y <= py + h)) continue;
    // The capsule is gone even if the bonus is refused below. In that case kind has been written
    // but value has not, so callers must check the result before using them.
    Free(c);
    if (kind) *kind = c.kind;
    if (!Usable(c.kind) || (c.kind == BonusFreeze && !FreezeUseful())) return 0;
    const BonusKindRecord& k = gCapsules.kinds[c.kind];
    if (value) *value = k.value;
    if (k.effect >= 0) EffectSpawn(uint32_t(k.effect), c.x, c.y, c.z, 0, 1, -1, 0);
    if (k.sound >= 0) SoundPlayAt(uint32_t(k.sound), UiSoundX, UiSoundY, 0.0f, 1, 0);
    // The text sits slightly right of and above the capsule, and the clamp keeps its y at 505 or
    // less.
    MessageShow(k.name, SaturateToInt32(double(c.screenX) + MessageDx),
                SaturateToInt32(double(c.screenY < MessageMaxY ? c.screenY : MessageMaxY) + MessageDy),
                SaturateToInt32(double(c.depth) + MessageLayerAdd), MessageMs);
    return 1;
  }
  return 0;
}

int32_t CapsulesCount(int32_t kind) {
  int32_t n = 0;
  for (const CapsuleRecord& c : gCapsules.slots)
    if (c.active != 0 && (kind == -1 || c.kind == kind)) ++n;
  return n;
}

// Weights are computed once, then up to 100 draws are made. A vetoed kind keeps its share of the
// total, so the odds between the remaining kinds stay in proportion.
int32_t BonusChooseKind(int32_t* kind) {
  const GameStateBlock& g = GameState();
  float weights[BonusKindRows] = {};
  bool eligible[BonusKindRows] = {};
  float total = 0.0f;
  for (int32_t k = 0; k < BonusKindRows; ++k) {
    const BonusKindRecord& r = gCapsules.kinds[k];
    if (!Usable(k) || r.minimumWave > g.wave) continue;
    eligible[k] = true;
    weights[k] = r.weight;
    if (k == BonusExtraLife) weights[k] *= ExtraLifeFactor(g.lives);
    if (k == BonusPaddleRepair) weights[k] *= RepairFactor(g.shield);
    total += weights[k];
  }
  for (int draw = 0; draw < ChooseDraws; ++draw) {
    // Walks the weights until the random amount is used up: with weights 1, 3 and 1 and a draw of
    // 3.5, the rest goes 2.5, then -0.5, and the second kind is taken.
    float r = RandomFloat(total);
    int32_t taken = -1;
    for (int32_t k = 0; k < BonusKindRows && taken < 0; ++k) {
      if (!eligible[k]) continue;
      r -= weights[k];
      if (r <= 0.0f) taken = k;
    }
    // Nothing is taken when no kind is eligible or when rounding leaves a small positive rest
    // after the last one.
    if (taken < 0 || Rejected(taken)) continue;
    if (kind) *kind = taken;
    return 1;
  }
  if (kind) *kind = BonusPaddleRepair;
  return 0;
}

int BonusDrop(float x, float y, int32_t kind) {
  // A given kind skips the chance roll and the unit check, and may replace a falling capsule when
  // the slots are full.
  if (kind >= 0) return CapsuleSpawn(kind, x, y, 0.0f, 1);
  if (UnitsCountAliveNonDefenders() == 0) return 0;
  const GameStateBlock& g = GameState();
  float p = g.bonusChance * CurrentSkillRow().BonusProbMult;
  // Late missions keep a fifth of the chance, so 0.5 becomes 0.1.
  if (g.missionCounter >= LateMission) p *= LateBonusK;
  int32_t chosen = -1;
  // The kind is chosen only once the chance roll succeeds, so a failed roll uses up a single
  // random number.
  if (RandomFloat(1.0f) < p && BonusChooseKind(&chosen) == 1) return CapsuleSpawn(chosen, x, y, 0.0f, 0);
  return 0;
}
