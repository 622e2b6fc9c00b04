// The score file "Kestro.SCO" and the records it keeps between runs: the
// options, the control bindings, the player names, the ten-row high-score
// table with its two check words per row, and the game in progress (the
// ContinueRecord of the game flow).
//
// The file lives in the working folder, or in the user's data folder where
// the working folder cannot be written.
//
// The file is 2952 bytes, little-endian words: the 2624-byte image (tag,
// version, options, bindings, reserved, remembered names, inner tag, table),
// a tag, the ContinueRecord and a final tag. A save writes a temporary file
// beside it and renames it into place, so a failed save leaves the old file.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>

static_assert(std::endian::native == std::endian::little, "the score file is read and written as stored words");

struct OptionsBlock {
  int32_t resolution;    // 0 640x480, 1 800x600, 2 1024x768
  int32_t colourDepth;   // PixelFormat 0..4
  int32_t musicOn;
  int32_t effectsOn;
  int32_t effectsLevel;  // 0 loudest .. 10 silent
  int32_t musicLevel;
  int32_t displayNudge;
  int32_t skill;         // SkillLevel 0..4
  int32_t reserved[2];   // carried through unchanged
  int32_t highestWave;
  int32_t unused[256];
};
static_assert(sizeof(OptionsBlock) == 267 * 4);

struct KeyBinding {
  uint32_t device;  // 0 none, 1 keyboard, 2 joypad 1, 3 joypad 2
  uint32_t code;
};
struct KeyBindingTable {
  KeyBinding players[2][16];
};
static_assert(sizeof(KeyBindingTable) == 256);

inline constexpr size_t PlayerNameSize = 40;
// The names are always terminated inside their 40 bytes.
struct PlayerNames {
  char current[PlayerNameSize];
  char remembered[4][PlayerNameSize];
};

struct ScoreRecord {
  char name[PlayerNameSize];  // not necessarily terminated
  int32_t score;
  char tag[4];
  int32_t value1;
  int32_t value2;
  uint8_t reserved[32];
  uint32_t stamp1;
  uint32_t stamp2;
  uint32_t check1;
  uint32_t check2;
};
static_assert(sizeof(ScoreRecord) == 104);

inline constexpr int ScoreRows = 10;
struct ScoreTable {
  ScoreRecord rows[ScoreRows];
};

struct ScoreFileImage {
  char tag[16];
  uint32_t version;
  OptionsBlock options;
  KeyBindingTable bindings;
  uint8_t reserved[64];
  char names[4][PlayerNameSize];
  char innerTag[16];
  ScoreTable table;
};
static_assert(sizeof(ScoreFileImage) == 2624);
static_assert(offsetof(ScoreFileImage, options) == 20);
static_assert(offsetof(ScoreFileImage, bindings) == 1088);
static_assert(offsetof(ScoreFileImage, names) == 1408);
static_assert(offsetof(ScoreFileImage, innerTag) == 1568);
static_assert(offsetof(ScoreFileImage, table) == 1584);

inline constexpr size_t ScoreFileSize = 2952;
inline constexpr char ScoreFileName[] = "Kestro.SCO";
inline constexpr uint32_t ContinueRecordVersion = 130;

// The live records.
OptionsBlock& Options();
KeyBindingTable& KeyBindings();
PlayerNames& Names();
ScoreTable& Scores();

// Where the file lives, chosen once at start-up: the working folder when a
// file can be made there, else the user's data folder (an install folder
// owned by another user). Loads and saves use the place chosen.
enum ScoreFilePlace : int {
  ScoreFileInWorkingFolder = 0,
  ScoreFileInUserDataFolder = 1,
  ScoreFileNowhereWritable = 2,  // kept in the working folder; saves fail and say so
};
ScoreFilePlace ScoreFileChoosePlace();

void ScoreFileDefaults();
// 1 when loaded (also when the file ends inside the ContinueRecord), 0 when
// missing or rejected: the defaults are then in force.
int ScoreFileLoad();
// The load from a stream already open (tests, the fuzzer); closes it.
int ScoreFileRead(FILE* stream);
// 1 when written; 0 when not: the old file, when there is one, stays, and a
// line on stderr says so (once while the same failure repeats).
int ScoreFileSave();

uint32_t ScoreRecordCheckScore(const ScoreRecord& record);
uint32_t ScoreRecordCheckFull(const ScoreRecord& record);
int ScoreRecordValidate(const ScoreRecord& record);
int ScoreTableRank(int32_t score, int32_t* row);
// The tag is stored with at most 3 characters.
int ScoreTableInsert(int32_t score, const char* tag, int32_t value1, int32_t value2);
void ScoreTableClear();
// The bindings a new score file starts with.
KeyBindingTable ScoreFileDefaultKeyBindings();

// ---- For tests and tools ----
// The file's path (default "Kestro.SCO" in the working folder).
void ScoreFilePathSet(const char* path);
const char* ScoreFilePath();
// The last step of a save: moves the written temporary file over the old
// one. 1 when done. Tests put a failing one in; null restores rename.
using ScoreFileCommit = int (*)(const char* temporary, const char* path);
void ScoreFileCommitSet(ScoreFileCommit commit);
// The stamps and key bytes rows are signed with.
inline constexpr uint32_t ScoreStamp1 = 0x4B53C0DEu;
inline constexpr uint32_t ScoreStamp2 = 0x00A7E551u;
inline constexpr uint8_t ScoreKeyScore = 0x5Au;
inline constexpr uint8_t ScoreKeyFull = 0xC3u;
// Everything back to program start (defaults, path, commit, highest wave 0).
void ScoreFileReset();
