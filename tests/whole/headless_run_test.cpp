// The whole program through kestro-headless on the sample data set: the
// demo run twice with the same digests and the score file as the demo found
// it, DATA_DIR untouched, screenshots and scripted input, and a played game
// on each skill reaching the second mission of wave 1. Skipped when the
// sample data has not been built.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kTool = fs::path(KESTRO_TOOLS_DIR) / "kestro-headless";
const fs::path kData = fs::path(KESTRO_TOOLS_DIR) / ".." / "data";

bool HaveData() { return fs::exists(kData / "KESTRO.DAT"); }

struct Result {
  int status;
  std::string out, err;
};

Result RunTool(std::vector<std::string> args) {
  args.insert(args.begin(), kTool.string());
  args.push_back(fs::canonical(kData).string());
  Result r{};
  r.status = RunProgram(args, &r.out, &r.err);
  return r;
}

// The word that follows the first occurrence of a key ("after=" gives the
// hash or "none" written after it).
std::string Field(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return std::string();
  size_t end = at + key.size();
  while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
  return text.substr(at + key.size(), end - at - key.size());
}

// 1 when every per-second line of the text shows the screen given.
bool EverySecondOnScreen(const std::string& text, const std::string& screen) {
  size_t at = 0;
  while ((at = text.find("second t=", at)) != std::string::npos) {
    const size_t field = text.find(" screen=", at);
    const size_t eol = text.find('\n', at);
    if (field == std::string::npos || field > eol) return false;
    if (Field(text.substr(field, eol - field), " screen=") != screen) return false;
    at = eol;
  }
  return true;
}

// Every file of the folder with its size and time of change.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Listing(const fs::path& dir) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().string()] = {e.file_size(), e.last_write_time()};
  return files;
}

TEST(HeadlessRun, DemoRunsTheSameTwiceAndLeavesTheScoreFileAsItFoundIt) {
  if (!HaveData()) GTEST_SKIP() << "no sample data in " << kData;
  TempDir dir;
  const auto before = Listing(kData);
  const std::string shot = dir.path() + "/demo.png";
  const Result a = RunTool({"--shot", "25000:" + shot});
  const Result b = RunTool({});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.out, b.out);  // the screenshot changes nothing either

  // The run's course: the menu, the demo starting and ending by itself
  // (not by the limit), the menu again, and the digests of every second.
  EXPECT_NE(a.out.find("demo starts"), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("demo ends"), std::string::npos);
  EXPECT_NE(a.out.find("main menu"), std::string::npos);
  const std::string start = Field(a.out, "demo starts t=");
  const std::string end = Field(a.out, "demo ends t=");
  ASSERT_FALSE(start.empty());
  ASSERT_FALSE(end.empty());
  EXPECT_GE(std::stol(start), 15000);
  EXPECT_GT(std::stol(end) - std::stol(start), 30000);
  EXPECT_LT(std::stol(end) - std::stol(start), 60000);
  // The demo stays the demo to its end, through a new wave too: no second
  // in between shows another screen.
  const size_t from = a.out.find("demo starts"), to = a.out.find("demo ends");
  const std::string during = a.out.substr(from, to - from);
  EXPECT_NE(during.find(" screen=5 "), std::string::npos);
  EXPECT_TRUE(EverySecondOnScreen(during, "5")) << during;
  EXPECT_GE(std::count(a.out.begin(), a.out.end(), '\n'), std::stol(end) / 1000);
  EXPECT_NE(a.out.find("\nfinal t="), std::string::npos);

  const std::string atDemo = Field(a.out, "at-demo=");
  EXPECT_EQ(atDemo.size(), 16u) << "the demo saves the score file as it starts";
  EXPECT_EQ(Field(a.out, "after="), atDemo);

  // The screenshot: a PNG of the 800 x 600 screen.
  const std::vector<uint8_t> png = ReadFile(shot);
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  EXPECT_EQ((png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19]), 800);
  EXPECT_EQ((png[20] << 24 | png[21] << 16 | png[22] << 8 | png[23]), 600);

  EXPECT_EQ(Listing(kData), before) << "DATA_DIR was written";
}

