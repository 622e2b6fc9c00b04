/*
 * Carries out script actions on the unit table: spawning, moving, changing, removing and reviving
 * units. UnitSpawn claims a slot whose active flag is clear, and the group functions then walk the
 * table and pick units by group number. Removal changes the state and hides the sprites but leaves
 * active set, so the slot stays taken and UnitGroupRestore can bring the same unit back. For that
 * reason the path setters test active and reach removed units too, while most other operations ask
 * for live ones. Home coordinates are the shared memory of where a unit belongs, so moves update
 * them along with the flight.
 */
#include "game/units/unit_groups.h"

#include <algorithm>

#include "audio/sound_system.h"
#include "core/random.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"
#include "game/effects.h"
#include "game/script/actions.h"
#include "game/state.h"
#include "game/units/unit_hits.h"
#include "game/units/unit_motion.h"
#include "game/units/unit_table_internal.h"
#include "game/units/unit_types.h"

namespace {

constexpr uint32_t DeleteSound = 5;
constexpr uint32_t SpawnSound = 29;
constexpr uint32_t DeleteEffect = 11;
constexpr uint32_t SpawnEffect = 17;
// Caps the random picking in UnitGroupsTransformToRings, so a run of unlucky draws cannot keep the
// loop going. An ordered walk then finishes the job.
constexpr int TransformDraws = 8000;

// A type a unit may take: in the table, loaded and with a sprite set slot.
bool TypeUsable(int32_t t) {
  const UnitTypeRecord* row = UnitTypeRow(t);
  return row && row->loaded && row->spriteSet >= 0 && row->spriteSet < SpriteSetSlotCount;
}

// Gives null for a number outside the sprite set table. Callers then skip the attach step and the
// object keeps the set it had.
SpriteSet* SetOf(int32_t spriteSet) {
  return (spriteSet >= 0 && spriteSet < SpriteSetSlotCount) ? SpriteSetTable() + spriteSet : nullptr;
}

// Attaches the unit's sprite set (and the boss's six part sets) without
// palette lookups.
void AttachSets(UnitRecord& u) {
  // For ordinary types the loop runs once, for k = 0. The boss relies on its part objects and its
  // part sets both following the main ones in consecutive slots.
  int parts = u.type == UnitTypeBoss ? UnitBossParts : 0;
  for (int k = 0; k <= parts; ++k) {
    SpriteObject* o = SpriteObjectAt(u.spriteObject + k);
    if (!o) continue;
    if (SpriteSet* s = SetOf(u.typeData.spriteSet + k)) SpriteObjectSetSprite(s, o);
    o->paletteLut = nullptr;
  }
}

// The caller says whether there are parts, because the unit's type may already have been changed
// by the time it is hidden.
void HideUnit(UnitRecord& u, bool withParts) {
  int parts = withParts ? UnitBossParts : 0;
  for (int k = 0; k <= parts; ++k) SpriteObjectHide(SpriteObjectAt(u.spriteObject + k));
}

// Adds the fly-in offset, so the effect appears where the unit is drawn even while it is still
// flying in.
void EffectAtUnit(const UnitRecord& u, uint32_t type) {
  EffectSpawn(type, u.x + u.flyInX, u.y + u.flyInY, u.z, 0, 0, 0, 0);
}

void UnitSound(uint32_t slot) { SoundPlayAt(slot, UnitSoundX, UnitSoundY, 0, 0, 0); }

void RemoveUnit(UnitRecord& u) {
  u.state = UnitRemoved;
  HideUnit(u, u.type == UnitTypeBoss);
  EffectAtUnit(u, DeleteEffect);
  UnitSound(DeleteSound);
}

// Runs for units of any type, not just the boss: hitCount also serves the serpent and hitToggle
// the toggle units, so a reused or revived record must not keep old values.
void ClearBoss(UnitRecord& u) {
  u.hitCount = 0;
  u.hitToggle = 0;
  u.bossPhase = 0;
  u.bossPartsGone = 0;
  for (int k = 0; k < UnitBossParts; ++k) {
    u.partState[k] = 0;
    u.partActive[k] = 0;
    u.partFrame[k] = 0;
    u.partTimer[k] = 0;
  }
  u.bossTimer = 0;
}

bool InGroups(const UnitRecord& u, const ActionRecord& r) {
  return u.group == r.a || u.group == r.b || u.group == r.c || u.group == r.d;
}

}  // namespace

