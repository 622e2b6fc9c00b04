/*
 * Counts live, targetable units by loop mark, type or group in a fresh walk of the unit table per
 * call, and answers hits neutrally without touching that table.
 */
#include "game/unit_hits.h"

#include "game/units/unit_table.h"

namespace {
int32_t g_switchHit;
}

int32_t& SwitchHitFlag() { return g_switchHit; }

// Fills whichever result pointers are non-null. The 4 lies outside the range that ApplySpeedFactor
// acts on.
int UnitHit(int32_t, int32_t, float, float, float, float* speedFactor, int32_t* points, int32_t* secondValue) {
  if (speedFactor) *speedFactor = 4.0f;
  if (points) *points = 0;
  if (secondValue) *secondValue = 0;
  return 0;
}

int32_t UnitsCountLooped() {
  int32_t n = 0;
  for (const UnitRecord& u : UnitTableGet().units)
    if (UnitIsLive(u) && UnitIsTargetable(u) && u.loopMark) ++n;
  return n;
}

int32_t UnitsCountAliveNonDefenders() {
  int32_t n = 0;
  for (const UnitRecord& u : UnitTableGet().units)
    if (UnitIsLive(u) && UnitIsTargetable(u) && u.type != 19) ++n;
  return n;
}

int32_t UnitGroupCountDestructible(int32_t group) {
  int32_t n = 0;
  for (const UnitRecord& u : UnitTableGet().units)
    if (UnitIsLive(u) && UnitIsTargetable(u) && UnitIsDestructible(u) && u.group == group) ++n;
  return n;
}
