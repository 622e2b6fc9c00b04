/*
 * Looks up a key table by its exact name and turns a matching key press into a WM_COMMAND sent to
 * the message's window.
 */
#include "platform/accelerators.h"

#include <cstring>

#include "platform/input.h"

const AcceleratorTable* AcceleratorTableFind(const AcceleratorTable* tables, size_t count, const char* name) {
  if (!tables || !name) return nullptr;
  for (size_t i = 0; i < count; ++i)
    if (tables[i].name && std::strcmp(tables[i].name, name) == 0) return &tables[i];
  return nullptr;
}

int AcceleratorTranslate(const AcceleratorTable* table, const PlatformMessage& msg) {
  if (!table || !table->entries) return 0;
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return 0;
  // Shift and Control come from the current key state, Alt from the kind of message. Ctrl+Shift
  // gives 2 | 1 = 3, which matches an entry with modifiers 3 but not one with 2.
  uint8_t held = 0;
  if (KeyIsDown(VK_SHIFT)) held |= kAccelShift;
  if (KeyIsDown(VK_CONTROL)) held |= kAccelControl;
  if (msg.message == WM_SYSKEYDOWN) held |= kAccelAlt;
  for (size_t i = 0; i < table->count; ++i) {
    const AcceleratorEntry& e = table->entries[i];
    if (e.key != uint32_t(msg.wParam) || e.modifiers != held) continue;
    SendMessage(msg.window, WM_COMMAND, MakeWParam(e.command, 1), 0);
    return 1;
  }
  return 0;
}
