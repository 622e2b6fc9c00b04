// The program's icon "MAINICON": the window class shows it for the game's
// window. Our own art in the game's look: a shaded ball over the paddle on
// the dark play table, in a glowing frame.
#pragma once
#include "platform/backend.h"

inline constexpr char AppIconName[] = "MAINICON";
// The named icon of the program's resources; null when it has none.
const WindowIcon* AppLoadIcon(const char* name);
