// The program's accelerator tables: "ACCELERATORS_1" turns F1 into the Help
// command in the main message loop.
#pragma once
#include "platform/accelerators.h"

inline constexpr char AppAcceleratorName[] = "ACCELERATORS_1";
// The named table of the program's resources; null when it has none.
const AcceleratorTable* AppLoadAccelerators(const char* name);
