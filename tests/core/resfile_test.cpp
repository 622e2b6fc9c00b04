/*
 * Packs small files into an archive, mounts it and reads the entries back through ResFile handles,
 * then does the same with damaged archives and with loose files on disk. Mounts live in one table
 * shared by the whole process, so the fixture empties it around its tests. The usual order is
 * Build, ArchiveOpen, then ResFileOpen or a whole-file load. Buffers from the loaders are released
 * with MemFree.
 */
#include "core/memory.h"
#include "core/resfile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/cdata.h"
#include "support/archive_file.h"
#include "support/memory_watch.h"
#include "support/temp_dir.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Builds "test.dat" from the given files through the real builder.
class ArchiveFixture : public ::testing::Test {
 protected:
  void SetUp() override { ArchiveTableReset(); }
  void TearDown() override { ArchiveTableReset(); }

  // The same file has two spellings: forward slashes to write it to disk, backslashes in the list.
  // The list line becomes the entry name, so tests look entries up as "src\\" plus the name given
  // here.
  void Build(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string list;
    for (const auto& [name, body] : files) {
      std::string disk = name;
      for (char& c : disk)
        if (c == '\\') c = '/';
      WriteFile("src/" + disk, body);
      list += "src\\" + name + "\r\n";
    }
    WriteFile("list.txt", list);
    ASSERT_EQ(ArchiveBuild("test.dat", "list.txt"), 1);
  }

  // As a member it outlives TearDown, so the archives are unmounted before the directory object is
  // destroyed.
  TempDir dir_;
};

TEST_F(ArchiveFixture, ArchiveIsReadBeforeDiskAndLookupIgnoresCase) {
  Build({{"RES\\TGA\\TITLE.JPG", "archived"}, {"RES\\A.TXT", "abc"}});
  // Written after Build, so archive and disk hold different bodies under one name and the text
  // read back shows which source served it.
  WriteFile("src/RES/TGA/TITLE.JPG", "on disk");
  ASSERT_EQ(ArchiveOpen("test.dat"), 1);

  uint32_t size = 0;
  char* p = static_cast<char*>(ResFileLoadWhole("src\\res\\tga\\title.jpg", &size));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p, size), "archived");
  MemFree(p);

  // A forward-slash spelling is not an archive name: it is looked for on disk.
  p = static_cast<char*>(ResFileLoadWhole("src/RES/TGA/TITLE.JPG", &size));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p, size), "on disk");
  MemFree(p);
}

TEST_F(ArchiveFixture, EntryReadsStopAtTheEntryEnd) {
  Build({{"E", std::string(20, 'x')}, {"THREE", "\x01\x02\xFF"}, {"EMPTY", ""}});
  ASSERT_EQ(ArchiveOpen("test.dat"), 1);
  ResFile f;
  ASSERT_EQ(ResFileOpen("src\\E", "rb", &f), 1);
  // A null stream marks a handle on an archive entry; a loose file's handle has one.
  EXPECT_EQ(f.stream, nullptr);
  EXPECT_EQ(ResFileSize(&f), 20);
  ASSERT_EQ(ResFileSeek(&f, 14, 0), 0);
  uint32_t words[10];
  EXPECT_EQ(ResFileRead(words, 4, 10, &f), 1u);  // 6 bytes left: one whole element
  // 14 + 4 = 18: the two bytes that do not fill an element are not consumed.
  EXPECT_EQ(ResFileTell(&f), 18);
  ASSERT_EQ(ResFileSeek(&f, 0, 2), 0);
  EXPECT_EQ(ResFileRead(words, 1, 1, &f), 0u);
  EXPECT_EQ(ResFileTell(&f), 20);
  // The end itself (20) is a valid position, but one past it is not. A refused seek leaves the
  // position where it was.
  EXPECT_NE(ResFileSeek(&f, 1, 2), 0);
  EXPECT_NE(ResFileSeek(&f, -1, 0), 0);
  EXPECT_NE(ResFileSeek(&f, 0, 7), 0);
  EXPECT_EQ(ResFileTell(&f), 20);
  EXPECT_EQ(ResFileClose(&f), 1);
  EXPECT_EQ(f.slot, -1);
  EXPECT_EQ(ResFileRead(words, 1, 1, &f), 0u);

  ASSERT_EQ(ResFileOpen("src\\THREE", "rb", &f), 1);
  EXPECT_EQ(ResFileGetc(&f), 1);
  EXPECT_EQ(ResFileGetc(&f), 2);
  // 0xFF must come back as 255, not as a negative char. The read past the end then gives 0, so a
  // caller cannot tell the end from a zero byte by this value alone.
  EXPECT_EQ(ResFileGetc(&f), 255);
  EXPECT_EQ(ResFileGetc(&f), 0);
  ResFileClose(&f);

  // Starts at 99 so that the 0 below proves the loader wrote it. An empty entry still yields a
  // buffer to free, which sets it apart from a missing one.
  uint32_t size = 99;
  void* p = ResFileLoadWhole("src\\EMPTY", &size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 0u);
  MemFree(p);
}

