// The archive and CDATA tools, run as programs the way a data author does.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tools/tool_cases.h"

namespace {

// The tests below move into a temporary folder before they run anything, so KESTRO_TOOLS_DIR has
// to be an absolute path for the programs to be found.
const std::string kArchiveTool = std::string(KESTRO_TOOLS_DIR) + "/kestro-archive";
const std::string kCDataTool = std::string(KESTRO_TOOLS_DIR) + "/kestro-cdata";

// Returns the exit status. Output and error text arrive together in one string, so a test can look
// for a complaint without knowing which stream carried it. Without a string from the caller the
// text goes to a local and is dropped.
int Tool(const std::vector<std::string>& args, std::string* out = nullptr) {
  std::string ignored;
  return RunProgram(args, out ? out : &ignored);
}

TEST(ArchiveTool, BuildListExtractRoundTrip) {
  TempDir dir;
  // The length 10 counts the two high bytes, the blank and the seven letters; bytes above 0x7F
  // show that contents pass through as binary.
  WriteFile("data/RES/TGA/TITLE.JPG", std::string("\xFF\xD8 picture", 10));
  WriteFile("data/RES/Kestro_L.SCC", "LEVEL ONE\n");
  // One list holds the forms the parser must cope with: a ";" comment, CRLF and LF endings, blanks
  // after a name, an empty line, a line starting with a blank, and a name with no file behind it.
  WriteFile("data/list.txt", "; comment line\r\nRES\\TGA\\TITLE.JPG  \r\n\r\n RES\\SKIPPED\nRES\\Kestro_L.SCC\nRES\\MISSING.BIN\n");
  std::string out;
  // The builder reads names relative to the working folder, as the list spells them.
  // A listed file that cannot be read fails the build, which then writes nothing.
  ASSERT_EQ(chdir("data"), 0);
  ASSERT_EQ(Tool({kArchiveTool, "build", "../KESTRO.DAT", "list.txt"}, &out), 1) << out;
  EXPECT_NE(out.find("kestro-archive: ../KESTRO.DAT: Can't read file 'RES\\MISSING.BIN'"), std::string::npos) << out;
  EXPECT_FALSE(FileExists("../KESTRO.DAT"));
  // RES\SKIPPED is still listed and no such file exists, so status 0 below proves that a line
  // starting with a blank is ignored, not looked up.
  WriteFile("list.txt", "; comment line\r\nRES\\TGA\\TITLE.JPG  \r\n\r\n RES\\SKIPPED\nRES\\Kestro_L.SCC\n");
  ASSERT_EQ(Tool({kArchiveTool, "-v", "build", "../KESTRO.DAT", "list.txt"}, &out), 0) << out;
  EXPECT_NE(out.find("Adding RES\\TGA\\TITLE.JPG"), std::string::npos);
  // KESTRO.DAT exists by now, so this also shows that a build may replace an earlier archive.
  ASSERT_EQ(Tool({kArchiveTool, "build", "../KESTRO.DAT", "list.txt"}, &out), 0) << out;
  EXPECT_EQ(out, "") << "quiet without -v";
  ASSERT_EQ(chdir(".."), 0);

  ASSERT_EQ(Tool({kArchiveTool, "list", "KESTRO.DAT"}, &out), 0) << out;
  EXPECT_NE(out.find("RES\\TGA\\TITLE.JPG"), std::string::npos);
  EXPECT_NE(out.find("RES\\Kestro_L.SCC"), std::string::npos);
  EXPECT_EQ(out.find("SKIPPED"), std::string::npos);

  // The tool does not make the target folder itself, only the folders that entry names need below
  // it, such as RES/TGA.
  ASSERT_EQ(Tool({kArchiveTool, "extract", "KESTRO.DAT", "out"}, &out), 1) << "no such folder yet";
  ASSERT_EQ(mkdir("out", 0777), 0);
  ASSERT_EQ(Tool({kArchiveTool, "extract", "KESTRO.DAT", "out"}, &out), 0) << out;
  EXPECT_EQ(ReadFile("out/RES/TGA/TITLE.JPG"), ReadFile("data/RES/TGA/TITLE.JPG"));
  EXPECT_EQ(ReadFile("out/RES/Kestro_L.SCC"), ReadFile("data/RES/Kestro_L.SCC"));
  // A second extraction keeps what is there.
  WriteFile("out/RES/Kestro_L.SCC", "edited");
  // Here -v follows the command, while the build above had it in front; both places must work.
  ASSERT_EQ(Tool({kArchiveTool, "extract", "-v", "KESTRO.DAT", "out"}, &out), 0);
  EXPECT_NE(out.find("already exist : SKIPPING"), std::string::npos);
  EXPECT_EQ(ReadFile("out/RES/Kestro_L.SCC"), std::vector<uint8_t>({'e', 'd', 'i', 't', 'e', 'd'}));
}

TEST(ArchiveTool, ExtractRefusesNamesThatEscapeTheFolder) {
  TempDir dir;
  WriteFile("evil.txt", "up");
  // A folder may be called "C:" on a POSIX system, so the builder can read C:\drive.txt as an
  // ordinary relative path and the name gets into the archive.
  WriteFile("w/C:/drive.txt", "drive");
  WriteFile("w/ok.txt", "fine");
  std::string abs = dir.path() + "/evil.txt";
  WriteFile("w/list.txt", "..\\evil.txt\n" + abs + "\nC:\\drive.txt\nok.txt\n");
  ASSERT_EQ(chdir("w"), 0);
  std::string out;
  // The builder takes all four names; refusing the dangerous ones is the extractor's job, which is
  // what the test is after.
  ASSERT_EQ(Tool({kArchiveTool, "build", "../evil.dat", "list.txt"}, &out), 0) << out;
  ASSERT_EQ(chdir(".."), 0);
  ASSERT_EQ(mkdir("x", 0777), 0);
  // Two levels deep, so that an obeyed "..\evil.txt" would land in x/evil.txt, away from the
  // source file of that name, where the check below looks for it.
  ASSERT_EQ(mkdir("x/y", 0777), 0);
  // Refused names make the status 1 but do not end the run: ok.txt, last in the list, is still
  // extracted.
  ASSERT_EQ(Tool({kArchiveTool, "extract", "evil.dat", "x/y"}, &out), 1) << out;
  EXPECT_NE(out.find("\"..\""), std::string::npos) << out;
  EXPECT_NE(out.find("an absolute path"), std::string::npos) << out;
  EXPECT_NE(out.find("a drive letter"), std::string::npos) << out;
  EXPECT_FALSE(FileExists("x/evil.txt"));
  EXPECT_TRUE(FileExists("x/y/ok.txt"));
}

TEST(ArchiveTool, WrongArgumentsAndMissingFiles) {
  TempDir dir;
  std::string out;
  // Status 2 means a wrong command line, 1 a well-formed command that failed on its files.
  EXPECT_EQ(Tool({kArchiveTool}, &out), 2);
  EXPECT_NE(out.find("usage: kestro-archive"), std::string::npos);
  EXPECT_EQ(Tool({kArchiveTool, "frobnicate", "x"}, &out), 2);
  EXPECT_EQ(Tool({kArchiveTool, "list", "none.dat"}, &out), 1);
  EXPECT_NE(out.find("none.dat"), std::string::npos);
  EXPECT_EQ(Tool({kArchiveTool, "build", "a.dat", "nolist.txt"}, &out), 1);
  EXPECT_NE(out.find("nolist.txt"), std::string::npos);
  EXPECT_FALSE(FileExists("a.dat"));
}

TEST(ArchiveTool, BadArchivesListsAndOutputs) {
  TempDir dir;
  WriteFile("a.txt", std::string(3000, 'a'));
  WriteFile("b.txt", std::string(3000, 'b'));
  WriteFile("list.txt", "a.txt\nb.txt\n");
  WriteFile("comments.txt", "; nothing listed\n");
  WriteFile("empty.txt", "");
  ASSERT_EQ(Tool({kArchiveTool, "build", "good.dat", "list.txt"}), 0);
  std::vector<uint8_t> good = ReadFile("good.dat");
  // The directory lies at the front, behind the header, so losing the last 1000 bytes leaves it
  // readable while an entry now reaches beyond the file.
  WriteFile("truncated.dat", std::vector<uint8_t>(good.begin(), good.end() - 1000));
  std::vector<uint8_t> garbage(good.begin(), good.begin() + 24);
  // A repeatable byte pattern: the product is shifted before the cast keeps its low 8 bits, so i =
  // 1 gives 7919 >> 3 = 989, stored as 221. It follows 24 bytes of a good archive.
  for (int i = 0; i < 4000; ++i) garbage.push_back(uint8_t(i * 7919 >> 3));
  WriteFile("garbage.dat", garbage);
  ASSERT_EQ(mkdir("out", 0777), 0);
  // Opening a pipe for writing blocks until a reader comes, so the tool has to check the file type
  // first or this test would hang.
  ASSERT_EQ(mkfifo("pipe", 0666), 0);  // stands for a device file
  // Each row is the arguments, the expected status and a piece of the expected message.
  RunToolCases("kestro-archive", {
      {{"--help"}, 0, ""},
      {{}, 2, ""},
      {{"frobnicate", "x"}, 2, "unknown command 'frobnicate'"},
      {{"list"}, 2, "list takes ARCHIVE"},
      {{"list", "none.dat"}, 1, "kestro-archive: none.dat: no such file"},
      {{"list", "out"}, 1, "out: is a folder"},
      {{"list", "empty.txt"}, 1, "empty.txt: empty file"},
      {{"list", "list.txt"}, 1, "list.txt: not an archive"},
      {{"list", "truncated.dat"}, 1, "past the end of the file"},
      {{"extract", "truncated.dat", "out"}, 1, "past the end of the file"},
      {{"extract", "garbage.dat", "out"}, 1, "garbage.dat: "},
      {{"extract", "good.dat", "nowhere"}, 1, "nowhere: no such folder"},
      {{"extract", "good.dat", "a.txt"}, 1, "a.txt: not a folder"},
      {{"build", "new.dat", "nolist.txt"}, 1, "nolist.txt: no such file"},
      {{"build", "new.dat", "empty.txt"}, 1, "empty.txt: empty file"},
      {{"build", "new.dat", "comments.txt"}, 1, "new.dat: No files in list"},
      {{"build", "list.txt", "list.txt"}, 1, "list.txt: is the input file"},
      {{"build", "nowhere/new.dat", "list.txt"}, 1, "no such folder 'nowhere'"},
      {{"build", "out", "list.txt"}, 1, "out: is a folder"},
      {{"build", "pipe", "list.txt"}, 1, "pipe: exists and is not a regular file"},
  });
  // Only the two damaged archives were aimed at this folder, so a single file here would mean that
  // extraction began before the directory was checked.
  EXPECT_TRUE(std::filesystem::is_empty("out")) << "a damaged archive extracts nothing";
  EXPECT_FALSE(FileExists("new.dat"));
  EXPECT_EQ(ReadFile("good.dat"), good);
  // Two lines of 6 bytes each: the build that named its own list as the output must leave it
  // whole.
  EXPECT_EQ(ReadFile("list.txt").size(), 12u);
}

TEST(CDataTool, PackUnpackAndRefusals) {
  TempDir dir;
  WriteFile("in.txt", "BonusProb0 0.5\n");
  std::string out;
  // Both methods must give back the same text. Each pass overwrites in.dac, so the damage below is
  // done to the one packed with 65537.
  for (const char* method : {"1", "65537"}) {
    ASSERT_EQ(Tool({kCDataTool, "pack", "in.txt", "in.dac", "--method", method}, &out), 0) << out;
    ASSERT_EQ(Tool({kCDataTool, "unpack", "in.dac", "back.txt"}, &out), 0) << out;
    EXPECT_EQ(ReadFile("back.txt"), ReadFile("in.txt"));
  }
  std::vector<uint8_t> bytes = ReadFile("in.dac");
  // Flipping one bit changes the byte whatever its value, so the checksum must notice.
  bytes.back() ^= 0x40;
  WriteFile("bad.dac", bytes);
  EXPECT_EQ(Tool({kCDataTool, "unpack", "bad.dac", "x.txt"}, &out), 1);
  EXPECT_NE(out.find("CRC"), std::string::npos) << out;
  // Long enough to get past the "too short" refusal that the 5-byte file in the next test meets,
  // so the magic is what fails.
  WriteFile("plain.dac", "not a container at all");
  EXPECT_EQ(Tool({kCDataTool, "unpack", "plain.dac", "x.txt"}, &out), 1);
  EXPECT_NE(out.find("magic"), std::string::npos) << out;
  // An unsupported method on the command line counts as wrong usage, hence 2; the same fault
  // inside a container gives 1 in the next test.
  EXPECT_EQ(Tool({kCDataTool, "pack", "in.txt", "o.dac", "--method", "2"}, &out), 2);
  EXPECT_EQ(Tool({kCDataTool, "pack", "none.txt", "o.dac"}, &out), 1);
  EXPECT_NE(out.find("none.txt"), std::string::npos);
  EXPECT_EQ(Tool({kCDataTool, "unpack"}, &out), 2);
}

TEST(CDataTool, BadInputsAndOutputs) {
  TempDir dir;
  WriteFile("in.txt", "BonusProb0 0.5\n");
  WriteFile("empty.txt", "");
  WriteFile("short.dac", "CDATA");
  ASSERT_EQ(Tool({kCDataTool, "pack", "in.txt", "in.dac"}), 0);
  std::vector<uint8_t> method = ReadFile("in.dac");
  // Byte 8 belongs to the stored method number; 7 is none the tool knows, and it must say so
  // instead of unpacking.
  method[8] = 7;
  WriteFile("method.dac", method);
  ASSERT_EQ(mkdir("folder", 0777), 0);
  ASSERT_EQ(mkfifo("pipe", 0666), 0);  // stands for a device file
  // Kept before the cases run, since one of them packs in.txt onto itself and must leave it
  // unchanged.
  const std::vector<uint8_t> input = ReadFile("in.txt");
  RunToolCases("kestro-cdata", {
      {{"--help"}, 0, ""},
      {{"pack", "in.txt"}, 2, "pack takes IN and OUT"},
      {{"pack", "in.txt", "o.dac", "--key", "-1"}, 2, "--key takes a 32-bit number"},
      {{"pack", "in.txt", "o.dac", "--bogus"}, 2, "unknown option '--bogus'"},
      {{"pack", "in.txt", "o.dac", "extra"}, 2, "unexpected argument 'extra'"},
      {{"unpack", "in.dac", "o.txt", "--key", "1"}, 2, "--method and --key go with pack"},
      {{"pack", "none.txt", "o.dac"}, 1, "kestro-cdata: none.txt: no such file"},
      {{"pack", "folder", "o.dac"}, 1, "folder: is a folder"},
      {{"pack", "empty.txt", "o.dac"}, 1, "empty.txt: empty file"},
      {{"pack", "in.txt", "in.txt"}, 1, "in.txt: is the input file"},
      {{"pack", "in.txt", "nowhere/o.dac"}, 1, "no such folder 'nowhere'"},
      {{"pack", "in.txt", "folder"}, 1, "folder: is a folder"},
      {{"pack", "in.txt", "pipe"}, 1, "pipe: exists and is not a regular file"},
      {{"unpack", "short.dac", "o.txt"}, 1, "short.dac: too short"},
      {{"unpack", "method.dac", "o.txt"}, 1, "method.dac: unknown scramble method"},
      {{"unpack", "in.dac", "in.dac"}, 1, "in.dac: is the input file"},
  });
  // Every case that names o.dac or o.txt is refused, so neither may exist, not even as an empty
  // file.
  EXPECT_FALSE(FileExists("o.dac"));
  EXPECT_FALSE(FileExists("o.txt"));
  EXPECT_EQ(ReadFile("in.txt"), input);
}

}  // namespace
