// The RDC codec: a small byte-stream packer of literals, byte runs and short
// back-references under 16-bit control words, its decoders (the plain one,
// the fill-and-move one and the two that decode over an existing image), and
// the block-stream framing with its file packer and unpackers.
//
// Stream: groups of one little-endian control word and up to 16 items; the
// control bits run from bit 15 down, 0 a literal byte, 1 a command byte c
// (hi = c >> 4, lo = c & 15) followed by:
//   hi 0:  v        run of v, lo + 3 bytes
//   hi 1:  n, v     run of v, lo + 16n + 19 bytes
//   hi 2:  n, k     copy k + 16 bytes from lo + 3 + 16n back
//   hi 3+: n        copy hi bytes from lo + 3 + 16n back
// No header, no end marker: a stream ends where its bytes end.
#pragma once
#include <cstdint>

inline constexpr int32_t RdcShortInput = 18;       // inputs up to this are kept verbatim
inline constexpr int32_t RdcHashSize = 4096;
inline constexpr int32_t RdcMaxRun = 4114;
inline constexpr int32_t RdcMaxCopy = 271;
inline constexpr int32_t RdcMaxOffset = 4098;
inline constexpr int32_t RdcBlockSize = 16384;     // piece size of the block stream
// No 3-byte item writes more than this: the most one stream byte can expand to.
inline constexpr int64_t RdcMaxExpansion = (RdcMaxRun + 2) / 3;

// Decoders return this for a stream they could not decode: one that would
// write past the output capacity, copy from before the output's start, or
// ends inside an item. Callers treat it like a wrong length.
inline constexpr int32_t RdcFailed = -1;

// Packs len bytes into out (room for at least len bytes). Returns the stream
// length (never above len), or -len when out holds a verbatim copy instead.
int32_t RdcCompress(const uint8_t* in, uint32_t len, uint8_t* out);

// Unpacks a stream of `length` bytes into out, which holds `capacity` bytes.
// Returns the bytes written, or RdcFailed.
int32_t RdcDecompress(const uint8_t* stream, int32_t length, uint8_t* out, int32_t capacity);
// The same stream decoded with a fill per run and a block move per copy; for
// streams RdcCompress writes the output equals RdcDecompress's.
int32_t RdcDecompressMove(const uint8_t* stream, int32_t length, uint8_t* out, int32_t capacity);
// Decodes over an image already in out: bytes equal to 254 are not written,
// the output position just moves on.
int32_t RdcDecompressOver254(const uint8_t* stream, int32_t length, uint8_t* out, int32_t capacity);
// As RdcDecompressOver254 with any key byte.
int32_t RdcDecompressOver(const uint8_t* stream, int32_t length, uint8_t* out, int32_t capacity,
                          uint8_t key);

// Block stream: signed 32-bit lengths n, n > 0 an RDC stream unpacking to at
// most 16384 bytes, n < 0 -n bytes stored, n = 0 the end.
int RdcFileCompress(const char* inputPath, const char* outputPath);
int RdcFileDecompress(const char* inputPath, const char* outputPath);
// Returns the total written, 0 on any failure.
int32_t RdcBlocksDecompress(const uint8_t* stream, int32_t length, uint8_t* out, int32_t capacity);
