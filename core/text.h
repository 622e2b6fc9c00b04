// Text helpers: CharSet membership sets (the script reader's delimiter and
// word classes), plain-ASCII character tests and upper-casing, and number
// text with thousands separators in one static buffer.
#pragma once
#include <cstdint>

struct CharSet {
  uint8_t member[256];
};

// Clears the set, then adds each code of the list that lies in 0..255.
void CharSetInit(CharSet* set, const int* codes, int count);
int CharSetHas(const CharSet* set, int code);
void CharSetAdd(CharSet* set, int code);
void CharSetRemove(CharSet* set, int code);
void CharSetUnion(CharSet* set, const CharSet* other);
void CharSetSubtract(CharSet* set, const CharSet* other);
void CharSetClear(CharSet* set);

char CharToUpper(char c);
int CharIsSpace(char c);
int CharIsAlpha(char c);
int CharIsDigit(char c);

inline constexpr int NumberTextBufferSize = 260;

// The returned text lives in one static buffer until the next call; the
// prefix is cut so that the text always fits.
const char* TextFormatGrouped(const char* prefix, int32_t value);
const char* TextFormatGroupedTen(const char* prefix, int32_t value);
const char* TextFormatInt(const char* prefix, int32_t value, int32_t digits);
