// kestro-levels: compiles a level list and its level files from disk the way
// the game does at start-up and prints what came out, one line per level and
// a total; with --actions N also level N's compiled action list. Every line
// the game would pass over is reported; a missing level file or an
// unreadable line makes the exit status non-zero.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/script/level_compiler.h"
#include "platform/files.h"
#include "tools/tool_common.h"

namespace {

// ParseOptions and UsageError work from the text given to tool::Init, so a new option needs its
// line here as well as its entry in the table in main.
const char kUsage[] =
    "usage: kestro-levels [-v] [--actions N] LISTFILE\n"
    "  Compiles LISTFILE and the level files it names (found from the current\n"
    "  folder, as the game finds them from its working folder) and prints each\n"
    "  level: index, file, wave, mission in wave, boss flag, background, compiled\n"
    "  ACTIONS records, usable paths, sequences and the estimated duration in ms.\n"
    "  --actions N  also prints the action list of level N, one record a line.\n"
    "  Problems are reported as FILE:LINE: error|warning: text.\n"
    "  Exit status: 0 when every file and line could be read and the list holds\n"
    "  at least one level, 1 otherwise, 2 on a usage error.\n";

// A note quotes the line it is about, which in a file that is not a script
// may hold any bytes: those outside printable ASCII are shown as \xNN.
std::string Printable(const char* text) {
  std::string out;
  // Reading through unsigned char keeps a byte such as 0xE9 positive, so it prints as \xE9 and not
  // as a sign-extended \xFFFFFFE9. A tab becomes \x09, so a note always stays on one line of
  // output.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p >= 0x20 && *p < 0x7F) {
      out += char(*p);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", *p);
      out += hex;
    }
  }
  return out;
}

// A path counts only with 2 to 255 points: counts of 1 and 256 are both left out.
int UsablePaths(const LevelRecord& level) {
  int n = 0;
  for (const PathRecord& p : level.paths) n += (p.count >= 2 && p.count <= 255) ? 1 : 0;
  return n;
}

int Sequences(const LevelRecord& level) {
  int n = 0;
  // A negative slot marks a sequence number the level does not define; slot 0 is a real one.
  for (int32_t slot : level.sequenceMap) n += slot >= 0 ? 1 : 0;
  return n;
}

