/*
 * Holds one constant table that turns a plain F1 into the help command, and finds tables by name
 * for callers.
 */
#include "app/res/accelerators.h"

#include "app/commands.h"

namespace {
constexpr AcceleratorEntry kMain[] = {
    {VK_F1, 0, uint16_t(AppCommandHelp)},
};
constexpr AcceleratorTable kTables[] = {
    {AppAcceleratorName, kMain, sizeof(kMain) / sizeof(kMain[0])},
};
}  // namespace

const AcceleratorTable* AppLoadAccelerators(const char* name) {
  return AcceleratorTableFind(kTables, sizeof(kTables) / sizeof(kTables[0]), name);
}
