/*
 * Finds texts by binary search in a table the caller owns; the copying form builds on the pointer
 * form, and a table out of order can make present ids look missing.
 */
#include "platform/strings.h"

#include <cstring>

const char* StringTableFind(const StringTable& table, uint32_t id) {
  if (!table.entries) return nullptr;
  size_t lo = 0, hi = table.count;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    uint32_t at = table.entries[mid].id;
    if (at == id) return table.entries[mid].text;
    if (at < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

int StringTableLoad(const StringTable& table, uint32_t id, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  const char* text = StringTableFind(table, id);
  if (!text) return 0;
  size_t n = std::strlen(text);
  // With size 4, "HELLO" is cut to "HEL" and 3 is returned.
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
  return int(n);
}

int StringTableIsSorted(const StringTable& table) {
  for (size_t i = 1; i < table.count; ++i)
    if (table.entries[i - 1].id >= table.entries[i].id) return 0;
  return 1;
}
