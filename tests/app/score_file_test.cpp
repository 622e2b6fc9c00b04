#include "app/score_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "app_fixture.h"
#include "core/cdata.h"
#include "game/game_flow.h"

namespace {

class ScoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScoreFileReset();
    GameFlowReset();
    ScoreFilePathSet(dir.File("Kestro.SCO").c_str());
  }
  void TearDown() override { ScoreFileReset(); }
  std::string File() const { return dir.File("Kestro.SCO"); }
  TempFolder dir;
};

void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// The check word worked out from the file format's recipe, independently of the
// module: each character XOR the key into the next accumulator byte, then
// a rotate left by one.
uint32_t ExpectedCheck(const std::string& text, uint8_t key) {
  uint32_t acc = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    acc ^= uint32_t(uint8_t(text[i]) ^ key) << (8 * (i % 4));
    acc = (acc << 1) | (acc >> 31);
  }
  return acc;
}

// A whole file put together byte by byte at the documented offsets.
std::vector<unsigned char> HandBuiltFile() {
  std::vector<unsigned char> b(ScoreFileSize, 0);
  std::memcpy(&b[0], "Kestro", 6);
  Put32(b, 16, 1);
  const uint32_t options[11] = {1, 4, 0, 1, 10, 3, 0, 3, 77, 88, 6};
  for (int i = 0; i < 11; ++i) Put32(b, 20 + 4 * i, options[i]);
  Put32(b, 1088, 1);  // player 1, binding 0: keyboard 30
  Put32(b, 1092, 30);
  b[1344] = 0xAB;  // reserved bytes are carried through
  std::memcpy(&b[1408], "Ada", 3);
  std::memcpy(&b[1448], "Bob", 3);
  // Row 0: "Ada" 5000.
  const size_t row = 1584;
  std::memcpy(&b[row], "Ada", 3);
  Put32(b, row + 40, 5000);
  std::memcpy(&b[row + 44], "XY", 2);
  Put32(b, row + 88, ScoreStamp1);
  Put32(b, row + 92, ScoreStamp2);
  Put32(b, row + 96, ExpectedCheck("Ada 5000", ScoreKeyScore));
  char full[64];
  std::snprintf(full, sizeof(full), "Ada 5000 %x %x", unsigned(ScoreStamp1), unsigned(ScoreStamp2));
  Put32(b, row + 100, ExpectedCheck(full, ScoreKeyFull));
  std::memcpy(&b[2624], "Kestro", 6);
  // The game in progress: score 900, mission 4, lives 2, wave 1, mission 4 in wave, skill 3.
  const size_t cr = 2640;
  const uint32_t words[8] = {1, 130, 900, 4, 2, 1, 4, 3};
  for (int i = 0; i < 8; ++i) Put32(b, cr + 4 * i, words[i]);
  Put32(b, cr + 292, Crc32(&b[cr], 292, 0));
  std::memcpy(&b[2936], "Kestro", 6);
  return b;
}

TEST_F(ScoreFileTest, MissingFileGivesTheDefaults) {
  EXPECT_EQ(ScoreFileLoad(), 0);
  EXPECT_EQ(Options().resolution, 2);
  EXPECT_EQ(Options().colourDepth, 2);
  EXPECT_EQ(Options().effectsLevel, 1);
  EXPECT_EQ(Options().skill, 1);
  EXPECT_STREQ(Names().current, "Player 1");
  EXPECT_STREQ(Names().remembered[1], "Player 2");
  EXPECT_STREQ(Names().remembered[2], "Player 1");
  EXPECT_EQ(KeyBindings().players[0][0].code, 42u);
  EXPECT_EQ(KeyBindings().players[1][3].code, 35u);
  EXPECT_EQ(KeyBindings().players[1][3].device, 2u);
  EXPECT_EQ(Scores().rows[0].score, 0);
}

