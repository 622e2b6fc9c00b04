// Stand-in for the keyboard device, which is still being written: the least
// that lets the shell run (the game reads keys through its window messages).
// Replaced by the real operations of the same names when that module lands.
#pragma once

#include "platform/messages.h"

namespace pending {

int KeyboardInputInit(WindowId window);
void KeyboardInputShutdown();

}  // namespace pending
