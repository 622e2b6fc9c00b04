#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cdata.h"
#include "core/resfile.h"
#include "core/tunables.h"
#include "support/temp_dir.h"

namespace {

struct TunablesTest : ::testing::Test {
  uint32_t flag = 7;
  int32_t count = -3;
  int32_t width = 900, height = 600;
  float speed = 0.25f;
  void SetUp() override {
    TunablesReset();
    ASSERT_EQ(TunableAddBool("Flag", &flag), 1);
    ASSERT_EQ(TunableAddInt("Count", &count, 1, 10000), 1);
    ASSERT_EQ(TunableAddInt("SizeX", &width, 1, 10000), 1);
    ASSERT_EQ(TunableAddInt("SizeX", &height, 1, 10000), 1);
    ASSERT_EQ(TunableAddFloat("Speed", &speed, 0.5f, 2.0f), 1);
  }
  int Apply(const std::string& text) { return TunablesApplyText(text.data(), uint32_t(text.size())); }
};

struct Unknown {
  std::string name;
  int32_t level;
  float value;
};
std::vector<Unknown> gUnknown;
int RecordUnknown(const char* name, int32_t level, float value) {
  gUnknown.push_back({name, level, value});
  return 1;
}

}  // namespace

TEST_F(TunablesTest, RegistrationKeepsInitialValuesAndUpperCasesNames) {
  EXPECT_EQ(flag, 7u);
  EXPECT_EQ(count, -3);  // not checked against the bounds
  EXPECT_EQ(speed, 0.25f);
  const TunableRegistry& reg = TunablesView();
  EXPECT_STREQ(reg.entries[0].name, "FLAG");
  EXPECT_EQ(reg.entries[0].kind, TunableBool);
  EXPECT_EQ(reg.entries[0].max.i, 1);
  EXPECT_EQ(reg.entries[4].kind, TunableFloat);
  EXPECT_EQ(reg.entries[4].min.f, 0.5f);
  EXPECT_EQ(reg.entries[5].kind, TunableFree);
}

TEST_F(TunablesTest, RegistrationRefusals) {
  float f = 0;
  EXPECT_EQ(TunableAddFloat(nullptr, &f, 0, 1), 0);
  EXPECT_EQ(TunableAddFloat("", &f, 0, 1), 0);
  EXPECT_EQ(TunableAddFloat("X", nullptr, 0, 1), 0);
  // 63 characters fit with their terminator; 64 would fill the field.
  EXPECT_EQ(TunableAddFloat(std::string(63, 'a').c_str(), &f, 0, 10), 1);
  EXPECT_EQ(TunableAddFloat(std::string(64, 'b').c_str(), &f, 0, 10), 0);
  EXPECT_EQ(TunableSet(std::string(63, 'A').c_str(), 3.0f), 1);
  EXPECT_EQ(f, 3.0f);
  EXPECT_EQ(TunableSet(std::string(64, 'B').c_str(), 4.0f), 0);
  // Fill the table.
  const int used = 6;
  int accepted = 0;
  for (int i = used; i < TunableCount + 3; ++i) accepted += TunableAddFloat("FILL", &f, 0, 1);
  EXPECT_EQ(accepted, TunableCount - used);
}