TEST_F(ScoreFileTest, ReadsAHandBuiltFile) {
  WriteBytes(File(), HandBuiltFile());
  ASSERT_EQ(ScoreFileLoad(), 1);
  EXPECT_EQ(Options().resolution, 1);
  EXPECT_EQ(Options().colourDepth, 4);
  EXPECT_EQ(Options().effectsLevel, 10);
  EXPECT_EQ(Options().skill, 3);
  EXPECT_EQ(Options().reserved[0], 77);
  EXPECT_EQ(Options().highestWave, 6);
  EXPECT_EQ(KeyBindings().players[0][0].code, 30u);
  EXPECT_STREQ(Names().current, "Ada");
  EXPECT_STREQ(Names().remembered[1], "Bob");
  EXPECT_STREQ(Names().remembered[2], "Player 1");  // empty names take their defaults
  EXPECT_STREQ(Names().remembered[3], "Player 2");
  EXPECT_EQ(Scores().rows[0].score, 5000);
  EXPECT_STREQ(Scores().rows[0].tag, "XY");
  EXPECT_EQ(LoadedContinue().score, 900);
  EXPECT_EQ(LoadedContinue().skill, 3);

  // Saved again unchanged, the file comes back byte for byte (the names
  // field takes the remembered names, the reserved bytes stay).
  ASSERT_EQ(ScoreFileSave(), 0 + 1);
  LiveContinue() = LoadedContinue();
  ASSERT_EQ(ScoreFileSave(), 1);
  std::vector<unsigned char> expected = HandBuiltFile();
  std::memcpy(&expected[1488], "Player 1", 8);  // the defaults now fill names 2 and 3
  std::memcpy(&expected[1528], "Player 2", 8);
  std::memcpy(&expected[1568], "Kestro", 6);    // the inner tag is set at every load
  EXPECT_EQ(ReadBytes(File()), expected);
}

TEST_F(ScoreFileTest, RoundTrip) {
  Options().musicLevel = 7;
  Options().highestWave = 5;
  std::strcpy(Names().current, "Zed");
  std::strcpy(Names().remembered[0], "Zed");
  ASSERT_EQ(ScoreTableInsert(300, "", 0, 0), 2);
  ASSERT_EQ(ScoreTableInsert(700, "", 1, 2), 2);
  LiveContinue() = {1, 0, 50, 2, 3, 1, 2, 1, 0, {}, 0};
  ASSERT_EQ(ScoreFileSave(), 1);
  EXPECT_EQ(ReadBytes(File()).size(), ScoreFileSize);

  ScoreFileReset();
  GameFlowReset();
  ScoreFilePathSet(File().c_str());
  ASSERT_EQ(ScoreFileLoad(), 1);
  EXPECT_EQ(Options().musicLevel, 7);
  EXPECT_EQ(Options().highestWave, 5);
  EXPECT_STREQ(Names().current, "Zed");
  EXPECT_EQ(Scores().rows[0].score, 700);
  EXPECT_EQ(Scores().rows[0].value2, 2);
  EXPECT_EQ(Scores().rows[1].score, 300);
  EXPECT_EQ(LoadedContinue().score, 50);
  EXPECT_EQ(LoadedContinue().version, ContinueRecordVersion);
}

// Each damage, applied to the hand-built file, and what the load makes of it.
struct Damage {
  const char* what;
  size_t size;  // the file is cut to this size (0: whole)
  size_t at;    // a byte changed (0: none)
  uint32_t word;
  bool putWord;
  int result;
  bool defaults;   // the options fell back
  bool continues;  // the game in progress survived
};

