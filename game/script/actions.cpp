/*
 * Runs the level's action list as a small machine: ActionsRun counts down the current wait, then
 * executes records from commandIndex on until one arms a wait, the list ends or a loop limit is
 * met. Wait, loop and end state lives in the current level record, so the run can stop in one
 * frame and go on in the next. LoopTest moves commandIndex at the end of a loop, and
 * LevelCheckDone sets loopDone, which stops further passes. LevelStart and ActionsReset have to
 * come before the first run.
 */
#include "game/script/actions.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_system.h"
#include "game/hud.h"
#include "game/state.h"
#include "game/script/level_scripts_internal.h"
#include "game/units/unit_groups.h"
#include "game/units/unit_hits.h"
#include "game/units/unit_motion.h"
#include "game/units/unit_table.h"
#include "game/units/unit_types.h"

namespace {

// RESTORETIME, the duration in seconds of a revived unit's fly-in.
struct ActionsGlobals {
  float restoreTime;
};
// Kept outside the level record, so one level's RESTORETIME would carry into the next if
// ActionsReset did not put it back.
ActionsGlobals g_globals{RestoreTimeDefault};

constexpr int32_t LoopTimeOutMs = 1000;
// Counted loop passes one frame runs at most.
constexpr uint32_t LoopPassesPerFrame = 10000;
// The lower bound lies above LoopTimeOutMs, so no repeat starts in the last second, when
// ActionsRun breaks loops off.
constexpr int32_t RepeatTimeMin = 1100;
constexpr int32_t RepeatTimeMax = 1000000;
constexpr uint32_t AreaClearedSound = 100;
constexpr float BallsLowY = 300.0f;

bool IndexInList(int32_t i) { return i >= 0 && i < LevelActionCount; }

void DefendersStop() {
  GameStateBlock& g = GameState();
  g.defenderAimFlag = 0;
  g.defenderPeriod = uint32_t(g.AITime0);
}

// What the loop test of ENDLOOP and ENDLOOPON did.
enum LoopJump : int { LoopLeft = 0, LoopCountedPass = 1, LoopRepeat = 2 };

// The loop test of ENDLOOP and ENDLOOPON; a LoopJump.
int LoopTest(LevelRecord& L, const ActionRecord& r) {
  L.endOfLoopSeen = 1;
  if (r.a != -1) {
    const int32_t groups[4] = {r.a, r.b, r.c, r.d};
    bool allOn = true, allGone = true;
    for (int32_t g : groups) {
      if (!UnitGroupAllOn(g)) allOn = false;
      if (UnitGroupCountAlive(g) != 0) allGone = false;
    }
    // Both forms leave early when no listed group has anyone alive; ENDLOOPON also leaves when
    // each group passes UnitGroupAllOn. Without groups (a is -1) only the tests below decide.
    if ((r.opcode == ActionEndLoopOn && allOn) || allGone) {
      ++L.commandIndex;
      return 0;
    }
  }
  // Counts finished passes. LOOP 3 gives 1 and 2, which jump back, then 3, which does not: the
  // body runs three times. The unsigned sum avoids signed overflow.
  L.passCounter = int32_t(uint32_t(L.passCounter) + 1u);
  ++L.commandIndex;
  L.loopEnd = L.commandIndex;
  // The loop counts as left until a jump back below clears this; loopEnd now gives the time-out in
  // ActionsRun its target.
  L.loopLeft = 1;
  if (UnitsCountLooped() == 0 || UnitsCountAliveNonDefenders() == 0) return 0;
  bool startOk = IndexInList(L.loopStart);
  if (L.passCounter < L.loopCount) {
    if (L.loopDone != 1 && startOk) {
      L.commandIndex = L.loopStart;
      L.loopLeft = 0;
      return LoopCountedPass;
    }
    return LoopLeft;
  }
  int32_t left = GameState().levelTimeLeft;
  if (L.loopDone == 0 && left < RepeatTimeMax && left >= RepeatTimeMin && startOk) {
    // Taken back so that a repeat stands at the last pass: with LOOP 3 the count drops from 3 to
    // 2, and the next ENDLOOP finds 3 again.
    L.passCounter = int32_t(uint32_t(L.passCounter) - 1u);
    L.commandIndex = L.loopStart;
    L.loopLeft = 0;
    return LoopRepeat;
  }
  return LoopLeft;
}

}  // namespace


