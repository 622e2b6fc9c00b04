/*
 * Feeds written list and level texts to the level script compiler and checks the tables, notes,
 * duration estimates and level start that follow from them. Tests write files, load a list, then
 * read the results through global views, so a reference into the level table shows whatever the
 * latest load left there. That state outlives a test, which is why the fixture resets it on both
 * sides and allocates the sequence buffer before loading. Records from an ACTIONS block are
 * expected from index 1 on, since index 0 holds a lead-in record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/resfile.h"
#include "game/script/level_compiler.h"
#include "game/script/level_compiler_testing.h"
#include "game/state.h"
#include "game/units/unit_motion.h"
#include "support/temp_dir.h"

namespace {

class LevelScript : public ::testing::Test {
 protected:
  void SetUp() override {
    ArchiveTableReset();
    LevelScriptsReset();
    // Compiling comes after this allocation, and a test that resets the scripts halfway has to
    // allocate again. A fatal failure here makes GoogleTest skip the test body.
    ASSERT_EQ(SequenceBufferAlloc(), 1);
  }
  void TearDown() override { LevelScriptsReset(); }

  // Compiles a list naming one level file with the given text; slot 0.
  const LevelRecord& CompileLevel(const std::string& text) {
    // The file is written as .SCC in capitals while the list asks for level0.scb, so each use of
    // this helper also relies on the compiler mapping the name to the source file.
    WriteFile("LEVEL0.SCC", text);
    WriteFile("list.scc", std::string("LEVEL level0.scb\n"));
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a reference. After a failure the caller therefore still goes on with
    // slot 0.
    EXPECT_EQ(LevelScriptLoadFrom("list.scc"), 1);
    // The reference points into the global table. A second call rewrites the same slot, so finish
    // reading one result before compiling the next text.
    const LevelRecord& level = LevelScriptsView().levelTable[0];
    EXPECT_EQ(level.valid, 1);
    return level;
  }
  // Adds the ACTIONS header, so callers pass just the action lines, with ENDLEVEL where they want
  // the list closed.
  int32_t Estimate(const std::string& actions) {
    const LevelRecord& level = CompileLevel("ACTIONS\n" + actions);
    return ActionsEstimateDurationOf(&level);
  }
  // Looks for a note matching on file, line and severity together. The file is compared byte by
  // byte, so case and slash direction must be those the compiler reports.
  bool HasNote(const char* file, uint32_t line, int32_t severity) {
    const LevelScriptNotes& n = LevelScriptNotesView();
    // Both bounds are needed: count is not trusted to stay within the array, and notes past
    // LevelScriptNoteMax have no entry to read.
    for (uint32_t i = 0; i < n.count && i < uint32_t(LevelScriptNoteMax); i++)
      if (std::strcmp(n.notes[i].file, file) == 0 && n.notes[i].line == line && n.notes[i].severity == severity)
        return true;
    return false;
  }

  // No test names this member; it is held for its lifetime. GoogleTest builds the fixture before
  // SetUp and destroys it after TearDown, so the directory outlasts the reset.
  TempDir dir;
};

// Loads three LEVEL entries whose middle one has no file. Header lines belong to the LEVEL line
// before them, so those after b.scb must vanish with it and c.scb must move up into slot 1.
TEST_F(LevelScript, ListHeadersAndAMissingLevel) {
  WriteFile("A.SCC", std::string("ACTIONS\nWAIT 1\nENDLEVEL\n"));
  WriteFile("C.SCC", std::string("ACTIONS\nWAIT 2\nENDLEVEL\n"));
  WriteFile("RES/Kestro_L.SCC",
            "NAME lost\n"                                 // 1: before any LEVEL
            "LEVEL a.scb\n"                               // 2
            "name \"First One\"\n"                        // 3
            "MISSION 1 \"Go\"\nMISSION 4 four\nMISSION 5 five\nMISSION 0 zero\n"
            "BOSSMISSION 1 10 -20 \"Line one\"\nBOSSMISSION 16 1 2 last\nBOSSMISSION 17 1 2 no\n"
            "TIME 90\nENDTIME 2500\nBACKGROUND 3\nBOSSLEVEL\nRESTORESHIELD 5\n"
            "BONUSESPROB 0.25\nENEMYATTACK 1.5\nENEMYDEFENCE 2\n"
            "ENEMYSUBST 7 1003\nENEMYSUBST 80 1\nENEMYSUBST 5 x\n"
            "LEVEL b.scb\n"                               // 22: missing
            "NAME dropped\nBOSSLEVEL\nENDTIME 3000\n"
            "LEVEL c.scb\n"                               // 24
            "ENDTIME 5001\nENDTIME -1\nNAME third\n");
  ASSERT_EQ(LevelScriptLoad(), 1);
  const LevelRecord* t = LevelScriptsView().levelTable;
  EXPECT_EQ(t[0].valid, 1);
  EXPECT_EQ(t[1].valid, 1);
  EXPECT_EQ(t[2].valid, 0);
  EXPECT_STREQ(t[0].file, "A.SCC");
  EXPECT_STREQ(t[0].name, "First One");
  EXPECT_STREQ(t[0].missionTexts[0], "Go");
  // Mission numbers in the script count from 1, so MISSION 4 lands in index 3. Unquoted text is
  // turned to capitals, while the quoted "Go" keeps its case.
  EXPECT_STREQ(t[0].missionTexts[3], "FOUR");
  EXPECT_STREQ(t[0].missionTexts[1], "");
  EXPECT_EQ(t[0].briefing[0].x, 10);
  EXPECT_EQ(t[0].briefing[0].y, -20);
  EXPECT_STREQ(t[0].briefing[0].text, "Line one");
  // BOSSMISSION 16 is the last number taken and fills index 15; number 17 must not spill into it.
  EXPECT_STREQ(t[0].briefing[15].text, "LAST");
  EXPECT_EQ(t[0].timeLimit, 90);
  EXPECT_EQ(t[0].endDelay, 2500);
  EXPECT_EQ(t[0].background, 3);
  EXPECT_EQ(t[0].bossLevel, 1);
  EXPECT_EQ(t[0].restoreShield, 5);
  EXPECT_FLOAT_EQ(t[0].bonusChance, 0.25f);
  EXPECT_FLOAT_EQ(t[0].enemyAttack, 1.5f);
  EXPECT_FLOAT_EQ(t[0].enemyDefence, 2.0f);
  EXPECT_EQ(t[0].typeSubst[7], 1003);
  // The substitution table starts with each type mapped to itself. The unreadable replacement for
  // type 5 leaves that 5 in place, and type 79 was not named by a line at all.
  EXPECT_EQ(t[0].typeSubst[5], 5);
  EXPECT_EQ(t[0].typeSubst[79], 79);
  // The third level sits in slot 1 without the lines of the missing one.
  EXPECT_STREQ(t[1].file, "C.SCC");
  EXPECT_STREQ(t[1].name, "THIRD");
  // Neither 5001 nor -1 is accepted as an end delay, so 1000 stands. A 3000 here would mean that
  // the lines of the missing level had leaked into this one.
  EXPECT_EQ(t[1].endDelay, 1000);
  EXPECT_EQ(t[1].bossLevel, 0);
  EXPECT_EQ(t[1].timeLimit, -1);
  EXPECT_EQ(t[1].background, -1);
  // WAIT takes seconds and the record holds milliseconds, so WAIT 2 becomes 2000.
  EXPECT_EQ(t[1].actions[1].a, 2000);
  // The note carries the path with a backslash although the file was written with a forward slash.
  // The missing file is reported at its LEVEL line, the 22nd of the list.
  EXPECT_TRUE(HasNote("RES\\Kestro_L.SCC", 22, LevelScriptError));
  EXPECT_TRUE(HasNote("RES\\Kestro_L.SCC", 7, LevelScriptError));  // MISSION 0
  EXPECT_FALSE(HasNote("RES\\Kestro_L.SCC", 3, LevelScriptError));
}

TEST_F(LevelScript, ListFileMissing) {
  EXPECT_EQ(LevelScriptLoad(), 0);
  EXPECT_EQ(LevelScriptsView().levelTable[0].valid, 0);
}

// A LEVEL line without a usable name takes no slot, so a.scc still lands in slot 0. The three
// nameless lines give the three errors; the NAME that follows one of them adds none.
TEST_F(LevelScript, LevelNamesThatNameNothing) {
  WriteFile("A.SCC", std::string("STARTPOS 1 2\n"));
  WriteFile("list.scc", std::string("LEVEL\nLEVEL \"\"\nNAME x\nLEVEL a.scc\nLEVEL \"\"\n"));
  ASSERT_EQ(LevelScriptLoadFrom("list.scc"), 1);
  const LevelRecord* t = LevelScriptsView().levelTable;
  EXPECT_EQ(t[0].valid, 1);
  EXPECT_EQ(t[0].startX, 1);
  EXPECT_EQ(t[1].valid, 0);
  EXPECT_EQ(LevelScriptNotesView().errors, 3u);
}

// A level text without an ACTIONS block gets a ready-made list of two records. The length is 1
// because the closing ActionEndLevel is not counted.
TEST_F(LevelScript, LevelWithoutActions) {
  const LevelRecord& level = CompileLevel("STARTPOS 300 -40\n");
  EXPECT_STREQ(level.file, "LEVEL0.SCC");
  EXPECT_EQ(level.actions[0].opcode, ActionWaitBallsLow);
  EXPECT_EQ(level.actions[1].opcode, ActionEndLevel);
  EXPECT_EQ(LevelActionListLength(&level), 1u);
  EXPECT_EQ(ActionsEstimateDurationOf(&level), 0);
  EXPECT_EQ(level.startX, 300);
  EXPECT_EQ(level.startY, -40);
  // An unreadable y also discards the readable x: startX becomes 510, not 300. These two calls
  // recompile slot 0 behind the reference above, so they have to come last.
  EXPECT_EQ(CompileLevel("STARTPOS 300 y\n").startX, 510);
  EXPECT_EQ(CompileLevel("STARTPOS 300\n").startY, 200);
}

// CPATHPOINTS defines a base path and CPATH derives a path from it by base number, origin and two
// scale factors. Path 2 takes base 3 scaled by 2 and 0.5: (10, 10) becomes (20, 5) and (30, -4)
// becomes (60, -2). The origin is stored apart and not added to the points.
TEST_F(LevelScript, PathsAndFirePoints) {
  const LevelRecord& level = CompileLevel(
      "CPATHPOINTS 3 2 10 10 30 -4\n"
      "CPATH 2 3 100 50 2 0.5\n"
      "CPATHPOINTS 4 4 1 1 2 2 3 3\n"          // six coordinates for four points
      "CPATH 5 4 0 0 1 1\n"
      "CPATHPOINTS 1 2 0 0 5 5 3 X 7 9\n"
      "CPATHPOINTS 1 2 0 0 5 5 8\n"             // later fire points stay
      "CPATHPOINTS 6 40 1 2\n"                  // points past the line's tokens
      "CPATHPOINTS 16 2 0 0 1 1\nCPATHPOINTS 7 54\n"
      "CPATH 9 3 0 0 1 x\nCPATH 16 3 0 0 1 1\n");
  const PathRecord& p2 = level.paths[2];
  ASSERT_EQ(p2.count, 2u);
  EXPECT_FLOAT_EQ(p2.points[0][0], 20);
  EXPECT_FLOAT_EQ(p2.points[0][1], 5);
  EXPECT_FLOAT_EQ(p2.points[1][0], 60);
  EXPECT_FLOAT_EQ(p2.points[1][1], -2);
  EXPECT_EQ(level.pathOrigins[2][0], 100);
  EXPECT_EQ(level.pathOrigins[2][1], 50);
  EXPECT_EQ(level.basePaths[3].points[0][0], 10);  // the base stays unscaled
  // A line with fewer coordinates than its point count asks for leaves the base empty rather than
  // partly filled, and path 5, built on it, is empty too.
  EXPECT_EQ(level.basePaths[4].count, 0u);
  EXPECT_EQ(level.paths[5].count, 0u);
  const int32_t* fire = level.basePaths[1].firePoints;
  // The first line for base 1 gives fire points 3, X, 7 and 9. X is dropped and the rest close up
  // to 3, 7, 9; the second line then replaces just the first entry with 8.
  EXPECT_EQ(fire[0], 8);
  EXPECT_EQ(fire[1], 7);
  EXPECT_EQ(fire[2], 9);
  EXPECT_EQ(fire[3], -1);
  EXPECT_EQ(level.basePaths[6].count, 0u);
  EXPECT_EQ(level.basePaths[7].count, 0u);
  EXPECT_EQ(level.paths[9].count, 0u);
  EXPECT_EQ(level.paths[0].firePoints[0], -1);
}

// Checks how a CSEQUENCE block unrolls into steps. Ten steps come out: one for SHOWFRAME, one for
// DELAY 64, one for FIRE, six for SHOWANIM and a closing step. DELAY 0, DELAY 65 and the unknown
// word add nothing.
TEST_F(LevelScript, Sequences) {
  const LevelRecord& level = CompileLevel(
      "CSEQUENCE 3\n"
      "SHOWFRAME 258 70000\nDELAY 64\nDELAY 0\nDELAY 65\nFIRE\nSHOWANIM 5 3 40 2\nBOGUS 1\n"
      "ENDCSEQUENCE\n"
      "CSEQUENCE 32\n"
      "CSEQUENCE 4\nSHOWANIM 1 2 10 1\nENDCSEQUENCE\n"
      "CSEQUENCE 4\nFIRE\nENDCSEQUENCE\n"
      "CSEQUENCE 6\nSHOWFRAME 1 1\n");  // never closed
  ASSERT_GE(level.sequenceMap[3], 0);
  const SequenceRecord& s = LevelScriptsView().sequenceTable[level.sequenceMap[3]];
  ASSERT_EQ(s.stepCount, 10u);
  const SequenceStep* st = s.steps;
  EXPECT_EQ(st[0].kind, 1);
  EXPECT_EQ(st[0].frame, 2);                   // low 8 bits
  // 70000 does not fit in 16 bits, so 70000 - 65536 = 4464 is kept. The frame number is cut the
  // same way: 258 becomes 2.
  EXPECT_EQ(st[0].duration, 70000 & 0xFFFF);   // low 16 bits
  EXPECT_EQ(st[1].frame, 255);
  EXPECT_EQ(st[1].duration, 64000);
  EXPECT_EQ(st[2].kind, 2);
  EXPECT_EQ(st[2].duration, 0);
  // SHOWANIM 5 3 40 2 runs from frame 5 down to frame 3, 40 per frame, twice over. A first frame
  // above the last one means counting down.
  const int frames[] = {5, 4, 3, 5, 4, 3};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(st[3 + i].frame, frames[i]);
    EXPECT_EQ(st[3 + i].duration, 40);
  }
  EXPECT_EQ(st[9].kind, 0);
  // The total is 4464 + 64000 + 240 = 68704. The end time of a step is the running sum up to and
  // including that step, so the closing step carries the whole total.
  double sum = (70000 & 0xFFFF) + 64000 + 6 * 40;
  EXPECT_DOUBLE_EQ(s.totalTime, sum);
  EXPECT_FLOAT_EQ(st[9].endTime, float(sum));
  EXPECT_FLOAT_EQ(st[1].endTime, float((70000 & 0xFFFF) + 64000));
  // The second block 4 replaced the first.
  ASSERT_GE(level.sequenceMap[4], 0);
  EXPECT_EQ(LevelScriptsView().sequenceTable[level.sequenceMap[4]].steps[0].kind, 2);
  EXPECT_EQ(level.sequenceMap[6], -1);
  // Three slots are in use for two reachable sequences: the replaced block 4 keeps its slot, while
  // the unclosed block 6 holds none.
  int used = 0;
  for (const SequenceRecord& r : LevelScriptsView().sequenceTable) used += r.steps ? 1 : 0;
  EXPECT_EQ(used, 3);
}

// Redefining number 0 uses a new slot every time, so 256 blocks fill the table and the map ends at
// slot 255. Later blocks then find no slot and stay at -1.
TEST_F(LevelScript, SequenceLimits) {
  std::string text;
  for (int i = 0; i < 256; i++) text += "CSEQUENCE 0\nFIRE\nENDCSEQUENCE\n";
  text += "CSEQUENCE 5\nFIRE\nENDCSEQUENCE\n";
  // A full buffer ends the block without its closing step.
  text += "CSEQUENCE 9\nSHOWANIM 0 3 1 2000000000\nFIRE\n";
  const LevelRecord& level = CompileLevel(text);
  EXPECT_EQ(level.sequenceMap[0], 255);
  EXPECT_EQ(level.sequenceMap[5], -1);
  EXPECT_EQ(level.sequenceMap[9], -1);  // no free slot left either

  LevelScriptsReset();
  ASSERT_EQ(SequenceBufferAlloc(), 1);
  // Four frames repeated 2000000000 times ask for 8000000000 steps, more than 32 bits can count.
  // Unrolling has to stop at SequenceMaxSteps, and the block is kept although no ENDCSEQUENCE
  // follows.
  const LevelRecord& big = CompileLevel("CSEQUENCE 9\nSHOWANIM 0 3 1 2000000000\nFIRE\n");
  ASSERT_GE(big.sequenceMap[9], 0);
  const SequenceRecord& s = LevelScriptsView().sequenceTable[big.sequenceMap[9]];
  EXPECT_EQ(s.stepCount, SequenceMaxSteps);
  EXPECT_EQ(s.steps[s.stepCount - 1].kind, 1);
}

// Pairs one script line with the record it must compile to.
struct ActionCase {
  const char* line;
  ActionRecord want;
};

// Builds an expected record with the values of omitted arguments: -1 for path and bonus, 0
// elsewhere. Mind the order: e comes straight after a, because unit lines fill these two. ADDUNIT
// 3 1 gives a = 1 and e = 3.
ActionRecord Rec(int32_t op, int32_t a = 0, int32_t e = 0, int32_t x = 0, int32_t y = 0, int32_t path = -1,
                 int32_t bonus = -1) {
  ActionRecord r{};
  r.opcode = op;
  r.a = a;
  r.e = e;
  r.x = x;
  r.y = y;
  r.path = path;
  r.bonus = bonus;
  return r;
}
// For actions that name up to four groups in a to d. Here an omitted group is -1, so callers spell
// out all four.
ActionRecord Groups(int32_t op, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e = 0) {
  ActionRecord r = Rec(op, a, e);
  r.b = b;
  r.c = c;
  r.d = d;
  return r;
}
ActionRecord Secs(int32_t op, float s) {
  ActionRecord r = Rec(op);
  r.seconds = s;
  return r;
}
// Takes the record by value, so it can wrap a Rec call inside the case table.
ActionRecord Guard(ActionRecord r, int32_t g) {
  r.guard = g;
  return r;
}

// Compiles the whole table as one ACTIONS block and compares record by record. Case i lands at
// index i + 1, so a line that yields no record, or two, shifts the cases after it.
TEST_F(LevelScript, EveryActionKeyword) {
  // The WAIT rows fix the rounding to whole milliseconds: 1.0004 gives 1000, 0.0005 gives 1, and
  // 1E30 stops at INT32_MAX. In RESTORE an unreadable guard becomes -1, unlike the 0 that MOVE
  // stores for its unreadable argument.
  const ActionCase cases[] = {
      {"LOOP 3", Rec(ActionLoop, 3)},
      {"ENDLOOP", Groups(ActionEndLoop, -1, -1, -1, -1)},
      {"ENDLOOP 1 2", Groups(ActionEndLoop, 1, 2, -1, -1)},
      {"ENDLOOPON 1 2 3 4", Groups(ActionEndLoopOn, 1, 2, 3, 4)},
      {"ADDUNIT 3,1 = 200;120", Rec(ActionAddUnit, 1, 3, 200, 120)},
      {"ADDUNIT 3 1 200 120 5", Rec(ActionAddUnit, 1, 3, 200, 120, -1, 5)},
      {"ADDCUNIT 3 1 200 120 2", Rec(ActionAddUnit, 1, 3, 200, 120, 2)},
      {"ADDCUNIT 3 1 200 120 2 6", Rec(ActionAddUnit, 1, 3, 200, 120, 2, 6)},
      {"HIDDENADDCUNIT 3 1 200 120 2", Rec(ActionHiddenAddUnit, 1, 3, 200, 120, 2)},
      {"RESETRELPATHPOS 4", Rec(ActionResetRelPathPos, 4)},
      {"RESETXPATHPOS 4", Rec(ActionResetXPathPos, 4)},
      {"RESETYPATHPOS 4", Rec(ActionResetYPathPos, 4)},
      {"MOVE 2 -5 7", Rec(ActionMove, 2, 0, -5, 7)},
      {"MOVERINGS 4", Rec(ActionMoveRings, 4)},
      {"MOVEDEFENDERS 4", Rec(ActionMoveDefenders, 4)},
      {"DELETERINGS 4", Rec(ActionDeleteRings, 4)},
      {"DELETEDEFENDERS", Rec(ActionDeleteDefenders)},
      {"TRANSFORMTORINGS 6 1", Groups(ActionTransformToRings, 1, -1, -1, -1, 6)},
      {"TRANSFORMTORINGS 6 1 2 3 4", Groups(ActionTransformToRings, 1, 2, 3, 4, 6)},
      {"MOVECPATH 4", Rec(ActionMoveCPath, 4)},
      {"SETCPATH 4 2", Rec(ActionSetCPath, 4, 0, 0, 0, 2)},
      {"SETCPATH2 4", Rec(ActionSetCPath2, 4, 1)},
      {"SETCPATH2 4 3 5", Rec(ActionSetCPath2, 4, 5, 0, 0, 3)},
      {"WAIT 1.0004", Rec(ActionWait, 1000)},
      {"WAIT 0.0005 1", Rec(ActionWait, 1, 1)},
      {"WAIT 1E30", Rec(ActionWait, INT32_MAX)},
      {"FIRE 4", Rec(ActionFire, 4)},
      {"FIREFAST 4", Rec(ActionFireFast, 4)},
      {"RETURN 4", Rec(ActionReturn, 4)},
      {"RESTORE 1 2 3 4 5", Guard(Rec(ActionRestore, 1, 2, 4, 5), 3)},
      {"RESTORE 1 2 G 4 5", Guard(Rec(ActionRestore, 1, 2, 4, 5), -1)},
      {"DELETE 4", Rec(ActionDelete, 4)},
      {"DELETEALL", Rec(ActionDelete, -1)},
      {"PATHTIME 2.5", Secs(ActionPathTime, 2.5f)},
      {"RESTORETIME 0.5", Secs(ActionRestoreTime, 0.5f)},
      {"STARTPOS 10 20", Rec(ActionStartPos, 0, 0, 10, 20)},
      {"SETCSEQ 4 7", Rec(ActionSetCSeq, 4, 7)},
      {"RESETCSEQ 4", Rec(ActionSetCSeq, 4, -1)},
      {"TRANSFORMTOTYPE 4 33", Rec(ActionTransformToType, 4, 33)},
      // A malformed argument reads as 0, never as what an earlier line left.
      {"MOVE 2 X 7", Rec(ActionMove, 2, 0, 0, 7)},
  };
  std::string text = "ACTIONS\n";
  for (const ActionCase& c : cases) text += std::string(c.line) + "\n";
  // The negative times and the unknown word must yield no record, which the length check below
  // proves: n cases plus the lead-in record, with ENDLEVEL not counted.
  text += "PATHTIME -1\nRESTORETIME -0.5\nUNKNOWN 1\nENDLEVEL\nWAIT 9\n";
  const LevelRecord& level = CompileLevel(text);
  uint32_t n = sizeof cases / sizeof cases[0];
  ASSERT_EQ(LevelActionListLength(&level), n + 1);
  for (uint32_t i = 0; i < n; i++) {
    const ActionRecord& got = level.actions[i + 1];
    const ActionRecord& w = cases[i].want;
    // Adds the script line to a failure message, since the checks below would otherwise not tell
    // which case they belong to.
    SCOPED_TRACE(cases[i].line);
    EXPECT_EQ(got.opcode, w.opcode);
    EXPECT_EQ(got.a, w.a);
    EXPECT_EQ(got.b, w.b);
    EXPECT_EQ(got.c, w.c);
    EXPECT_EQ(got.d, w.d);
    EXPECT_EQ(got.e, w.e);
    EXPECT_EQ(got.bonus, w.bonus);
    EXPECT_EQ(got.guard, w.guard);
    EXPECT_EQ(got.x, w.x);
    EXPECT_EQ(got.y, w.y);
    EXPECT_FLOAT_EQ(got.seconds, w.seconds);
    EXPECT_EQ(got.path, w.path);
  }
  // After ENDLEVEL the lines are top-level again: WAIT is no record.
  EXPECT_EQ(level.actions[n + 2].opcode, 0);
  EXPECT_EQ(level.actions[n + 2].a, 0);
}

// Path 1 is a square of side 100 at origin (300, 200), so quarter phases fall on its corners.
// Phase 1.25 wraps to 0.25, corner (100, 0), giving (400, 200). Phase -0.5 wraps to 0.5, corner
// (100, 100), giving (400, 300), which the offset -10, 5 moves to (390, 305).
TEST_F(LevelScript, AddUnitOnAPath) {
  const LevelRecord& level = CompileLevel(
      "CPATHPOINTS 0 4 0 0 100 0 100 100 0 100\n"
      "CPATH 1 0 300 200 1 1\n"
      "ACTIONS\n"
      "ADDUNITCPATH 3 1 1 1.25\n"
      "ADDUNITCPATHXY 3 1 -10 5 1 -0.5 9\n"
      "ADDUNITCPATH 3 1 7 0.5\n"     // path 7 is not defined: no record
      "ADDUNITCPATH 3 1 16 0.5\n"
      "ADDUNITCPATH 3 1 1 0.125 4\n"
      "ENDLEVEL\n");
  // Three of the five unit lines yield records, and the lead-in record makes four. The undefined
  // path 7 and the out-of-range path 16 are left out without a gap.
  ASSERT_EQ(LevelActionListLength(&level), 4u);
  const ActionRecord& a = level.actions[1];
  EXPECT_EQ(a.opcode, ActionAddUnit);
  EXPECT_FLOAT_EQ(a.phase, 0.25f);
  EXPECT_EQ(a.path, 1);
  EXPECT_EQ(a.x, 400);
  EXPECT_EQ(a.y, 200);
  EXPECT_EQ(a.bonus, -1);
  const ActionRecord& b = level.actions[2];
  EXPECT_FLOAT_EQ(b.phase, 0.5f);
  EXPECT_EQ(b.x, 390);
  EXPECT_EQ(b.y, 305);
  EXPECT_EQ(b.bonus, 9);
  const ActionRecord& c = level.actions[3];
  float px, py;
  ASSERT_EQ(PathEvaluate(&level.paths[1], 0, 1, 0.125f, &px, &py, nullptr, nullptr), 1);
  // Phase 0.125 lies between corners, so the expected spot comes from the path evaluator itself.
  // Its result is cut to a whole number before the origin is added.
  EXPECT_EQ(c.x, 300 + int32_t(px));
  EXPECT_EQ(c.y, 200 + int32_t(py));
  EXPECT_EQ(c.bonus, 4);
}

// Overfills the action list with 2100 waits. No end record fits any more, so the length is the
// full capacity.
TEST_F(LevelScript, ActionListLimit) {
  std::string text = "ACTIONS\n";
  for (int i = 0; i < 2100; i++) text += "WAIT 1\n";
  text += "ENDLEVEL\nCPATHPOINTS 2 2 0 0 1 1\n";
  const LevelRecord& level = CompileLevel(text);
  EXPECT_EQ(level.actions[2047].opcode, ActionWait);
  EXPECT_EQ(LevelActionListLength(&level), uint32_t(LevelActionCount));
  // The line that found the list full was read as a top-level line, and so
  // were the ones after it.
  EXPECT_EQ(level.basePaths[2].count, 2u);
  EXPECT_EQ(ActionsEstimateDurationOf(&level), LevelUnlimitedMs);
}

// Comment blocks nest: the inner COMMENTEND closes just the inner block, so STARTPOS 3 3 is still
// skipped and startX stays 0. The stray COMMENTEND at the top must not cancel the block opened
// after it.
TEST_F(LevelScript, CommentBlocks) {
  const LevelRecord& level = CompileLevel(
      "COMMENTEND\n"
      "COMMENTBEGIN\nSTARTPOS 1 1\nCOMMENTBEGIN\nSTARTPOS 2 2\nCOMMENTEND\nSTARTPOS 3 3\nCOMMENTEND\n"
      "ACTIONS\nWAIT 1\nCOMMENTBEGIN\nWAIT 2\nCOMMENTEND\nWAIT 3 # WAIT 4\n"
      "CSEQUENCE 1\nENDLEVEL\n");
  EXPECT_EQ(level.startX, 0);
  // The lead-in record and two waits make three. CSEQUENCE inside the action block adds no record,
  // and # cuts off the second wait on its line.
  ASSERT_EQ(LevelActionListLength(&level), 3u);
  EXPECT_EQ(level.actions[1].a, 1000);
  EXPECT_EQ(level.actions[2].a, 3000);
}

TEST_F(LevelScript, DurationEstimate) {
  EXPECT_EQ(Estimate("WAIT 2\nENDLEVEL\n"), 2001);
  EXPECT_EQ(Estimate("LOOP 1001\nWAIT 1\nENDLEVEL\n"), LevelUnlimitedMs);
  EXPECT_EQ(Estimate("LOOP -1\nWAIT 1\nENDLEVEL\n"), LevelUnlimitedMs);
  // PATHTIME adds half a second to a wait, so one counts 1500. The factor 3 also covers the wait
  // after ENDLOOP, giving 1500 * 3 * 2 = 9000.
  EXPECT_EQ(Estimate("PATHTIME 0.5\nLOOP 3\nWAIT 1\nENDLOOP\nWAIT 1\nENDLEVEL\n"), 1500 * 3 * 2);
  // Large waits do not wrap: the sum tops out at the unlimited mark.
  EXPECT_EQ(Estimate("LOOP 1000\nWAIT 2000000\nWAIT 2000000\nENDLEVEL\n"), LevelUnlimitedMs);
  EXPECT_EQ(Estimate("PATHTIME 1E30\nWAIT 2000000000\nWAIT 2000000000\nENDLEVEL\n"), LevelUnlimitedMs);
}

TEST_F(LevelScript, StartCopiesTheLevel) {
  WriteFile("A.SCC", std::string("ACTIONS\nWAIT 2\nENDLEVEL\n"));
  WriteFile("B.SCC", std::string("ACTIONS\nWAIT 5\nENDLEVEL\n"));
  WriteFile("list.scc", std::string("LEVEL a.scc\nNAME zero\nTIME 30\nMISSION 2 m2\nBONUSESPROB 0.5\n"
                                    "LEVEL b.scc\nNAME one\n"));
  ASSERT_EQ(LevelScriptLoadFrom("list.scc"), 1);
  GameStateBlock& state = GameState();
  // Slot 1 has no TIME line, so levelTime is -1, while levelTimeLeft comes from the estimate of
  // its actions: 5000 + 1.
  ASSERT_EQ(LevelStart(1), 1);
  EXPECT_STREQ(state.levelName, "ONE");
  EXPECT_EQ(state.levelTime, -1);
  EXPECT_EQ(state.levelTimeLeft, 5001);
  // Spoils the index so that the next start has to prove it sets it back to 0.
  CurrentLevelForTest().commandIndex = 9;
  // 300 lies beyond the table and starts slot 0. It is not wrapped, since 300 - 256 = 44 is an
  // empty slot and would fail.
  ASSERT_EQ(LevelStart(300), 1);
  EXPECT_STREQ(state.levelName, "ZERO");
  EXPECT_STREQ(state.missionTexts[1], "M2");
  EXPECT_FLOAT_EQ(state.bonusChance, 0.5f);
  EXPECT_EQ(state.levelTime, 30000);
  EXPECT_EQ(state.levelTimeLeft, 2001);
  EXPECT_EQ(CurrentLevelView().commandIndex, 0);
  EXPECT_EQ(CurrentLevelView().actions[1].a, 2000);
  // An empty slot leaves the current level as it was.
  EXPECT_EQ(LevelStart(2), 0);
  // The failed start still changes the game state: the time left goes to the unlimited mark, while
  // the copied level keeps its name.
  EXPECT_EQ(state.levelTimeLeft, LevelUnlimitedMs);
  EXPECT_STREQ(CurrentLevelView().name, "ZERO");

  int32_t a, b, c, d, index;
  EXPECT_EQ(LevelSpawnIterNext(0, &a, &b, &c, &d, &index), 0);
  EXPECT_EQ(LevelSpawnIterNext(-1, &a, &b, &c, &d, &index), 0);
}

TEST_F(LevelScript, AtMost256Levels) {
  WriteFile("A.SCC", std::string("ACTIONS\nENDLEVEL\n"));
  std::string list;
  for (int i = 0; i < 258; i++) list += "LEVEL a.scc\nNAME n" + std::to_string(i) + "\n";
  WriteFile("list.scc", list);
  ASSERT_EQ(LevelScriptLoadFrom("list.scc"), 1);
  const LevelRecord* t = LevelScriptsView().levelTable;
  for (int i = 0; i < LevelCount; i++) ASSERT_EQ(t[i].valid, 1) << i;
  EXPECT_STREQ(t[255].name, "N255");
  EXPECT_TRUE(HasNote("list.scc", 513, LevelScriptError));
}

// The table is only written where the compiler went; what an earlier load
// or a caller left further on must still be gone after the next load.
TEST_F(LevelScript, ReloadLeavesNoOldLevels) {
  WriteFile("A.SCC", std::string("ACTIONS\nENDLEVEL\n"));
  WriteFile("long.scc", std::string("LEVEL a.scc\nLEVEL a.scc\nLEVEL a.scc\nTIME 9\n"));
  WriteFile("short.scc", std::string("LEVEL a.scc\n"));
  ASSERT_EQ(LevelScriptLoadFrom("long.scc"), 1);
  // Plants a valid-looking level with a spawn entry far beyond what either list fills, so a reload
  // that clears just the slots it uses would be caught.
  LevelRecord& stray = LevelScriptsStateForTest().levelTable[200];
  LevelRecordInit(&stray);
  stray.valid = 1;
  stray.spawnTable[0][0] = 3;
  ASSERT_EQ(LevelScriptLoadFrom("short.scc"), 1);
  const LevelRecord* t = LevelScriptsView().levelTable;
  EXPECT_EQ(t[0].valid, 1);
  // Slots 1 and 2 come from the longer list, whose TIME 9 went to slot 2. Reading -1 there shows a
  // freshly set up record, not merely a cleared valid flag.
  for (int i : {1, 2, 200}) {
    EXPECT_EQ(t[i].valid, 0) << i;
    EXPECT_EQ(t[i].timeLimit, -1) << i;
    EXPECT_EQ(LevelStart(i), 0) << i;
  }
  int32_t a, b, c, d, index;
  EXPECT_EQ(LevelSpawnIterNext(200, &a, &b, &c, &d, &index), 0);
  // A slot no load ever wrote reads as empty too.
  EXPECT_EQ(LevelStart(100), 0);
  EXPECT_EQ(LevelSpawnIterNext(100, &a, &b, &c, &d, &index), 0);

  // A full reset leaves plain zeros, so timeLimit reads 0 here and not the -1 of a record set up
  // by a load.
  LevelScriptsReset();
  for (int i : {0, 2, 200}) EXPECT_EQ(t[i].timeLimit, 0) << i;
}

}  // namespace
