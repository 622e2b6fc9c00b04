/*
 * Keeps the program's few texts in one constant table and copies them out by id through the
 * platform's string loader.
 */
#include "app/res/strings.h"

namespace {
constexpr StringEntry kEntries[] = {
    {StringGameTitle, "Kestro"},
    {StringPlayer1, "Player 1"},
    {StringPlayer2, "Player 2"},
};
constexpr StringTable kTable{kEntries, sizeof(kEntries) / sizeof(kEntries[0])};
}  // namespace

const StringTable& AppStrings() { return kTable; }

int AppLoadString(uint32_t id, char* buffer, size_t size) { return StringTableLoad(kTable, id, buffer, size); }
