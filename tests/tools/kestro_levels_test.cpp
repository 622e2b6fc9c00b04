/*
 * Runs the kestro-levels program on small scripts in a temporary folder and checks its exit status
 * and its text. The three levels of WriteSampleLevels supply the counts and times expected of the
 * listing, and Row picks one line of that listing by its first field. The table of bad inputs goes
 * through RunToolCases, after which the noise file is run once more to look at the bytes quoted
 * from it. Each test makes its TempDir first, since the scripts are written by relative path.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/tool_cases.h"

namespace {

const std::string kLevelsTool = std::string(KESTRO_TOOLS_DIR) + "/kestro-levels";

// The blank-separated fields of the output line whose first field is `first`.
std::vector<std::string> Row(const std::string& out, const std::string& first) {
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    // Splitting at runs of blanks keeps the comparison free of column widths: "0   -  1" gives the
    // fields 0, - and 1.
    for (std::string w; words >> w;) fields.push_back(w);
    if (!fields.empty() && fields[0] == first) return fields;
  }
  // No such line gives no fields, which fails a comparison with an expected row.
  return {};
}

using Fields = std::vector<std::string>;

// L0 only waits, L1 has a path, a sequence and three actions before ENDLEVEL, and L2 holds the
// LOOP that makes its time unlimited. Tests that rewrite L2 do so after this call.
void WriteSampleLevels() {
  WriteFile("RES/L0.SCC", std::string("ACTIONS\nWAIT 1\nENDLEVEL\n"));
  WriteFile("RES/L1.SCC", std::string("CPATHPOINTS 0 3 0 0 10 0 10 10\nCPATH 0 0 100 100 1 1\n"
                                      "CSEQUENCE 2\nFIRE\nENDCSEQUENCE\n"
                                      "ACTIONS\nADDUNIT 3 1 200 120 4\nWAIT 2\nMOVE 1 5 -5\nENDLEVEL\n"));
  WriteFile("RES/L2.SCC", std::string("ACTIONS\nLOOP 2000\nWAIT 1\nENDLEVEL\n"));
}

TEST(KestroLevels, ListsEveryLevelAndATotal) {
  TempDir dir;
  WriteSampleLevels();
  // The second entry is in lower case on purpose: it must find RES/L1.SCC and be listed under that
  // spelling.
  WriteFile("RES/list.scc", std::string("LEVEL RES\\L0.SCC\nBACKGROUND 0\n"
                                        "LEVEL res\\l1.scc\nBACKGROUND 0\nBOSSLEVEL\n"
                                        "LEVEL RES\\L2.SCC\nBACKGROUND 4\n"));
  std::string out;
  ASSERT_EQ(RunProgram({kLevelsTool, "RES/list.scc"}, &out), 0) << out;
  // index, file, wave, mission, boss, background, actions, paths, sequences, ms
  EXPECT_EQ(Row(out, "0"), (Fields{"0", "RES\\L0.SCC", "-", "-", "0", "0", "1", "0", "0", "1001"})) << out;
  // ENDLEVEL is not counted, so ADDUNIT, WAIT and MOVE make 3. The time is the waits in
  // milliseconds plus one: WAIT 2 gives 2001.
  EXPECT_EQ(Row(out, "1"), (Fields{"1", "RES\\L1.SCC", "1", "1", "1", "0", "3", "1", "1", "2001"})) << out;
  EXPECT_EQ(Row(out, "2"), (Fields{"2", "RES\\L2.SCC", "2", "1", "0", "4", "2", "0", "0", "unlimited"})) << out;
  // The sums are 1 + 3 + 2 = 6 records and 1001 + 2001 = 3002 ms; the unlimited level adds no time
  // and is counted apart.
  EXPECT_NE(out.find("total: 3 levels, 6 action records, 1 paths, 1 sequences, 3002 ms (1 levels unlimited)"),
            std::string::npos)
      << out;
}

TEST(KestroLevels, PrintsOneLevelsActions) {
  TempDir dir;
  WriteSampleLevels();
  WriteFile("list.scc", std::string("LEVEL RES\\L0.SCC\nLEVEL RES\\L1.SCC\n"));
  std::string out;
  ASSERT_EQ(RunProgram({kLevelsTool, "--actions", "1", "list.scc"}, &out), 0) << out;
  // ADDUNIT's last number, 4, is read as the bonus, while path and phase, absent from the script,
  // show as -1 and 0.
  for (const char* line : {"    0  WAITBALLSLOW", "    1  ADDUNIT          type=3 group=1 x=200 y=120 path=-1 phase=0 bonus=4",
                           "    2  WAIT             ms=2000 flag=0", "    3  MOVE             group=1 dx=5 dy=-5",
                           "    4  ENDLEVEL"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  // An index beyond the list is a failure, status 1; one that is no number is a usage error,
  // status 2.
  EXPECT_EQ(RunProgram({kLevelsTool, "--actions", "7", "list.scc"}, &out), 1) << out;
  EXPECT_EQ(RunProgram({kLevelsTool, "--actions", "x", "list.scc"}, &out), 2) << out;
}

TEST(KestroLevels, FailsNamingFileAndLine) {
  TempDir dir;
  WriteSampleLevels();
  std::string out;
  WriteFile("list.scc", std::string("LEVEL RES\\L0.SCC\nLEVEL RES\\MISSING.SCC\nLEVEL RES\\L2.SCC\n"));
  EXPECT_EQ(RunProgram({kLevelsTool, "list.scc"}, &out), 1);
  EXPECT_NE(out.find("list.scc:2: error:"), std::string::npos) << out;
  EXPECT_NE(out.find("RES\\MISSING.SCC"), std::string::npos) << out;

  // The bad word is in the level script, so the message must name that file and its third line,
  // not the list.
  WriteFile("RES/L2.SCC", std::string("ACTIONS\nWAIT 1\nMOVE 1 x 2\nENDLEVEL\n"));
  WriteFile("list.scc", std::string("LEVEL RES\\L2.SCC\n"));
  EXPECT_EQ(RunProgram({kLevelsTool, "list.scc"}, &out), 1);
  EXPECT_NE(out.find("RES\\L2.SCC:3: error: MOVE"), std::string::npos) << out;

  // Unknown keywords are reported but do not fail the check.
  WriteFile("RES/L2.SCC", std::string("ACTIONS\nWAIT 1\nNEWTHING 2\nENDLEVEL\n"));
  EXPECT_EQ(RunProgram({kLevelsTool, "list.scc"}, &out), 0) << out;
  EXPECT_NE(out.find("RES\\L2.SCC:3: warning: unknown ACTIONS keyword NEWTHING"), std::string::npos) << out;

  EXPECT_EQ(RunProgram({kLevelsTool, "nothing.scc"}, &out), 1);
  EXPECT_NE(out.find("nothing.scc"), std::string::npos) << out;
  EXPECT_EQ(RunProgram({kLevelsTool}, &out), 2);
}

TEST(KestroLevels, RefusesWhatIsNoLevelList) {
  TempDir dir;
  WriteSampleLevels();
  WriteFile("list.scc", std::string("LEVEL RES\\L0.SCC\n"));
  WriteFile("empty.scc", std::string());
  WriteFile("comments.scc", std::string("# no level here\n"));
  std::string noise;
  // The product is shifted before it is cut to a byte, so i = 1 gives 1979, byte 0xBB. The bytes
  // are the same in every run.
  for (int i = 0; i < 3000; ++i) noise += char(i * 7919 >> 2);
  WriteFile("noise.scc", noise);
  ASSERT_EQ(mkdir("folder", 0777), 0);
  RunToolCases("kestro-levels", {
      {{"--help"}, 0, ""},
      {{}, 2, "no LISTFILE given"},
      {{"--frobnicate", "list.scc"}, 2, "unknown option '--frobnicate'"},
      {{"--actions", "x", "list.scc"}, 2, "--actions needs a level index"},
      {{"none.scc"}, 1, "kestro-levels: none.scc: no such file"},
      {{"folder"}, 1, "folder: is a folder"},
      {{"empty.scc"}, 1, "empty.scc: empty file"},
      {{"comments.scc"}, 1, "comments.scc: no level in the list"},
      {{"noise.scc"}, 1, "noise.scc: no level in the list", false},
      {{"--actions", "7", "list.scc"}, 1, "list.scc: no level 7", false},
  });
  // The lines quoted from a file that is not a script stay printable.
  std::string out, err;
  EXPECT_EQ(RunProgram({ToolPath("kestro-levels"), "noise.scc"}, &out, &err), 1);
  // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above 0x7E.
  for (char c : err) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
}

}  // namespace