void UnitGroupMove(int32_t group, float dx, float dy) {
  for (UnitRecord& u : UnitTableWritable().units) {
    if (!UnitIsLive(u) || u.group != group) continue;
    // The flight target is relative to the present place and the home shifts by the same amount. A
    // unit at x 100 with home 80 and dx 30 flies to 130 and later returns to 110.
    UnitMoveToStart(&u, u.x + dx, u.y + dy);
    u.homeX += dx;
    u.homeY += dy;
  }
}

void UnitSpawn(const ActionRecord& r) {
  const LevelRecord& L = CurrentLevelView();
  int32_t t = r.e;
  if (t < 0 || t >= UnitTypeCount) return;
  // The substituted type is checked again, since the level's table may hold a number outside the
  // type range.
  t = L.typeSubst[t];
  if (t < 0 || t >= UnitTypeCount) return;
  const UnitTypeRecord* types = UnitTypeTableView();
  // When the wanted type is not loaded, the first loaded one in table order stands in for it. With
  // none loaded, nothing spawns.
  if (!types[t].loaded) {
    t = -1;
    for (int32_t k = 0; k < UnitTypeCount; ++k)
      if (types[k].loaded) {
        t = k;
        break;
      }
    if (t < 0) return;
  }
  // This test comes before a slot is claimed, so giving up here leaves no half-filled active
  // record behind.
  if (types[t].spriteSet < 0 || types[t].spriteSet >= SpriteSetSlotCount) return;
  UnitRecord* u = nullptr;
  for (UnitRecord& slot : UnitTableWritable().units)
    if (!slot.active) {
      u = &slot;
      break;
    }
  // With no free slot the action is dropped silently.
  if (!u) return;
  u->active = 1;
  u->bonus = r.bonus;
  u->flyInX = u->flyInY = 0;
  u->flyInStartX = u->flyInStartY = 0;
  u->flyInLeft = 0;
  u->sequenceOn = 0;
  u->group = r.a;
  // A positive level start x applies to every spawn; otherwise the unit starts above or below its
  // own target. With startX 0 and r.x 120 it starts at 120, with startX 400 at 400.
  u->x = L.startX > 0 ? float(L.startX) : float(r.x);
  u->y = float(L.startY);
  // The previous place equals the present one, so the hit tests, which use the last move, do not
  // see a jump from the slot's former unit.
  u->previousX = u->x;
  u->previousY = u->y;
  u->homeX = u->targetX = float(r.x);
  u->homeY = u->targetY = float(r.y);
  u->state = UnitIdle;
  u->type = t;
  u->typeData = types[t];
  // Units that are no targets appear at home straight away and get no flight further down.
  if (!UnitIsTargetable(*u)) {
    u->x = u->previousX = u->homeX;
    u->y = u->previousY = u->homeY;
  }
  u->z = 0;
  // A defence of 1.5 and a base energy of 20 give 30.
  u->energy = L.enemyDefence * u->typeData.baseEnergy;
  ClearBoss(*u);
  u->phase = r.phase;
  u->pathIndex = r.path;
  u->overlayIndex = -1;
  // A random start within the interval keeps units spawned together from running their periodic
  // action in step.
  u->periodicTimer = uint32_t(RandomInt(u->typeData.periodicInterval));
  u->animFrame = u->animLoops = u->animTimer = u->animBackwards = 0;
  u->firing = u->fireStarting = 0;
  u->shotCooldown = 0;
  u->periodicRunning = 0;
  u->queuedDamageDelay = 0;
  u->queuedDamageAmount = 0;
  AttachSets(*u);
  u->hue = HueWobbleDefault();
  u->hue.amplitude = u->hue.minAmplitude;
  u->hue.speed = u->hue.minSpeed;
  u->hue.rising = 1;
  if (UnitIsTargetable(*u)) UnitMoveToStart(u, float(r.x), float(r.y));
  EffectSpawn(SpawnEffect, u->x, u->y, u->z, 0, 0, 0, 0);
  UnitSound(SpawnSound);
}