TEST_F(ScoreFileTest, DamagedFiles) {
  const Damage cases[] = {
      {"intact", 0, 0, 0, false, 1, false, true},
      {"cut inside the image", 2000, 0, 0, false, 0, true, false},
      {"cut inside the middle tag", 2630, 0, 0, false, 0, true, false},
      {"cut inside the game in progress", 2800, 0, 0, false, 1, true, false},
      {"cut inside the final tag", 2940, 0, 0, false, 0, true, false},
      {"longer file", ScoreFileSize + 50, 0, 0, false, 1, false, true},
      {"leading tag", 0, 0, 'k', false, 0, true, false},
      {"final tag", 0, 2936, 'k', false, 0, true, false},
      {"middle tag is not compared", 0, 2624, 'k', false, 1, false, true},
      {"resolution 3", 0, 20, 3, true, 0, true, false},
      {"colour depth 5", 0, 24, 5, true, 0, true, false},
      {"effects level 11", 0, 36, 11, true, 0, true, false},
      {"music level -1", 0, 40, 0xFFFFFFFFu, true, 0, true, false},
      {"skill 5", 0, 48, 5, true, 0, true, false},
      {"a letter of a stored name", 0, 1584, 'B', false, 0, true, false},
      {"a digit of a stored score", 0, 1624, 5001, true, 0, true, false},
      {"a negative score", 0, 1624, 0xFFFFFFFFu, true, 0, true, false},
      {"continue crc", 0, 2932, 1, true, 1, false, false},
      {"continue version", 0, 2644, 129, true, 1, false, false},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    ScoreFileReset();
    GameFlowReset();
    ScoreFilePathSet(File().c_str());
    std::vector<unsigned char> b = HandBuiltFile();
    if (c.putWord) {
      Put32(b, c.at, c.word);
    } else if (c.word) {
      b[c.at] = uint8_t(c.word);
    }
    if (c.size) b.resize(c.size, 0);
    WriteBytes(File(), b);
    EXPECT_EQ(ScoreFileLoad(), c.result);
    EXPECT_EQ(Options().resolution, c.defaults ? 2 : 1);
    EXPECT_EQ(Scores().rows[0].score, c.defaults ? 0 : 5000);
    EXPECT_EQ(LoadedContinue().score, c.continues ? 900 : 0);
    // A rejected file keeps the highest wave it held; a file cut inside the
    // game in progress leaves the defaults as they were before the read.
    EXPECT_EQ(Options().highestWave, c.result == 1 && c.defaults ? 0 : 6);
    EXPECT_EQ(ReadBytes(File()), b);  // never written by a load
  }
}

TEST_F(ScoreFileTest, HostileFieldsStayInsideTheirBounds) {
  std::vector<unsigned char> b = HandBuiltFile();
  std::memset(&b[1408], 'N', 160);  // four names without a terminator
  std::memset(&b[1584], 'Q', 40);   // a row name without one, signed as such
  const std::string name(40, 'Q');
  Put32(b, 1584 + 96, ExpectedCheck(name + " 5000", ScoreKeyScore));
  char full[96];
  std::snprintf(full, sizeof(full), "%s 5000 %x %x", name.c_str(), unsigned(ScoreStamp1), unsigned(ScoreStamp2));
  Put32(b, 1584 + 100, ExpectedCheck(full, ScoreKeyFull));
  WriteBytes(File(), b);
  ASSERT_EQ(ScoreFileLoad(), 1);
  EXPECT_EQ(std::strlen(Names().current), PlayerNameSize - 1);
  EXPECT_EQ(std::strlen(Names().remembered[3]), PlayerNameSize - 1);
  EXPECT_EQ(Scores().rows[0].score, 5000);
}

