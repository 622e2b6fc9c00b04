// What every data tool shares: --help on standard output, an unknown option
// a usage error, the README's table naming each tool with the options its
// --help lists; and the run tool's and the data generator's own usage errors
// and failures, which follow the same rules.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "tools/tool_cases.h"

namespace fs = std::filesystem;

namespace {

// Every kestro-* program of the build's tools folder.
std::vector<std::string> Tools() {
  std::vector<std::string> names;
  // The order of a directory iterator is unspecified, hence the sort below.
  for (const auto& e : fs::directory_iterator(KESTRO_TOOLS_DIR)) {
    const std::string name = e.path().filename().string();
    // The prefix and the execute permission together keep other build products out of the list.
    if (e.is_regular_file() && name.rfind("kestro-", 0) == 0 && access(e.path().c_str(), X_OK) == 0)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every "--name" of a text but --help and --verbose, which every tool takes.
std::set<std::string> LongOptions(const std::string& text) {
  std::set<std::string> found;
  // The search resumes just past the two dashes, not past the name, and the set drops repeats.
  for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    size_t end = at + 2;
    // A lower-case letter must follow, so a table rule such as "-----" or a lone "--" yields
    // nothing. The cast matters because islower is undefined for negative values, which bytes
    // beyond ASCII may be.
    if (end >= text.size() || !std::islower(static_cast<unsigned char>(text[end]))) continue;
    while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) ||
                                 std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '-'))
      ++end;
    // The name ends at the first character that is not a lower-case letter, digit or dash:
    // "--play=N" gives "--play".
    found.insert(text.substr(at, end - at));
  }
  found.erase("--help");
  found.erase("--verbose");
  return found;
}

// The README's tools table: each tool's rows ("| `kestro-name ..."), joined.
std::map<std::string, std::string> ReadmeRows() {
  // A README that does not open gives an empty map, and the test then fails at its first tool for
  // want of a row.
  std::ifstream in(KESTRO_SOURCE_DIR "/README.md");
  std::map<std::string, std::string> rows;
  std::string line;
  const std::string start = "| `kestro-";
  while (std::getline(in, line)) {
    if (line.rfind(start, 0) != 0) continue;
    // The name begins at offset 3, after bar, blank and backquote. In "| `kestro-decode IN OUT`"
    // the blank at 16 ends it, and the key is the 13 characters "kestro-decode".
    const size_t end = line.find_first_of(" `", 3);
    // Rows of one tool are joined, so its options may be spread over several of them.
    rows[line.substr(3, end - 3)] += line + "\n";
  }
  return rows;
}

TEST(ToolConvention, HelpUnknownOptionsAndTheReadmeTable) {
  const std::vector<std::string> tools = Tools();
  // Without a minimum, a wrong or empty tools folder would pass, as the loop would have nothing to
  // check.
  ASSERT_GE(tools.size(), 6u);
  const std::map<std::string, std::string> rows = ReadmeRows();
  for (const std::string& name : tools) {
    SCOPED_TRACE(name);
    std::string out, err;
    ASSERT_EQ(RunProgram({ToolPath(name), "--help"}, &out, &err), 0);
    EXPECT_EQ(out.rfind("usage: " + name, 0), 0u) << out;
    EXPECT_EQ(err, "");
    // The valid -v comes first, so the message must name the second option and not merely the
    // first argument.
    ASSERT_EQ(RunProgram({ToolPath(name), "-v", "--no-such-option"}, &out, &err), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err.rfind(name + ": unknown option '--no-such-option'\nusage: " + name, 0), 0u) << err;

    const auto row = rows.find(name);
    // This must stop the test, because the row is dereferenced below.
    ASSERT_NE(row, rows.end()) << "no row in README.md's tools table";
    std::string help;
    // The help is fetched again because the run with the unknown option has overwritten out.
    RunProgram({ToolPath(name), "--help"}, &help, &err);
    // The sets must be equal, so an option fails the test whether only the README or only --help
    // has it.
    EXPECT_EQ(LongOptions(row->second), LongOptions(help)) << "README row:\n" << row->second << "--help:\n" << help;
  }
}

TEST(ToolConvention, HeadlessUsageAndFailures) {
  TempDir dir;
  ASSERT_EQ(mkdir("empty", 0777), 0);
  WriteFile("game/KESTRO.DAT", "stands for the data");
  WriteFile("bad.txt", "500 key 0x20\n600 jump 3 4\n");
  // Several values lie just past their range: skill 5 of 0..4 and wave 10 of 1..9. Rows with
  // status 2 are also checked for the usage text, those with status 1 for a single line.
  RunToolCases("kestro-headless", {
      {{}, 2, "no DATA_DIR given"},
      {{"game", "more"}, 2, "unexpected argument 'more'"},
      {{"--play"}, 2, "option '--play' needs a value"},
      {{"--play", "5", "game"}, 2, "--play takes a skill 0..4"},
      {{"--wave", "2", "game"}, 2, "--wave and --keep-lives go with --play"},
      {{"--play", "1", "--wave", "10", "game"}, 2, "--wave takes a wave 1..9"},
      {{"--play", "1", "--missions", "1", "game"}, 2, "--missions goes with --wave"},
      {{"--shot", "soon:x.png", "game"}, 2, "--shot takes MS:FILE.png"},
      {{"--keep=yes", "game"}, 2, "option '--keep' takes no value"},
      {{"--mode", "640x480x12", "game"}, 2, "--mode takes WxHxBITS"},
      {{"nowhere"}, 1, "kestro-headless: nowhere: no such folder"},
      {{"empty"}, 1, "kestro-headless: empty: no KESTRO.DAT in it"},
      {{"--script", "none.txt", "game"}, 1, "kestro-headless: none.txt: no such file"},
      {{"--script", "bad.txt", "game"}, 1, "kestro-headless: bad.txt: line 2 does not read"},
      {{"--shot", "100:nowhere/x.png", "game"}, 1, "no such folder"},
      {{"--frame-hashes", "empty", "game"}, 1, "empty: is a folder"},
  });
}

TEST(ToolConvention, DataGeneratorUsageAndRefusedFolders) {
  TempDir dir;
  ASSERT_EQ(mkdir("src", 0777), 0);
  // A second name for the same folder: the tool must see that link/out lies in src although the
  // two paths share no text.
  ASSERT_EQ(symlink("src", "link"), 0);
  WriteFile("file", "not a folder");
  // The output folder need not exist to be refused: src/out/deeper is inside the source by its
  // path alone.
  RunToolCases("kestro-mkdata", {
      {{}, 2, "SOURCE_DIR and OUT_DIR are needed"},
      {{"src"}, 2, "SOURCE_DIR and OUT_DIR are needed"},
      {{"--sheets"}, 2, "option '--sheets' needs a value"},
      {{"--loose=1", "src", "out"}, 2, "option '--loose' takes no value"},
      {{"nosrc", "out"}, 1, "kestro-mkdata: nosrc: not a folder"},
      {{"src", "src"}, 1, "kestro-mkdata: src: is the source folder or lies inside it"},
      {{"src", "src/"}, 1, "is the source folder or lies inside it"},
      {{"src", "src/out/deeper"}, 1, "kestro-mkdata: src/out/deeper: is the source folder or lies inside it"},
      {{"src", "link/out"}, 1, "is the source folder or lies inside it"},
      {{"link", "./src/../src"}, 1, "is the source folder or lies inside it"},
      {{"src", "file"}, 1, "kestro-mkdata: file: not a folder"},
  });
  // The refusals must come before any output folder is made, or src/out would be left here.
  EXPECT_TRUE(fs::is_empty("src"));
}

}  // namespace
