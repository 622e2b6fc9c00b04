// The helper scripts, run on fakes of what they drive: the fuzz runner
// keeps to JOBS harnesses at once, and the decoder benchmark checks that
// both programs decoded the same samples before it compares their times.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void WriteProgram(const std::string& path, const std::string& text) {
  WriteFile(path, text);
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

// The most lines "+" still open at once in a log of "+" (start) and "-" (end).
int MostAtOnce(const std::vector<uint8_t>& log) {
  int now = 0, most = 0;
  for (uint8_t c : log) {
    if (c == '+') most = std::max(most, ++now);
    if (c == '-') --now;
  }
  return most;
}

TEST(RunFuzzers, NeverMoreThanJobsHarnessesAtOnce) {
  TempDir dir;
  fs::create_directories("root/scripts");
  fs::copy_file(KESTRO_SOURCE_DIR "/scripts/run-fuzzers", "root/scripts/run-fuzzers");
  for (const char* name : {"a", "b", "c", "d", "e"})
    WriteProgram(std::string("root/build/fuzz/fuzz/fuzz_") + name,
                 "#!/bin/sh\necho + >>\"$LOG\"; sleep 0.2; echo - >>\"$LOG\"\n"
                 "echo 'stat::number_of_executed_units: 7'\n");
  const std::string log = dir.path() + "/log";
  std::string out;
  ASSERT_EQ(RunProgram({"/usr/bin/env", "JOBS=2", "LOG=" + log, "bash", "root/scripts/run-fuzzers", "1"}, &out), 0)
      << out;
  EXPECT_NE(out.find("fuzz: 5 passed, 0 failed"), std::string::npos) << out;
  EXPECT_EQ(MostAtOnce(ReadFile(log)), 2);
  EXPECT_EQ(RunProgram({"/usr/bin/env", "JOBS=many", "bash", "root/scripts/run-fuzzers", "1"}, &out), 2);
}

// Fakes that turn every input byte into 16 output bytes (8000 Hz mono:
// a 1000-byte stream is a second); the mpg123 one gives DROP bytes less.
TEST(BenchDecodeTool, ChecksThatBothDecodedTheSameSamples) {
  TempDir dir;
  WriteProgram("build/tools/kestro-decode",
               "#!/bin/sh\n[ \"$1\" = -v ] && { shift; echo 'rate 8000 channels 1 layer 1 version MPEG-1 frames 9'; }\n"
               "head -c $(( $(stat -c %s \"$1\") * 16 )) /dev/zero >\"$2\"\n");
  WriteProgram("bin/mpg123", "#!/bin/sh\nhead -c $(( $(stat -c %s \"$3\") * 16 - DROP )) /dev/zero\n");
  WriteFile("testdata/mpeg/l1-fl1.bit", std::string(1000, 'x'));
  const struct {
    const char* drop;
    int status;
    const char* note;  // "" for none
  } kCases[] = {
      {"0", 0, ""},
      {"4608", 0, "note: l1-fl1: ours decoded 528000 samples, mpg123 525696 (2304 apart: 2 frames"},
      {"105600", 1, "note: l1-fl1: the two decoded different material: not comparable"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.drop);
    std::string out;
    const int status = RunProgram({"/usr/bin/env", "PATH=" + dir.path() + "/bin:" + std::getenv("PATH"),
                                   std::string("DROP=") + c.drop, "KESTRO_TESTDATA_DIR=" + dir.path() + "/testdata",
                                   "BENCH_CORE=0", "bash", KESTRO_SOURCE_DIR "/scripts/bench-decode-tool",
                                   dir.path() + "/build", "1"},
                                  &out);
    EXPECT_EQ(status, c.status) << out;
    EXPECT_NE(out.find("l1-fl1         66.0"), std::string::npos) << out;
    if (*c.note)
      EXPECT_NE(out.find(c.note), std::string::npos) << out;
    else
      EXPECT_EQ(out.find("note:"), std::string::npos) << out;
  }
}

}  // namespace
