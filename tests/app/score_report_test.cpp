// The score report: its fields, the mask, the 208 letters, and the page it
// opens.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/score_report.h"
#include "core/cdata.h"
#include "shell_fixture.h"

namespace {

// Copies the bytes because a report is a plain byte array with no promise of alignment for a
// 32-bit read.
uint32_t Word(const uint8_t* report, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, report + at, 4);
  return v;
}

TEST(ScoreReport, RoundTripKeepsEveryFieldAndCarriesTheKeyInPlain) {
  uint8_t report[ScoreReportSize];
  ScoreReportBuild(report, 1234567, "A much too long player name", 7, 3, 4);
  uint8_t built[ScoreReportSize];
  // Kept from before the encoding, so the comparison below does not depend on what the encoder
  // does to its input.
  std::memcpy(built, report, sizeof report);
  char text[ScoreReportTextSize];
  const uint32_t key = 0xA1B2C3D4u;
  ScoreReportEncode(report, text, key);
  // 104 bytes at two letters each.
  EXPECT_EQ(std::strlen(text), 208u);
  for (size_t i = 0; i < 208; ++i)
    EXPECT_NE(std::strchr(i % 2 ? ScoreReportHighLetters : ScoreReportLowLetters, text[i]), nullptr) << i;
  // Bytes 100..103 are the key, unmasked: the last eight letters spell it.
  for (size_t i = 0; i < 4; ++i) {
    // For i = 0 the byte is 0xD4: text[200] is low letter 4 and text[201] is high letter 13.
    const uint8_t b = uint8_t(key >> (8 * i));
    EXPECT_EQ(text[200 + 2 * i], ScoreReportLowLetters[b & 15]);
    EXPECT_EQ(text[201 + 2 * i], ScoreReportHighLetters[b >> 4]);
  }
  uint8_t back[ScoreReportSize];
  ASSERT_EQ(ScoreReportDecode(text, back), 1);
  // Covers the 96 bytes the CRC is taken over; the CRC and the key are checked separately below.
  EXPECT_EQ(std::memcmp(back, built, 96), 0);
  EXPECT_EQ(Word(back, 0), 400u);
  EXPECT_EQ(Word(back, 4), 130u);
  // The name is cut to 11 characters, here ending in the space after "too", plus a terminator.
  EXPECT_STREQ(reinterpret_cast<const char*>(back + ScoreReportPlayerName), "A much too ");
  EXPECT_EQ(Word(back, ScoreReportScore), 1234567u);
  EXPECT_EQ(Word(back, ScoreReportWave), 7u);
  EXPECT_EQ(Word(back, ScoreReportMission), 3u);
  EXPECT_EQ(Word(back, ScoreReportSkill), 4u);
  EXPECT_EQ(Word(back, 92), 0u);
  EXPECT_EQ(Word(back, ScoreReportCrc), Crc32(back, 96, 0));
  EXPECT_EQ(Word(back, ScoreReportKey), key);
  // Unused bytes of the text fields are zero; byte 59 and byte 75 always.
  for (size_t i = ScoreReportOwnerName + 7; i < 60; ++i) EXPECT_EQ(back[i], 0) << i;
  for (size_t i = ScoreReportPlayerName + 11; i < 76; ++i) EXPECT_EQ(back[i], 0) << i;
}

// The mask mixes the position, the position times 8, the position divided by 4, and the key byte
// chosen by the position modulo 4. Position 5 thus uses key byte 1, 0x33, and position 99 uses
// byte 3, 0x11.
TEST(ScoreReport, MaskByteAndKeyDependence) {
  const uint32_t key = 0x11223344u;
  EXPECT_EQ(ScoreReportMaskByte(0, key), 0x44);
  EXPECT_EQ(ScoreReportMaskByte(5, key), 0x1F);   // 5 ^ 40 ^ 1 ^ 0x33
  EXPECT_EQ(ScoreReportMaskByte(99, key), 0x72);  // (99 ^ 792 ^ 24 ^ 0x11) & 0xFF
  uint8_t a[ScoreReportSize], b[ScoreReportSize];
  ScoreReportBuild(a, 10, "Ada", 1, 1, 0);
  // Copied before the first encoding, so both texts start from the same report and differ through
  // the key alone.
  std::memcpy(b, a, sizeof a);
  char ta[ScoreReportTextSize], tb[ScoreReportTextSize];
  ScoreReportEncode(a, ta, 1);
  ScoreReportEncode(b, tb, 2);
  EXPECT_NE(std::string(ta), std::string(tb));
}

