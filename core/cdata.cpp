/*
 * Packs a payload into a checksummed, XOR-scrambled container and unpacks it from a file or from
 * memory. Saving scrambles first and then takes the CRC of the scrambled bytes, so both readers
 * check the CRC before they unscramble; swapping the steps on one side alone breaks the match. The
 * readers share the header test and the scramble call, but each reads the header fields at fixed
 * offsets, so a layout change touches the writer and both readers.
 */
#include "core/cdata.h"

#include <cstdio>
#include <cstring>

#include "core/keys.h"
#include "core/memory.h"
#include "core/resfile.h"
#include "core/text.h"
#include "platform/files.h"

namespace {

struct Crc32Table {
  uint32_t entry[256];
  constexpr Crc32Table() : entry() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      // Eight steps, each shifting out the lowest bit and folding in the reflected polynomial when
      // that bit was 1. Entry 128 shifts down to 1 in seven steps and becomes 0xEDB88320 in the
      // eighth.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entry[n] = c;
    }
  }
};
constexpr Crc32Table kCrcTable;

uint32_t LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Header checks shared by the file and the memory reader.
bool HeaderValid(const uint8_t* header) {
  char magic[9] = {};
  // The ninth byte stays zero, so strcmp stops even when all eight stored bytes are non-zero. It
  // ends at the first NUL: byte 5 must be zero, bytes 6 and 7 are not compared.
  std::memcpy(magic, header, 8);
  uint32_t method = LoadU32(header + 8);
  return std::strcmp(magic, "CDATA") == 0 && (method == CDataMethodPositional || method == CDataMethodUniform);
}

}  // namespace

uint32_t Crc32(const void* buffer, int32_t length, int upperCase) {
  if (!buffer || length <= 0) return 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  uint32_t r = 0xFFFFFFFFu;
  if (upperCase) {
    for (int32_t i = 0; i < length; ++i) r = (r >> 8) ^ kCrcTable.entry[(r ^ uint8_t(CharToUpper(char(p[i])))) & 0xFF];
  } else {
    for (int32_t i = 0; i < length; ++i) r = (r >> 8) ^ kCrcTable.entry[(r ^ p[i]) & 0xFF];
  }
  return ~r;
}

// Only the low byte of the mix is kept. With i = 5 and k = 0x100 the residue is 1, so the result
// is the low byte of 5 ^ 0x20 ^ 0x2000, which is 0x25.
uint8_t CDataPositionKeyByte(uint32_t i, uint32_t k) {
  unsigned r = i % 4;
  if (r == 0) return uint8_t(i ^ k);
  return uint8_t(i ^ (k >> keys::CDataRightShift[r]) ^ (k << keys::CDataLeftShift[r]));
}

uint8_t CDataKeyByte(uint32_t, uint32_t key) { return uint8_t(key); }

// Every method but uniform is treated as positional, so the method must be validated before the
// call, as HeaderValid does for the readers.
void CDataScramble(uint8_t* bytes, uint32_t length, uint32_t method, uint32_t key) {
  if (method == CDataMethodUniform) {
    for (uint32_t i = 0; i < length; ++i) bytes[i] ^= CDataKeyByte(i, key);
  } else {
    for (uint32_t i = 0; i < length; ++i) bytes[i] ^= CDataPositionKeyByte(i, key);
  }
}

void* CDataLoad(const char* name, uint32_t* outLength) {
  ResFile f;
  if (!ResFileOpen(name, "rb", &f)) return nullptr;
  int32_t size = ResFileSize(&f);
  uint8_t header[CDataHeaderSize];
  if (size <= CDataHeaderSize || ResFileRead(header, 1, sizeof header, &f) != sizeof header || !HeaderValid(header)) {
    ResFileClose(&f);
    return nullptr;
  }
  uint32_t length = uint32_t(size - CDataHeaderSize);
  // A payload the file cannot hold whole is refused before it is allocated.
  auto* payload = ResFileBytesLeft(&f) < length ? nullptr : static_cast<uint8_t*>(MemAlloc(length));
  if (!payload || ResFileRead(payload, 1, length, &f) != length) {
    MemFree(payload);
    ResFileClose(&f);
    return nullptr;
  }
  ResFileClose(&f);
  if (Crc32(payload, int32_t(length), 0) != LoadU32(header + 16)) {
    MemFree(payload);
    return nullptr;
  }
  CDataScramble(payload, length, LoadU32(header + 8), LoadU32(header + 12));
  if (outLength) *outLength = length;
  return payload;
}

void* CDataParse(const uint8_t* bytes, uint32_t size, uint32_t* outLength) {
  // The upper bound keeps length positive when it is cast to int32_t; Crc32 would return 0 for a
  // negative one.
  if (!bytes || size <= uint32_t(CDataHeaderSize) || size > uint32_t(INT32_MAX) || !HeaderValid(bytes)) return nullptr;
  uint32_t length = size - CDataHeaderSize;
  // Checked on the caller's bytes, so a damaged container costs no allocation. The unscrambling
  // then works on a copy and leaves the input as it was.
  if (Crc32(bytes + CDataHeaderSize, int32_t(length), 0) != LoadU32(bytes + 16)) return nullptr;
  auto* payload = static_cast<uint8_t*>(MemAlloc(length));
  if (!payload) return nullptr;
  std::memcpy(payload, bytes + CDataHeaderSize, length);
  CDataScramble(payload, length, LoadU32(bytes + 8), LoadU32(bytes + 12));
  if (outLength) *outLength = length;
  return payload;
}

int CDataSave(const char* sourceName, const char* outputPath, uint32_t key, int uniform) {
  uint32_t length = 0;
  auto* bytes = static_cast<uint8_t*>(ResFileLoadWhole(sourceName, &length));
  if (!bytes) return 0;
  // An empty payload would make a container the reader refuses: refuse it here
  // instead of writing a file that reads as missing.
  if (length == 0) {
    MemFree(bytes);
    return 0;
  }
  uint32_t method = uniform ? CDataMethodUniform : CDataMethodPositional;
  uint8_t header[CDataHeaderSize] = {};
  std::memcpy(header, "CDATA", 5);
  StoreU32(header + 8, method);
  StoreU32(header + 12, key);
  CDataScramble(bytes, length, method, key);
  StoreU32(header + 16, Crc32(bytes, int32_t(length), 0));
  FILE* out = PlatformOpenFile(outputPath, "wb");
  int ok = 0;
  if (out) {
    ok = std::fwrite(header, 1, sizeof header, out) == sizeof header && std::fwrite(bytes, 1, length, out) == length;
    // Buffered bytes may reach the disk only at the close, so a failed close also counts as a
    // failed save.
    if (std::fclose(out) != 0) ok = 0;
  }
  MemFree(bytes);
  return ok;
}