TEST_F(TunablesTest, SetRulesPerKind) {
  struct Case {
    const char* name;
    float value;
    uint32_t flag;
    int32_t count;
    float speed;
  } cases[] = {
      {"FLAG", 0.5f, 0, -3, 0.25f},   {"FLAG", 0.51f, 1, -3, 0.25f}, {"COUNT", 0.4f, 7, 1, 0.25f},
      {"COUNT", 2.5f, 7, 3, 0.25f},   {"COUNT", -1.7f, 7, 1, 0.25f}, {"COUNT", 1e30f, 7, 10000, 0.25f},
      {"COUNT", NAN, 7, 1, 0.25f},    {"COUNT", -INFINITY, 7, 1, 0.25f}, {"SPEED", 3.0f, 7, -3, 2.0f},
      {"SPEED", 0.1f, 7, -3, 0.5f},   {"SPEED", NAN, 7, -3, 0.5f},   {"SPEED", INFINITY, 7, -3, 2.0f},
      {"SPEED", 1.25f, 7, -3, 1.25f},
  };
  for (const Case& c : cases) {
    flag = 7;
    count = -3;
    speed = 0.25f;
    EXPECT_EQ(TunableSet(c.name, c.value), 1) << c.name << " " << c.value;
    EXPECT_EQ(flag, c.flag) << c.name << " " << c.value;
    EXPECT_EQ(count, c.count) << c.name << " " << c.value;
    EXPECT_EQ(speed, c.speed) << c.name << " " << c.value;
  }
  EXPECT_EQ(TunableSet("speed", 1.0f), 0);  // exact, upper-case comparison
  EXPECT_EQ(TunableSet("", 1.0f), 0);
  EXPECT_EQ(TunableSet(nullptr, 1.0f), 0);
  EXPECT_EQ(TunableSet("SIZEX", 800.0f), 1);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 800);
}

TEST_F(TunablesTest, OnlyTheFirstBoolOfANameIsSet) {
  uint32_t second = 0;
  ASSERT_EQ(TunableAddBool("FLAG", &second), 1);
  EXPECT_EQ(TunableSet("FLAG", 1.0f), 1);
  EXPECT_EQ(flag, 1u);
  EXPECT_EQ(second, 0u);
}

TEST_F(TunablesTest, FileLines) {
  EXPECT_EQ(Apply("count 12\r\n\r\n\n  speed\t1.5  \nflag 1\n"), 1);
  EXPECT_EQ(count, 12);
  EXPECT_EQ(speed, 1.5f);
  EXPECT_EQ(flag, 1u);
  EXPECT_EQ(Apply("sizex 800"), 1);  // no final line end
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 800);
  EXPECT_EQ(Apply(""), 1);
  EXPECT_EQ(TunablesApplyText(nullptr, 0), 0);
}

TEST_F(TunablesTest, WordAndNumberPersistFromLineToLine) {
  // A line with a word but no number keeps the last number.
  EXPECT_EQ(Apply("COUNT 5\nSPEED\nSPEED x\n"), 1);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(speed, 2.0f);  // 5, clamped to the maximum
}

TEST_F(TunablesTest, CommentsAndBlocks) {
  EXPECT_EQ(Apply("//COUNT 5\n/ SPEED 1.0\nCOUNT 6 // trailing\n"), 1);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(speed, 0.25f);

  // Nesting: two begins and one end leave the depth at 1.
  count = 0;
  EXPECT_EQ(Apply("COMMENTBEGIN\nCOMMENTBEGIN\nCOUNT 9\nCOMMENTEND\nCOUNT 8\n"), 1);
  EXPECT_EQ(count, 0);
  // An extra end at depth 0 stays at 0.
  EXPECT_EQ(Apply("commentend\ncommentend\nCOUNT 8\n"), 1);
  EXPECT_EQ(count, 8);
  // A blank line repeats the last line with a word: here a second begin.
  EXPECT_EQ(Apply("COMMENTBEGIN\n   \nCOMMENTEND\nCOUNT 4\nCOMMENTEND\nCOUNT 3\n"), 1);
  EXPECT_EQ(count, 3);
}

TEST_F(TunablesTest, BlankLineRepeatsTheLastSetting) {
  // The repeat is visible through the unknown hook: it sees the line twice.
  gUnknown.clear();
  TunableSetUnknownHook(RecordUnknown);
  EXPECT_EQ(Apply("LEVEL 2.5\nMYSTERY 4\n \t \nCOUNT 7\n"), 1);
  ASSERT_EQ(gUnknown.size(), 3u);
  EXPECT_EQ(gUnknown[0].name, "LEVEL");
  EXPECT_EQ(gUnknown[0].level, 3);
  EXPECT_EQ(gUnknown[1].name, "MYSTERY");
  EXPECT_EQ(gUnknown[1].level, 3);
  EXPECT_EQ(gUnknown[1].value, 4.0f);
  EXPECT_EQ(gUnknown[2].name, "MYSTERY");
  EXPECT_EQ(count, 7);
  TunableSetUnknownHook(nullptr);
}

