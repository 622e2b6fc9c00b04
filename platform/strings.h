// String tables: compiled lists of (id, text) that the program looks texts up
// in by number, with the copy rules of a fixed-size buffer.
#pragma once
#include <cstddef>
#include <cstdint>

struct StringEntry {
  uint32_t id;
  const char* text;
};

struct StringTable {
  const StringEntry* entries;  // sorted by id, no id twice
  size_t count;
};

// The text of `id`, or null when the table has none.
const char* StringTableFind(const StringTable& table, uint32_t id);

// Copies the text of `id` into buffer (at most size - 1 characters, always
// terminated when size >= 1) and returns the number of characters copied;
// a missing id leaves an empty buffer and returns 0.
int StringTableLoad(const StringTable& table, uint32_t id, char* buffer, size_t size);

// 1 when the entries are in strictly rising id order (the lookup needs it).
int StringTableIsSorted(const StringTable& table);
