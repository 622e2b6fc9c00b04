// kestro-decode: plain and scrambled streams, the information line with -v,
// and a table of bad inputs and outputs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "tools/tool_cases.h"
#include "support/reference_data.h"

namespace {

constexpr uint8_t kSoundKey = 0xA7;  // the game's sound key

// Frames of silence: MPEG-1 Layer II, 160 kbit/s, 48 kHz, stereo, 480 bytes.
std::vector<uint8_t> Stream(int frames) {
  std::vector<uint8_t> s;
  for (int f = 0; f < frames; ++f) {
    const uint8_t header[4] = {0xFF, 0xFD, 0x94, 0x00};
    s.insert(s.end(), header, header + 4);
    s.insert(s.end(), 476, 0);
  }
  return s;
}

std::vector<uint8_t> Scrambled(std::vector<uint8_t> s) {
  for (uint8_t& b : s) b ^= kSoundKey;
  return s;
}

TEST(KestroDecode, DecodesPlainAndScrambledStreams) {
  TempDir dir;
  WriteFile("in.mp2", Stream(40));
  WriteFile("in.wac", Scrambled(Stream(40)));
  std::string out, err;
  ASSERT_EQ(RunProgram({ToolPath("kestro-decode"), "in.mp2", "o16"}, &out, &err), 0) << err;
  EXPECT_EQ(out + err, "") << "quiet without -v";
  EXPECT_EQ(ReadFile("o16").size(), 40u * 2304u * 2u);
  ASSERT_EQ(RunProgram({ToolPath("kestro-decode"), "-v", "in.wac", "o32", "--wac", "--f32"}, &out, &err), 0) << err;
  EXPECT_NE(out.find("rate 48000 channels 2 layer 2 version MPEG-1 frames 40"), std::string::npos) << out;
  EXPECT_EQ(ReadFile("o32").size(), 40u * 2304u * 4u);
  // Decoding again over an existing output replaces it.
  ASSERT_EQ(RunProgram({ToolPath("kestro-decode"), "in.mp2", "o32"}, &out, &err), 0) << err;
  EXPECT_EQ(ReadFile("o32").size(), 40u * 2304u * 2u);
}

// The 16-bit output is the float output rounded to nearest, halves up, and
// clamped: checked on a real stream, whose samples take every kind of value.
TEST(KestroDecode, SixteenBitOutputIsTheRoundedFloatOutput) {
  const std::string stream = std::string(KESTRO_TESTDATA_DIR) + "/mpeg/l3-he_44khz.bit";
  NEED_CONFORMANCE_STREAMS(std::filesystem::exists(stream));
  TempDir dir;
  std::string out, err;
  ASSERT_EQ(RunProgram({ToolPath("kestro-decode"), stream, "o16"}, &out, &err), 0) << err;
  ASSERT_EQ(RunProgram({ToolPath("kestro-decode"), stream, "o32", "--f32"}, &out, &err), 0) << err;
  const std::vector<uint8_t> a = ReadFile("o16"), b = ReadFile("o32");
  ASSERT_EQ(a.size() * 2, b.size());
  ASSERT_GT(a.size(), 100000u);
  for (size_t i = 0; i < a.size() / 2; ++i) {
    float f;
    std::memcpy(&f, &b[4 * i], 4);  // little-endian, like the host
    double x = std::floor(double(f) * 32768.0 + 0.5);
    x = x > 32767.0 ? 32767.0 : x < -32768.0 ? -32768.0 : x;
    const int16_t got = int16_t(uint16_t(a[2 * i] | a[2 * i + 1] << 8));
    ASSERT_EQ(got, int16_t(x)) << "sample " << i << " float " << f;
  }
}

TEST(KestroDecode, RefusesBadInputsAndOutputsAndLeavesNoOutput) {
  TempDir dir;
  WriteFile("in.mp2", Stream(40));
  WriteFile("in.wac", Scrambled(Stream(40)));
  WriteFile("empty.mp2", std::vector<uint8_t>{});
  WriteFile("junk.bin", std::vector<uint8_t>(5000, 0x33));
  ASSERT_EQ(mkdir("folder", 0777), 0);
  ASSERT_EQ(mkfifo("pipe", 0666), 0);  // stands for a device file
  const std::vector<uint8_t> input = ReadFile("in.mp2");
  RunToolCases("kestro-decode", {
      {{"--help"}, 0, ""},
      {{}, 2, "IN and OUT"},
      {{"in.mp2"}, 2, "IN and OUT"},
      {{"in.mp2", "out", "extra"}, 2, "unexpected argument"},
      {{"--frobnicate", "in.mp2", "out"}, 2, "unknown option"},
      {{"none.mp2", "out"}, 1, "kestro-decode: none.mp2: no such file"},
      {{"folder", "out"}, 1, "folder: is a folder"},
      {{"empty.mp2", "out"}, 1, "empty.mp2: empty file"},
      {{"junk.bin", "out"}, 1, "junk.bin: no MPEG audio frame found"},
      {{"in.mp2", "in.mp2"}, 1, "in.mp2: is the input file"},
      {{"in.mp2", "./in.mp2"}, 1, "is the input file"},
      {{"in.mp2", "nofolder/out"}, 1, "no such folder 'nofolder'"},
      {{"in.mp2", "folder"}, 1, "folder: is a folder"},
      {{"in.mp2", "pipe"}, 1, "pipe: exists and is not a regular file"},
      {{"in.mp2", "out", "--wac"}, 1, "leave out --wac"},
      {{"in.wac", "out"}, 1, "add --wac"},
  });
  EXPECT_FALSE(FileExists("out"));
  EXPECT_FALSE(FileExists("nofolder"));
  EXPECT_EQ(ReadFile("in.mp2"), input);
  // Nor a temporary file beside the outputs.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(".")) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"empty.mp2", "folder", "in.mp2", "in.wac", "junk.bin", "pipe"}));
}

}  // namespace