TEST(HeadlessRun, ScriptedInputDrivesTheRun) {
  if (!HaveData()) GTEST_SKIP() << "no sample data in " << kData;
  TempDir dir;
  // The start-up picture dismissed, the mouse moved now and then (which
  // keeps the demo away), and the window closed in the main menu.
  std::string script = "# menu only\n500 key 0x20\n";
  for (int t = 1000; t < 20000; t += 4000) script += std::to_string(t) + " move 100 " + std::to_string(t / 100) + "\n";
  script += "21000 close\n";
  WriteFile("menu.txt", script);
  const Result r = RunTool({"--script", dir.path() + "/menu.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("demo starts"), std::string::npos) << "mouse movement keeps the demo away";
  EXPECT_NE(r.out.find("second t=21000 screen=1"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("second t=22000"), std::string::npos) << "the close ends the run";

  // A script that never ends the run meets the limit: a failed run, not a
  // hang.
  WriteFile("open.txt", "500 key 0x20\n");
  const Result open = RunTool({"--script", dir.path() + "/open.txt", "--limit", "3"});
  EXPECT_EQ(open.status, 1);
  EXPECT_NE(open.err.find("still running after 3 s"), std::string::npos) << open.err;

  WriteFile("bad.txt", "500 key 0x20\n600 jump 3 4\n");
  const Result bad = RunTool({"--script", dir.path() + "/bad.txt"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "kestro-headless: " + dir.path() + "/bad.txt: line 2 does not read\n");
  EXPECT_TRUE(bad.out.empty());
}

class HeadlessPlay : public testing::TestWithParam<int> {};

TEST_P(HeadlessPlay, ReachesTheSecondMissionOfWaveOneAndLosesALife) {
  if (!HaveData()) GTEST_SKIP() << "no sample data in " << kData;
  const Result r = RunTool({"--play", std::to_string(GetParam()), "--limit", "400"});
  EXPECT_EQ(r.status, 0) << r.err << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
  EXPECT_NE(r.out.find("skill=" + std::to_string(GetParam())), std::string::npos);
  EXPECT_NE(r.out.find("mission t="), std::string::npos);
  EXPECT_NE(r.out.find(" wave=1/2 "), std::string::npos);
  EXPECT_NE(r.out.find("life lost"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EverySkill, HeadlessPlay, testing::Range(0, 5));

// Each wave started as its thumbnail on the wave-select screen starts it,
// played by the ball-following script with lost lives given back: no crash
// and no hang, and its missions end. The last wave is played through to the
// won game and its name entry.
struct WaveCase {
  int wave;
  int missions;  // 0: the whole wave
};

void PrintTo(const WaveCase& c, std::ostream* os) { *os << "wave " << c.wave << " missions " << c.missions; }

class HeadlessWave : public testing::TestWithParam<WaveCase> {};

TEST_P(HeadlessWave, PlaysItsMissionsToTheirEnd) {
  if (!HaveData()) GTEST_SKIP() << "no sample data in " << kData;
  const WaveCase c = GetParam();
  const std::string wave = std::to_string(c.wave);
  std::vector<std::string> args = {"--play", "1", "--wave", wave, "--keep-lives", "--limit", "700"};
  if (c.missions) args.insert(args.end(), {"--missions", std::to_string(c.missions)});
  const Result r = RunTool(args);
  EXPECT_EQ(r.status, 0) << r.err << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
  EXPECT_NE(r.out.find("new game t="), std::string::npos);
  EXPECT_NE(r.out.find(" wave=" + wave + "/1 "), std::string::npos) << "the start is at the wave's first mission";
  if (c.missions) {
    EXPECT_NE(r.out.find("missions done"), std::string::npos);
    EXPECT_NE(r.out.find(" wave=" + wave + "/" + std::to_string(c.missions + 1) + " "), std::string::npos);
  } else {
    EXPECT_NE(r.out.find(" wave=" + wave + "/4 "), std::string::npos) << "the boss mission";
    EXPECT_NE(r.out.find("wave done"), std::string::npos);
    EXPECT_NE(r.out.find("high score entry"), std::string::npos) << "the game is won";
    const size_t last = r.out.find("\nfinal t=");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(Field(r.out.substr(last), " screen="), "1") << "back in the main menu";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWave, HeadlessWave,
                         testing::Values(WaveCase{1, 1}, WaveCase{2, 1}, WaveCase{3, 1}, WaveCase{4, 1},
                                         WaveCase{5, 1}, WaveCase{6, 1}, WaveCase{7, 1}, WaveCase{8, 1},
                                         WaveCase{9, 0}),
                         [](const testing::TestParamInfo<WaveCase>& info) {
                           return "Wave" + std::to_string(info.param.wave);
                         });

}  // namespace
