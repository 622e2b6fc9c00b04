// The level scripts: the list file that names the level files in play order
// with each level's header values, the level files with their paths, frame
// sequences and ACTIONS lists, the compiled records, the tables they live in
// (levels, the current level, the shared sequence table and the step buffer),
// LevelStart and the estimate of a level's running time. Everything is
// compiled once at start-up; play only copies.
#pragma once
#include <cstdint>

struct ScriptReader;

inline constexpr int LevelCount = 256;
inline constexpr int LevelActionCount = 2048;
inline constexpr int LevelPathCount = 16;
inline constexpr int PathPointCount = 256;
inline constexpr int PathFirePointCount = 16;
inline constexpr int LevelSequenceCount = 32;
inline constexpr int SequenceTableSize = 256;
inline constexpr int SequenceBufferSteps = 8192;
inline constexpr uint32_t SequenceMaxSteps = 8191;
inline constexpr int LevelSpawnEntries = 400;
inline constexpr int LevelTypeSubstCount = 80;
inline constexpr int LevelTextSize = 64;
inline constexpr int BriefingLineCount = 16;
inline constexpr int BriefingTextSize = 80;
inline constexpr int32_t LevelUnlimitedMs = 1000000000;
inline constexpr const char* LevelListFile = "RES\\Kestro_L.SCC";

enum ActionOpcode : int32_t {
  ActionEndLevel = 0,
  ActionLoop = 1,
  ActionEndLoop = 2,
  ActionEndLoopOn = 3,
  ActionAddUnit = 4,
  ActionHiddenAddUnit = 5,
  ActionResetRelPathPos = 6,
  ActionResetXPathPos = 7,
  ActionResetYPathPos = 8,
  ActionMove = 9,
  ActionMoveRings = 10,
  ActionMoveDefenders = 11,
  ActionDeleteRings = 12,
  ActionDeleteDefenders = 13,
  ActionTransformToRings = 14,
  ActionMoveCPath = 15,
  ActionSetCPath = 16,
  ActionSetCPath2 = 17,
  ActionWait = 18,
  ActionFire = 19,
  ActionFireFast = 20,
  ActionReturn = 21,
  ActionRestore = 22,
  ActionDelete = 23,
  ActionPathTime = 24,
  ActionRestoreTime = 25,
  ActionStartPos = 26,
  ActionSetCSeq = 27,
  ActionTransformToType = 28,
  ActionWaitBallsLow = 29,
  ActionOpcodeCount = 30
};

struct ActionRecord {
  int32_t opcode;
  int32_t a;  // first group, loop count or wait in ms
  int32_t b, c, d;
  int32_t e;  // unit type, loop pass, ring count, sequence number or flag
  int32_t bonus;  // -1: a random capsule
  int32_t guard;
  int32_t x, y;
  float seconds;
  float phase;  // 0 up to but excluding 1
  int32_t path;  // -1: none
};

// Points are relative to the path's origin; usable with 2..255 points.
struct PathRecord {
  uint32_t count;
  int32_t firePoints[PathFirePointCount];  // -1: none
  float points[PathPointCount][2];
};

struct SequenceStep {
  uint8_t kind;  // 1 show a frame, 2 fire, 0 the closing step
  uint8_t frame;  // 255: none
  uint16_t duration;  // ms
  float endTime;  // sum of the durations up to and including this step
};
static_assert(sizeof(SequenceStep) == 8);

// Free when stepCount is 0 and steps is null.
struct SequenceRecord {
  uint32_t stepCount;
  double totalTime;  // ms
  SequenceStep* steps;  // MemAlloc block
};

struct BriefingLine {
  int32_t x, y;
  char text[BriefingTextSize];
};