// The record's fields are shared between opcodes, so the opcode decides what each one is printed
// as: e is the unit type for ActionAddUnit, the ring count for ActionTransformToRings and the flag
// for ActionWait. A new opcode with other operands needs its own case, or the default shows just
// its group.
void PrintAction(uint32_t index, const ActionRecord& r) {
  std::printf("%5u  %-16s", index, ActionOpcodeName(r.opcode));
  switch (r.opcode) {
    case ActionLoop: std::printf(" count=%d", r.a); break;
    case ActionEndLoop:
    case ActionEndLoopOn: std::printf(" groups=%d,%d,%d,%d", r.a, r.b, r.c, r.d); break;
    case ActionAddUnit:
      std::printf(" type=%d group=%d x=%d y=%d path=%d phase=%g bonus=%d", r.e, r.a, r.x, r.y, r.path,
                  double(r.phase), r.bonus);
      break;
    case ActionHiddenAddUnit:
      std::printf(" type=%d group=%d x=%d y=%d path=%d", r.e, r.a, r.x, r.y, r.path);
      break;
    case ActionMove: std::printf(" group=%d dx=%d dy=%d", r.a, r.x, r.y); break;
    // These three are printed by name alone, as the default case would show a group for them.
    case ActionDeleteDefenders:
    case ActionEndLevel:
    case ActionWaitBallsLow: break;
    case ActionTransformToRings: std::printf(" rings=%d groups=%d,%d,%d,%d", r.e, r.a, r.b, r.c, r.d); break;
    case ActionSetCPath: std::printf(" group=%d path=%d", r.a, r.path); break;
    case ActionSetCPath2: std::printf(" group=%d path=%d repeats=%d", r.a, r.path, r.e); break;
    case ActionWait: std::printf(" ms=%d flag=%d", r.a, r.e); break;
    case ActionRestore: std::printf(" group=%d pass=%d guard=%d x=%d y=%d", r.a, r.e, r.guard, r.x, r.y); break;
    case ActionDelete: std::printf(" group=%d", r.a); break;
    case ActionPathTime:
    case ActionRestoreTime: std::printf(" seconds=%g", double(r.seconds)); break;
    case ActionStartPos: std::printf(" x=%d y=%d", r.x, r.y); break;
    case ActionSetCSeq: std::printf(" group=%d sequence=%d", r.a, r.e); break;
    case ActionTransformToType: std::printf(" group=%d type=%d", r.a, r.e); break;
    default: std::printf(" group=%d", r.a); break;
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  tool::Init("kestro-levels", kUsage);
  enum { kActions = tool::kLongOnly };
  // -1 means no action list was asked for; 0 cannot serve, being a valid level index.
  int actionsOf = -1;
  std::vector<std::string> args;
  const int stop = tool::ParseOptions(
      argc, argv, {{"actions", kActions, true}},
      [&](int, const char* value) {
        uint64_t v = 0;
        // The upper bound here is what lets main index levelTable with actionsOf later without
        // another range check. An empty string returned from the callback means the value was
        // accepted.
        if (!tool::ReadNumber(value, 0, LevelCount - 1, &v))
          return "--actions needs a level index 0.." + std::to_string(LevelCount - 1);
        actionsOf = int(v);
        return std::string();
      },
      &args);
  // A negative result means carry on; anything else is the exit status to end with.
  if (stop >= 0) return stop;
  if (args.empty()) return tool::UsageError("no LISTFILE given");
  if (args.size() > 1) return tool::UsageError("unexpected argument '%s'", args[1].c_str());
  const char* listName = args[0].c_str();
  // The resolved path is the one tested, but messages keep the name as the user typed it.
  if (const char* why = tool::InputProblem(PlatformResolvePath(listName))) return tool::Fail(listName, "%s", why);

  if (!SequenceBufferAlloc()) return tool::Fail(listName, "out of memory");
  int loaded = LevelScriptLoadFrom(listName);
  const LevelScriptNotes& notes = LevelScriptNotesView();
  // The count goes on rising after the array is full, so the loop is bounded by both; the surplus
  // is reported below. Notes are printed before the result of the load is looked at, so warnings
  // show up for a good list too.
  for (uint32_t i = 0; i < notes.count && i < uint32_t(LevelScriptNoteMax); i++) {
    const LevelScriptNote& n = notes.notes[i];
    std::fprintf(stderr, "%s:%u: %s: %s\n", Printable(n.file).c_str(), n.line,
                 n.severity == LevelScriptError ? "error" : "warning", Printable(n.text).c_str());
  }
  if (notes.count > uint32_t(LevelScriptNoteMax))
    std::fprintf(stderr, "kestro-levels: %s: %u more notes not shown\n", listName, notes.count - LevelScriptNoteMax);
  if (!loaded) {
    // The compiler normally says why already; say it here only when it did not.
    if (notes.count == 0) std::fprintf(stderr, "%s:0: error: level list cannot be opened\n", listName);
    LevelScriptsReset();
    return 1;
  }

  const LevelScriptTables& t = LevelScriptsView();
  // The load can succeed on a file that yields no level at all. Levels fill the table from index
  // 0, so the first entry alone tells.
  if (!t.levelTable[0].valid) {
    LevelScriptsReset();
    return tool::Fail(listName, "no level in the list (not a level list?)");
  }
  std::printf("%5s  %-32s %4s %7s %4s %10s %7s %5s %9s %11s\n", "level", "file", "wave", "mission", "boss",
              "background", "actions", "paths", "sequences", "duration_ms");
  // Waves as a new game counts them: level 0 is never played; each level
  // whose background (0..15) differs from the one before starts a wave.
  int wave = 1, mission = 0, background = 0, levels = 0, unlimited = 0;
  // Sums over the whole list, kept in 64 bits so that adding up many 32-bit durations cannot
  // overflow.
  long long actions = 0, paths = 0, sequences = 0, duration = 0;
  for (int i = 0; i < LevelCount && t.levelTable[i].valid; i++) {
    const LevelRecord& level = t.levelTable[i];
    char waveText[16] = "-", missionText[16] = "-";
    if (i > 0) {
      mission++;
      // The mission is counted up first and set back to 1 when a wave starts. With backgrounds 0,
      // 0, 1, 1 for levels 0 to 3, level 1 is wave 1 mission 1, level 2 is wave 2 mission 1 and
      // level 3 is wave 2 mission 2. A background outside 0..15 neither starts a wave nor changes
      // the one compared against.
      if (level.background >= 0 && level.background <= 15 && level.background != background) {
        wave++;
        mission = 1;
        background = level.background;
      }
      std::snprintf(waveText, sizeof waveText, "%d", wave);
      std::snprintf(missionText, sizeof missionText, "%d", mission);
    }
    // The level's own records: the leading wait and the end are not counted.
    uint32_t length = LevelActionListLength(&level) - 1;
    int32_t estimate = ActionsEstimateDurationOf(&level);
    char estimateText[16];
    // An unlimited level is counted apart and adds nothing to the total: levels of 60000 ms, 90000
    // ms and unlimited give 150000 ms and one unlimited level.
    if (estimate >= LevelUnlimitedMs) {
      std::snprintf(estimateText, sizeof estimateText, "unlimited");
      unlimited++;
    } else {
      std::snprintf(estimateText, sizeof estimateText, "%d", estimate);
      duration += estimate;
    }
    // The widths match those of the heading row; change both together.
    std::printf("%5d  %-32s %4s %7s %4d %10d %7u %5d %9d %11s\n", i, level.file, waveText, missionText,
                level.bossLevel, level.background, length, UsablePaths(level), Sequences(level), estimateText);
    levels++;
    actions += length;
    paths += UsablePaths(level);
    sequences += Sequences(level);
  }
  std::printf("total: %d levels, %lld action records, %lld paths, %lld sequences, %lld ms", levels, actions, paths,
              sequences, duration);
  if (unlimited) std::printf(" (%d levels unlimited)", unlimited);
  std::printf("\n");

  // Only errors change the exit status, not warnings. It is taken before LevelScriptsReset, since
  // notes is a reference to the compiler's own data.
  int status = notes.errors ? 1 : 0;
  if (actionsOf >= 0) {
    const LevelRecord& level = t.levelTable[actionsOf];
    if (!level.valid) {
      status = tool::Fail(listName, "no level %d", actionsOf);
    } else {
      std::printf("actions of level %d (%s):\n", actionsOf, level.file);
      // Here the leading wait is kept, so record 0 is that wait and the indices are those of the
      // stored list. For a length of 12 the table shows 11 actions, while this prints records 0 to
      // 12, the last being the end record.
      uint32_t length = LevelActionListLength(&level);
      for (uint32_t i = 0; i < length; i++) PrintAction(i, level.actions[i]);
      // The length leaves out the end record, which sits just after it. A list that fills the
      // array has no such slot, hence the bound.
      if (length < uint32_t(LevelActionCount)) PrintAction(length, level.actions[length]);
    }
  }
  LevelScriptsReset();
  return status;
}
