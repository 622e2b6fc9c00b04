// The online score report: 104 bytes naming the game, the player, the score,
// the wave, the mission and the skill, protected by a CRC-32, masked with a
// key taken from the clock and written as 208 letters into the address of
// the score-table page, which the user's browser opens.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr size_t ScoreReportSize = 104;
inline constexpr size_t ScoreReportTextSize = 212;  // 208 letters, the end zero and room
inline constexpr uint32_t ScoreReportGameId = 400;
inline constexpr uint32_t ScoreReportVersion = 130;
inline constexpr uint32_t ScoreReportKeyConstant = 0x5A3C96E1u;
inline constexpr size_t ScoreReportNameChars = 11;

// Offsets of the fields.
inline constexpr size_t ScoreReportOwnerName = 8;   // 52 bytes
inline constexpr size_t ScoreReportOwnerNumber = 60;
inline constexpr size_t ScoreReportPlayerName = 64;  // 12 bytes
inline constexpr size_t ScoreReportScore = 76;
inline constexpr size_t ScoreReportWave = 80;
inline constexpr size_t ScoreReportMission = 84;
inline constexpr size_t ScoreReportSkill = 88;
inline constexpr size_t ScoreReportCrc = 96;
inline constexpr size_t ScoreReportKey = 100;

// The two alphabets: the low and the high four bits of each byte.
inline constexpr char ScoreReportLowLetters[] = "QWERTYUIOPASDFGH";
inline constexpr char ScoreReportHighLetters[] = "jklzxcvbnm234567";

// The report of a result, before the key and CRC are stamped.
void ScoreReportBuild(uint8_t report[ScoreReportSize], int32_t score, const char* playerName, int32_t wave,
                      int32_t missionInWave, int32_t skill);
uint8_t ScoreReportMaskByte(uint32_t i, uint32_t key);
// Stamps key and CRC into the report and writes the 208 letters, ended.
void ScoreReportEncode(uint8_t report[ScoreReportSize], char text[ScoreReportTextSize], uint32_t key);
// Undoes ScoreReportEncode: 1 and the report when the letters, the key and
// the CRC agree, else 0 (what the receiving site does; tests use it).
int ScoreReportDecode(const char* text, uint8_t report[ScoreReportSize]);
// Builds, encodes and opens the score-table page: minimised, with the two
// half-second pauses.
void ScoreReportSend(int32_t score, const char* playerName);
