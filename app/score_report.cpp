/*
 * Packs one game result into a fixed block of little-endian words and spells it as letters for a
 * web address, or turns such letters back. ScoreReportSend runs the outward path: it fills the
 * block from its arguments, the live game state and the options, derives a key from the tick
 * count, encodes and opens the page. Encoding masks only the text, so the caller's block keeps its
 * plain bytes plus the stamped key and CRC.
 */
#include "app/score_report.h"

#include <cstring>

#include "app/score_file.h"
#include "app/window_proc.h"
#include "core/cdata.h"
#include "game/state.h"
#include "platform/clock.h"

namespace {

void Put32(uint8_t* at, uint32_t v) {
  for (int k = 0; k < 4; ++k) at[k] = uint8_t(v >> (8 * k));
}

uint32_t Get32(const uint8_t* at) {
  return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

// strchr also matches the terminating zero, so a zero character needs its own test or it would
// yield index 16.
int LetterIndex(const char* alphabet, char ch) {
  const char* p = std::strchr(alphabet, ch);
  return ch && p ? int(p - alphabet) : -1;
}

// What the report names as its owner: the game itself.
constexpr char kOwnerName[] = "Kestro";
constexpr uint32_t kOwnerNumber = 1;

}  // namespace

void ScoreReportBuild(uint8_t report[ScoreReportSize], int32_t score, const char* playerName, int32_t wave,
                      int32_t missionInWave, int32_t skill) {
  std::memset(report, 0, ScoreReportSize);
  Put32(report, ScoreReportGameId);
  Put32(report + 4, ScoreReportVersion);
  std::memcpy(report + ScoreReportOwnerName, kOwnerName, sizeof kOwnerName);
  Put32(report + ScoreReportOwnerNumber, kOwnerNumber);
  // Stops at 11 characters, so the last byte of the 12-byte field keeps the zero from the memset.
  const size_t n = playerName ? strnlen(playerName, ScoreReportNameChars) : 0;
  std::memcpy(report + ScoreReportPlayerName, playerName ? playerName : "", n);
  Put32(report + ScoreReportScore, uint32_t(score));
  Put32(report + ScoreReportWave, uint32_t(wave));
  Put32(report + ScoreReportMission, uint32_t(missionInWave));
  Put32(report + ScoreReportSkill, uint32_t(skill));
}

// Position and key both enter the mask: for i = 5 it is 5 ^ 40 ^ 1 = 44, xored with key bits 8 to
// 15.
uint8_t ScoreReportMaskByte(uint32_t i, uint32_t key) {
  return uint8_t((i ^ (i << 3) ^ (i >> 2) ^ (key >> (8 * (i % 4)))) & 0xFFu);
}

void ScoreReportEncode(uint8_t report[ScoreReportSize], char text[ScoreReportTextSize], uint32_t key) {
  std::memset(text, 0, ScoreReportTextSize);
  Put32(report + ScoreReportKey, key);
  // The sum covers the plain first 96 bytes, so decoding must unmask before it can compare.
  Put32(report + ScoreReportCrc, Crc32(report, 96, 0));
  for (uint32_t i = 0; i < ScoreReportSize; ++i) {
    // The last four bytes hold the key and go out unmasked, because the decoder needs them to
    // rebuild the mask. A byte 0x4B becomes "Sx": low half 11, then high half 4.
    const uint8_t b = i < 100 ? uint8_t(report[i] ^ ScoreReportMaskByte(i, key)) : report[i];
    text[2 * i] = ScoreReportLowLetters[b & 15];
    text[2 * i + 1] = ScoreReportHighLetters[b >> 4];
  }
}

int ScoreReportDecode(const char* text, uint8_t report[ScoreReportSize]) {
  if (!text || strnlen(text, 2 * ScoreReportSize + 1) != 2 * ScoreReportSize) return 0;
  uint8_t raw[ScoreReportSize];
  for (size_t i = 0; i < ScoreReportSize; ++i) {
    const int lo = LetterIndex(ScoreReportLowLetters, text[2 * i]);
    const int hi = LetterIndex(ScoreReportHighLetters, text[2 * i + 1]);
    if (lo < 0 || hi < 0) return 0;
    raw[i] = uint8_t(lo | (hi << 4));
  }
  const uint32_t key = Get32(raw + ScoreReportKey);
  for (uint32_t i = 0; i < 100; ++i) raw[i] = uint8_t(raw[i] ^ ScoreReportMaskByte(i, key));
  if (Crc32(raw, 96, 0) != Get32(raw + ScoreReportCrc)) return 0;
  // The caller's buffer is written only after the CRC matches; a rejected text leaves it
  // untouched.
  std::memcpy(report, raw, ScoreReportSize);
  return 1;
}

void ScoreReportSend(int32_t score, const char* playerName) {
  uint8_t report[ScoreReportSize];
  const GameStateBlock& g = GameState();
  ScoreReportBuild(report, score, playerName, g.wave, g.missionInWave, Options().skill);
  const uint32_t key = PlatformTickCount() ^ ScoreReportKeyConstant;
  char text[ScoreReportTextSize];
  ScoreReportEncode(report, text, key);
  UrlOpenMinimised(WebPage::ScoreTable, text);
}