int UnitsAnyMoving() {
  for (const UnitRecord& u : UnitTableView().units)
    if (UnitIsLive(u) && (u.state == UnitMoveTo || u.state == UnitPathByMoveCPath || u.state == UnitPathByWait))
      return 1;
  return 0;
}

// Counts targets in any state but idle, which is wider than the three states UnitsAnyMoving looks
// for, though that one also includes units that are no targets.
int32_t UnitsCountMovingTargets() {
  int32_t n = 0;
  for (const UnitRecord& u : UnitTableView().units)
    if (UnitIsLive(u) && UnitIsTargetable(u) && u.state != UnitIdle) ++n;
  return n;
}

int32_t UnitGroupCountAlive(int32_t group) {
  int32_t n = 0;
  for (const UnitRecord& u : UnitTableView().units)
    if (UnitIsLive(u) && u.group == group) ++n;
  return n;
}

// A group without live units counts as all on. Any live member with a clear toggle, whatever its
// type, makes the answer 0.
int UnitGroupAllOn(int32_t group) {
  for (const UnitRecord& u : UnitTableView().units)
    if (UnitIsLive(u) && u.group == group && u.hitToggle == 0) return 0;
  return 1;
}

void UnitsClearLoopMarks() {
  for (UnitRecord& u : UnitTableWritable().units) u.loopMark = 0;
}

void UnitsReturnHome() {
  for (UnitRecord& u : UnitTableWritable().units)
    if (UnitIsLive(u)) UnitMoveToStart(&u, u.homeX, u.homeY);
}

// Units already under way keep their course, because only idle ones are started.
void UnitsStartPathsOnWait() {
  for (UnitRecord& u : UnitTableWritable().units)
    if (UnitIsLive(u) && u.state == UnitIdle) UnitPathStart(&u, 1);
}

void UnitTransformToRing(UnitRecord* u) {
  if (!u) return;
  const UnitTypeRecord& ring = UnitTypeTableView()[UnitTypeRing];
  u->type = UnitTypeRing;
  u->typeData = ring;
  // The ring gets its plain base energy, without the level's defence factor that spawning applies.
  // Place, group and state stay as they were.
  u->energy = ring.baseEnergy;
  if (SpriteSet* s = SetOf(ring.spriteSet)) SpriteObjectSetSprite(s, SpriteObjectAt(u->spriteObject));
  EffectAtUnit(*u, DeleteEffect);
}

void UnitGroupMoveRings(int32_t group) {
  const PlayPlaneRect& p = PlayPlane();
  float x1 = float(p.Plane2Dx1), x2 = float(p.Plane2Dx2), y1 = float(p.Plane2Dy1), y2 = float(p.Plane2Dy2);
  for (UnitRecord& u : UnitTableWritable().units) {
    if (!UnitIsLive(u) || u.group != group) continue;
    float tx, ty;
    // Half the units go to the top edge, the others to the side across the middle. On a plane from
    // 0 to 800 by 0 to 600, a unit at x 500 heads for x 0 and a height between 0 and 360.
    if (RandomInt(2) != 0) {
      tx = x1 + RandomFloat(x2 - x1);
      ty = y1;
    } else {
      tx = u.x >= (x1 + x2) * 0.5f ? x1 : x2;
      ty = y1 + RandomFloat((y2 - y1) * 0.6f);
    }
    UnitMoveToStart(&u, tx, ty);
    u.homeX = tx;
    u.homeY = ty;
  }
}

