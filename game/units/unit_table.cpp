/*
 * Keeps the one static array of unit slots and hands it out as a const or a writable reference.
 * UnitsInit must run before UnitsReset, because it gives each slot the sprite object that
 * UnitsReset hides. Both clear through ClearSlot, which leaves the type and the sprite object
 * alone.
 */
#include "game/units/unit_table.h"

#include <cstring>

#include "display/sprite_objects.h"
#include "game/units/unit_table_internal.h"
#include "game/units/unit_table_testing.h"
#include "game/units/unit_types.h"

namespace {
UnitTableState g_table;

void ClearSlot(UnitRecord& u) {
  u.pathIndex = -1;
  u.overlayIndex = -1;
  u.active = 0;
  u.bonus = -1;
  u.flyInX = u.flyInY = 0;
  u.flyInStartX = u.flyInStartY = 0;
  u.flyInLeft = 0;
  u.sequenceOn = 0;
  u.loopMark = 0;
  u.animFrame = 0;
  u.animLoops = 0;
  u.animBackwards = 0;
  u.queuedDamageDelay = 0;
  u.queuedDamageAmount = 0;
}
}  // namespace

const UnitTableState& UnitTableView() { return g_table; }
UnitTableState& UnitTableWritable() { return g_table; }
UnitTableState& UnitTableStateForTest() { return g_table; }

int UnitsInit() {
  // This frees the old hue lookups; the wipe below then drops the units' pointers to them.
  UnitTypesComplete();
  std::memset(&g_table, 0, sizeof g_table);
  for (int i = 0; i < UnitCount; ++i) {
    UnitRecord& u = g_table.units[i];
    ClearSlot(u);
    u.spriteObject = SpriteObjectUnits + i;
    u.sequenceSlot = -1;
  }
  return 1;
}

void UnitsReset(int32_t all) {
  for (UnitRecord& u : g_table.units) {
    if (all != 1 && !UnitIsTargetable(u)) continue;
    bool boss = u.type == UnitTypeBoss;
    ClearSlot(u);
    // k = 0 is the unit's own object; for the boss k runs on to 6 to reach its parts.
    for (int k = 0; k <= (boss ? UnitBossParts : 0); ++k) {
      SpriteObject* o = SpriteObjectAt(u.spriteObject + k);
      SpriteObjectHide(o);
      if (k == 0 && o) o->paletteLut = nullptr;
    }
  }
}

void UnitBankStep(UnitRecord* u, float seconds) {
  if (!u) return;
  u->bankTimer += seconds;
  if (u->bankTimer < 0.02f) return;
  // A speed above 10 drifts the offset towards 0, one below -10 towards 6, and the rest towards 3.
  float vx = u->state == UnitIdle ? 0.0f : u->speedX;
  if (vx > 10.0f) {
    if (u->bankOffset > 0) --u->bankOffset;
  } else if (vx < -10.0f) {
    if (u->bankOffset < 6) ++u->bankOffset;
  } else if (u->bankOffset < 3) {
    ++u->bankOffset;
  } else if (u->bankOffset > 3) {
    --u->bankOffset;
  }
}
