/*
 * Holds the live options, bindings, names and scores in one module object and converts them to and
 * from a fixed-layout file image. Loading begins with the defaults, reads into the image and
 * copies to the live records as the checks pass; a rejected file puts the defaults back. Saving
 * copies the live records into the image, writes it with the continue record to a temporary file
 * and then commits that file. The path must be chosen before the first load, since loads and saves
 * both use it.
 */
#include "app/score_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/res/strings.h"
#include "core/cdata.h"
#include "game/game_flow.h"
#include "platform/system.h"

namespace {

// The rest of the 16 bytes is zero, and the load compares all 16, so stray bytes after the word
// also cause a rejection.
constexpr char kTag[16] = "Kestro";

struct ScoreFileModule {
  OptionsBlock options;
  KeyBindingTable bindings;
  PlayerNames names;
  ScoreTable table;
  ScoreFileImage image;
  std::string path = ScoreFileName;
  ScoreFileCommit commit = nullptr;
  // The failure last reported: quitting saves twice, and a folder that
  // cannot be written fails every save the same way.
  std::string reported;
};
ScoreFileModule m;

constexpr OptionsBlock DefaultOptions() {
  OptionsBlock o{};
  o.resolution = 2;
  o.colourDepth = 2;
  o.musicOn = 1;
  o.effectsOn = 1;
  o.effectsLevel = 1;
  o.musicLevel = 1;
  o.displayNudge = 1;
  o.skill = 1;
  return o;
}

KeyBindingTable DefaultKeyBindings() {
  KeyBindingTable t{};
  const KeyBinding p1[6] = {{1, 42}, {1, 54}, {1, 44}, {1, 57}, {1, 53}, {1, 28}};
  const KeyBinding p2[6] = {{2, 7}, {2, 6}, {2, 32}, {2, 35}, {2, 33}, {2, 0}};
  for (int i = 0; i < 6; ++i) {
    t.players[0][i] = p1[i];
    t.players[1][i] = p2[i];
  }
  return t;
}

// Names given to the player by default, with room for 37 characters.
void DefaultName(char* field, int index) {
  std::memset(field, 0, PlayerNameSize);
  // Slots 1 and 3 take the second player's default, slots 0 and 2 the first's.
  AppLoadString(index == 1 || index == 3 ? StringPlayer2 : StringPlayer1, field, 38);
}

// A stored name ends at its first zero byte or at the end of its field.
size_t NameLength(const char* field) { return strnlen(field, PlayerNameSize); }

// Copies a stored name into a live one, which always keeps its terminator.
void NameCopy(char* live, const char* stored) {
  std::memset(live, 0, PlayerNameSize);
  // At most 39 bytes are copied, so the last byte keeps the zero set above even when the stored
  // name fills its field.
  std::memcpy(live, stored, std::min(NameLength(stored), PlayerNameSize - 1));
}

// Each byte is masked with the key and XORed into one of four byte lanes in turn, and the sum is
// rotated left by one bit after each, so the order of characters counts. For "A" with key 0x5A:
// 0x41 ^ 0x5A = 0x1B, which rotates to 0x36.
uint32_t CheckWord(const char* text, size_t length, uint8_t key) {
  uint32_t acc = 0;
  unsigned index = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint32_t c = uint8_t(uint8_t(text[i]) ^ key);
    acc ^= c << (8 * index);
    index = (index + 1) & 3;
    acc = (acc << 1) | (acc >> 31);
  }
  return acc;
}

// The unsigned casts let one comparison refuse both ends: -1 becomes 4294967295 and fails.
int OptionsInRange(const OptionsBlock& o) {
  return uint32_t(o.resolution) <= 2 && uint32_t(o.colourDepth) <= 4 && o.effectsLevel >= 0 && o.effectsLevel <= 10 &&
         o.musicLevel >= 0 && o.musicLevel <= 10 && uint32_t(o.skill) < 5;
}

// An all-zero record fails on the version, which is how "no game to continue" is stored. The 292
// bytes under the CRC must stay the same count that ScoreFileSave uses.
int ContinueGenuine(const ContinueRecord& r) {
  return r.version == ContinueRecordVersion && r.crc == Crc32(&r, 292, 0) && r.lives >= 0 && r.score > 0 &&
         r.missionCounter > 0 && r.wave > 0 && r.missionInWave > 0 && uint32_t(r.skill) < 5;
}

int Reject(FILE* f) {
  std::fclose(f);
  ScoreFileDefaults();
  return 0;
}

