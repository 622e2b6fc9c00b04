/*
 * Runs small level scripts frame by frame and checks what their commands do to units, loops, waits
 * and the level's end. A typical case loads script text through Script, places units or changes
 * global state by hand, runs frames of 20 ms by default, then reads the unit table, level state,
 * effect log and sounds. The order matters: commands act inside the frames, so units and settings
 * they should meet go in after Script and before the next frame. Two derived fixtures add drivers
 * that run many frames and report loop flights and revivals.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/units/unit_groups.h"
#include "game/units/unit_hits_testing.h"
#include "units_world.h"

namespace {

// The shared fixture. Its scripts open with a fixed start point, so spawned units fly in from
// (500, -40), and position checks in the cases count on those numbers.
class Actions : public UnitWorld {
 protected:
  // Top-level STARTPOS, then the action list.
  LevelRecord& Script(const std::string& actions, int32_t timeLeft = 500000) {
    return Level("STARTPOS 500 -40\nACTIONS\n" + actions, timeLeft);
  }
  int GroupLive(int32_t g) { return UnitGroupCountAlive(g); }
  UnitRecord* FirstOfGroup(int32_t g) {
    // Looks at the active flag alone, so a unit in state UnitRemoved is still found. Revivals
    // depends on this to keep hold of a unit between its removal and its return.
    for (UnitRecord& u : UnitTableStateForTest().units)
      if (u.active && u.group == g) return &u;
    return nullptr;
  }
  // Frames until the group has a live unit; -1 when it never comes.
  int FramesUntilGroup(int32_t g, int limit) {
    // Counts from 1, so the result is the number of frames run, including the one that brought the
    // unit.
    for (int i = 1; i <= limit; ++i) {
      Frame();
      if (GroupLive(g)) return i;
    }
    return -1;
  }
};

TEST_F(Actions, SpawnFliesFromTheStartPoint) {
  Script("PATHTIME 1\nADDUNIT 1 3 200 300 5\nWAIT 0.1\nENDLEVEL\n");
  CurrentLevelForTest().enemyDefence = 2.0f;
  Frame();
  UnitRecord* u = FirstOfGroup(3);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->type, 1);
  EXPECT_EQ(u->bonus, 5);
  // Energy grows with enemyDefence: 2 gives 20 here, and 3 gives 30 in the restore case below.
  EXPECT_FLOAT_EQ(u->energy, 20.0f);
  EXPECT_FLOAT_EQ(u->homeX, 200);
  EXPECT_FLOAT_EQ(u->homeY, 300);
  EXPECT_EQ(u->state, UnitMoveTo);
  // The way from x 500 to 200 is 300 long and takes PATHTIME 1 s. One frame of 20 ms covers 0.02
  // of it, so x is 494.
  EXPECT_NEAR(u->x, 500 - 300 * 0.02f, 1e-3);
  EXPECT_EQ(EffectLogCount(17), 1);
  EXPECT_EQ(sounds.Count(29), 1);
  EXPECT_EQ(SpriteObjectAt(u->spriteObject)->sprite, SpriteSetTable() + 31);
  EXPECT_GT(SpriteObjectAt(u->spriteObject)->layer, 0);
  // With the first frame this makes 51 frames or 1.02 s, just past the 1 s flight, so the unit
  // must sit exactly on its home.
  Frames(50);
  EXPECT_EQ(u->state, UnitIdle);
  EXPECT_FLOAT_EQ(u->x, 200);
  EXPECT_FLOAT_EQ(u->y, 300);
}

TEST_F(Actions, SpawnRefusals) {
  // Substitute out of range, type out of range, unloaded type (the first
  // loaded one comes instead), a full table.
  Script("ADDUNIT 1 1 10 10\nADDUNIT 80 2 10 10\nADDUNIT -1 3 10 10\nADDUNIT 18 4 10 10\nENDLEVEL\n");
  // Type 1 itself is valid; its substitute 90 is what gets the first ADDUNIT refused.
  CurrentLevelForTest().typeSubst[1] = 90;
  Frame();
  EXPECT_EQ(GroupLive(1), 0);
  EXPECT_EQ(GroupLive(2), 0);
  EXPECT_EQ(GroupLive(3), 0);
  ASSERT_EQ(GroupLive(4), 1);
  EXPECT_EQ(FirstOfGroup(4)->type, 0);

  Script("ADDUNIT 1 1 10 10\nENDLEVEL\n");
  // Fills every record with a unit that is active but removed, which shows that a removed unit
  // still occupies its place. Group 9 keeps them out of the count for group 1.
  for (UnitRecord& u : UnitTableStateForTest().units) u.active = 1, u.state = UnitRemoved, u.group = 9;
  Frame();
  EXPECT_EQ(GroupLive(1), 0);
}

// A type 20 unit stands at its home in the frame that spawns it, with no fly-in. Later scripts use
// it as a marker: once it is live, the list has got past the commands before it.
TEST_F(Actions, NonTargetIsPlacedAtHome) {
  Script("ADDUNIT 20 1 300 400\nENDLEVEL\n");
  Frame();
  UnitRecord* u = FirstOfGroup(1);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->state, UnitIdle);
  EXPECT_FLOAT_EQ(u->x, 300);
  EXPECT_FLOAT_EQ(u->y, 400);
}

TEST_F(Actions, WaitCountsOnlyStillFrames) {
  // The fly-in takes 1 s, the wait 2 s more: 3 s in all.
  Script("PATHTIME 1\nADDUNIT 1 3 200 300\nWAIT 2\nADDUNIT 1 4 600 300\nENDLEVEL\n");
  int frames = FramesUntilGroup(4, 400);
  // 3 s at 20 ms a frame is 150 frames; the upper bound leaves three more for the steps between
  // commands.
  EXPECT_GE(frames, 150);
  EXPECT_LE(frames, 153);
}

TEST_F(Actions, FlaggedWaitStartsIdleUnitsOrPassesThrough) {
  Script("ADDUNIT 20 1 300 400\nWAIT 0 1\nADDUNIT 20 2 300 400\nENDLEVEL\n");
  Frame();
  EXPECT_EQ(GroupLive(2), 1);  // nothing moved: no wait at all

  Script("PATHTIME 1\nADDCUNIT 1 5 300 400 0\nADDCUNIT 1 6 100 100 0\nWAIT 0.5 1\nADDUNIT 20 3 0 0\nENDLEVEL\n");
  Square(0);
  // Put takes the record index, type, group and place, so this is record 20, type 1, group 7. It
  // stands still with path 0 set, which is what the flagged wait looks for.
  UnitRecord& idle = Put(20, 1, 7, 50, 50);
  idle.pathIndex = 0;
  Frame();
  EXPECT_EQ(idle.state, UnitPathByWait);  // started by the flagged wait
  UnitRecord* flying = FirstOfGroup(5);
  ASSERT_NE(flying, nullptr);
  EXPECT_EQ(flying->state, UnitMoveTo);  // busy flying in: not Idle, not started
  // Unlike in the first script, units are moving now, so the same kind of wait holds the list
  // back.
  EXPECT_EQ(GroupLive(3), 0);
}

TEST_F(Actions, NegativeWaitEndsAtOnce) {
  Script("WAIT -1\nADDUNIT 20 2 300 400\nENDLEVEL\n");
  Frame();
  // The negative time ends the wait and reads back as -999, but the next command runs one frame
  // later. A flagged wait with nothing moving lets it run in the same frame.
  EXPECT_EQ(CurrentLevelView().waitTime, -999);
  EXPECT_EQ(GroupLive(2), 0);
  Frame();
  EXPECT_EQ(GroupLive(2), 1);
}

class ActionLoops : public Actions {
 protected:
  // Counts the group-1 flights started until the group-2 unit appears.
  int Flights(int frameLimit, int* framesUsed = nullptr) {
    // Counts changes into UnitPathByMoveCPath, not frames spent in it, so a long flight counts
    // once. The state is sampled after each frame; a flight that ended and restarted within one
    // frame would not show as a new one.
    int flights = 0;
    UnitRecord* u = FirstOfGroup(1);
    UnitMoveState before = u ? u->state : UnitIdle;
    for (int i = 0; i < frameLimit; ++i) {
      Frame();
      // The script may spawn the unit during these frames, so the lookup is repeated until it
      // succeeds and the record is then kept.
      if (!u) u = FirstOfGroup(1);
      if (u && u->state == UnitPathByMoveCPath && before != UnitPathByMoveCPath) ++flights;
      if (u) before = u->state;
      if (GroupLive(2)) {
        if (framesUsed) *framesUsed = i + 1;
        return flights;
      }
    }
    // -1 tells the caller that the group 2 marker did not appear within the limit.
    if (framesUsed) *framesUsed = -1;
    return flights;
  }
  // One unit flies in, LOOP 3 sends it round its path with a wait after each flight, and the type
  // 20 marker in group 2 shows that the loop was left.
  const char* body_ =
      "PATHTIME 1\nADDCUNIT 1 1 300 400 0\nWAIT 0\n"
      "LOOP 3\nMOVECPATH 1\nWAIT 0\nENDLOOP\n"
      "ADDUNIT 20 2 0 0\nENDLEVEL\n";
};

TEST_F(ActionLoops, CountedPassesThenOn) {
  // With unlimited time there are no repeats after the counted passes, so exactly three flights
  // are expected, where a finite time gives 19 below.
  Script(body_, LevelTimeUnlimited);
  Square(0);
  int used = 0;
  EXPECT_EQ(Flights(2000, &used), 3);
  EXPECT_GT(used, 0);
}

TEST_F(ActionLoops, RepeatsWhileTimeAllowsAndTimesOut) {
  Script(body_, 500000);
  Square(0);
  int used = 0;
  // 1000 frames are 20 s. The fly-in takes the first second and each flight one more, which leaves
  // room for 19.
  EXPECT_EQ(Flights(1000, &used), 19);  // 20 s of flights: 3 counted, then repeats
  EXPECT_EQ(used, -1);
  // Passes are numbered 0, 1, 2, and the counter stays at 2 while the last one repeats.
  EXPECT_EQ(CurrentLevelView().passCounter, 2);
  EXPECT_EQ(CurrentLevelView().waiting, 1);
  // Below one second left: the next frame leaves the loop and its wait.
  GameState().levelTimeLeft = 900;
  Frame();
  EXPECT_EQ(GroupLive(2), 1);
}

TEST_F(ActionLoops, RepeatsStopOutsideTheTimeWindow) {
  Script(body_, 1050);
  Square(0);
  int used = 0;
  // The flight count is dropped on purpose: what matters is that the loop is left at all.
  Flights(2000, &used);
  EXPECT_GT(used, 0);
}

TEST_F(ActionLoops, UnmarkedBodyRunsOnce) {
  // No MOVECPATH stands between LOOP and ENDLOOP, so nothing marks the body for repeating and LOOP
  // 3 makes a single pass.
  Script("ADDUNIT 1 1 300 400\nLOOP 3\nWAIT 0.1\nENDLOOP\nADDUNIT 20 2 0 0\nENDLEVEL\n");
  int used = 0;
  Flights(500, &used);
  EXPECT_EQ(CurrentLevelView().passCounter, 1);
  EXPECT_GT(used, 0);
}

TEST_F(ActionLoops, CountedPassesRunInOneFrameUpToACap) {
  // A body that never waits runs all its counted passes in the frame; only a
  // count beyond the per-frame cap is spread over frames.
  // Too little time left for repeats after the counted passes.
  Script("ADDCUNIT 1 1 300 400 0\nLOOP 5\nMOVECPATH 1\nENDLOOP\nADDUNIT 20 2 0 0\nENDLEVEL\n", 1050);
  Square(0);
  Frame();
  EXPECT_EQ(CurrentLevelView().passCounter, 5);
  EXPECT_EQ(GroupLive(2), 1);

  Script("ADDCUNIT 1 1 300 400 0\nLOOP 1000000\nMOVECPATH 1\nENDLOOP\nENDLEVEL\n");
  Square(0);
  for (int i = 1; i <= 3; ++i) {
    Frame();
    // About 10000 passes fit in a frame, with one over allowed for. After three frames the counter
    // must lie between 30000 and 30003, far below the million asked for.
    EXPECT_GE(CurrentLevelView().passCounter, 10000 * i);
    EXPECT_LE(CurrentLevelView().passCounter, 10001 * i);
  }
}

TEST_F(ActionLoops, EndLoopOnGroupsLeavesWithoutCounting) {
  // ENDLOOP names group 5, which has no units, so the loop is left on its first pass with the
  // counter still at 0.
  Script("ADDCUNIT 1 1 300 400 0\nLOOP 3\nMOVECPATH 1\nENDLOOP 5\nADDUNIT 20 2 0 0\nENDLEVEL\n");
  Square(0);
  Frame();
  EXPECT_EQ(GroupLive(2), 1);
  EXPECT_EQ(CurrentLevelView().passCounter, 0);

  Script("LOOP 3\nMOVECPATH 7\nWAIT 0.1\nENDLOOPON 7\nADDUNIT 20 2 0 0\nENDLEVEL\n");
  UnitRecord& a = Put(0, 25, 7, 100, 100);
  UnitRecord& b = Put(1, 25, 7, 200, 100);
  // ENDLOOPON needs the toggle on both units of group 7. With one set the loop goes on; ten frames
  // are 0.2 s, enough to get through the 0.1 s wait and reach the loop's end.
  a.hitToggle = 1;
  Frames(10);
  EXPECT_EQ(GroupLive(2), 0);
  b.hitToggle = 1;
  Frames(10);
  EXPECT_EQ(GroupLive(2), 1);
}

class ActionRestores : public Actions {
 protected:
  // Runs a LOOP over a body with the RESTORE line and notes the pass counter
  // of every revival of the removed group-1 unit.
  std::vector<int32_t> Revivals(int loops, const std::string& restore, int frames) {
    // The group 2 unit flies the passes, so the loop keeps going while the group 1 unit is
    // removed.
    Script("PATHTIME 0.5\nADDCUNIT 1 2 300 400 0\nADDUNIT 1 1 100 100\nWAIT 0\nLOOP " + std::to_string(loops) +
               "\n" + restore + "\nMOVECPATH 2\nWAIT 0\nENDLOOP\nENDLEVEL\n",
           500000);
    Square(0);
    std::vector<int32_t> passes;
    bool removed = false;
    for (int i = 0; i < frames; ++i) {
      Frame();
      UnitRecord* u = FirstOfGroup(1);
      if (!u) continue;
      if (!removed) {
        // The first removal is done by hand, once the unit has appeared. Changing just the state
        // leaves the record active, so RESTORE and FirstOfGroup can still find it.
        u->state = UnitRemoved;
        removed = true;
      } else if (removed && UnitIsLive(*u)) {
        // A live unit at this point must have been restored. The pass is noted and the unit
        // removed again, so that a later pass can show another revival.
        passes.push_back(CurrentLevelView().passCounter);
        u->state = UnitRemoved;
      }
    }
    return passes;
  }
};

TEST_F(ActionRestores, PassRules) {
  // The second number picks the pass, and -1 means every pass but the last. Of passes 0, 1, 2 the
  // first line gives 1 and the second 0 and 1. With two loops, pass 1 is the last, so nothing is
  // restored, nor do the repeats that follow restore anything.
  EXPECT_EQ(Revivals(3, "RESTORE 1 1", 600), std::vector<int32_t>({1}));
  EXPECT_EQ(Revivals(3, "RESTORE 1 -1", 600), std::vector<int32_t>({0, 1}));
  EXPECT_EQ(Revivals(2, "RESTORE 1 1", 600), std::vector<int32_t>());
}

TEST_F(ActionRestores, GuardAndFlyIn) {
  Script("RESTORETIME 2\nRESTORE 1 -1 4 100 -50\nENDLEVEL\n");
  UnitRecord& dead = Put(0, 1, 1, 300, 300);
  dead.state = UnitRemoved;
  dead.energy = 0;
  Frame();
  EXPECT_EQ(dead.state, UnitRemoved);  // group 4 has no live destructible unit

  Script("RESTORETIME 2\nRESTORE 1 -1 4 400 250\nENDLEVEL\n");
  UnitRecord& again = Put(0, 1, 1, 300, 300);
  again.state = UnitRemoved;
  Put(1, 2, 4, 600, 600);
  CurrentLevelForTest().enemyDefence = 3.0f;
  // A frame of no length runs the commands without moving the fly-in on, so the starting values
  // can be read.
  Frame(0);
  EXPECT_EQ(again.state, UnitIdle);
  EXPECT_FLOAT_EQ(again.energy, 30.0f);
  // The start is held as an offset from the unit's own place: 400 - 300 = 100 and 250 - 300 = -50.
  EXPECT_FLOAT_EQ(again.flyInStartX, 100);
  EXPECT_FLOAT_EQ(again.flyInStartY, -50);
  // After 1 s of the 2 s fly-in the unit is drawn half of the way out.
  Frames(50);
  EXPECT_NEAR(again.flyInX, 50, 0.5);
  EXPECT_NEAR(again.flyInY, -25, 0.5);
  // 110 frames in all are 2.2 s, past the 2 s of RESTORETIME, so the offset has run out.
  Frames(60);
  EXPECT_FLOAT_EQ(again.flyInX, 0);
}

TEST_F(Actions, TransformToRingsAndDeletes) {
  Script("TRANSFORMTORINGS 2 1\nENDLEVEL\n");
  for (int i = 0; i < 5; ++i) Put(i, 10, 1, 100.0f * i, 100);
  Frame();
  int rings = 0, removed = 0;
  for (int i = 0; i < 5; ++i) {
    // All five units take type 38, including the three that are removed because just two rings
    // were asked for.
    EXPECT_EQ(UnitTableStateForTest().units[i].type, 38);
    rings += UnitIsLive(UnitTableStateForTest().units[i]);
    removed += UnitTableStateForTest().units[i].state == UnitRemoved;
  }
  EXPECT_EQ(rings, 2);
  EXPECT_EQ(removed, 3);
  EXPECT_EQ(EffectLogCount(11), 2 + 3 * 2);
  EXPECT_EQ(sounds.Count(5), 1);

  Script("DELETEALL\nENDLEVEL\n");
  // Type 20 outlives DELETEALL, while the type 1 unit below is removed and its sprite hidden.
  UnitRecord& keeper = Put(0, 20, 1, 100, 100);
  UnitRecord& gone = Put(1, 1, 2, 100, 100);
  Frame();
  EXPECT_TRUE(UnitIsLive(keeper));
  EXPECT_EQ(gone.state, UnitRemoved);
  EXPECT_EQ(SpriteObjectAt(gone.spriteObject)->layer, -1);
}

TEST_F(Actions, TransformToTypeWithTheSwitchFlag) {
  Script("TRANSFORMTOTYPE 1 75\nTRANSFORMTOTYPE 2 72\nTRANSFORMTOTYPE 3 99\nTRANSFORMTOTYPE 3 -4\nENDLEVEL\n");
  UnitRecord& head = Put(0, 71, 1, 100, 100);
  UnitRecord& plain = Put(1, 70, 2, 100, 100);
  UnitRecord& odd = Put(2, 1, 3, 100, 100);
  head.duration = 8;
  head.pathTime = 5;
  // The flag changes the outcome of the first TRANSFORMTOTYPE: type 71 becomes 70 instead of the
  // 75 in the script. That command also clears the flag, so the second gives the plain type 72.
  UnitHitsStateForTest().switchHit = 1;
  Frame(0);
  EXPECT_EQ(head.type, 70);
  EXPECT_EQ(head.typeData.spriteSet, 250);
  EXPECT_FLOAT_EQ(UnitMotionView().pathTime, 3.0f);
  EXPECT_FLOAT_EQ(head.duration, 3.0f);
  EXPECT_EQ(SwitchHitFlag(), 0);
  EXPECT_EQ(plain.type, 72);  // the flag was used up by the first
  EXPECT_EQ(SpriteObjectAt(plain.spriteObject)->sprite, SpriteSetTable() + 252);
  // Neither 99 nor -4 is accepted as a type, and the unit stays as it was.
  EXPECT_EQ(odd.type, 1);
}

TEST_F(Actions, BadIndicesFromTheScript) {
  Script("SETCPATH 1 99\nSETCPATH2 1 -5 3\nSETCSEQ 1 40\nMOVECPATH 1\nWAIT 1\nSETCPATH 1 -1\nMOVECPATH 1\n"
         "SETCSEQ 1 -2\nENDLEVEL\n");
  UnitRecord& u = Put(0, 1, 1, 100, 100);
  Frame();
  // SETCPATH stores the number as given; it is the later move that refuses it.
  EXPECT_EQ(u.pathIndex, 99);
  EXPECT_EQ(u.overlayIndex, -5);
  EXPECT_EQ(u.sequenceOn, 0);
  EXPECT_EQ(u.sequenceSlot, -1);
  EXPECT_EQ(u.state, UnitIdle);
  // The refused move leaves the unit idle but still sets its loop mark.
  EXPECT_EQ(u.loopMark, 1);
  // 60 frames are 1.2 s, enough to get past WAIT 1 and run the second half of the script with its
  // negative indices.
  Frames(60);
  EXPECT_EQ(u.state, UnitIdle);
  // A command index beyond the list sends everybody home and starts again.
  CurrentLevelForTest().listEnded = 0;
  CurrentLevelForTest().commandIndex = 5000;
  CurrentLevelForTest().waiting = 0;
  // Takes the unit off its home, so that being sent back shows as UnitMoveTo.
  u.x = 0;
  Frame();
  EXPECT_EQ(CurrentLevelView().commandIndex, 0);
  EXPECT_EQ(u.state, UnitMoveTo);
}

TEST_F(Actions, EndLevelAndTheEndDelay) {
  Script("ENDLEVEL\n");
  EXPECT_EQ(CurrentLevelView().endDelay, 1000);
  EXPECT_EQ(Frame(), 0);
  GameState().freezeTime = 5000;
  // The delay is 1000 ms, or 50 frames, counted after the frame that runs ENDLEVEL. That frame and
  // these 49 return 0, and the next one returns 1.
  EXPECT_EQ(Frames(49), 0);  // the freeze is cleared by the end test
  EXPECT_EQ(GameState().freezeTime, 0u);
  EXPECT_EQ(sounds.Count(100), 0);
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(sounds.Count(100), 1);
  EXPECT_EQ(sounds.Last(100)->loop, 0);
  EXPECT_EQ(HudRefreshCount(), 1u);
  // On the game-over screen the same finished delay no longer reports the level's end.
  GameState().screen = GameScreenGameOver;
  EXPECT_EQ(Frame(), 0);
}

TEST_F(Actions, WaitBallsLowHoldsRecordZero) {
  // There is no WAIT in this list, yet its first command is held while an active ball is high up,
  // at y 100, and runs once the ball is down at 400.
  Level("ACTIONS\nADDUNIT 20 2 0 0\nENDLEVEL\n");
  GameState().BallTable[3].active = 1;
  GameState().BallTable[3].y = 100;
  Frames(3);
  EXPECT_EQ(GroupLive(2), 0);
  GameState().BallTable[3].y = 400;
  Frame();
  EXPECT_EQ(GroupLive(2), 1);
}

}  // namespace

namespace {

class ActionGroups : public Actions {};

TEST_F(ActionGroups, MoveReturnAndResetPositions) {
  Script("PATHTIME 1\nMOVE 1 100 -50\nWAIT 0\nRETURN 1\nRESETRELPATHPOS 2\nRESETXPATHPOS 3\nENDLEVEL\n");
  UnitRecord& a = Put(0, 1, 1, 200, 300);
  UnitRecord& b = Put(1, 1, 2, 10, 20);
  b.state = UnitRemoved;  // reset positions reach removed units too
  b.homeX = 99;
  b.flyInX = 5;
  b.phase = 0.5f;
  UnitRecord& c = Put(2, 1, 3, 30, 40);
  c.homeX = 1;
  c.homeY = 2;
  Frame();
  // MOVE adds to the home: 200 + 100 = 300 and 300 - 50 = 250.
  EXPECT_FLOAT_EQ(a.homeX, 300);
  EXPECT_FLOAT_EQ(a.homeY, 250);
  EXPECT_FLOAT_EQ(a.targetX, 300);
  Frames(60);
  // Home moved with the group, so RETURN brings it back to the moved place.
  EXPECT_FLOAT_EQ(a.x, 300);
  EXPECT_FLOAT_EQ(a.y, 250);
  // RESETRELPATHPOS takes the current place as home and clears the fly-in offset and phase.
  // RESETXPATHPOS takes x alone, so the home y of the third unit stays 2.
  EXPECT_FLOAT_EQ(b.homeX, 10);
  EXPECT_FLOAT_EQ(b.flyInX, 0);
  EXPECT_FLOAT_EQ(b.phase, 0);
  EXPECT_FLOAT_EQ(c.homeX, 30);
  EXPECT_FLOAT_EQ(c.homeY, 2);
}

TEST_F(ActionGroups, DefendersAndRings) {
  Script("PATHTIME 0.1\nMOVEDEFENDERS 4\nWAIT 0.1\nMOVEDEFENDERS 4\nWAIT 0.1\nDELETEDEFENDERS\nMOVERINGS 5\nWAIT 100\nENDLEVEL\n");
  GameStateBlock& g = GameState();
  g.defenderAimFlag = 1;
  g.defenderTargetX = 800;
  UnitRecord& d1 = Put(0, 19, 4, 400, 500);
  UnitRecord& d2 = Put(1, 19, 4, 500, 520);
  UnitRecord& ring = Put(2, 38, 5, 700, 300);
  Frame();
  // The row's x is the middle of its units, (400 + 500) / 2 = 450, and its y is that of the lower
  // one, 520 rather than 500.
  EXPECT_FLOAT_EQ(g.defenderRowX, 450);
  EXPECT_FLOAT_EQ(g.defenderRowY, 520);
  EXPECT_FLOAT_EQ(d1.homeX, 410);  // stepped towards the target
  EXPECT_EQ(g.defenderAimFlag, 1u);
  // The units are 100 apart, so the half width is 50 and the limit 25. The target is 12 from the
  // middle at 450, or 2 after the step to 460.
  g.defenderTargetX = 462;  // within half the row's half width: the aim ends
  Frames(20);
  EXPECT_EQ(g.defenderAimFlag, 0u);
  EXPECT_EQ(g.defenderPeriod, 300u);
  Frames(20);
  EXPECT_EQ(d1.state, UnitRemoved);
  EXPECT_EQ(d2.state, UnitRemoved);
  EXPECT_EQ(ring.state, UnitRemoved);  // type 38 counts as a defender here
  EXPECT_EQ(sounds.Count(5), 3);
}

TEST_F(ActionGroups, MoveRingsStaysOnThePlane) {
  Script("MOVERINGS 5\nWAIT 100\nENDLEVEL\n");
  for (int i = 0; i < 20; ++i) Put(i, 38, 5, 50.0f * i, 500);
  Frame();
  for (int i = 0; i < 20; ++i) {
    const UnitRecord& u = UnitTableStateForTest().units[i];
    EXPECT_EQ(u.state, UnitMoveTo);
    EXPECT_GE(u.homeX, 0);
    EXPECT_LE(u.homeX, 1000);
    EXPECT_GE(u.homeY, 0);
    EXPECT_LE(u.homeY, 600);
    // Targets lie on the top, left or right edge. One on the bottom edge between the sides would
    // fail.
    bool top = u.homeY == 0, side = u.homeX == 0 || u.homeX == 1000;
    EXPECT_TRUE(top || side) << i;
  }
}

TEST_F(ActionGroups, HiddenSpawnOnlyInAContinuedGame) {
  Script("HIDDENADDCUNIT 1 1 100 100 0\nENDLEVEL\n");
  Frame();
  EXPECT_EQ(GroupLive(1), 0);
  Script("HIDDENADDCUNIT 1 1 100 100 0\nENDLEVEL\n");
  // Set after Script and before the frame, because the command looks at it when it runs.
  GameState().continuedGame = 1;
  Frame();
  EXPECT_EQ(GroupLive(1), 1);
}

TEST_F(ActionGroups, LoopDoneOnceTheTargetsAreGone) {
  Script("LOOP 5\nMOVECPATH 1\nWAIT 100\nENDLOOP\nENDLEVEL\n");
  UnitRecord& u = Put(0, 1, 1, 100, 100);
  Frame();
  EXPECT_EQ(CurrentLevelView().loopDone, 0);
  GameState().freezeTime = 3000;
  // Removing the sole target finishes the loop in the next frame, although WAIT 100 has hardly
  // begun, and the freeze is dropped with it.
  u.state = UnitRemoved;
  Frame();
  EXPECT_EQ(CurrentLevelView().loopDone, 1);
  EXPECT_EQ(GameState().freezeTime, 0u);
}

}  // namespace