TEST(ScoreReport, DecodeRefusesWhatTheEncoderCannotHaveWritten) {
  uint8_t report[ScoreReportSize];
  ScoreReportBuild(report, 10, "Ada", 1, 1, 0);
  char text[ScoreReportTextSize];
  ScoreReportEncode(report, text, 77);
  uint8_t out[ScoreReportSize];
  std::string bad = text;
  // Picks a letter other than the present one, so the text really changes. Position 10 holds the
  // low half of byte 5, which the CRC covers.
  bad[10] = bad[10] == 'Q' ? 'W' : 'Q';  // a changed letter breaks the CRC
  EXPECT_EQ(ScoreReportDecode(bad.c_str(), out), 0);
  bad = text;
  bad[11] = 'Q';  // a low letter where a high one belongs
  EXPECT_EQ(ScoreReportDecode(bad.c_str(), out), 0);
  // 206 letters still form whole bytes, 103 of them, so this is refused for its length and not for
  // an odd count; the next case is one letter too long.
  EXPECT_EQ(ScoreReportDecode(std::string(text, 206).c_str(), out), 0);
  EXPECT_EQ(ScoreReportDecode((std::string(text) + "Q").c_str(), out), 0);
  EXPECT_EQ(ScoreReportDecode(nullptr, out), 0);
}

// A suite of its own, since GoogleTest does not let TEST and TEST_F share a suite name.
class ScoreReportSendTest : public ShellTest {};

// Only the score and the name are passed in; wave, mission and skill must come from the global
// state set here.
TEST_F(ScoreReportSendTest, OpensTheScoreTablePageMinimised) {
  GameState().wave = 5;
  GameState().missionInWave = 2;
  Options().skill = 3;
  // Also used for the key check at the end. That check holds only if the report is made before the
  // first pause, as half a second later the millisecond count would be 500 higher.
  const uint64_t before = clock.NowMicroseconds();
  ScoreReportSend(4321, "Grace Hopper Junior");
  EXPECT_EQ(clock.NowMicroseconds() - before, 1000000u);  // the two half-second pauses
  EXPECT_EQ(WindowIsMinimized(kMainWindow), 1);
  // Stops the test here if no page was opened, because the first entry is read next.
  ASSERT_EQ(headless.pagesOpened.size(), 1u);
  const std::string prefix = "https://" + std::string(kWebHost) + "/hisco.php?sc=";
  const std::string& page = headless.pagesOpened[0];
  ASSERT_EQ(page.compare(0, prefix.size(), prefix), 0);
  // The exact length shows that the letters go into the address unescaped and that nothing follows
  // them, which lets the decoder read straight from the end of the prefix.
  EXPECT_EQ(page.size(), prefix.size() + 208);
  uint8_t report[ScoreReportSize];
  ASSERT_EQ(ScoreReportDecode(page.c_str() + prefix.size(), report), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(report + ScoreReportPlayerName), "Grace Hoppe");
  EXPECT_EQ(Word(report, ScoreReportScore), 4321u);
  EXPECT_EQ(Word(report, ScoreReportWave), 5u);
  EXPECT_EQ(Word(report, ScoreReportMission), 2u);
  EXPECT_EQ(Word(report, ScoreReportSkill), 3u);
  // The key comes from the clock as the report is made.
  EXPECT_EQ(Word(report, ScoreReportKey) ^ ScoreReportKeyConstant, uint32_t(before / 1000));
}

}  // namespace