int DefaultCommit(const char* temporary, const char* path) { return std::rename(temporary, path) == 0; }

}  // namespace

KeyBindingTable ScoreFileDefaultKeyBindings() { return DefaultKeyBindings(); }

OptionsBlock& Options() { return m.options; }
KeyBindingTable& KeyBindings() { return m.bindings; }
PlayerNames& Names() { return m.names; }
ScoreTable& Scores() { return m.table; }

ScoreFilePlace ScoreFileChoosePlace() {
  m.path = ScoreFileName;
  if (FolderWritable(".")) return ScoreFileInWorkingFolder;
  const std::string folder = UserDataFolder("kestro");
  if (folder.empty() || !FolderWritable(folder.c_str())) return ScoreFileNowhereWritable;
  m.path = folder + "/" + ScoreFileName;
  return ScoreFileInUserDataFolder;
}

void ScoreFilePathSet(const char* path) { m.path = path ? path : ScoreFileName; }
const char* ScoreFilePath() { return m.path.c_str(); }
void ScoreFileCommitSet(ScoreFileCommit commit) { m.commit = commit; }

void ScoreFileReset() {
  m.image = {};
  m.path = ScoreFileName;
  m.commit = nullptr;
  m.reported.clear();
  ScoreFileDefaults();
}

void ScoreFileDefaults() {
  // Taken out before the image is cleared: the highest wave outlives a return to the defaults.
  const int32_t highestWave = m.image.options.highestWave;
  m.table = {};
  m.image = {};
  std::memcpy(m.image.tag, kTag, sizeof(kTag));
  m.image.options = DefaultOptions();
  m.image.options.highestWave = highestWave;
  m.options = m.image.options;
  m.image.bindings = DefaultKeyBindings();
  m.bindings = m.image.bindings;
  m.image.version = 1;
  std::memcpy(m.image.innerTag, kTag, sizeof(kTag));
  DefaultName(m.names.current, 0);
  for (int i = 0; i < 4; ++i) DefaultName(m.names.remembered[i], i);
}

uint32_t ScoreRecordCheckScore(const ScoreRecord& r) {
  // 40 name characters, a space and an 11-character number make 52, so the text is not cut and n
  // is its true length.
  char text[96];
  const int n = std::snprintf(text, sizeof(text), "%.*s %d", int(NameLength(r.name)), r.name, r.score);
  return CheckWord(text, size_t(n), ScoreKeyScore);
}

uint32_t ScoreRecordCheckFull(const ScoreRecord& r) {
  char text[112];
  const int n = std::snprintf(text, sizeof(text), "%.*s %d %x %x", int(NameLength(r.name)), r.name, r.score,
                              unsigned(r.stamp1), unsigned(r.stamp2));
  return CheckWord(text, size_t(n), ScoreKeyFull);
}

int ScoreRecordValidate(const ScoreRecord& r) {
  if (r.score < 0) return 0;
  // An empty row carries no check words, so a score of 0 passes without them.
  if (r.score == 0) return 1;
  return r.check1 == ScoreRecordCheckScore(r) && r.check2 == ScoreRecordCheckFull(r);
}

// Expects rows in falling order and places a tie below the older score: with 900, 500, 500, 0 a
// new 500 gets row 3. When nothing is free, row is set to 10 and the result is 0.
int ScoreTableRank(int32_t score, int32_t* row) {
  int32_t i = 0;
  while (i < ScoreRows && m.table.rows[i].score >= score) ++i;
  *row = i;
  return i < ScoreRows;
}

int ScoreTableInsert(int32_t score, const char* tag, int32_t value1, int32_t value2) {
  int32_t row = 0;
  if (!ScoreTableRank(score, &row)) return 0;
  // Works from the bottom up so that each row is copied before it is overwritten; the last row
  // drops out.
  for (int32_t i = ScoreRows - 1; i > row; --i) m.table.rows[i] = m.table.rows[i - 1];
  ScoreRecord& r = m.table.rows[row];
  r = {};
  std::memcpy(r.name, m.names.current, NameLength(m.names.current));
  r.score = score;
  r.stamp1 = ScoreStamp1;
  r.stamp2 = ScoreStamp2;
  // The check words cover the name, score and stamps, so these must be filled in first.
  r.check1 = ScoreRecordCheckScore(r);
  r.check2 = ScoreRecordCheckFull(r);
  if (tag) std::memcpy(r.tag, tag, strnlen(tag, 3));
  r.value1 = value1;
  r.value2 = value2;
  // 2 means a new best score, 4 any lower place in the table.
  return row == 0 ? 2 : 4;
}