TEST_F(TunablesTest, LineLengthLimit) {
  std::string ok = "COUNT 11" + std::string(250 - 8, ' ');
  ASSERT_EQ(ok.size(), 250u);
  EXPECT_EQ(Apply(ok + "\n"), 1);
  EXPECT_EQ(count, 11);
  std::string tooLong = "COUNT 12" + std::string(251 - 8, ' ');
  EXPECT_EQ(Apply("SPEED 1.75\n" + tooLong + "\nFLAG 1\n"), 0);
  EXPECT_EQ(speed, 1.75f);  // the line before took effect
  EXPECT_EQ(count, 11);
  EXPECT_EQ(flag, 7u);      // the lines after did not
}

TEST_F(TunablesTest, HostileText) {
  // An over-long word, NaN, infinities and huge numbers are plain values.
  std::string word(250, 'W');
  EXPECT_EQ(Apply(word + "\n" + word.substr(0, 240) + " 1e99999\nCOUNT nan\nSPEED -inf\nCOUNT 1e40\n"), 1);
  EXPECT_EQ(count, 10000);
  EXPECT_EQ(speed, 0.5f);
  // A NUL ends a line's readable text; the reader goes on after it.
  const char withNul[] = "COUNT 21\0junk\nSPEED 1.0\n";
  EXPECT_EQ(TunablesApplyText(withNul, sizeof withNul - 1), 1);
  EXPECT_EQ(count, 21);
  EXPECT_EQ(speed, 1.0f);
  const char nulFirst[] = "\0COUNT 5\nCOUNT 6\n";
  EXPECT_EQ(TunablesApplyText(nulFirst, sizeof nulFirst - 1), 1);
  EXPECT_EQ(count, 6);
}

TEST_F(TunablesTest, LoadReadsTheContainerFromTheWorkingFolderThenRes) {
  TempDir dir;
  ArchiveTableReset();
  EXPECT_EQ(TunablesLoad(), 0);  // none anywhere: nothing changes
  EXPECT_EQ(count, -3);
  EXPECT_EQ(speed, 0.25f);
  EXPECT_EQ(TunablesFileView().read, nullptr);
  EXPECT_EQ(TunablesFileView().damaged, nullptr);

  WriteFile("res.txt", std::string("count 44\r\nspeed 1.5\r\n"));
  std::filesystem::create_directories("RES");
  ASSERT_EQ(CDataSave("res.txt", "RES/Kestro.DAC", 0x1234u, 0), 1);
  EXPECT_EQ(TunablesLoad(), 1);
  EXPECT_EQ(count, 44);
  EXPECT_EQ(speed, 1.5f);

  // The working folder's file wins over RES.
  WriteFile("top.txt", std::string("count 45\n"));
  ASSERT_EQ(CDataSave("top.txt", "Kestro.DAC", 99u, 1), 1);
  EXPECT_EQ(TunablesLoad(), 1);
  EXPECT_EQ(count, 45);

  // A damaged container is passed over for RES, and the caller hears of it.
  std::vector<uint8_t> bytes = ReadFile("Kestro.DAC");
  bytes.back() ^= 0x55;
  WriteFile("Kestro.DAC", bytes);
  EXPECT_EQ(TunablesLoad(), 1);
  EXPECT_EQ(count, 44);
  EXPECT_STREQ(TunablesFileView().damaged, "Kestro.DAC");
  EXPECT_STREQ(TunablesFileView().read, "RES\\Kestro.DAC");

  // A too-long line inside the container.
  WriteFile("long.txt", "count 46\n" + std::string(300, 'x') + "\nspeed 2\n");
  ASSERT_EQ(CDataSave("long.txt", "Kestro.DAC", 5u, 0), 1);
  EXPECT_EQ(TunablesLoad(), 0);
  EXPECT_EQ(count, 46);
  EXPECT_EQ(speed, 1.5f);
  EXPECT_EQ(TunablesFileView().lineTooLong, 1);
  EXPECT_EQ(TunablesFileView().damaged, nullptr);
}
