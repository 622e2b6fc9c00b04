// The writable unit table, shared by the files of the units module only.
#pragma once
#include "game/units/unit_table.h"

UnitTableState& UnitTableWritable();
// A writable unit by slot, null outside 0..399.
inline UnitRecord* UnitWritableAt(int32_t slot) {
  return (slot >= 0 && slot < UnitCount) ? UnitTableWritable().units + slot : nullptr;
}
