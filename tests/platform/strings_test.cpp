/*
 * Checks lookups in a small table of numbered texts: what is copied, how it is cut to the given
 * size, and what a missing id, a null buffer or an empty table gives.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/strings.h"

namespace {
constexpr StringEntry kEntries[] = {{100, "Kestro"}, {110, "Version 1.41"}, {1255, "Unknown"}};
constexpr StringTable kTable{kEntries, 3};
}  // namespace

TEST(StringTable, LoadCopiesWithinTheBuffer) {
  ASSERT_EQ(StringTableIsSorted(kTable), 1);
  struct Case {
    uint32_t id;
    size_t size;
    int length;
    const char* text;
  };
  // The 12 characters need 13 bytes with the terminator, so size 13 just fits and size 8 keeps 7.
  const Case cases[] = {
      {110, 64, 12, "Version 1.41"},
      {110, 13, 12, "Version 1.41"},
      {110, 8, 7, "Version"},  // cut, still terminated
      {110, 1, 0, ""},
      {100, 120, 6, "Kestro"},
      {1255, 64, 7, "Unknown"},
      {101, 64, 0, ""},  // missing: empty
      {0, 64, 0, ""},
  };
  for (const Case& c : cases) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(StringTableLoad(kTable, c.id, buffer, c.size), c.length) << c.id << "/" << c.size;
    EXPECT_STREQ(buffer, c.text) << c.id << "/" << c.size;
  }
  EXPECT_EQ(StringTableLoad(kTable, 100, nullptr, 10), 0);
}

TEST(StringTable, UnsortedTableIsDetected) {
  // Equal ids count as unsorted: they must rise strictly.
  constexpr StringEntry bad[] = {{5, "a"}, {5, "b"}};
  EXPECT_EQ(StringTableIsSorted(StringTable{bad, 2}), 0);
  EXPECT_EQ(StringTableFind(StringTable{nullptr, 0}, 5), nullptr);
}