void UnitGroupRemove(int32_t group) {
  for (UnitRecord& u : UnitTableWritable().units)
    if (UnitIsLive(u) && u.group == group) RemoveUnit(u);
}

void UnitsRemoveDefenders() {
  for (UnitRecord& u : UnitTableWritable().units) {
    if (!UnitIsLive(u) || (u.type != UnitTypeDefender && u.type != UnitTypeRing)) continue;
    u.state = UnitRemoved;
    HideUnit(u, false);
    UnitSound(DeleteSound);
    EffectAtUnit(u, DeleteEffect);
  }
}

void UnitGroupsTransformToRings(const ActionRecord& r) {
  UnitRecord* units = UnitTableWritable().units;
  // The index of the last match limits the draws below to the part of the table that can hold a
  // candidate.
  int32_t count = 0, last = -1;
  for (int32_t i = 0; i < UnitCount; ++i)
    if (UnitIsLive(units[i]) && InGroups(units[i], r)) {
      ++count;
      last = i;
    }
  int32_t n = std::min(r.e, count);
  if (count > 0) UnitSound(DeleteSound);
  if (count == 0) return;
  // A new ring stays live and in its group, so this array is what stops it from being picked twice
  // or removed with the rest.
  bool chosen[UnitCount] = {};
  auto transform = [&](int32_t i) {
    UnitTransformToRing(&units[i]);
    chosen[i] = true;
    --n;
  };
  int draws = 0;
  for (; draws < TransformDraws; ++draws) {
    int32_t i = RandomInt(last + 1);
    if (UnitIsLive(units[i]) && InGroups(units[i], r) && !chosen[i]) {
      transform(i);
      if (n < 1) break;
    }
  }
  // Reached with draws at the limit only when the random picking ran out; the missing rings are
  // then taken in table order.
  if (draws >= TransformDraws)
    for (int32_t i = 0; i < UnitCount && n >= 1; ++i)
      if (UnitIsLive(units[i]) && InGroups(units[i], r) && !chosen[i]) transform(i);
  for (int32_t i = 0; i < UnitCount; ++i) {
    UnitRecord& u = units[i];
    if (!UnitIsLive(u) || !InGroups(u, r) || chosen[i]) continue;
    // Must be read before the transform, which overwrites the type; otherwise the boss's part
    // sprites would stay visible. The removed unit keeps the ring type, so a later restore brings
    // it back as a ring.
    bool boss = u.type == UnitTypeBoss;
    UnitTransformToRing(&u);
    u.state = UnitRemoved;
    HideUnit(u, boss);
    EffectAtUnit(u, DeleteEffect);
  }
}

void UnitGroupTransformToType(int32_t group, int32_t type) {
  for (UnitRecord& u : UnitTableWritable().units) {
    if (!UnitIsLive(u) || u.group != group) continue;
    SpriteObjectHide(SpriteObjectAt(u.spriteObject));
    int32_t t = type;
    if (!TypeUsable(t)) continue;
    // Type 70 goes to the first unit in table order that fits, and clearing the flag makes it a
    // one-time event: later units in the same walk take the requested type.
    if (u.type >= UnitTypeSwitchHead && u.type <= UnitTypeShield && t >= UnitTypeSwitchFirst && t <= UnitTypeShield && SwitchHitFlag()) {
      if (t == UnitTypeShield) {
        UnitMotionSetPathTime(3.0f);
        u.duration = 3.0f;
        u.pathTime = 0;
      }
      SwitchHitFlagClear();
      t = 70;
    }
    u.type = t;
    u.typeData = UnitTypeTableView()[t];
    SpriteObject* o = SpriteObjectAt(u.spriteObject);
    if (SpriteSet* s = SetOf(u.typeData.spriteSet)) SpriteObjectSetSprite(s, o);
    if (o) o->paletteLut = nullptr;
  }
}

