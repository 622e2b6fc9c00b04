// The kestro-decode tool: output sizes, the information line, failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "audio/mpeg_test_util.h"
#include "core/keys.h"

using namespace mpegtest;

namespace {

std::string Tool() { return std::string(KESTRO_TOOLS_DIR) + "/kestro-decode"; }

// Runs the tool through the shell and returns its exit code, or -1 if the shell did not exit
// normally. Error output passes through a temporary file named by process id. The arguments are
// not quoted, so paths must hold no spaces.
int RunTool(const std::string& args, std::string* err) {
  std::string errPath = std::filesystem::temp_directory_path() / ("kd_err_" + std::to_string(::getpid()));
  int rc = std::system((Tool() + " " + args + " 2>" + errPath).c_str());
  std::ifstream f(errPath);
  err->assign(std::istreambuf_iterator<char>(f), {});
  std::filesystem::remove(errPath);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace

TEST(KestroDecodeTool, DecodesPlainAndScrambledStreams) {
  if (!std::filesystem::exists(Tool())) GTEST_SKIP() << "kestro-decode not built";
  auto tmp = std::filesystem::temp_directory_path() / ("kd_" + std::to_string(::getpid()));
  std::filesystem::create_directories(tmp);
  std::vector<uint8_t> s;
  for (int i = 0; i < 5; ++i) Append(s, Frame(Header(1, 2, 10, 1, 0)));
  {
    // Both streams close at the end of this block, which flushes the files before the tool reads
    // them.
    std::ofstream a(tmp / "in.mp2", std::ios::binary), b(tmp / "in.wac", std::ios::binary);
    for (uint8_t c : s) {
      a.put(char(c));
      // XOR with the same key restores the byte, so --wac has to yield the plain stream again.
      b.put(char(c ^ keys::SoundXorKey));
    }
  }
  std::string err;
  ASSERT_EQ(RunTool((tmp / "in.mp2").string() + " " + (tmp / "o16").string(), &err), 0) << err;
  EXPECT_NE(err.find("rate 48000 channels 2 layer 2 version MPEG-1 frames 5"), std::string::npos) << err;
  // 5 frames of 1152 samples on 2 channels are 11520 values: 23040 bytes as 16-bit samples, 46080
  // as floats below.
  EXPECT_EQ(std::filesystem::file_size(tmp / "o16"), 5u * 2304u * 2u);
  ASSERT_EQ(RunTool((tmp / "in.wac").string() + " " + (tmp / "o32").string() + " --wac --f32", &err), 0) << err;
  EXPECT_EQ(std::filesystem::file_size(tmp / "o32"), 5u * 2304u * 4u);
  // The scrambled file read as plain bytes holds no frame.
  EXPECT_NE(RunTool((tmp / "in.wac").string() + " " + (tmp / "o").string(), &err), 0);
  EXPECT_NE(err.find("no MPEG audio frame"), std::string::npos) << err;
  EXPECT_NE(RunTool("", &err), 0);
  std::filesystem::remove_all(tmp);
}