int ActionsReset(int32_t) {
  UnitsReset(0);
  LevelRecord& L = CurrentLevelRecord();
  // LevelStart leaves both of these at 0, which would pass for a place in the list; -1 means no
  // loop yet.
  L.loopStart = -1;
  L.loopEnd = -1;
  L.loopLeft = 0;
  L.loopSeen = 0;
  L.endOfLoopSeen = 0;
  L.loopDone = 0;
  L.listEnded = 0;
  L.endTimer = 0;
  UnitMotionSetPathTime(PathTimeDefault);
  g_globals.restoreTime = RestoreTimeDefault;
  return 1;
}

void ActionsRun(uint32_t frameMs) {
  LevelRecord& L = CurrentLevelRecord();
  // In the last second the wait is dropped and the list goes on behind ENDLOOP, or where it stands
  // if loopEnd is not set. Setting loopLeft keeps this from recurring each frame.
  if (GameState().levelTimeLeft < LoopTimeOutMs && L.loopLeft == 0) {
    L.waiting = 0;
    L.loopLeft = 1;
    if (IndexInList(L.loopEnd)) L.commandIndex = L.loopEnd;
  }
  if (L.waiting) {
    // The wait does not count down while units move, so its time starts after their movement.
    if (UnitsAnyMoving()) return;
    // Signed: a negative wait from a script ends at once.
    if (int64_t(L.waitTime) > int64_t(frameMs)) {
      // A wait of 50 with 16 ms frames goes 34, 18, 2 and ends in the fourth frame.
      L.waitTime = int32_t(int64_t(L.waitTime) - int64_t(frameMs));
      return;
    }
    L.waiting = 0;
  }
  // Counted passes all run in this frame. Only what could run for ever is
  // spread over frames: the repeat while time is left (the first repeat runs
  // on here, a second waits for the next frame), and a count so large that a
  // body that never waits would hold the frame.
  int repeats = 0;
  uint32_t passes = 0;
  for (;;) {
    if (L.listEnded == 1) return;
    // A list that runs out without ENDLEVEL starts again from record 0 after a 1 ms wait.
    if (!IndexInList(L.commandIndex)) {
      UnitsReturnHome();
      L.commandIndex = 0;
      L.waiting = 1;
      L.waitTime = 1;
      return;
    }
    const ActionRecord& r = L.actions[L.commandIndex];
    switch (r.opcode) {
      case ActionEndLevel:
        L.endOfLoopSeen = 1;
        L.listEnded = 1;
        ++L.commandIndex;
        return;
      case ActionLoop:
        L.loopSeen = 1;
        L.endOfLoopSeen = 0;
        L.loopDone = 0;
        L.passCounter = 0;
        L.loopLeft = 0;
        L.loopEnd = -1;
        L.loopCount = r.a;
        ++L.commandIndex;
        // Behind the LOOP record, so a jump back does not reset the counters. There is one set of
        // loop fields: a LOOP inside another replaces it.
        L.loopStart = L.commandIndex;
        UnitsClearLoopMarks();
        continue;
      case ActionEndLoop:
      case ActionEndLoopOn:
        switch (LoopTest(L, r)) {
          case LoopCountedPass:
            // commandIndex already stands at the loop start, so the next frame goes on there.
            if (++passes > LoopPassesPerFrame) return;
            break;
          case LoopRepeat:
            if (++repeats > 1) return;
            break;
          default:
            break;
        }
        continue;
      case ActionAddUnit:
        UnitSpawn(r);
        break;
      case ActionHiddenAddUnit:
        if (GameState().continuedGame) UnitSpawn(r);
        break;
      case ActionResetRelPathPos: ActionResetRelPathPosCommand(r); break;
      case ActionResetXPathPos: ActionResetXPathPosCommand(r); break;
      case ActionResetYPathPos: ActionResetYPathPosCommand(r); break;
      case ActionMove: ActionMoveCommand(r); break;
      case ActionMoveRings: ActionMoveRingsCommand(r); break;
      case ActionMoveDefenders: ActionMoveDefendersCommand(r); break;
      case ActionDeleteRings: ActionDeleteRingsCommand(r); break;
      case ActionDeleteDefenders: ActionDeleteDefendersCommand(r); break;
      case ActionTransformToRings: ActionTransformToRingsCommand(r); break;
      case ActionMoveCPath: ActionMoveCPathCommand(r); break;
      case ActionSetCPath: ActionSetCPathCommand(r); break;
      case ActionSetCPath2: ActionSetCPath2Command(r); break;
      case ActionWait: {
        int armed = ActionWaitCommand(r);
        // Stepped over before returning, so the frame that ends the wait resumes at the next
        // command.
        ++L.commandIndex;
        if (armed) return;
        continue;
      }
      case ActionFire: UnitGroupStartFiring(r.a); break;
      case ActionFireFast: UnitGroupFireNow(r.a); break;
      case ActionReturn: ActionReturnCommand(r); break;
      case ActionRestore:
        if (IndexInList(L.loopStart)) {
          // The last pass revives nobody: LOOP 3 restores at passCounter 0 and 1 but not at 2,
          // where the timed repeats stand too.
          if (int64_t(L.passCounter) < int64_t(L.loopCount) - 1) ActionRestoreCommand(r, L.passCounter);
        } else {
          ActionRestoreCommand(r, L.passCounter);
        }
        break;
      case ActionDelete: ActionDeleteCommand(r); break;
      case ActionPathTime: UnitMotionSetPathTime(r.seconds); break;
      case ActionRestoreTime: g_globals.restoreTime = r.seconds; break;
      case ActionStartPos:
        L.startX = r.x;
        L.startY = r.y;
        break;
      case ActionSetCSeq: ActionSetCSeqCommand(r); break;
      case ActionTransformToType: ActionTransformToTypeCommand(r); break;
      case ActionWaitBallsLow:
        if (ActionWaitBallsLowCommand()) {
          ++L.commandIndex;
          continue;
        }
        // commandIndex stays put, so the balls are tested again after this short wait.
        L.waiting = 1;
        L.waitTime = 1;
        return;
      default:
        ++L.commandIndex;
        L.waiting = 1;
        L.waitTime = 1;
        return;
    }
    ++L.commandIndex;
  }
}