TEST_F(ArchiveFixture, StreamHandOverIsPositionedAtTheEntryByte) {
  Build({{"A", "0123"}, {"B", "456789"}});
  ASSERT_EQ(ArchiveOpen("test.dat"), 1);
  ResFile f;
  ASSERT_EQ(ResFileOpen("SRC\\B", "rb", &f), 1);
  FILE* s = ResFileStream(&f, 2, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::fgetc(s), '6');
  // B has 6 bytes, so offset 7 lies outside the entry and no stream is handed over.
  EXPECT_EQ(ResFileStream(&f, 7, 0), nullptr);
  ResFileClose(&f);
}

TEST_F(ArchiveFixture, XorReadUnmasksEveryByte) {
  std::string masked;
  for (char c : std::string("sound")) masked += char(c ^ 0xA7);
  Build({{"S.WAC", masked}});
  ASSERT_EQ(ArchiveOpen("test.dat"), 1);
  ResFile f;
  ASSERT_EQ(ResFileOpen("src\\S.WAC", "rb", &f), 1);
  char buf[5];
  ASSERT_EQ(ResFileReadXor(buf, 1, 5, &f), 5u);
  EXPECT_EQ(std::string(buf, 5), "sound");
  ResFileClose(&f);
}

// Rewrites the header or directory of a good archive and checks the mount.
TEST_F(ArchiveFixture, DamagedArchivesAreNotMounted) {
  Build({{"A", "0123"}, {"B", "45"}});
  const std::vector<uint8_t> good = ReadFile("test.dat");
  struct Case {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
    size_t truncate = 0;
  };
  auto le = [](uint32_t v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; };
  // Size field of entry 1 (offset 280 + 96 + 72), stored scrambled.
  std::vector<uint8_t> negSize = le(0xFFFFFFF0u);
  for (size_t i = 0; i < 4; ++i) {
    // The scramble position counts from the start of the directory, not of the file. For i = 0 it
    // is 168 (0xA8), which picks the first key: 0xF0 ^ 0xA8 ^ 0xE1 = 0xB9 is stored.
    size_t pos = 96 + 72 + i;
    negSize[i] ^= uint8_t(pos ^ (pos % 4 == 0 ? 0x5A3C96E1u : pos % 4 == 1 ? 0x0F1E2D3Cu : pos % 4 == 2 ? 0xC3A55A3Cu : 0x96695AA5u));
  }
  // The huge count times 96 is 2^36 + 32, which would shrink to a plausible 32 bytes in 32-bit
  // arithmetic. The second truncation leaves 380 bytes: the header, one full entry and 4 bytes of
  // the next.
  const Case cases[] = {
      {"count 0", 20, le(0)},
      {"negative count", 20, le(0x80000000u)},
      {"huge count (x 96 overflows 32 bits)", 20, le(0x2AAAAAABu)},
      {"version", 16, le(0x101)},
      {"magic", 0, Bytes("MFILF")},
      {"negative entry size", 280 + 96 + 72, negSize},
      {"truncated header", 0, {}, 100},
      {"truncated directory", 0, {}, 280 + 100},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + long(c.offset));
    if (c.truncate) bad.resize(c.truncate);
    WriteFile("bad.dat", bad);
    EXPECT_EQ(ArchiveOpen("bad.dat"), 0) << c.what;
    // A refused mount must not leave a stream behind in any slot.
    for (const ArchiveSlot& s : ArchiveTableView().slots) EXPECT_EQ(s.stream, nullptr) << c.what;
  }
  // The control case: the unchanged bytes mount under a new name, so the refusals above come from
  // the damage alone.
  WriteFile("good.dat", good);
  EXPECT_EQ(ArchiveOpen("good.dat"), 1);
}

TEST_F(ArchiveFixture, EntryNameWithoutTerminatorIsCutNotOverread) {
  Build({{"A", "0123"}});
  std::vector<uint8_t> bytes = ReadFile("test.dat");
  // Fill the 64-byte name field with 'N' (scrambled), leaving no NUL.
  for (size_t i = 0; i < 64; ++i) {
    const uint32_t key[4] = {0x5A3C96E1u, 0x0F1E2D3Cu, 0xC3A55A3Cu, 0x96695AA5u};
    // Entry 0 starts the directory, so i is also the scramble position.
    bytes[280 + i] = uint8_t('N' ^ uint8_t(i ^ key[i % 4]));
  }
  WriteFile("t.dat", bytes);
  ASSERT_EQ(ArchiveOpen("t.dat"), 1);
  // The name is cut to 63 characters, leaving room for the terminator in the 64-byte field.
  EXPECT_EQ(ResFileExists(std::string(63, 'N').c_str()), 1);
}

