/*
 * Compares the number formatters, character sets and character tests with literal results. The
 * sets build on each other: the second set is merged into the first, then taken out again.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

TEST(Text, GroupedNumbers) {
  struct Case {
    const char* prefix;
    int32_t value;
    const char* grouped;
    // Ten times the value: 2147483647 must give 21,474,836,470, which no longer fits 32 bits.
    const char* groupedTen;
  } cases[] = {
      {"", 999, "999", "9,990"},     {"", 1000, "1,000", "10,000"},          {"", 0, "", "0"},
      {"", -5, "0", "0"},            {"SCORE ", 1234567, "SCORE 1,234,567", "SCORE 12,345,670"},
      {"", 123, "123", "1,230"},     {"", 2147483647, "2,147,483,647", "21,474,836,470"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(TextFormatGrouped(c.prefix, c.value), c.grouped) << c.value;
    EXPECT_STREQ(TextFormatGroupedTen(c.prefix, c.value), c.groupedTen) << c.value;
  }
  EXPECT_STREQ(TextFormatInt("", 42, 5), "00042");
  // The width counts digits and cuts from the left, so 123456 at width 3 keeps 456; 0 and -1
  // neither pad nor cut.
  EXPECT_STREQ(TextFormatInt("", 123456, 3), "456");
  EXPECT_STREQ(TextFormatInt("L", 77, 0), "L77");
  EXPECT_STREQ(TextFormatInt("", 0, -1), "0");
  // An over-long prefix is cut so that the digits still fit the buffer.
  std::string longPrefix(400, 'p');
  EXPECT_EQ(std::string(TextFormatGrouped(longPrefix.c_str(), 5)).back(), '5');
  EXPECT_LT(std::string(TextFormatInt(longPrefix.c_str(), 5, 1000)).size(), size_t(NumberTextBufferSize));
}

TEST(Text, CharSetsAndCharacterTests) {
  CharSet s;
  const int list[] = {32, 9, 300, 10, -1, 65};
  // The -1 ends the list, so 65 after it stays out, while 300 is skipped and 10 after it still
  // counts.
  CharSetInit(&s, list, 6);
  for (int c = -1; c <= 256; ++c) EXPECT_EQ(CharSetHas(&s, c), (c == 9 || c == 10 || c == 32) ? 1 : 0) << c;
  CharSet t;
  const int other[] = {9, 'A'};
  CharSetInit(&t, other, 2);
  CharSetUnion(&s, &t);
  EXPECT_EQ(CharSetHas(&s, 'A'), 1);
  // Only shared members go: 9 leaves, 32 stays.
  CharSetSubtract(&s, &t);
  EXPECT_EQ(CharSetHas(&s, 9), 0);
  EXPECT_EQ(CharSetHas(&s, 32), 1);

  EXPECT_EQ(CharToUpper('z'), 'Z');
  EXPECT_EQ(CharToUpper('{'), '{');
  EXPECT_EQ(CharToUpper(char(200)), char(200));
  EXPECT_EQ(CharIsSpace('\v'), 1);
  EXPECT_EQ(CharIsSpace(char(160)), 0);
  EXPECT_EQ(CharIsAlpha(char(0xE9)), 0);
  EXPECT_EQ(CharIsDigit('7'), 1);
}