int LevelCheckDone() {
  GameStateBlock& g = GameState();
  LevelRecord& L = CurrentLevelRecord();
  if (g.screen == GameScreenGameOver) return 0;
  int32_t ended = L.listEnded;
  if (L.loopSeen == 1 && UnitsCountAliveNonDefenders() == 0) {
    g.freezeTime = 0;
    // With loopDone set, LoopTest refuses both kinds of jump and the list runs on towards its end.
    L.loopDone = 1;
  }
  if (L.endOfLoopSeen == 1) {
    if (UnitsCountLooped() == 0) {
      g.freezeTime = 0;
      L.loopDone = 1;
    }
    if (UnitsCountAliveNonDefenders() == 0) g.freezeTime = 0;
  }
  if (ended != 1) return 0;
  g.freezeTime = 0;
  // Counts only once the list has ended. With a delay of 1000 and 16 ms frames the level completes
  // at 1008, in the 63rd frame.
  L.endTimer = int32_t(std::min<int64_t>(int64_t(L.endTimer) + int64_t(g.gameFrameWholeMs), INT32_MAX));
  if (L.endTimer <= L.endDelay) return 0;
  SoundPlayAt(AreaClearedSound, UnitSoundX, UnitSoundY, 0, 1, 0);
  HudRefresh();
  return 1;
}

int ActionWaitCommand(const ActionRecord& r) {
  // With e at 0 the wait is armed even for 0 ms. Otherwise a wait of 0 is armed only while there
  // are moving targets, and without them the list runs on in the same frame.
  int armed;
  if (r.e == 0) {
    armed = 1;
  } else if (UnitsCountMovingTargets() >= 1) {
    UnitsStartPathsOnWait();
    armed = 1;
  } else {
    armed = r.a != 0;
  }
  if (armed) {
    LevelRecord& L = CurrentLevelRecord();
    L.waiting = 1;
    L.waitTime = r.a;
  }
  return armed;
}

int ActionWaitBallsLowCommand() {
  for (const BallRecord& b : GameState().BallTable)
    if (b.active && b.y < BallsLowY) return 0;
  // Also reached when no ball is active.
  return 1;
}

