// The ACTIONS interpreter: runs the current level's action list once per
// frame until a command waits (spawning, grouping, moving and firing units,
// loops over blocks while units survive, reviving, removing and transforming
// them, ending the level), and the end-of-level test of the game step. Its
// loop and end state lives in the current level record.
#pragma once
#include <cstdint>

#include "game/script/level_compiler.h"

// RESTORETIME, the duration in seconds of a revived unit's fly-in, starts at
// this (PATHTIME lives with the unit motion).
inline constexpr float RestoreTimeDefault = 2.0f;

// The sound point of unit sounds that have no place of their own.
inline constexpr float UnitSoundX = 510.0f, UnitSoundY = 500.0f;

int ActionsReset(int32_t level);
void ActionsRun(uint32_t frameMs);
// 1 in the frame the level is complete.
int LevelCheckDone();

// The commands. (The opcodes hold the plain names, so each command is
// named with a "Command" suffix.)
// Returns 1 when the wait was armed.
int ActionWaitCommand(const ActionRecord& r);
int ActionWaitBallsLowCommand();
void ActionMoveCommand(const ActionRecord& r);
void ActionMoveRingsCommand(const ActionRecord& r);
void ActionMoveDefendersCommand(const ActionRecord& r);
void ActionDeleteRingsCommand(const ActionRecord& r);
void ActionDeleteDefendersCommand(const ActionRecord& r);
void ActionTransformToRingsCommand(const ActionRecord& r);
void ActionTransformToTypeCommand(const ActionRecord& r);
void ActionMoveCPathCommand(const ActionRecord& r);
void ActionDeleteCommand(const ActionRecord& r);
void ActionResetRelPathPosCommand(const ActionRecord& r);
void ActionResetXPathPosCommand(const ActionRecord& r);
void ActionResetYPathPosCommand(const ActionRecord& r);
void ActionSetCPathCommand(const ActionRecord& r);
void ActionSetCPath2Command(const ActionRecord& r);
void ActionRestoreCommand(const ActionRecord& r, int32_t pass);
void ActionReturnCommand(const ActionRecord& r);
void ActionSetCSeqCommand(const ActionRecord& r);