// An entry may claim more bytes than the archive holds (the mount does not
// check): what is left to read is what the archive holds, and the loaders
// that size a buffer from the entry never ask for the claimed size.
TEST_F(ArchiveFixture, EntryClaimingMoreThanTheArchiveHoldsIsNeverAllocated) {
  WriteFile("plain.txt", std::string(300, 'p'));
  ASSERT_EQ(CDataSave("plain.txt", "packed.dac", 0x1234, 1), 1);
  const std::vector<uint8_t> container = ReadFile("packed.dac");
  Build({{"A", "0123456789"}, {"C", std::string(container.begin(), container.end())}});
  std::vector<uint8_t> bytes = ReadFile("test.dat");
  // Entry 1 is C. The claimed size is still positive as a signed 32-bit number, so it passes the
  // mount, unlike the negative size in the damage test.
  ArchiveSetEntrySize(&bytes, 1, 0x60000000);
  WriteFile("claims.dat", bytes);
  ASSERT_EQ(ArchiveOpen("claims.dat"), 1);

  ResFile f;
  ASSERT_EQ(ResFileOpen("src\\A", "rb", &f), 1);
  char two[2];
  ASSERT_EQ(ResFileRead(two, 1, 2, &f), 2u);
  // For A the entry's own size is the limit: 10 - 2 = 8. For C, below, the end of the archive
  // comes first, while ResFileSize still reports the claim.
  EXPECT_EQ(ResFileBytesLeft(&f), 8);
  ResFileClose(&f);
  ASSERT_EQ(ResFileOpen("src\\C", "rb", &f), 1);
  EXPECT_EQ(ResFileSize(&f), 0x60000000);
  EXPECT_EQ(ResFileBytesLeft(&f), int64_t(container.size()));
  ResFileClose(&f);

  // Starts after the handle checks, so it measures the two loaders; no single allocation may
  // exceed 1 MiB.
  MemoryWatchScope watch;
  uint32_t n = 0;
  EXPECT_EQ(ResFileLoadWhole("src\\C", &n), nullptr);
  EXPECT_EQ(CDataLoad("src\\C", &n), nullptr);
  EXPECT_LE(watch.largest(), size_t(1) << 20);
}

TEST_F(ArchiveFixture, MountTableHoldsSixteenArchives) {
  Build({{"A", "x"}});
  // Mounting the same file again takes another slot each time; duplicates are not merged.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ArchiveOpen("test.dat"), 1);
  EXPECT_EQ(ArchiveOpen("test.dat"), 0);
  EXPECT_EQ(ArchiveClose("TEST.DAT"), 1);
  EXPECT_EQ(ArchiveOpen("test.dat"), 1);
  EXPECT_EQ(ArchiveClose("nothing.dat"), 0);
}

TEST(ResFile, NameHashIgnoresCaseAndEmptyNamesAreNeverFound) {
  ArchiveTableReset();
  EXPECT_EQ(ArchiveNameHash("res\\tga\\title.jpg"), ArchiveNameHash("RES\\TGA\\TITLE.JPG"));
  // Separators are not folded as case is, which is why a forward-slash name misses the archive.
  EXPECT_NE(ArchiveNameHash("RES/TGA/TITLE.JPG"), ArchiveNameHash("RES\\TGA\\TITLE.JPG"));
  EXPECT_EQ(ArchiveNameHash(""), 0x71A416C3u);
  ResFile f;
  EXPECT_EQ(ResFileOpen("", "rb", &f), 0);
  EXPECT_EQ(ResFileOpen(nullptr, "rb", &f), 0);
  EXPECT_EQ(ResFileLoadWhole("", nullptr), nullptr);
}

TEST(ResFile, LooseFileHandleAndDoubleClose) {
  TempDir dir;
  WriteFile("Loose.Bin", "hello");
  ResFile f;
  ASSERT_EQ(ResFileOpen("LOOSE.BIN", "rb", &f), 1);
  EXPECT_NE(f.stream, nullptr);
  EXPECT_EQ(ResFileSize(&f), 5);
  EXPECT_EQ(ResFileGetc(&f), 'h');
  EXPECT_EQ(ResFileTell(&f), 1);
  EXPECT_EQ(ResFileBytesLeft(&f), 4);
  // Closing a loose file gives 0 on success, while closing an archive entry gives 1.
  EXPECT_EQ(ResFileClose(&f), 0);
  // A second close must not close the stream again.
  EXPECT_EQ(ResFileClose(&f), 1);
}

TEST(ResFile, FileTestsAndDirectories) {
  TempDir dir;
  EXPECT_EQ(PathHasWildcard("a*b"), 1);
  EXPECT_EQ(PathHasWildcard("a?b"), 1);
  EXPECT_EQ(PathHasWildcard("ab"), 0);
  EXPECT_EQ(FileExistsOrCreate("*.txt"), 0);
  EXPECT_EQ(FileExistsOrCreate("new.txt"), 1);
  EXPECT_EQ(DiskFileExists("NEW.TXT"), 1);
  EXPECT_EQ(PathCreateDirectories("one\\two/three"), 1);
  EXPECT_TRUE(FileExists("one/two/three"));
  // 0 here means the path was already there, so callers cannot read it as a missing directory.
  EXPECT_EQ(PathCreateDirectories("one\\two/three"), 0);
  void* p = MemAlloc(0);
  EXPECT_NE(p, nullptr);
  MemFree(p);
  MemFree(nullptr);
}

}  // namespace
