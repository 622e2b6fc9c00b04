// The unit operations the ACTIONS interpreter performs: spawning a unit from
// an action, the group operations (move, remove, transform, set paths and
// sequences, start paths, restore, return home) and the questions the loop
// and wait commands ask of the live units. A group number selects the units
// of that group; the script's own state stays with the interpreter.
#pragma once
#include <cstdint>

#include "game/script/level_compiler.h"

struct UnitRecord;

// Takes the first free slot for the action's unit (its type substituted by
// the current level, its energy scaled by the level's enemy defence).
void UnitSpawn(const ActionRecord& r);
int UnitsAnyMoving();
int32_t UnitsCountMovingTargets();
int32_t UnitGroupCountAlive(int32_t group);
int UnitGroupAllOn(int32_t group);
void UnitsClearLoopMarks();
void UnitsReturnHome();
void UnitsStartPathsOnWait();
void UnitTransformToRing(UnitRecord* u);

// Moves the group's live units and their homes by (dx, dy).
void UnitGroupMove(int32_t group, float dx, float dy);
// Sends the group's live units (and homes) to random points: on the play
// plane's top edge, or on the upper part of the side away from them.
void UnitGroupMoveRings(int32_t group);
// Removes the group's live units (with effect and sound).
void UnitGroupRemove(int32_t group);
// Removes every live defender and ring.
void UnitsRemoveDefenders();
// Turns r.e random live units of groups r.a..r.d into rings and removes the
// rest of those groups.
void UnitGroupsTransformToRings(const ActionRecord& r);
// The group's live units take the type (a switch unit hit last becomes 70).
void UnitGroupTransformToType(int32_t group, int32_t type);
// Marks the group's live units for the loop test and starts their paths.
void UnitGroupStartPath(int32_t group);
// Removes the live targets of the group (group < 0: of every group).
void UnitGroupRemoveTargets(int32_t group);
// Makes the units' present place the origin of their paths (both axes or one).
void UnitGroupResetPathOrigin(int32_t group);
void UnitGroupResetPathOriginX(int32_t group);
void UnitGroupResetPathOriginY(int32_t group);
void UnitGroupSetPath(int32_t group, int32_t path);
void UnitGroupSetOverlayPath(int32_t group, int32_t path, int32_t repeats);
// Revives the group's removed units with a fly-in of restoreTime seconds from
// (x, y), or from the level's start point when x or y is below 1.
void UnitGroupRestore(int32_t group, int32_t x, int32_t y, float restoreTime);
void UnitGroupReturnHome(int32_t group);
// The group's live targets run the sequence slot (-1 none) when on is 1.
void UnitGroupSetSequence(int32_t group, int32_t slot, int32_t on);
