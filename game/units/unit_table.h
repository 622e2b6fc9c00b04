// The unit table: the 400 units in play, each with its own copy of its
// type's row and all per-unit state (position, motion, paths, animation,
// fire and hit timers, the six-part boss), the start-up set-up, the clearing
// between missions and the predicates the unit code asks. The table is private
// to the units module; its files share unit_table_internal.h.
#pragma once
#include <cstdint>

#include "game/hue_wobble.h"
#include "game/script/level_compiler.h"
#include "game/units/unit_types.h"

inline constexpr int UnitCount = 400;
inline constexpr int UnitBossParts = 6;
inline constexpr int UnitBallSlots = 16;

enum UnitMoveState : int32_t {
  UnitIdle = 0,
  UnitRemoved = 1,  // destroyed or deleted; the slot stays in use
  UnitMoveTo = 3,   // straight move
  UnitPathByMoveCPath = 4,
  UnitPathByWait = 5,
};

struct UnitRecord {
  int32_t active;
  int32_t bonus;  // -1: a random capsule may drop
  int32_t loopMark;
  UnitTypeRecord typeData;
  int32_t animLoops;
  int32_t animFrame;
  int32_t animTimer;
  int32_t animBackwards;
  uint32_t periodicTimer;
  UnitMoveState state;
  int32_t sequenceOn;
  int32_t sequenceSlot;  // -1 none
  int32_t hitToggle;
  int32_t hitCount;
  int32_t bossPhase;      // all parts raised
  int32_t bossPartsGone;  // all parts broken
  int32_t partState[UnitBossParts];  // 0 lowered, 1 raised, 2 broken
  int32_t partActive[UnitBossParts];
  int32_t partFrame[UnitBossParts];
  uint32_t partTimer[UnitBossParts];
  uint32_t bossTimer;
  int32_t group;
  int32_t type;
  int32_t spriteObject;  // 500 + slot; the boss also uses the next six
  float energy;
  float x, y, z;
  float previousX, previousY;
  float targetX, targetY;
  float homeX, homeY;
  float startX, startY;  // start of the straight move; origin of the path
  float speedX, speedY;
  int32_t screenX, screenY;
  int32_t depth;
  int32_t bankOffset;
  float bankTimer;
  float pathTime;  // s
  float duration;  // s
  int32_t pointIndex;
  PathRecord path;
  float phase;
  PathRecord overlayPath;
  int32_t overlayRepeats;
  int32_t overlayIndex;  // -1 none
  float flyInX, flyInY;
  float flyInStartX, flyInStartY;
  float flyInLeft;
  float flyInTotal;
  int32_t pathIndex;  // -1 none
  int32_t firing;
  int32_t fireStarting;
  uint32_t shotCooldown;
  int32_t periodicRunning;
  uint32_t lastBallHit[UnitBallSlots];
  uint32_t queuedDamageDelay;
  float queuedDamageAmount;
  int32_t sweepSide;
  float sweepParameter;
  float sweepHitX, sweepHitY;
  HueWobbleRecord hue;
};

// The table belongs to the units module (game/units/): other modules read it
// through the views and change units only through the module's named
// functions (the group operations of the level script, the hits, the motion).
struct UnitTableState {
  UnitRecord units[UnitCount];
};
const UnitTableState& UnitTableView();
// A unit by slot, null outside 0..399.
inline const UnitRecord* UnitView(int32_t slot) {
  return (slot >= 0 && slot < UnitCount) ? UnitTableView().units + slot : nullptr;
}

// Completes the type table and sets up every slot (start-up). Returns 1.
int UnitsInit();
// Clears every unit (all = 1) or every targetable one (all = 0).
void UnitsReset(int32_t all);
// The bank animation step; the game does not call it.
void UnitBankStep(UnitRecord* u, float seconds);

inline bool UnitIsLive(const UnitRecord& u) { return u.active != 0 && u.state != UnitRemoved; }
inline bool UnitIsTargetable(const UnitRecord& u) { return u.typeData.notATarget == 0; }
inline bool UnitIsDestructible(const UnitRecord& u) { return u.typeData.baseEnergy < UnitIndestructibleEnergy; }
inline bool UnitIsLooped(const UnitRecord& u) { return UnitIsLive(u) && u.loopMark != 0 && UnitIsTargetable(u); }
inline bool UnitInGroup(const UnitRecord& u, int32_t g) { return u.group == g; }
