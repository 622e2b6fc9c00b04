// The program's string table: the window title and the default player names
// (the dialogs' own texts are kept with the dialogs).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/strings.h"

inline constexpr uint32_t StringGameTitle = 100;
inline constexpr uint32_t StringPlayer1 = 300;
inline constexpr uint32_t StringPlayer2 = 301;

const StringTable& AppStrings();
// LoadString on the program's table: at most size - 1 characters, always
// terminated; 0 and an empty buffer for an unknown id.
int AppLoadString(uint32_t id, char* buffer, size_t size);
