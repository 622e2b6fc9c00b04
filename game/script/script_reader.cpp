/*
 * Loads a script whole into one buffer, then hands it out in two stages: a line is copied from the
 * cursor into the reader's line array, and that line is cut into tokens. The cursor and the offset
 * move together, and the offset decides where the text ends. Opening closes the reader first, so a
 * ScriptReader must be zeroed before its first use, or a stray pointer would be freed. The number
 * parsers use no reader state and work on one token each.
 */
#include "game/script/script_reader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/cdata.h"
#include "core/memory.h"
#include "core/resfile.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits into a 64-bit value; false once the value leaves u32.
bool AccumulateDigits(const char* digits, uint64_t* value) {
  // The limit is tested after each digit, so v is at most 0xFFFFFFFF when it is multiplied and the
  // 64-bit sum cannot overflow. With 4294967296 the last step makes 429496729 * 10 + 6, one past
  // the limit, and value stays unwritten.
  uint64_t v = 0;
  for (const char* p = digits; *p; ++p) {
    v = v * 10 + uint64_t(*p - '0');
    if (v > 0xFFFFFFFFull) return false;
  }
  *value = v;
  return true;
}

void TakeBuffer(ScriptReader* reader, uint8_t* buffer, uint32_t size) {
  ScriptReaderClose(reader);
  reader->text = buffer;
  reader->size = size;
  ScriptReaderReset(reader);
}

}  // namespace

int ScriptReaderOpen(ScriptReader* reader, const char* name) {
  if (!reader) return 0;
  uint32_t size = 0;
  void* buffer = CDataLoad(name, &size);
  if (!buffer) {
    size = 0;
    buffer = ResFileLoadWhole(name, &size);
  }
  if (!buffer) return 0;
  TakeBuffer(reader, static_cast<uint8_t*>(buffer), size);
  return 1;
}

int ScriptReaderOpenMemory(ScriptReader* reader, const uint8_t* bytes, uint32_t size) {
  if (!reader || (!bytes && size)) return 0;
  uint32_t plainSize = 0;
  void* buffer = size ? CDataParse(bytes, size, &plainSize) : nullptr;
  if (!buffer) {
    plainSize = size;
    buffer = MemAlloc(size);
    if (!buffer) return 0;
    if (size) std::memcpy(buffer, bytes, size);
  }
  TakeBuffer(reader, static_cast<uint8_t*>(buffer), plainSize);
  return 1;
}

void ScriptReaderReset(ScriptReader* reader) {
  reader->offset = 0;
  reader->cursor = reader->text;
  reader->lineNumber = 0;
  static const int kSeparators[] = {'\t', ' ', '=', ',', ';', ':'};
  CharSetInit(&reader->separators, kSeparators, int(sizeof kSeparators / sizeof kSeparators[0]));
}

void ScriptReaderClose(ScriptReader* reader) {
  if (!reader) return;
  if (reader->text) MemFree(reader->text);
  std::memset(reader, 0, sizeof *reader);
}

namespace {

// Line ends, and the NUL that ends a line like one, are consumed after each
// line (and before the first), so that blank lines never reach the caller and
// a reader looping until the end of the text always gets there.
void SkipLineEnds(ScriptReader* reader) {
  while (reader->offset < reader->size &&
         (*reader->cursor == '\r' || *reader->cursor == '\n' || *reader->cursor == 0)) {
    reader->cursor++;
    reader->offset++;
  }
}

}  // namespace

int ScriptReaderReadLine(ScriptReader* reader, int upper) {
  std::memset(reader->line, 0, sizeof reader->line);
  reader->lineLength = 0;
  if (!reader->text) return 0;
  SkipLineEnds(reader);
  if (reader->offset >= reader->size) return 0;
  // Blank lines were skipped above, so this counts the lines handed out, not those of the file.
  reader->lineNumber++;
  bool inQuotes = false;
  // A line over 1022 characters is split: the rest comes back from the next call as a line of its
  // own, with its own number and with quotes counted afresh.
  while (reader->offset < reader->size && reader->lineLength < ScriptLineMax) {
    char c = char(*reader->cursor);
    if (c == 0 || c == '\r' || c == '\n') break;
    if (c == '"') inQuotes = !inQuotes;
    reader->line[reader->lineLength++] = (upper && !inQuotes) ? CharToUpper(c) : c;
    reader->cursor++;
    reader->offset++;
  }
  SkipLineEnds(reader);
  // A line holding only a comment still returns 1, with length 0, so callers must accept lines
  // without tokens.
  if (char* hash = static_cast<char*>(std::memchr(reader->line, '#', reader->lineLength))) {
    reader->lineLength = uint32_t(hash - reader->line);
    *hash = 0;
  }
  return 1;
}

