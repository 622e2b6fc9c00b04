/*
 * Keeps sets of character codes as 256 flags, tests plain ASCII characters and writes whole
 * numbers as text behind a prefix. The number formatters work alike: StartText puts the prefix
 * into g_numberText and holds back room, then the digits are gathered last first and copied behind
 * it in reverse.
 */
#include "core/text.h"

#include <cstring>

namespace {
char g_numberText[NumberTextBufferSize];

// Copies the prefix into the buffer, leaving room for `reserve` more bytes.
size_t StartText(const char* prefix, size_t reserve) {
  size_t n = prefix ? std::strlen(prefix) : 0;
  // With a reserve of 16 the prefix is cut at 260 - 1 - 16 = 243 characters.
  if (n > NumberTextBufferSize - 1 - reserve) n = NumberTextBufferSize - 1 - reserve;
  if (n) std::memcpy(g_numberText, prefix, n);
  g_numberText[n] = '\0';
  return n;
}

// Appends the digits of v (> 0), a comma before every group of three counted
// from `firstCount`, then an optional final character.
const char* AppendGrouped(size_t at, uint32_t v, int firstCount, char finalChar) {
  char digits[32];
  int n = 0;
  int count = firstCount;
  if (finalChar) digits[n++] = finalChar;
  while (v > 0) {
    digits[n++] = char('0' + v % 10);
    v /= 10;
    // The v > 0 test prevents a leading comma: from a count of 1, 123 stays "123" while 1234567
    // becomes "1,234,567".
    if (count % 3 == 0 && v > 0) digits[n++] = ',';
    ++count;
  }
  while (n > 0) g_numberText[at++] = digits[--n];
  g_numberText[at] = '\0';
  return g_numberText;
}
}  // namespace

void CharSetInit(CharSet* set, const int* codes, int count) {
  CharSetClear(set);
  // A negative code ends the list before count is reached.
  for (int i = 0; i < count && codes[i] >= 0; ++i) CharSetAdd(set, codes[i]);
}

int CharSetHas(const CharSet* set, int code) { return code >= 0 && code <= 255 && set->member[code] > 0 ? 1 : 0; }

void CharSetAdd(CharSet* set, int code) {
  if (code >= 0 && code <= 255) set->member[code] = 1;
}

void CharSetRemove(CharSet* set, int code) {
  if (code >= 0 && code <= 255) set->member[code] = 0;
}

void CharSetUnion(CharSet* set, const CharSet* other) {
  for (int i = 0; i < 256; ++i)
    if (other->member[i]) set->member[i] = 1;
}

void CharSetSubtract(CharSet* set, const CharSet* other) {
  for (int i = 0; i < 256; ++i)
    if (other->member[i]) set->member[i] = 0;
}

void CharSetClear(CharSet* set) { std::memset(set->member, 0, sizeof set->member); }

char CharToUpper(char c) {
  signed char s = static_cast<signed char>(c);
  return (s >= 'a' && s <= 'z') ? char(s - 'a' + 'A') : c;
}

int CharIsSpace(char c) {
  signed char s = static_cast<signed char>(c);
  return (s >= 9 && s <= 13) || s == 32 ? 1 : 0;
}

int CharIsAlpha(char c) {
  signed char s = static_cast<signed char>(c);
  return (s >= 'a' && s <= 'z') || (s >= 'A' && s <= 'Z') ? 1 : 0;
}

int CharIsDigit(char c) {
  signed char s = static_cast<signed char>(c);
  return s >= '0' && s <= '9' ? 1 : 0;
}

const char* TextFormatGrouped(const char* prefix, int32_t value) {
  size_t at = StartText(prefix, 16);
  if (value < 0) return std::strcat(g_numberText, "0");
  return AppendGrouped(at, uint32_t(value), 1, 0);
}

// Shows ten times the value by appending a '0' instead of multiplying, which could overflow. The
// count starts at 2 because that zero already fills one place: 123 gives "1,230".
const char* TextFormatGroupedTen(const char* prefix, int32_t value) {
  size_t at = StartText(prefix, 16);
  if (value <= 0) return std::strcat(g_numberText, "0");
  return AppendGrouped(at, uint32_t(value), 2, '0');
}

// With digits of 1 or more the width is fixed: 42 in 5 digits gives "00042", and 1234 in 2 keeps
// only "34". Below 1, as many digits as needed are written. Negative values print as zero.
const char* TextFormatInt(const char* prefix, int32_t value, int32_t digits) {
  constexpr int32_t kMaxDigits = 200;
  // The cap keeps the digits within both tmp and g_numberText.
  if (digits > kMaxDigits) digits = kMaxDigits;
  size_t at = StartText(prefix, size_t(digits < 1 ? 16 : digits));
  uint32_t v = value < 0 ? 0u : uint32_t(value);
  char tmp[kMaxDigits + 16];
  int n = 0;
  if (digits < 1) {
    do {
      tmp[n++] = char('0' + v % 10);
      v /= 10;
    } while (v > 0);
  } else {
    while (n < digits) {
      tmp[n++] = char('0' + v % 10);
      v /= 10;
    }
  }
  while (n > 0) g_numberText[at++] = tmp[--n];
  g_numberText[at] = '\0';
  return g_numberText;
}