TEST_F(ScoreFileTest, ContinueRecordRanges) {
  // Each field out of range drops the game in progress but keeps the rest.
  const struct {
    size_t word;
    uint32_t value;
  } cases[] = {{2, 0}, {3, 0}, {4, 0xFFFFFFFFu}, {5, 0}, {6, 0}, {7, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    std::vector<unsigned char> b = HandBuiltFile();
    Put32(b, 2640 + 4 * c.word, c.value);
    Put32(b, 2640 + 292, Crc32(&b[2640], 292, 0));
    WriteBytes(File(), b);
    EXPECT_EQ(ScoreFileLoad(), 1);
    EXPECT_EQ(LoadedContinue().score, 0);
    EXPECT_EQ(Scores().rows[0].score, 5000);
  }
}

TEST_F(ScoreFileTest, RankAndInsert) {
  for (int32_t s : {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}) ScoreTableInsert(s, "", 0, 0);
  int32_t row = -1;
  EXPECT_EQ(ScoreTableRank(1000, &row), 1);
  EXPECT_EQ(row, 1);  // a tie goes below
  EXPECT_EQ(ScoreTableRank(100, &row), 0);
  EXPECT_EQ(row, 10);
  EXPECT_EQ(ScoreTableInsert(100, "", 0, 0), 0);
  EXPECT_EQ(ScoreTableInsert(150, "", 0, 0), 4);
  EXPECT_EQ(Scores().rows[9].score, 150);
  EXPECT_EQ(ScoreTableInsert(5000, "ABCD", 0, 0), 2);
  EXPECT_STREQ(Scores().rows[0].tag, "ABC");
  EXPECT_EQ(Scores().rows[9].score, 200);
  for (const ScoreRecord& r : Scores().rows) EXPECT_EQ(ScoreRecordValidate(r), 1);
  ScoreRecord changed = Scores().rows[0];
  changed.score += 1;
  EXPECT_EQ(ScoreRecordValidate(changed), 0);
  ScoreTableClear();
  EXPECT_EQ(Scores().rows[0].score, 0);
}

int FailingCommit(const char*, const char*) { return 0; }

TEST_F(ScoreFileTest, AFailedSaveKeepsTheOldFileAndSaysSoOnce) {
  ScoreTableInsert(1234, "", 0, 0);
  ASSERT_EQ(ScoreFileSave(), 1);
  const std::vector<unsigned char> before = ReadBytes(File());
  ScoreTableInsert(99999, "", 0, 0);
  ScoreFileCommitSet(FailingCommit);  // stops after the temporary file was written
  testing::internal::CaptureStderr();
  EXPECT_EQ(ScoreFileSave(), 0);
  EXPECT_EQ(ScoreFileSave(), 0);  // quitting saves twice: one line
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("could not be saved; the old one is kept"), std::string::npos) << err;
  EXPECT_EQ(ReadBytes(File()), before);
  EXPECT_FALSE(std::filesystem::exists(File() + ".tmp"));

  // Where there is no old file, none is said to be kept; the reason is given.
  ScoreFilePathSet(dir.File("no/such/folder/Kestro.SCO").c_str());
  ScoreFileCommitSet(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ScoreFileSave(), 0);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("kept"), std::string::npos) << err;
  EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;

  // A save that works again: the next failure is told again.
  ScoreFilePathSet(File().c_str());
  ASSERT_EQ(ScoreFileSave(), 1);
  ScoreFileCommitSet(FailingCommit);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ScoreFileSave(), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be saved"), std::string::npos);
}

TEST_F(ScoreFileTest, AWorkingFolderThatCannotBeWrittenSendsTheFileToTheUsersDataFolder) {
  WriteBytes(dir.File("file"), {1});
  const struct {
    const char* name;
    bool writable;
    std::string xdg, home;  // "-": unset
    ScoreFilePlace place;
    std::string path;
  } cases[] = {
      {"working folder", true, dir.File("xdg"), dir.File("home"), ScoreFileInWorkingFolder, "Kestro.SCO"},
      {"XDG_DATA_HOME", false, dir.File("xdg"), dir.File("home"), ScoreFileInUserDataFolder,
       dir.File("xdg/kestro/Kestro.SCO")},
      {"a relative XDG_DATA_HOME counts as unset", false, "rel", dir.File("home"), ScoreFileInUserDataFolder,
       dir.File("home/.local/share/kestro/Kestro.SCO")},
      {"a file where the folder should be", false, dir.File("file"), "-", ScoreFileNowhereWritable, "Kestro.SCO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg == "-" ? nullptr : c.xdg.c_str());
    ScopedEnv home("HOME", c.home == "-" ? nullptr : c.home.c_str());
    std::unique_ptr<UnwritableWorkingFolder> proc;
    if (!c.writable) proc = std::make_unique<UnwritableWorkingFolder>();
    ScoreFileReset();
    EXPECT_EQ(ScoreFileChoosePlace(), c.place);
    EXPECT_EQ(std::string(ScoreFilePath()), c.path);
    if (c.writable) {
      EXPECT_FALSE(std::filesystem::exists(c.xdg + "/kestro")) << "nothing made";
    }
    if (c.place != ScoreFileInUserDataFolder) continue;
    // Saved and loaded there.
    Options().skill = 3;
    EXPECT_EQ(ScoreFileSave(), 1);
    Options().skill = 0;
    EXPECT_EQ(ScoreFileLoad(), 1);
    EXPECT_EQ(Options().skill, 3);
  }
}

}  // namespace
