// Accelerator tables: compiled lists of keys that become WM_COMMAND before
// the key reaches the window. Translation belongs in the main message loop
// only; the modal loop of dialogs does not translate.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/messages.h"

// Modifier flags of an entry: the key fires only with exactly these held.
inline constexpr uint8_t kAccelShift = 1;
inline constexpr uint8_t kAccelControl = 2;
inline constexpr uint8_t kAccelAlt = 4;

struct AcceleratorEntry {
  uint32_t key;      // virtual key
  uint8_t modifiers;
  uint16_t command;  // low word of WM_COMMAND's wParam
};

struct AcceleratorTable {
  const char* name;
  const AcceleratorEntry* entries;
  size_t count;
};

// Finds a table by name in a list of tables (the program's resources); null
// when absent.
const AcceleratorTable* AcceleratorTableFind(const AcceleratorTable* tables, size_t count, const char* name);

// A key press (WM_KEYDOWN, or WM_SYSKEYDOWN for entries with Alt) to a
// window that matches an entry: WM_COMMAND with wParam = (1 << 16) | command
// and lParam 0 is sent to the message's window, and the result is 1 (the
// message is done). Otherwise 0. Auto-repeats translate too.
int AcceleratorTranslate(const AcceleratorTable* table, const PlatformMessage& msg);
