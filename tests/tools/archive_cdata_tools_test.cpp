// The archive and CDATA tools, run as programs the way a data author does.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace {

const std::string kArchiveTool = std::string(KESTRO_TOOLS_DIR) + "/kestro-archive";
const std::string kCDataTool = std::string(KESTRO_TOOLS_DIR) + "/kestro-cdata";

int Tool(const std::vector<std::string>& args, std::string* out = nullptr) {
  std::string ignored;
  return RunProgram(args, out ? out : &ignored);
}

TEST(ArchiveTool, BuildListExtractRoundTrip) {
  TempDir dir;
  WriteFile("data/RES/TGA/TITLE.JPG", std::string("\xFF\xD8 picture", 10));
  WriteFile("data/RES/Kestro_L.SCC", "LEVEL ONE\n");
  WriteFile("data/list.txt", "; comment line\r\nRES\\TGA\\TITLE.JPG  \r\n\r\n RES\\SKIPPED\nRES\\Kestro_L.SCC\nRES\\MISSING.BIN\n");
  std::string out;
  // The builder reads names relative to the working folder, as the list spells them.
  ASSERT_EQ(chdir("data"), 0);
  ASSERT_EQ(Tool({kArchiveTool, "build", "../KESTRO.DAT", "list.txt"}, &out), 0) << out;
  EXPECT_NE(out.find("Adding RES\\TGA\\TITLE.JPG"), std::string::npos);
  EXPECT_NE(out.find("Can't read file 'RES\\MISSING.BIN'"), std::string::npos);
  ASSERT_EQ(chdir(".."), 0);

  ASSERT_EQ(Tool({kArchiveTool, "list", "KESTRO.DAT"}, &out), 0) << out;
  EXPECT_NE(out.find("RES\\TGA\\TITLE.JPG"), std::string::npos);
  EXPECT_NE(out.find("RES\\Kestro_L.SCC"), std::string::npos);
  EXPECT_EQ(out.find("SKIPPED"), std::string::npos);

  ASSERT_EQ(Tool({kArchiveTool, "extract", "KESTRO.DAT", "out"}, &out), 1) << "no such folder yet";
  ASSERT_EQ(mkdir("out", 0777), 0);
  ASSERT_EQ(Tool({kArchiveTool, "extract", "KESTRO.DAT", "out"}, &out), 0) << out;
  EXPECT_EQ(ReadFile("out/RES/TGA/TITLE.JPG"), ReadFile("data/RES/TGA/TITLE.JPG"));
  EXPECT_EQ(ReadFile("out/RES/Kestro_L.SCC"), ReadFile("data/RES/Kestro_L.SCC"));
  // A second extraction keeps what is there.
  WriteFile("out/RES/Kestro_L.SCC", "edited");
  ASSERT_EQ(Tool({kArchiveTool, "extract", "KESTRO.DAT", "out"}, &out), 0);
  EXPECT_NE(out.find("already exist : SKIPPING"), std::string::npos);
  EXPECT_EQ(ReadFile("out/RES/Kestro_L.SCC"), std::vector<uint8_t>({'e', 'd', 'i', 't', 'e', 'd'}));
}

TEST(ArchiveTool, ExtractRefusesNamesThatEscapeTheFolder) {
  TempDir dir;
  WriteFile("evil.txt", "up");
  WriteFile("w/C:/drive.txt", "drive");
  WriteFile("w/ok.txt", "fine");
  std::string abs = dir.path() + "/evil.txt";
  WriteFile("w/list.txt", "..\\evil.txt\n" + abs + "\nC:\\drive.txt\nok.txt\n");
  ASSERT_EQ(chdir("w"), 0);
  std::string out;
  ASSERT_EQ(Tool({kArchiveTool, "build", "../evil.dat", "list.txt"}, &out), 0) << out;
  ASSERT_EQ(chdir(".."), 0);
  ASSERT_EQ(mkdir("x", 0777), 0);
  ASSERT_EQ(mkdir("x/y", 0777), 0);
  ASSERT_EQ(Tool({kArchiveTool, "extract", "evil.dat", "x/y"}, &out), 0) << out;
  EXPECT_NE(out.find("\"..\""), std::string::npos) << out;
  EXPECT_NE(out.find("an absolute path"), std::string::npos) << out;
  EXPECT_NE(out.find("a drive letter"), std::string::npos) << out;
  EXPECT_FALSE(FileExists("x/evil.txt"));
  EXPECT_TRUE(FileExists("x/y/ok.txt"));
}

TEST(ArchiveTool, WrongArgumentsAndMissingFiles) {
  TempDir dir;
  std::string out;
  EXPECT_EQ(Tool({kArchiveTool}, &out), 2);
  EXPECT_NE(out.find("usage: kestro-archive"), std::string::npos);
  EXPECT_EQ(Tool({kArchiveTool, "frobnicate", "x"}, &out), 2);
  EXPECT_EQ(Tool({kArchiveTool, "list", "none.dat"}, &out), 1);
  EXPECT_NE(out.find("none.dat"), std::string::npos);
  EXPECT_EQ(Tool({kArchiveTool, "build", "a.dat", "nolist.txt"}, &out), 1);
  EXPECT_NE(out.find("nolist.txt"), std::string::npos);
  EXPECT_FALSE(FileExists("a.dat"));
}

TEST(CDataTool, PackUnpackAndRefusals) {
  TempDir dir;
  WriteFile("in.txt", "BonusProb0 0.5\n");
  std::string out;
  for (const char* method : {"1", "65537"}) {
    ASSERT_EQ(Tool({kCDataTool, "pack", "in.txt", "in.dac", "--method", method}, &out), 0) << out;
    ASSERT_EQ(Tool({kCDataTool, "unpack", "in.dac", "back.txt"}, &out), 0) << out;
    EXPECT_EQ(ReadFile("back.txt"), ReadFile("in.txt"));
  }
  std::vector<uint8_t> bytes = ReadFile("in.dac");
  bytes.back() ^= 0x40;
  WriteFile("bad.dac", bytes);
  EXPECT_EQ(Tool({kCDataTool, "unpack", "bad.dac", "x.txt"}, &out), 1);
  EXPECT_NE(out.find("CRC"), std::string::npos) << out;
  WriteFile("plain.dac", "not a container at all");
  EXPECT_EQ(Tool({kCDataTool, "unpack", "plain.dac", "x.txt"}, &out), 1);
  EXPECT_NE(out.find("magic"), std::string::npos) << out;
  EXPECT_EQ(Tool({kCDataTool, "pack", "in.txt", "o.dac", "--method", "2"}, &out), 2);
  EXPECT_EQ(Tool({kCDataTool, "pack", "none.txt", "o.dac"}, &out), 1);
  EXPECT_NE(out.find("none.txt"), std::string::npos);
  EXPECT_EQ(Tool({kCDataTool, "unpack"}, &out), 2);
}

}  // namespace