void ActionMoveCommand(const ActionRecord& r) { UnitGroupMove(r.a, float(r.x), float(r.y)); }

void ActionMoveDefendersCommand(const ActionRecord& r) {
  GameStateBlock& g = GameState();
  if (!g.defenderAimFlag) return;
  float lo = 0, hi = 0;
  int n = 0;
  for (const UnitRecord& u : UnitTableView().units) {
    if (!UnitIsLive(u) || u.group != r.a) continue;
    if (n == 0 || u.x < lo) lo = u.x;
    if (n == 0 || u.x > hi) hi = u.x;
    g.defenderRowY = u.y;
    ++n;
  }
  if (n == 0) return DefendersStop();
  float centre = (lo + hi) / 2;
  float half = (hi - lo) / 2;
  g.defenderRowX = centre;
  // Near enough means within a quarter of the row's width: a row from 400 to 600 has half 100 and
  // stops for a target between 450 and 550.
  if (std::fabs(g.defenderTargetX - centre) < half * 0.5f) return DefendersStop();
  float step = float(g.AIMoveStepDX);
  if (g.defenderTargetX < centre) step = -step;
  const PlayPlaneRect& p = PlayPlane();
  // The whole row must stay 20 clear of both plane edges after the step; otherwise the approach
  // ends without a partial move.
  if (centre - half - 20 + step < float(p.Plane2Dx1) || centre + half + 20 + step > float(p.Plane2Dx2))
    return DefendersStop();
  UnitGroupMove(r.a, step, 0);
}

void ActionMoveRingsCommand(const ActionRecord& r) { UnitGroupMoveRings(r.a); }

void ActionDeleteRingsCommand(const ActionRecord& r) { UnitGroupRemove(r.a); }

void ActionDeleteDefendersCommand(const ActionRecord&) { UnitsRemoveDefenders(); }

void ActionTransformToRingsCommand(const ActionRecord& r) { UnitGroupsTransformToRings(r); }

void ActionTransformToTypeCommand(const ActionRecord& r) { UnitGroupTransformToType(r.a, r.e); }

void ActionMoveCPathCommand(const ActionRecord& r) { UnitGroupStartPath(r.a); }

void ActionDeleteCommand(const ActionRecord& r) { UnitGroupRemoveTargets(r.a); }

void ActionResetRelPathPosCommand(const ActionRecord& r) { UnitGroupResetPathOrigin(r.a); }

void ActionResetXPathPosCommand(const ActionRecord& r) { UnitGroupResetPathOriginX(r.a); }

void ActionResetYPathPosCommand(const ActionRecord& r) { UnitGroupResetPathOriginY(r.a); }

void ActionSetCPathCommand(const ActionRecord& r) { UnitGroupSetPath(r.a, r.path); }

void ActionSetCPath2Command(const ActionRecord& r) { UnitGroupSetOverlayPath(r.a, r.path, r.e); }

void ActionRestoreCommand(const ActionRecord& r, int32_t pass) {
  // A negative e revives on any pass; e = 1 only with one pass finished, that is in the second.
  if (r.e >= 0 && r.e != pass) return;
  if (r.guard >= 0 && UnitGroupCountDestructible(r.guard) <= 0) return;
  UnitGroupRestore(r.a, r.x, r.y, g_globals.restoreTime);
}

void ActionReturnCommand(const ActionRecord& r) { UnitGroupReturnHome(r.a); }

void ActionSetCSeqCommand(const ActionRecord& r) {
  const LevelRecord& L = CurrentLevelView();
  int32_t n = r.e;
  // The script's number is local to the level, and sequenceMap turns it into a slot of the shared
  // table. RESETCSEQ stores -1, which arrives as slot -1 and not valid.
  int32_t slot = (n >= 0 && n < LevelSequenceCount) ? L.sequenceMap[n] : -1;
  if (slot < 0 || slot >= SequenceTableSize) slot = -1;
  bool valid = slot >= 0 && LevelScriptsView().sequenceTable[slot].stepCount > 0 &&
               LevelScriptsView().sequenceTable[slot].steps != nullptr;
  UnitGroupSetSequence(r.a, slot, valid ? 1 : 0);
}
