// The script reader: a text file (plain, or inside a CDATA container) read
// whole, handed out as upper-cased lines and each line as up to 64 words, and
// the strict number parsers the level compilers read their arguments with.
// It knows no keywords: comment blocks and keywords belong to the compilers.
#pragma once
#include <cstdint>

#include "core/text.h"

inline constexpr int ScriptLineSize = 1024;
inline constexpr uint32_t ScriptLineMax = 1022;
inline constexpr int ScriptMaxTokens = 64;
inline constexpr int ScriptTokenMax = 80;
// A token of ScriptTokenMax characters still needs its terminator.
inline constexpr int ScriptTokenSize = ScriptTokenMax + 1;

struct ScriptReader {
  uint8_t* text;  // MemAlloc block owned by the reader; null when nothing is loaded
  uint32_t size;
  uint8_t* cursor;
  uint32_t offset;
  CharSet separators;
  char line[ScriptLineSize];
  uint32_t lineLength;
  uint32_t lineNumber;
  uint32_t tokenCount;
  char tokens[ScriptMaxTokens][ScriptTokenSize];
};

// Loads a file (archive first, then disk): a valid CDATA container gives its
// payload, anything else (a container whose check fails too) is read raw.
// 1 when a buffer was loaded.
int ScriptReaderOpen(ScriptReader* reader, const char* name);
// The same from bytes already in memory (copied into the reader's own buffer).
int ScriptReaderOpenMemory(ScriptReader* reader, const uint8_t* bytes, uint32_t size);
void ScriptReaderReset(ScriptReader* reader);
void ScriptReaderClose(ScriptReader* reader);

int ScriptReaderReadLine(ScriptReader* reader, int upper);
int ScriptReaderTokenize(ScriptReader* reader);
int ScriptReaderNextToken(ScriptReader* reader, uint32_t* position, char* destination, uint32_t limit);
void ScriptReaderSkipSeparators(ScriptReader* reader, uint32_t* position, uint32_t limit);

// Strict parsers: no leading plus, no blanks. A null or empty token sets out
// to 0 and fails; a malformed one fails and leaves out unchanged. Values
// outside the 32-bit range, and floats that do not fit a finite f32, are
// malformed.
int ScriptParseUnsigned(const char* token, uint32_t* out);
int ScriptParseNonNegative(const char* token, uint32_t* out);
int ScriptParseSigned(const char* token, int32_t* out);
int ScriptParseFloat(const char* token, float* out);