// One compiled level. Keywords in quotes are the level-list or level-file
// lines that set a field; the defaults are what LevelRecordInit writes.
struct LevelRecord {
  char name[LevelTextSize];  // "NAME": the level's title
  char file[LevelTextSize];  // the level file as opened ("LEVEL")
  int32_t timeLimit;  // "TIME", s; -1 (default) none
  int32_t endDelay;  // "ENDTIME", ms from the end of the ACTIONS list to completion; default 1000
  int32_t background;  // "BACKGROUND": background picture index; -1 (default) keeps the current one
  int32_t bossLevel;  // 1 after "BOSSLEVEL": the mission opens with a briefing
  int32_t restoreShield;  // "RESTORESHIELD"; nothing in play reads it
  char missionTexts[4][LevelTextSize];  // "MISSION" 1..4
  BriefingLine briefing[BriefingLineCount];  // "BOSSMISSION" 1..16
  float bonusChance;  // "BONUSESPROB"
  int32_t startX, startY;  // "STARTPOS"; the interpreter may move it
  int32_t spawnTable[LevelSpawnEntries][4];  // all -1; nothing fills it (see LevelSpawnIterNext)
  ActionRecord actions[LevelActionCount];  // the compiled ACTIONS list; record 0 is always WAITBALLSLOW
  // First run of the interpreter's state.
  int32_t commandIndex, waiting, waitTime, loopStart, loopEnd, loopLeft, passCounter, loopCount;
  float enemyAttack;  // "ENEMYATTACK": factor on enemy shot energy; default 1
  float enemyDefence;  // "ENEMYDEFENCE": factor on spawned units' energy; default 1
  int32_t valid;  // 1 for a compiled level that can be started
  // Second run of the interpreter's state.
  int32_t loopSeen, endOfLoopSeen, loopDone, listEnded, endTimer;
  int32_t spawnIterator;  // position of LevelSpawnIterNext
  PathRecord basePaths[LevelPathCount];  // "CPATHPOINTS"
  PathRecord paths[LevelPathCount];  // "CPATH": the paths units fly
  int32_t pathOrigins[LevelPathCount][2];  // "CPATH" origin of each path
  int32_t typeSubst[LevelTypeSubstCount];  // "ENEMYSUBST"; entry i holds i by default
  int32_t sequenceMap[LevelSequenceCount];  // SequenceTable slot of each CSEQUENCE number, -1 none
};

// What the compilers met that the game passes over in silence: lines that
// could not be read (errors: a missing level file, a keyword whose arguments
// do not parse or lie out of range) and lines of no effect (warnings: unknown
// keywords). The level tool reports them; the game never looks.
enum LevelScriptSeverity : int32_t { LevelScriptWarning = 0, LevelScriptError = 1 };
inline constexpr int LevelScriptNoteMax = 256;
inline constexpr int LevelScriptNoteFileSize = 260;
struct LevelScriptNote {
  char file[LevelScriptNoteFileSize];
  uint32_t line;  // 0: the file as a whole
  int32_t severity;
  char text[128];
};
struct LevelScriptNotes {
  uint32_t count;  // all notes met; only the first LevelScriptNoteMax are kept
  uint32_t errors;
  LevelScriptNote notes[LevelScriptNoteMax];
};
const LevelScriptNotes& LevelScriptNotesView();

// The module's tables. 256 level slots make this a large block (about 46 MB).
struct LevelScriptTables {
  LevelRecord levelTable[LevelCount];
  LevelRecord currentLevel;
  SequenceRecord sequenceTable[SequenceTableSize];
  SequenceStep* stepBuffer;  // 8192 steps, kept for the whole run
  uint32_t stepCount;
  LevelRecord scratch;  // the record a level file compiles into
  char currentFile[LevelScriptNoteFileSize];  // for the notes
  LevelScriptNotes notes;
};
const LevelScriptTables& LevelScriptsView();
// The level being played (the ACTIONS interpreter keeps its loop state in it).
const LevelRecord& CurrentLevelView();
// Frees every sequence and the step buffer and clears all tables.
void LevelScriptsReset();

int SequenceBufferAlloc();
int LevelScriptLoad();
// The same from another list file name (the level tool).
int LevelScriptLoadFrom(const char* listName);
void LevelListCompile(ScriptReader* reader);
int LevelFileCompile(LevelRecord* record);
// Compiles level-file text already open in a reader into the record.
void LevelFileCompileReader(ScriptReader* reader, LevelRecord* record);
int ActionsParse(const ScriptReader* reader, LevelRecord* record, ActionRecord* list, uint32_t* count);
int SequenceParseLine(const ScriptReader* reader);
int SequenceAddFrameStep(uint8_t frame, uint16_t duration);
int SequenceStore(LevelRecord* record, int32_t number);
void SequencesFreeAll();
void LevelRecordInit(LevelRecord* record);
int LevelStart(int32_t n);
int32_t ActionsEstimateDuration();
int32_t ActionsEstimateDurationOf(const LevelRecord* level);
int LevelSpawnIterNext(int32_t n, int32_t* a, int32_t* b, int32_t* c, int32_t* d, int32_t* index);

// Records of a compiled list before its end (record 0 included).
uint32_t LevelActionListLength(const LevelRecord* level);
// The keyword an opcode is written with ("WAITBALLSLOW" for record 0's).
const char* ActionOpcodeName(int32_t opcode);
