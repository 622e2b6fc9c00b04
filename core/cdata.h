// The "CDATA" container: a 20-byte header (magic, scramble method, key,
// CRC-32 of the stored bytes) and the scrambled payload; and Crc32, the
// CRC routine the score file, the score report and the game-state file use.
#pragma once
#include <cstdint>

inline constexpr uint32_t CDataMethodPositional = 1;
inline constexpr uint32_t CDataMethodUniform = 0x10001;
inline constexpr int CDataHeaderSize = 20;

struct CDataHeader {
  char magic[8];
  uint32_t method;
  uint32_t key;
  uint32_t crc;
};
static_assert(sizeof(CDataHeader) == CDataHeaderSize);

// IEEE CRC-32, reflected (as zlib). length <= 0 gives 0. With upperCase set,
// 'a'..'z' enter the CRC as 'A'..'Z'.
uint32_t Crc32(const void* buffer, int32_t length, int upperCase);

uint8_t CDataPositionKeyByte(uint32_t position, uint32_t key);
uint8_t CDataKeyByte(uint32_t position, uint32_t key);

// Scrambles (or unscrambles: the same XOR) a payload in place.
void CDataScramble(uint8_t* bytes, uint32_t length, uint32_t method, uint32_t key);

// Reads a container through ResFileOpen (archive first, then disk). Returns a
// MemAlloc buffer with the plain payload and its length, or null (outLength
// untouched) when missing, short, of a wrong magic or method, or its CRC fails.
void* CDataLoad(const char* name, uint32_t* outLength);

// Parses a container already in memory; same result rules as CDataLoad.
void* CDataParse(const uint8_t* bytes, uint32_t size, uint32_t* outLength);

// Writes `source` (read with ResFileLoadWhole) as a container at outputPath.
int CDataSave(const char* sourceName, const char* outputPath, uint32_t key, int uniform);