void ScriptReaderSkipSeparators(ScriptReader* reader, uint32_t* position, uint32_t limit) {
  while (*position < limit && *position < ScriptLineSize && reader->line[*position] &&
         CharSetHas(&reader->separators, uint8_t(reader->line[*position])))
    (*position)++;
}

int ScriptReaderNextToken(ScriptReader* reader, uint32_t* position, char* destination, uint32_t limit) {
  if (limit > ScriptLineSize - 1) limit = ScriptLineSize - 1;
  ScriptReaderSkipSeparators(reader, position, limit);
  if (*position >= limit) return 0;
  const char* line = reader->line;
  uint32_t p = *position;
  int n = 0;
  // Quotes count only at the start of a token; they keep separators and are dropped themselves, so
  // "A B"=5 gives A B and then 5.
  if (line[p] == '"') {
    p++;
    while (p < limit && line[p] && line[p] != '"' && n < ScriptTokenMax) destination[n++] = line[p++];
    if (p < limit && line[p] == '"') p++;
  } else {
    while (p < limit && line[p] && !CharSetHas(&reader->separators, uint8_t(line[p])) && n < ScriptTokenMax)
      destination[n++] = line[p++];
  }
  destination[n] = 0;
  *position = p;
  return 1;
}

int ScriptReaderTokenize(ScriptReader* reader) {
  reader->tokenCount = 0;
  std::memset(reader->tokens, 0, sizeof reader->tokens);
  if (!reader->text) return 0;
  uint32_t position = 0;
  // The count is tested first, so a 65th word is dropped rather than written past the array.
  while (reader->tokenCount < uint32_t(ScriptMaxTokens) &&
         ScriptReaderNextToken(reader, &position, reader->tokens[reader->tokenCount], reader->lineLength))
    reader->tokenCount++;
  return 1;
}

int ScriptParseUnsigned(const char* token, uint32_t* out) {
  if (!token || !*token) {
    *out = 0;
    return 0;
  }
  for (const char* p = token; *p; ++p)
    if (!IsDigit(*p)) return 0;
  uint64_t v;
  if (!AccumulateDigits(token, &v)) return 0;
  *out = uint32_t(v);
  return 1;
}

// A value above 0x7FFFFFFF reads as 0 and still succeeds: 3000000000 gives 0 and returns 1.
int ScriptParseNonNegative(const char* token, uint32_t* out) {
  uint32_t v = 0;
  if (!ScriptParseUnsigned(token, &v)) {
    *out = 0;
    return 0;
  }
  *out = v > 0x7FFFFFFFu ? 0 : v;
  return 1;
}

int ScriptParseSigned(const char* token, int32_t* out) {
  if (!token || !*token) {
    *out = 0;
    return 0;
  }
  bool negative = token[0] == '-';
  const char* digits = token + (negative ? 1 : 0);
  if (!*digits) return 0;
  for (const char* p = digits; *p; ++p)
    if (!IsDigit(*p)) return 0;
  uint64_t v;
  if (!AccumulateDigits(digits, &v)) return 0;
  // The negative side reaches one further: -2147483648 is accepted, 2147483648 is refused. The
  // negation below is done in 64 bits because that magnitude has no int32_t form.
  if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return 0;
  *out = negative ? int32_t(-int64_t(v)) : int32_t(v);
  return 1;
}

int ScriptParseFloat(const char* token, float* out) {
  if (!token || !*token) {
    *out = 0;
    return 0;
  }
  bool point = false, exponent = false, digit = false;
  for (const char* p = token; *p; ++p) {
    char c = *p;
    if (IsDigit(c)) {
      digit = true;
    } else if (c == '-') {
      // A minus is taken only as the first character, so 1e-5 is refused while -1e5 passes.
      if (p != token) return 0;
    } else if (c == '.') {
      if (point || exponent) return 0;
      point = true;
    } else if (c == 'e' || c == 'E') {
      if (exponent || !digit) return 0;
      exponent = true;
    } else {
      return 0;
    }
  }
  if (!digit) return 0;
  // The characters checked above are all strtod reads in any locale but the
  // decimal point; scripts are read in the "C" locale the program keeps.
  double d = std::strtod(token, nullptr);
  // The range is tested on the double, since converting a value beyond float range is undefined;
  // 1e39 is finite here but fails the second test.
  if (!std::isfinite(d) || std::fabs(d) > 3.4028234663852886e38) return 0;
  *out = float(d);
  return 1;
}