void ScoreTableClear() {
  m.table = {};
  m.image.table = {};
}

int ScoreFileLoad() {
  ScoreFileDefaults();
  LoadedContinue() = {};
  FILE* f = std::fopen(m.path.c_str(), "rb");
  if (!f) {
    ScoreFileDefaults();
    return 0;
  }
  return ScoreFileRead(f);
}

int ScoreFileRead(FILE* f) {
  ScoreFileDefaults();
  ContinueRecord& loaded = LoadedContinue();
  loaded = {};
  char tag[16];
  if (std::fread(&m.image, sizeof(m.image), 1, f) != 1) return Reject(f);
  if (std::fread(tag, sizeof(tag), 1, f) != 1) return Reject(f);
  if (std::fread(&loaded, sizeof(loaded), 1, f) != 1) {
    loaded = {};
    std::fclose(f);
    return 1;
  }
  if (std::fread(tag, sizeof(tag), 1, f) != 1) {
    loaded = {};
    return Reject(f);
  }
  std::memcpy(m.image.innerTag, kTag, sizeof(kTag));
  if (std::memcmp(m.image.tag, kTag, 16) != 0 || std::memcmp(tag, kTag, 16) != 0 || !OptionsInRange(m.image.options)) {
    loaded = {};
    return Reject(f);
  }
  m.options = m.image.options;
  m.bindings = m.image.bindings;
  for (int i = 0; i < ScoreRows; ++i) {
    if (!ScoreRecordValidate(m.image.table.rows[i])) {
      loaded = {};
      return Reject(f);
    }
    // Rows go live one by one; if a later one fails, Reject clears those already copied.
    m.table.rows[i] = m.image.table.rows[i];
  }
  NameCopy(m.names.current, m.image.names[0]);
  if (!m.names.current[0]) DefaultName(m.names.current, 0);
  for (int i = 0; i < 4; ++i) {
    NameCopy(m.names.remembered[i], m.image.names[i]);
    if (!m.names.remembered[i][0]) DefaultName(m.names.remembered[i], i);
  }
  std::fclose(f);
  // A bad continue record costs only the game in progress: the scores and options stay loaded and
  // the result is still 1.
  if (!ContinueGenuine(loaded)) loaded = {};
  return 1;
}

int ScoreFileSave() {
  m.image.table = m.table;
  m.image.options = m.options;
  m.image.bindings = m.bindings;
  for (int i = 0; i < 4; ++i) std::memcpy(m.image.names[i], m.names.remembered[i], PlayerNameSize);

  ContinueRecord& live = LiveContinue();
  live.version = ContinueRecordVersion;
  // Stamped just before writing; a later change to the covered bytes would make ContinueGenuine
  // drop the game at the next load.
  live.crc = Crc32(&live, 292, 0);

  const std::string temporary = m.path + ".tmp";
  errno = 0;
  FILE* f = std::fopen(temporary.c_str(), "wb");
  int ok = f != nullptr;
  if (ok) {
    // The data must be on the disk before the rename, or a crash could leave the real name
    // pointing at an incomplete file. The chain stops at the first failure.
    ok = std::fwrite(&m.image, sizeof(m.image), 1, f) == 1 && std::fwrite(kTag, 16, 1, f) == 1 &&
         std::fwrite(&live, sizeof(live), 1, f) == 1 && std::fwrite(kTag, 16, 1, f) == 1 && std::fflush(f) == 0 &&
         fsync(fileno(f)) == 0;
    // The close stands on the left so that it runs even after a failed write; a failing close also
    // fails the save.
    ok = (std::fclose(f) == 0) && ok;
    ok = ok && (m.commit ? m.commit : DefaultCommit)(temporary.c_str(), m.path.c_str());
  }
  if (ok) {
    // After a success the same failure counts as new and is reported again.
    m.reported.clear();
    return 1;
  }
  // Kept at once, because the remove and fopen below can change errno.
  const int why = errno;
  std::remove(temporary.c_str());
  FILE* previous = std::fopen(m.path.c_str(), "rb");
  const bool kept = previous != nullptr;
  if (previous) std::fclose(previous);
  std::string line = "kestro: the score file " + m.path + " could not be saved";
  if (why != 0) line += std::string(" (") + std::strerror(why) + ")";
  line += kept ? "; the old one is kept" : "; there is none yet";
  if (line != m.reported) {
    std::fprintf(stderr, "%s\n", line.c_str());
    m.reported = line;
  }
  return 0;
}
