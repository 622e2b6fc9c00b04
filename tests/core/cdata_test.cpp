/*
 * Checks the CRC routine and the CData container, which is a 20-byte header followed by a masked
 * payload. Text goes from a source file through CDataSave, the stored bytes are compared with the
 * expected masking, and CDataLoad has to bring the text back. Altered containers are given to both
 * CDataLoad and CDataParse, which must refuse the same ones.
 */
#include "core/cdata.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "core/memory.h"
#include "core/resfile.h"
#include "support/temp_dir.h"

namespace {

TEST(Crc32, MatchesZlib) {
  EXPECT_EQ(Crc32("123456789", 9, 0), 0xCBF43926u);
  EXPECT_EQ(Crc32("x", 0, 0), 0u);
  EXPECT_EQ(Crc32("x", -3, 0), 0u);
  std::mt19937 rng(7);
  for (int len : {1, 3, 255, 4096, 100003}) {
    std::vector<uint8_t> b(static_cast<size_t>(len));
    for (auto& v : b) v = uint8_t(rng());
    EXPECT_EQ(Crc32(b.data(), len, 0), uint32_t(crc32(0, b.data(), uInt(len)))) << len;
  }
  // A last argument of 1 folds lower case to upper before hashing. The brace is the character
  // right after 'z', so a fold range that is one too wide fails here.
  EXPECT_EQ(Crc32("abcXYZ{", 7, 1), Crc32("ABCXYZ{", 7, 0));
}

TEST(CData, SaveAndLoadRoundTripBothMethods) {
  TempDir dir;
  std::string text = "GameSpeedMin0 1.5\r\nBonusProb 0.25\r\n";
  WriteFile("plain.txt", text);
  for (int uniform : {0, 1}) {
    for (uint32_t key : {0u, 1u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
      ArchiveTableReset();
      ASSERT_EQ(CDataSave("plain.txt", "out.dac", key, uniform), 1);
      std::vector<uint8_t> stored = ReadFile("out.dac");
      ASSERT_EQ(stored.size(), text.size() + 20);
      for (size_t i = 0; i < text.size(); ++i) {
        // Uniform masking uses the low key byte everywhere. Otherwise the value is checked at
        // every fourth byte, where the index is mixed in: with key 1, byte 4 is XORed with 5. The
        // other positions rely on the round trip below.
        uint8_t expect = uniform ? uint8_t(text[i] ^ uint8_t(key))
                                 : (i % 4 == 0 ? uint8_t(text[i] ^ uint8_t(i ^ key)) : stored[20 + i]);
        ASSERT_EQ(stored[20 + i], expect) << i;
      }
      uint32_t len = 0;
      auto* p = static_cast<char*>(CDataLoad("OUT.DAC", &len));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(std::string(p, len), text);
      MemFree(p);
    }
  }
}

TEST(CData, DamagedContainersAreRefusedWithoutTouchingTheLength) {
  TempDir dir;
  WriteFile("plain.txt", "abcdef");
  ASSERT_EQ(CDataSave("plain.txt", "good.dac", 1234, 0), 1);
  const std::vector<uint8_t> good = ReadFile("good.dac");
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> flipped = good, method2 = good, magic = good, header = good;
  // Offset 23 is payload byte 3, just past the 20 header bytes, so only the checksum can notice
  // this change.
  flipped[23] ^= 1;
  method2[8] = 2;
  magic[0] = 'D';
  header.resize(20);
  const Case cases[] = {{"payload byte changed", flipped},
                        {"method 2", method2},
                        {"wrong magic", magic},
                        {"header only", header},
                        {"empty", {}}};
  for (const Case& c : cases) {
    WriteFile("bad.dac", c.bytes);
    uint32_t len = 777;
    EXPECT_EQ(CDataLoad("bad.dac", &len), nullptr) << c.what;
    EXPECT_EQ(len, 777u) << c.what;
    EXPECT_EQ(CDataParse(c.bytes.data(), uint32_t(c.bytes.size()), &len), nullptr) << c.what;
  }
  EXPECT_EQ(CDataLoad("missing.dac", nullptr), nullptr);
}

TEST(CData, EmptySourceIsNotWritten) {
  TempDir dir;
  WriteFile("empty.txt", "");
  EXPECT_EQ(CDataSave("empty.txt", "out.dac", 5, 1), 0);
  EXPECT_EQ(CDataSave("missing.txt", "out2.dac", 5, 1), 0);
}

}  // namespace