void UnitGroupStartPath(int32_t group) {
  for (UnitRecord& u : UnitTableWritable().units) {
    if (!UnitIsLive(u) || u.group != group) continue;
    // The mark is what UnitsCountLooped counts, until UnitsClearLoopMarks wipes it.
    u.loopMark = 1;
    UnitPathStart(&u, 0);
  }
}

void UnitGroupRemoveTargets(int32_t group) {
  for (UnitRecord& u : UnitTableWritable().units)
    if (UnitIsLive(u) && (group < 0 || u.group == group) && UnitIsTargetable(u)) RemoveUnit(u);
}

void UnitGroupResetPathOrigin(int32_t group) {
  for (UnitRecord& u : UnitTableWritable().units) {
    if (!u.active || u.group != group) continue;
    // Dropping the fly-in offset makes the unit's own x and y its drawn place. The one-axis
    // versions below leave both this offset and the phase alone.
    u.flyInX = u.flyInY = 0;
    u.flyInStartX = u.flyInStartY = 0;
    u.previousX = u.homeX = u.startX = u.targetX = u.x;
    u.previousY = u.homeY = u.startY = u.targetY = u.y;
    u.phase = 0;
  }
}

void UnitGroupResetPathOriginX(int32_t group) {
  for (UnitRecord& u : UnitTableWritable().units)
    if (u.active && u.group == group) u.previousX = u.homeX = u.startX = u.targetX = u.x;
}

void UnitGroupResetPathOriginY(int32_t group) {
  for (UnitRecord& u : UnitTableWritable().units)
    if (u.active && u.group == group) u.previousY = u.homeY = u.startY = u.targetY = u.y;
}

void UnitGroupSetPath(int32_t group, int32_t path) {
  for (UnitRecord& u : UnitTableWritable().units)
    if (u.active && u.group == group) u.pathIndex = path;
}

void UnitGroupSetOverlayPath(int32_t group, int32_t path, int32_t repeats) {
  for (UnitRecord& u : UnitTableWritable().units)
    if (u.active && u.group == group) {
      u.overlayIndex = path;
      u.overlayRepeats = repeats;
    }
}

void UnitGroupRestore(int32_t group, int32_t x, int32_t y, float restoreTime) {
  const LevelRecord& L = CurrentLevelView();
  for (UnitRecord& u : UnitTableWritable().units) {
    if (!u.active || u.group != group || u.state != UnitRemoved || !TypeUsable(u.type)) continue;
    u.flyInTotal = u.flyInLeft = restoreTime;
    // Offsets are measured from home: a start x of 400 and a home of 150 give 250. Both x and y
    // must be at least 1, or the level's start point is used; a level start x below 1 means a
    // purely vertical fly-in.
    if (x >= 1 && y >= 1) {
      u.flyInStartX = float(x) - u.homeX;
      u.flyInStartY = float(y) - u.homeY;
    } else {
      u.flyInStartX = L.startX >= 1 ? float(L.startX) - u.homeX : 0.0f;
      u.flyInStartY = float(L.startY) - u.homeY;
    }
    u.flyInX = u.flyInStartX;
    u.flyInY = u.flyInStartY;
    u.state = UnitIdle;
    // Same scaling as in UnitSpawn, so a revived unit is as strong as a new one.
    u.energy = L.enemyDefence * u.typeData.baseEnergy;
    ClearBoss(u);
    u.firing = u.fireStarting = 0;
    u.animBackwards = 0;
    u.periodicRunning = 0;
    AttachSets(u);
    u.hue = HueWobbleDefault();
  }
}

void UnitGroupReturnHome(int32_t group) {
  for (UnitRecord& u : UnitTableWritable().units)
    if (UnitIsLive(u) && u.group == group) UnitMoveToStart(&u, u.homeX, u.homeY);
}

void UnitGroupSetSequence(int32_t group, int32_t slot, int32_t on) {
  for (UnitRecord& u : UnitTableWritable().units) {
    if (!UnitIsLive(u) || !UnitIsTargetable(u) || u.group != group) continue;
    u.sequenceOn = on;
    u.sequenceSlot = slot;
  }
}
