/*
 * Turns the level list and the level files it names into LevelRecords, and copies one of them into
 * the current level for play. LevelScriptLoadFrom clears the tables and LevelListCompile reads the
 * list: a LEVEL line compiles its file through LevelFileCompile, and the header lines after it
 * fill the same slot. Within a level file, lines go to the open sequence block, to the action list
 * or to the top level. All of it works on g_tables, and problems become notes while the compile
 * goes on. SequenceBufferAlloc has to come first, or no sequence can be stored.
 */
#include "game/script/level_compiler.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "core/resfile.h"
#include "game/state.h"
#include "game/script/level_compiler_testing.h"
#include "game/script/level_scripts_internal.h"
#include "game/script/script_reader.h"
#include "game/units/unit_motion.h"

namespace {

// Owns the sequence steps and the step buffer through raw pointers, so it must not be zeroed as a
// whole before SequencesFreeAll and MemFree have run.
LevelScriptTables g_tables{};

// Level slots [0, g_levelSlotsUsed) are the ones the list compiler has
// written since the tables were last cleared. The slots past it are never
// written at start-up, so the table (tens of MB) is not paged in whole: they
// hold zeros, or a record someone marked valid through the test door.
// Every reader goes by `valid` first, so a zero slot reads as an empty one.
int32_t g_levelSlotsUsed = 0;

// Puts every slot that may hold something back to defaults (or to zeros).
// Slots left at the defaults stay counted, so clearing to zeros finds them.
void LevelSlotsClear(bool defaults) {
  int32_t touched = 0;
  for (int32_t i = 0; i < LevelCount; i++) {
    LevelRecord& r = g_tables.levelTable[i];
    // Reading only `valid` here keeps a slot that was never written from being filled, and so from
    // taking up memory.
    if (i >= g_levelSlotsUsed && !r.valid) continue;
    if (defaults)
      LevelRecordInit(&r);
    else
      std::memset(&r, 0, sizeof r);
    touched = i + 1;
  }
  // After a clear to defaults the mark stays at the highest slot touched, so that a later clear to
  // zeros reaches these slots again.
  g_levelSlotsUsed = defaults ? touched : 0;
}

// The compiler is about to write this slot: it starts from the defaults.
LevelRecord* LevelSlotOpen(int32_t slot) {
  LevelRecord* r = &g_tables.levelTable[slot];
  // A slot below the mark was put to defaults by the last clear or by an earlier open, so it is
  // not set up twice.
  if (slot >= g_levelSlotsUsed) {
    LevelRecordInit(r);
    g_levelSlotsUsed = slot + 1;
  }
  return r;
}

// ---------------------------------------------------------------- helpers

void CopyText(char* destination, size_t size, const char* source, size_t keep) {
  // The text is cut to the smaller of keep and size - 1 and is terminated in either case; size
  // must be at least 1, or size - 1 wraps round.
  size_t n = std::strlen(source);
  if (n > keep) n = keep;
  if (n > size - 1) n = size - 1;
  std::memcpy(destination, source, n);
  destination[n] = 0;
}

// Saturating conversions: script numbers are outside data.
int32_t SaturateToInt(double v) {
  // NaN has to go first, because it fails both comparisons below and would reach the cast. The
  // limits are tested as doubles since casting a value out of range is undefined: 3e9 gives
  // INT32_MAX, and 2.9 gives 2.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

// The callers pass 32-bit values, so the 64-bit sum itself cannot overflow before it is held to
// the range.
int32_t SaturateAdd(int64_t a, int64_t b) {
  int64_t s = a + b;
  if (s > INT32_MAX) return INT32_MAX;
  if (s < INT32_MIN) return INT32_MIN;
  return int32_t(s);
}

void Note(int32_t severity, uint32_t line, const char* format, ...) {
  LevelScriptNotes& notes = g_tables.notes;
  // Errors are counted even when the note itself no longer fits.
  if (severity == LevelScriptError) notes.errors++;
  if (notes.count < uint32_t(LevelScriptNoteMax)) {
    LevelScriptNote& note = notes.notes[notes.count];
    std::memset(&note, 0, sizeof note);
    CopyText(note.file, sizeof note.file, g_tables.currentFile, sizeof note.file - 1);
    note.line = line;
    note.severity = severity;
    va_list args;
    va_start(args, format);
    std::vsnprintf(note.text, sizeof note.text, format, args);
    va_end(args);
  }
  // Goes on past LevelScriptNoteMax, so count tells how many notes were raised, not how many are
  // stored; a loop over the entries needs both limits.
  if (notes.count < UINT32_MAX) notes.count++;
}

// One line's tokens and the keyword they start with; a token index past the
// line's tokens reads as a missing (empty) argument.
struct Line {
  // Borrowed: a Line shows whatever the reader tokenized last, so it is made anew for each line
  // read.
  const ScriptReader* reader;
  uint32_t count() const { return reader->tokenCount; }
  const char* token(uint32_t i) const {
    return i < reader->tokenCount && i < uint32_t(ScriptMaxTokens) ? reader->tokens[i] : "";
  }
  const char* keyword() const { return token(0); }
  uint32_t number() const { return reader->lineNumber; }

  void Bad(uint32_t i, const char* what) const {
    if (*token(i))
      Note(LevelScriptError, number(), "%s: argument %u \"%s\" is not %s", keyword(), i, token(i), what);
    else
      Note(LevelScriptError, number(), "%s: argument %u is missing", keyword(), i);
  }
  // Each parses argument i, notes a failure and gives 0 for it (never a value
  // left over from an earlier line).
  bool Signed(uint32_t i, int32_t* out) const {
    *out = 0;
    // The value is cleared before the parse and again after a failure, so nothing a failed parse
    // leaves behind reaches a record.
    if (ScriptParseSigned(token(i), out)) return true;
    *out = 0;
    Bad(i, "an integer");
    return false;
  }
  bool Unsigned(uint32_t i, uint32_t* out) const {
    *out = 0;
    if (ScriptParseUnsigned(token(i), out)) return true;
    *out = 0;
    Bad(i, "an unsigned integer");
    return false;
  }
  bool NonNegative(uint32_t i, uint32_t* out) const {
    if (ScriptParseNonNegative(token(i), out)) return true;
    Bad(i, "an unsigned integer");
    return false;
  }
  bool Float(uint32_t i, float* out) const {
    *out = 0;
    if (ScriptParseFloat(token(i), out)) return true;
    *out = 0;
    Bad(i, "a number");
    return false;
  }
  // `absent` stands in only for an argument the line does not have. One that is there but
  // unreadable is noted and gives 0.
  int32_t SignedOr(uint32_t i, int32_t absent) const {
    if (count() <= i) return absent;
    int32_t v;
    Signed(i, &v);
    return v;
  }
  void Ignored(const char* why) const { Note(LevelScriptError, number(), "%s: %s; line ignored", keyword(), why); }
};

bool Is(const Line& line, const char* keyword) { return std::strcmp(line.keyword(), keyword) == 0; }

void PathRecordInit(PathRecord* path) {
  std::memset(path, 0, sizeof *path);
  // -1 marks an unused fire point, since 0 would read as a given one.
  for (int32_t& f : path->firePoints) f = -1;
}

// ---------------------------------------------------------------- sequences

// The block being compiled: its CSEQUENCE number while one is open.
struct SequenceBlock {
  // While open is set, LevelFileCompileReader sends each line to SequenceParseLine; number is
  // still needed after closing, to store the block.
  bool open = false;
  int32_t number = -1;
};

// Appends to the shared step buffer; 0 means there is no buffer or no room. The callers use kind 1
// for a timed frame, 2 for firing and 0 for the end. endTime is filled in by SequenceStore.
int SequenceAddStep(uint8_t kind, uint8_t frame, uint16_t duration) {
  if (!g_tables.stepBuffer || g_tables.stepCount >= SequenceMaxSteps) return 0;
  SequenceStep& step = g_tables.stepBuffer[g_tables.stepCount++];
  step.kind = kind;
  step.frame = frame;
  step.duration = duration;
  step.endTime = 0;
  return 1;
}

void SequenceBufferClear() {
  if (g_tables.stepBuffer) std::memset(g_tables.stepBuffer, 0, sizeof(SequenceStep) * SequenceBufferSteps);
  g_tables.stepCount = 0;
}

// ---------------------------------------------------------------- actions

ActionRecord NewAction(int32_t opcode) {
  // Fields a keyword does not set stay 0, except bonus and path, where 0 is a usable number and -1
  // means none.
  ActionRecord r{};
  r.opcode = opcode;
  r.bonus = -1;
  r.path = -1;
  return r;
}

// Keywords that take a single group id, and their opcodes.
struct GroupKeyword {
  const char* keyword;
  int32_t opcode;
};
// Searched last in ActionsParse, so a keyword with a branch of its own there would never reach its
// row here. A further command that takes just a group needs only a row.
constexpr GroupKeyword kGroupKeywords[] = {
    {"RESETRELPATHPOS", ActionResetRelPathPos},
    {"RESETXPATHPOS", ActionResetXPathPos},
    {"RESETYPATHPOS", ActionResetYPathPos},
    {"MOVERINGS", ActionMoveRings},
    {"MOVEDEFENDERS", ActionMoveDefenders},
    {"DELETERINGS", ActionDeleteRings},
    {"MOVECPATH", ActionMoveCPath},
    {"FIRE", ActionFire},
    {"FIREFAST", ActionFireFast},
    {"RETURN", ActionReturn},
    {"DELETE", ActionDelete},
};

// x, y of a path point at a phase for ADDUNITCPATH; false when the path
// cannot be flown.
bool PathPointAt(const LevelRecord* record, int32_t p, float phase, int32_t* x, int32_t* y) {
  // Reads the scaled paths, not the base paths, so the CPATH line has to come before the action
  // that uses it.
  if (p < 0 || p >= LevelPathCount) return false;
  const PathRecord& path = record->paths[p];
  // A path needs two points to be flown; one left at its defaults has none and stops here too.
  if (path.count < 2 || path.count > 255) return false;
  float px = 0, py = 0;
  if (!PathEvaluate(&path, 0, 1, phase, &px, &py, nullptr, nullptr)) return false;
  *x = SaturateAdd(record->pathOrigins[p][0], SaturateToInt(px));
  *y = SaturateAdd(record->pathOrigins[p][1], SaturateToInt(py));
  return true;
}

float FractionalPhase(float phase) {
  // fmod keeps the sign, so -0.25 stays -0.25 and is lifted to 0.75, while 2.25 gives 0.25.
  float u = std::fmod(phase, 1.0f);
  if (u < 0) u += 1.0f;
  // Catches a tiny negative phase that rounds up to exactly 1 when lifted, and also NaN, which is
  // what fmod makes of an infinite phase.
  if (!(u < 1.0f)) u = 0;
  return u;
}

// ---------------------------------------------------------------- level file

void CompileCPathPoints(const Line& line, LevelRecord* record) {
  uint32_t id, n;
  if (!line.Unsigned(1, &id) || !line.Unsigned(2, &n)) return line.Ignored("bad path id or point count");
  if (id > 15) return line.Ignored("path id outside 0..15");
  if (n > 53) return line.Ignored("point count outside 0..53");
  // Stored as a base path, which CPATH lines later copy and scale; actions do not use it directly.
  PathRecord& path = record->basePaths[id];
  path.count = n;
  bool complete = true;
  for (uint32_t i = 0; i < n; i++) {
    float x, y;
    // Coordinates start at token 3 in pairs: point 0 is tokens 3 and 4, point 1 is 5 and 6.
    bool okX = line.Float(3 + 2 * i, &x);
    bool okY = line.Float(4 + 2 * i, &y);
    // Reading goes on after a bad coordinate, so one compile notes each of them.
    if (!okX || !okY) complete = false;
    path.points[i][0] = x;
    path.points[i][1] = y;
  }
  if (!complete) {
    // With a count of 0, CompileCPath refuses the path as a base instead of flying through the
    // zeros put in for bad points.
    path.count = 0;
    Note(LevelScriptError, line.number(), "CPATHPOINTS: path %u has unreadable points and is unusable", id);
  }
  uint32_t fire = 0;
  // What follows the points is the fire list: with 4 points it starts at token 11. An unreadable
  // entry takes no place, and entries beyond PathFirePointCount are not read.
  for (uint32_t t = 3 + 2 * n; t < line.count() && fire < uint32_t(PathFirePointCount); t++) {
    int32_t v;
    if (ScriptParseSigned(line.token(t), &v))
      path.firePoints[fire++] = v;
    else
      Note(LevelScriptError, line.number(), "CPATHPOINTS: fire point \"%s\" is not an integer", line.token(t));
  }
}

void CompileCPath(const Line& line, LevelRecord* record) {
  uint32_t dst, src;
  int32_t ox, oy;
  float sx, sy;
  bool ok = line.Unsigned(1, &dst);
  // The parse stands before `&& ok`, so each argument is read and noted even after an earlier one
  // failed.
  ok = line.Unsigned(2, &src) && ok;
  ok = line.Signed(3, &ox) && ok;
  ok = line.Signed(4, &oy) && ok;
  ok = line.Float(5, &sx) && ok;
  ok = line.Float(6, &sy) && ok;
  if (!ok) return line.Ignored("unreadable arguments");
  if (dst > 15 || src > 15) return line.Ignored("path index outside 0..15");
  const PathRecord& base = record->basePaths[src];
  // An undefined base has a count of 0 and ends here, as does one whose points could not be read.
  if (base.count < 1 || base.count > 255) return line.Ignored("base path has no points");
  PathRecord& path = record->paths[dst];
  // A full copy, fire points included. One base can serve several paths, and a later CPATHPOINTS
  // does not change paths already made.
  path = base;
  for (uint32_t i = 0; i < path.count; i++) {
    // Only the shape is scaled: (100, 50) with scales 2 and 0.5 becomes (200, 25). The origin is
    // kept apart and not scaled.
    path.points[i][0] *= sx;
    path.points[i][1] *= sy;
  }
  record->pathOrigins[dst][0] = ox;
  record->pathOrigins[dst][1] = oy;
}

void CompileCSequence(const Line& line, SequenceBlock* block) {
  uint32_t n;
  if (!line.NonNegative(1, &n)) return line.Ignored("bad sequence number");
  if (n > 31) return line.Ignored("sequence number outside 0..31");
  // The buffer is shared by all blocks, so steps of the block before must go. If the number is
  // refused no block opens, and its lines are then noted as unknown keywords.
  SequenceBufferClear();
  block->open = true;
  block->number = int32_t(n);
}

void CompileTopLevel(const Line& line, LevelRecord* record, SequenceBlock* block, bool* inActions) {
  if (Is(line, "STARTPOS")) {
    int32_t x, y;
    bool ok = line.Signed(1, &x);
    ok = line.Signed(2, &y) && ok;
    // One unreadable coordinate drops both, so a start point never mixes a given value with a
    // default.
    record->startX = ok ? x : 510;
    record->startY = ok ? y : 200;
  } else if (Is(line, "CPATHPOINTS")) {
    CompileCPathPoints(line, record);
  } else if (Is(line, "CPATH")) {
    CompileCPath(line, record);
  } else if (Is(line, "CSEQUENCE")) {
    CompileCSequence(line, block);
  } else if (Is(line, "ACTIONS")) {
    *inActions = true;
  } else if (!Is(line, "COMMENTEND")) {
    Note(LevelScriptWarning, line.number(), "unknown keyword %s", line.keyword());
  }
}

// Comment blocks: true when the line is to be passed over.
bool CommentSkips(const Line& line, int32_t* depth) {
  // Blocks nest: each COMMENTBEGIN needs its own COMMENTEND before lines count again.
  if (Is(line, "COMMENTBEGIN")) {
    (*depth)++;
    return true;
  }
  if (Is(line, "COMMENTEND")) {
    if (*depth <= 0) {
      *depth = 0;
      return true;
    }
    (*depth)--;
    // The COMMENTEND that closes a block is passed on to the line handlers, which is why each of
    // them accepts that keyword without a warning.
    return false;
  }
  return *depth > 0;
}

// ---------------------------------------------------------------- list file

struct ListState {
  // The slot that header lines write to. It moves on only when another LEVEL line finds it filled,
  // so a dropped level leaves no gap.
  int32_t slot = 0;
  bool stopped = false;
};

void CompileLevelLine(const Line& line, ListState* state) {
  LevelScriptTables& t = g_tables;
  LevelRecord* current = &t.levelTable[state->slot];
  // LevelFileCompile sets a nonzero opcode in record 0, so this tells a compiled slot from one
  // still at its defaults.
  if (current->actions[0].opcode != 0) {
    current->valid = 1;
    if (state->slot + 1 >= LevelCount) {
      Note(LevelScriptError, line.number(), "LEVEL: more than %d levels; the rest of the list is not read", LevelCount);
      state->stopped = true;
      return;
    }
    state->slot++;
    LevelSlotOpen(state->slot);
  }
  // Compiled in the scratch record, because LevelFileCompile sets record 0 before it knows whether
  // the file opens; done in the slot, a failed level would look compiled.
  LevelRecord* fresh = &t.scratch;
  LevelRecordInit(fresh);
  CopyText(fresh->file, sizeof fresh->file, line.token(1), LevelTextSize - 1);
  char listFile[LevelScriptNoteFileSize];
  // LevelFileCompile puts the level file's name into currentFile. The list's name is kept here and
  // restored, so that later notes name the list again.
  CopyText(listFile, sizeof listFile, t.currentFile, sizeof listFile - 1);
  int compiled = 0;
  if (!fresh->file[0]) {
    Note(LevelScriptError, line.number(), "LEVEL: no file name");
  } else {
    compiled = LevelFileCompile(fresh);
    CopyText(t.currentFile, sizeof t.currentFile, listFile, sizeof t.currentFile - 1);
    if (!compiled) Note(LevelScriptError, line.number(), "LEVEL: file %s cannot be opened; level dropped", fresh->file);
  }
  // Replaces the whole slot, so header lines standing before their LEVEL line are lost; they have
  // to follow it.
  if (compiled) t.levelTable[state->slot] = *fresh;
}

void CompileHeaderLine(const Line& line, LevelRecord* level) {
  if (Is(line, "NAME")) {
    CopyText(level->name, sizeof level->name, line.token(1), LevelTextSize - 1);
  } else if (Is(line, "MISSION")) {
    uint32_t n;
    if (!line.NonNegative(1, &n)) return line.Ignored("bad mission number");
    if (n < 1 || n > 4) return line.Ignored("mission number outside 1..4");
    // Numbered from 1 in the script and from 0 in the record: MISSION 1 fills missionTexts[0].
    CopyText(level->missionTexts[n - 1], LevelTextSize, line.token(2), LevelTextSize - 1);
  } else if (Is(line, "BOSSMISSION")) {
    uint32_t n;
    if (!line.NonNegative(1, &n)) return line.Ignored("bad briefing line number");
    if (n < 1 || n > 16) return line.Ignored("briefing line number outside 1..16");
    BriefingLine& b = level->briefing[n - 1];
    // An unreadable coordinate is noted and becomes 0, but the text is still stored.
    line.Signed(2, &b.x);
    line.Signed(3, &b.y);
    CopyText(b.text, sizeof b.text, line.token(4), BriefingTextSize - 1);
  } else if (Is(line, "TIME") || Is(line, "ENDTIME") || Is(line, "BACKGROUND") || Is(line, "RESTORESHIELD")) {
    int32_t v;
    if (!line.Signed(1, &v)) return line.Ignored("bad value");
    if (Is(line, "TIME")) {
      // In seconds, unlike ENDTIME: LevelStart multiplies it by 1000, while endDelay is compared
      // with a millisecond timer as it stands.
      level->timeLimit = v;
    } else if (Is(line, "ENDTIME")) {
      if (v < 0 || v > 5000) return line.Ignored("end delay outside 0..5000");
      level->endDelay = v;
    } else if (Is(line, "BACKGROUND")) {
      level->background = v;
    } else {
      level->restoreShield = v;
    }
  } else if (Is(line, "BOSSLEVEL")) {
    level->bossLevel = 1;
  } else if (Is(line, "BONUSESPROB") || Is(line, "ENEMYATTACK") || Is(line, "ENEMYDEFENCE")) {
    float v;
    if (!line.Float(1, &v)) return line.Ignored("bad value");
    float* field = Is(line, "BONUSESPROB") ? &level->bonusChance
                   : Is(line, "ENEMYATTACK") ? &level->enemyAttack
                                             : &level->enemyDefence;
    *field = v;
  } else if (Is(line, "ENEMYSUBST")) {
    int32_t a, b;
    bool ok = line.Signed(1, &a);
    ok = line.Signed(2, &b) && ok;
    if (!ok) return line.Ignored("unreadable types");
    // The type is an index into typeSubst, so the range test has to come before the store.
    if (a < 0 || a >= LevelTypeSubstCount) return line.Ignored("type outside 0..79");
    level->typeSubst[a] = b;
  } else if (!Is(line, "COMMENTEND")) {
    Note(LevelScriptWarning, line.number(), "unknown keyword %s", line.keyword());
  }
}

void FreeSequence(SequenceRecord& s) {
  // The record owns its steps. Emptying it afterwards also marks the slot as free for
  // SequenceStore.
  if (s.steps) MemFree(s.steps);
  s = SequenceRecord{};
}

}  // namespace

// ---------------------------------------------------------------- tables

const LevelScriptTables& LevelScriptsView() { return g_tables; }
const LevelRecord& CurrentLevelView() { return g_tables.currentLevel; }
LevelRecord& CurrentLevelRecord() { return g_tables.currentLevel; }
LevelScriptTables& LevelScriptsStateForTest() { return g_tables; }

const LevelScriptNotes& LevelScriptNotesView() { return g_tables.notes; }

void LevelScriptsReset() {
  // The steps and the buffer are freed first, because the memset below wipes the only pointers to
  // them. After a reset SequenceBufferAlloc has to be called again.
  SequencesFreeAll();
  if (g_tables.stepBuffer) MemFree(g_tables.stepBuffer);
  LevelSlotsClear(false);
  static_assert(offsetof(LevelScriptTables, levelTable) == 0, "the level table opens the tables");
  // The bytes up to the end of the level table, which LevelSlotsClear has dealt with slot by slot;
  // the memset takes only what lies behind. A member placed before the table would be missed,
  // hence the assertion.
  constexpr size_t rest = offsetof(LevelScriptTables, levelTable) + sizeof g_tables.levelTable;
  std::memset(reinterpret_cast<char*>(&g_tables) + rest, 0, sizeof g_tables - rest);
}

void LevelRecordInit(LevelRecord* r) {
  // Zero is the default for whatever is not set below, so the action list starts with opcode 0
  // throughout, which is how CompileLevelLine knows an empty slot.
  std::memset(r, 0, sizeof *r);
  // Not positive, so LevelStart passes on -1 instead of a time.
  r->timeLimit = -1;
  r->endDelay = 1000;
  r->background = -1;
  for (auto& entry : r->spawnTable)
    for (int32_t& v : entry) v = -1;
  r->enemyAttack = 1.0f;
  r->enemyDefence = 1.0f;
  for (PathRecord& p : r->basePaths) PathRecordInit(&p);
  for (PathRecord& p : r->paths) PathRecordInit(&p);
  // Each type stands for itself until an ENEMYSUBST line changes its entry.
  for (int i = 0; i < LevelTypeSubstCount; i++) r->typeSubst[i] = i;
  for (int32_t& m : r->sequenceMap) m = -1;
}

// ---------------------------------------------------------------- sequences

int SequenceBufferAlloc() {
  // Allocated once and kept; a further call only clears it.
  if (!g_tables.stepBuffer)
    g_tables.stepBuffer = static_cast<SequenceStep*>(MemAlloc(sizeof(SequenceStep) * SequenceBufferSteps));
  if (!g_tables.stepBuffer) return 0;
  SequenceBufferClear();
  return 1;
}

int SequenceAddFrameStep(uint8_t frame, uint16_t duration) { return SequenceAddStep(1, frame, duration); }

int SequenceParseLine(const ScriptReader* reader) {
  // 0 tells the caller that the block is over, so a full buffer closes it, and the steps gathered
  // so far are stored.
  if (!g_tables.stepBuffer || g_tables.stepCount >= SequenceMaxSteps) return 0;
  Line line{reader};
  if (Is(line, "SHOWFRAME")) {
    uint32_t frame, ms;
    line.NonNegative(1, &frame);
    line.NonNegative(2, &ms);
    return SequenceAddFrameStep(uint8_t(frame), uint16_t(ms));
  }
  if (Is(line, "DELAY")) {
    float seconds;
    // A bad delay drops the line but returns 1, so the block stays open.
    if (!line.Float(1, &seconds)) return 1;
    // 64 s is 64000 ms, which still fits the 16-bit duration. Written as a negated test so that
    // NaN is refused too.
    if (!(seconds > 0 && seconds <= 64)) {
      line.Ignored("delay outside 0..64 s");
      return 1;
    }
    return SequenceAddFrameStep(255, uint16_t(seconds * 1000.0f));
  }
  if (Is(line, "FIRE")) return SequenceAddStep(2, 255, 0);
  if (Is(line, "SHOWANIM")) {
    uint32_t from, to, ms, count;
    line.NonNegative(1, &from);
    line.NonNegative(2, &to);
    line.NonNegative(3, &ms);
    line.NonNegative(4, &count);
    // Frames run from `from` to `to`, both included, in either direction: 5 to 2 shows 5, 4, 3, 2,
    // and a count of 2 gives eight steps. With a count of 0 nothing is added.
    int64_t step = from > to ? -1 : 1;
    // Bounded by the buffer: a step that does not fit ends the block.
    for (uint32_t k = 0; k < count; k++)
      for (int64_t f = from;; f += step) {
        if (!SequenceAddFrameStep(uint8_t(f), uint16_t(ms))) return 0;
        if (f == int64_t(to)) break;
      }
    return 1;
  }
  if (Is(line, "ENDCSEQUENCE")) {
    // The end step is stored with the others and lasts 0 ms, so it does not lengthen the sequence.
    SequenceAddStep(0, 0, 0);
    return 0;
  }
  if (!Is(line, "COMMENTEND")) Note(LevelScriptWarning, line.number(), "unknown sequence keyword %s", line.keyword());
  return 1;
}

int SequenceStore(LevelRecord* record, int32_t number) {
  LevelScriptTables& t = g_tables;
  // A block without steps is refused, because a stepCount of 0 is the mark of a free slot.
  if (!t.stepBuffer || t.stepCount < 1 || number < 0 || number >= LevelSequenceCount) return 0;
  int slot = -1;
  for (int i = 0; i < SequenceTableSize; i++)
    if (t.sequenceTable[i].stepCount == 0 && !t.sequenceTable[i].steps) {
      slot = i;
      break;
    }
  if (slot < 0) return 0;
  // The buffer is reused by the next block, so the steps move to memory of their own, cut to size
  // and owned by the table slot.
  auto* steps = static_cast<SequenceStep*>(MemAlloc(sizeof(SequenceStep) * t.stepCount));
  if (!steps) return 0;
  double sum = 0;
  for (uint32_t i = 0; i < t.stepCount; i++) {
    steps[i] = t.stepBuffer[i];
    sum += steps[i].duration;
    // endTime runs on from the start of the sequence: durations of 100, 50 and 0 end at 100, 150
    // and 150.
    steps[i].endTime = float(sum);
  }
  SequenceRecord& s = t.sequenceTable[slot];
  s.stepCount = t.stepCount;
  s.totalTime = sum;
  s.steps = steps;
  // Set last, so a failure above leaves the level's map as it was. Copies of the level record
  // carry only this slot number; the steps stay in the shared table.
  record->sequenceMap[number] = slot;
  return 1;
}

void SequencesFreeAll() {
  for (SequenceRecord& s : g_tables.sequenceTable) FreeSequence(s);
}

// ---------------------------------------------------------------- actions

int ActionsParse(const ScriptReader* reader, LevelRecord* record, ActionRecord* list, uint32_t* count) {
  Line line{reader};
  // The default opcode is what ENDLEVEL needs; the other branches replace it.
  ActionRecord r = NewAction(ActionEndLevel);
  bool store = true;
  int result = 1;
  if (Is(line, "ENDLEVEL")) {
    // The record is still stored below; 0 only tells the caller that the ACTIONS section ends
    // here.
    result = 0;
  } else if (Is(line, "LOOP")) {
    r.opcode = ActionLoop;
    line.Signed(1, &r.a);
  } else if (Is(line, "ENDLOOP") || Is(line, "ENDLOOPON")) {
    r.opcode = Is(line, "ENDLOOP") ? ActionEndLoop : ActionEndLoopOn;
    // Without groups a is -1, and LoopTest skips its group test.
    r.a = line.SignedOr(1, -1);
    r.b = line.SignedOr(2, -1);
    r.c = line.SignedOr(3, -1);
    r.d = line.SignedOr(4, -1);
  } else if (Is(line, "ADDUNIT") || Is(line, "ADDCUNIT") || Is(line, "HIDDENADDCUNIT")) {
    bool hidden = Is(line, "HIDDENADDCUNIT");
    bool withPath = !Is(line, "ADDUNIT");
    r.opcode = hidden ? ActionHiddenAddUnit : ActionAddUnit;
    line.Signed(1, &r.e);
    line.Signed(2, &r.a);
    line.Signed(3, &r.x);
    line.Signed(4, &r.y);
    if (withPath) line.Signed(5, &r.path);
    // The bonus is argument 5 of ADDUNIT and argument 6 of ADDCUNIT, whose path comes before it.
    // The hidden form keeps the -1 from NewAction.
    if (!hidden) r.bonus = line.SignedOr(withPath ? 6 : 5, -1);
  } else if (Is(line, "ADDUNITCPATH") || Is(line, "ADDUNITCPATHXY")) {
    bool xy = Is(line, "ADDUNITCPATHXY");
    r.opcode = ActionAddUnit;
    int32_t dx = 0, dy = 0;
    // Counted as it goes, because the XY form puts two offsets in front of the path: the phase is
    // argument 4 without them and 6 with them.
    uint32_t i = 1;
    line.Signed(i++, &r.e);
    line.Signed(i++, &r.a);
    if (xy) {
      line.Signed(i++, &dx);
      line.Signed(i++, &dy);
    }
    line.Signed(i++, &r.path);
    float phase;
    line.Float(i++, &phase);
    r.phase = FractionalPhase(phase);
    r.bonus = line.SignedOr(i, -1);
    int32_t x, y;
    // The place is worked out once, at compile time, and stored as plain x and y, so the spawn
    // needs no path evaluation of its own.
    if (PathPointAt(record, r.path, r.phase, &x, &y)) {
      r.x = SaturateAdd(x, dx);
      r.y = SaturateAdd(y, dy);
    } else {
      line.Ignored("path not defined");
      // With no path to give a position the action is dropped rather than spawned at 0, 0.
      store = false;
    }
  } else if (Is(line, "MOVE")) {
    r.opcode = ActionMove;
    line.Signed(1, &r.a);
    line.Signed(2, &r.x);
    line.Signed(3, &r.y);
  } else if (Is(line, "DELETEDEFENDERS")) {
    r.opcode = ActionDeleteDefenders;
  } else if (Is(line, "TRANSFORMTORINGS")) {
    r.opcode = ActionTransformToRings;
    line.Signed(1, &r.e);
    line.Signed(2, &r.a);
    r.b = line.SignedOr(3, -1);
    r.c = line.SignedOr(4, -1);
    r.d = line.SignedOr(5, -1);
  } else if (Is(line, "SETCPATH")) {
    r.opcode = ActionSetCPath;
    line.Signed(1, &r.a);
    line.Signed(2, &r.path);
  } else if (Is(line, "SETCPATH2")) {
    r.opcode = ActionSetCPath2;
    line.Signed(1, &r.a);
    r.path = line.SignedOr(2, -1);
    r.e = line.SignedOr(3, 1);
  } else if (Is(line, "WAIT")) {
    r.opcode = ActionWait;
    float seconds;
    line.Float(1, &seconds);
    // Seconds become whole milliseconds, and the 0.5 rounds: 0.29 as a float lies just below 0.29
    // and would be cut to 289 instead of 290.
    r.a = SaturateToInt(double(seconds) * 1000.0 + 0.5);
    r.e = line.SignedOr(2, 0);
  } else if (Is(line, "RESTORE")) {
    r.opcode = ActionRestore;
    line.Signed(1, &r.a);
    line.Signed(2, &r.e);
    // Parsed without a note, since anything that is not a number here means no guard.
    if (!ScriptParseSigned(line.token(3), &r.guard)) r.guard = -1;
    line.Signed(4, &r.x);
    line.Signed(5, &r.y);
  } else if (Is(line, "DELETEALL")) {
    r.opcode = ActionDelete;
    // DELETEALL has no opcode of its own: it is a DELETE for group -1.
    r.a = -1;
  } else if (Is(line, "PATHTIME") || Is(line, "RESTORETIME")) {
    r.opcode = Is(line, "PATHTIME") ? ActionPathTime : ActionRestoreTime;
    line.Float(1, &r.seconds);
    if (r.seconds < 0) {
      line.Ignored("negative time");
      store = false;
    }
  } else if (Is(line, "STARTPOS")) {
    r.opcode = ActionStartPos;
    line.Signed(1, &r.x);
    line.Signed(2, &r.y);
  } else if (Is(line, "SETCSEQ")) {
    r.opcode = ActionSetCSeq;
    line.Signed(1, &r.a);
    line.Signed(2, &r.e);
  } else if (Is(line, "RESETCSEQ")) {
    r.opcode = ActionSetCSeq;
    line.Signed(1, &r.a);
    // -1 matches no sequence number, so ActionSetCSeqCommand hands the group slot -1.
    r.e = -1;
  } else if (Is(line, "TRANSFORMTOTYPE")) {
    r.opcode = ActionTransformToType;
    line.Signed(1, &r.a);
    line.Signed(2, &r.e);
  } else {
    // Nothing is stored unless the keyword turns out to be in the group table.
    store = false;
    const GroupKeyword* group = nullptr;
    for (const GroupKeyword& k : kGroupKeywords)
      if (Is(line, k.keyword)) group = &k;
    if (group) {
      r.opcode = group->opcode;
      line.Signed(1, &r.a);
      store = true;
    } else if (!Is(line, "COMMENTEND")) {
      Note(LevelScriptWarning, line.number(), "unknown ACTIONS keyword %s", line.keyword());
    }
  }
  if (store && *count < uint32_t(LevelActionCount)) list[(*count)++] = r;
  return result;
}

// ---------------------------------------------------------------- compilers

void LevelFileCompileReader(ScriptReader* reader, LevelRecord* record) {
  SequenceBlock block;
  bool inActions = false;
  // Record 0 is taken by the opening WAITBALLSLOW. The count outlives a section, so a second
  // ACTIONS section adds behind the first.
  uint32_t count = 1;
  int32_t depth = 0;
  while (ScriptReaderReadLine(reader, 1)) {
    ScriptReaderTokenize(reader);
    if (reader->tokenCount == 0) continue;
    Line line{reader};
    if (CommentSkips(line, &depth)) continue;
    // An open sequence block comes before the action list, and its lines do not reach either of
    // the other handlers.
    if (block.open) {
      if (!SequenceParseLine(reader)) {
        block.open = false;
        if (!SequenceStore(record, block.number))
          Note(LevelScriptError, line.number(), "CSEQUENCE %d cannot be stored", block.number);
      }
      continue;
    }
    if (inActions) {
      if (count < uint32_t(LevelActionCount)) {
        if (!ActionsParse(reader, record, record->actions, &count)) inActions = false;
        continue;
      }
      // The line that no longer fits, and those after it, are read as top-level lines. A list
      // filled this way may have no ENDLEVEL, and ActionsRun then starts it over.
      inActions = false;
      Note(LevelScriptError, line.number(), "ACTIONS: more than %d records; the list ends here", LevelActionCount);
    }
    CompileTopLevel(line, record, &block, &inActions);
  }
  if (block.open) Note(LevelScriptError, 0, "CSEQUENCE %d not closed; not stored", block.number);
}

int LevelFileCompile(LevelRecord* record) {
  // Each level opens by waiting until no active ball is below y 300. The nonzero opcode is also
  // the mark of a compiled slot.
  record->actions[0].opcode = ActionWaitBallsLow;
  size_t n = strnlen(record->file, sizeof record->file);
  // A record without a file name has no last character to replace.
  if (n == 0) return 0;
  // The last letter of the name is replaced, so a name ending in .TXT is opened as .TXC, and the
  // record keeps the changed name.
  record->file[n - 1] = 'C';
  ScriptReader* reader = static_cast<ScriptReader*>(MemAlloc(sizeof(ScriptReader)));
  if (!reader) return 0;
  std::memset(reader, 0, sizeof *reader);
  if (!ScriptReaderOpen(reader, record->file)) {
    MemFree(reader);
    return 0;
  }
  // Set only after the file has opened, so that notes from its lines carry its name.
  CopyText(g_tables.currentFile, sizeof g_tables.currentFile, record->file, sizeof g_tables.currentFile - 1);
  LevelFileCompileReader(reader, record);
  ScriptReaderClose(reader);
  MemFree(reader);
  return 1;
}

void LevelListCompile(ScriptReader* reader) {
  LevelScriptTables& t = g_tables;
  ListState state;
  // Slot 0 is set up before the first line, since header lines write to the current slot even
  // before a LEVEL line.
  LevelSlotOpen(state.slot);
  int32_t depth = 0;
  while (!state.stopped && ScriptReaderReadLine(reader, 1)) {
    ScriptReaderTokenize(reader);
    if (reader->tokenCount == 0) continue;
    Line line{reader};
    if (CommentSkips(line, &depth)) continue;
    if (Is(line, "LEVEL"))
      CompileLevelLine(line, &state);
    else
      CompileHeaderLine(line, &t.levelTable[state.slot]);
  }
  // CompileLevelLine marks a slot valid when the next LEVEL line arrives; the last one has no
  // successor and is marked here.
  if (t.levelTable[state.slot].actions[0].opcode != 0) t.levelTable[state.slot].valid = 1;
}

int LevelScriptLoadFrom(const char* listName) {
  LevelScriptTables& t = g_tables;
  // The stored slot numbers lose their meaning here, so a level in play must be started again
  // after a load.
  SequencesFreeAll();
  LevelSlotsClear(true);
  std::memset(&t.notes, 0, sizeof t.notes);
  // Set before opening, so that the note about a list that cannot be opened names it.
  CopyText(t.currentFile, sizeof t.currentFile, listName ? listName : "", sizeof t.currentFile - 1);
  ScriptReader* reader = static_cast<ScriptReader*>(MemAlloc(sizeof(ScriptReader)));
  if (!reader) return 0;
  std::memset(reader, 0, sizeof *reader);
  if (!ScriptReaderOpen(reader, listName)) {
    MemFree(reader);
    Note(LevelScriptError, 0, "level list cannot be opened");
    return 0;
  }
  LevelListCompile(reader);
  ScriptReaderClose(reader);
  MemFree(reader);
  return 1;
}

int LevelScriptLoad() { return LevelScriptLoadFrom(LevelListFile); }

// ---------------------------------------------------------------- play

int LevelStart(int32_t n) {
  GameStateBlock& state = GameState();
  // Set before the early return, so a failed start leaves the clock at unlimited and not at the
  // last level's time.
  state.levelTimeLeft = LevelTimeUnlimited;
  // A number out of range starts level 0.
  if (n < 0 || n >= LevelCount) n = 0;
  const LevelRecord& level = g_tables.levelTable[n];
  if (!level.valid) return 0;
  CopyText(state.levelName, sizeof state.levelName, level.name, sizeof state.levelName - 1);
  for (int i = 0; i < 4 && i < MissionTextCount; i++)
    CopyText(state.missionTexts[i], sizeof state.missionTexts[i], level.missionTexts[i],
             sizeof state.missionTexts[i] - 1);
  state.bonusChance = level.bonusChance;
  // Seconds into milliseconds, 90 giving 90000; a limit of 0 or less gives -1.
  state.levelTime = level.timeLimit > 0 ? SaturateToInt(double(level.timeLimit) * 1000.0) : -1;
  LevelRecord& current = g_tables.currentLevel;
  // Played from a copy: STARTPOS actions and loop state change only currentLevel, so the table
  // entry stays fit for another start.
  current = level;
  current.commandIndex = 0;
  current.waiting = 0;
  current.waitTime = 0;
  current.spawnIterator = 0;
  // Has to follow the copy, because the estimate reads currentLevel.
  state.levelTimeLeft = ActionsEstimateDuration();
  return 1;
}

int32_t ActionsEstimateDurationOf(const LevelRecord* level) {
  // pathTime is 1 ms until the list has a PATHTIME. With PATHTIME 2 and LOOP 3, a WAIT of 1.5 adds
  // (1500 + 2000) * 3 = 10500.
  int64_t pathTime = 1, factor = 1, sum = 0;
  for (int i = 0; i < LevelActionCount; i++) {
    const ActionRecord& r = level->actions[i];
    switch (r.opcode) {
      case ActionWait:
        // 2048 records of at most 2^32 ms times 1000 stay far inside 64 bits.
        sum += (int64_t(r.a) + pathTime) * factor;
        break;
      case ActionPathTime: pathTime = SaturateToInt(double(r.seconds) * 1000.0); break;
      case ActionLoop:
        // The unsigned comparison catches negative counts as well: -1 becomes 4294967295 and means
        // unlimited.
        if (uint32_t(r.a) > 1000) return LevelUnlimitedMs;
        factor = r.a;
        break;
      case ActionEndLevel:
        // Beyond the unlimited mark a sum means nothing more.
        if (sum > LevelUnlimitedMs) return LevelUnlimitedMs;
        if (sum < INT32_MIN) return INT32_MIN;
        return int32_t(sum);
      default: break;
    }
  }
  // No ENDLEVEL was found, so the list has no end to measure.
  return LevelUnlimitedMs;
}

int32_t ActionsEstimateDuration() { return ActionsEstimateDurationOf(&g_tables.currentLevel); }

int LevelSpawnIterNext(int32_t n, int32_t* a, int32_t* b, int32_t* c, int32_t* d, int32_t* index) {
  if (n < 0 || n >= LevelCount) return 0;
  LevelRecord& level = g_tables.levelTable[n];
  if (!level.valid) return 0;  // a slot never compiled into may hold zeros
  if (level.spawnIterator < 0 || level.spawnIterator >= LevelSpawnEntries) return 0;
  const int32_t* entry = level.spawnTable[level.spawnIterator];
  // Unused entries hold -1, which is above 255 when unsigned and ends the walk. The iterator does
  // not move, so further calls give 0 as well.
  if (uint32_t(entry[0]) >= 256) return 0;
  *a = entry[0];
  *b = entry[1];
  *c = entry[2];
  *d = entry[3];
  *index = level.spawnIterator++;
  return 1;
}

uint32_t LevelActionListLength(const LevelRecord* level) {
  // Starts behind the opening WAITBALLSLOW. The result is the index of ENDLEVEL, so that first
  // record is counted and ENDLEVEL is not.
  for (uint32_t i = 1; i < uint32_t(LevelActionCount); i++)
    if (level->actions[i].opcode == ActionEndLevel) return i;
  return LevelActionCount;
}

const char* ActionOpcodeName(int32_t opcode) {
  // Indexed by opcode, so the names must keep the order of the opcode values.
  static const char* const kNames[ActionOpcodeCount] = {
      "ENDLEVEL",       "LOOP",          "ENDLOOP",        "ENDLOOPON",        "ADDUNIT",
      "HIDDENADDCUNIT", "RESETRELPATHPOS", "RESETXPATHPOS", "RESETYPATHPOS",    "MOVE",
      "MOVERINGS",      "MOVEDEFENDERS", "DELETERINGS",    "DELETEDEFENDERS",  "TRANSFORMTORINGS",
      "MOVECPATH",      "SETCPATH",      "SETCPATH2",      "WAIT",             "FIRE",
      "FIREFAST",       "RETURN",        "RESTORE",        "DELETE",           "PATHTIME",
      "RESTORETIME",    "STARTPOS",      "SETCSEQ",        "TRANSFORMTOTYPE",  "WAITBALLSLOW"};
  if (opcode < 0 || opcode >= ActionOpcodeCount) return "?";
  return kNames[opcode];
}
