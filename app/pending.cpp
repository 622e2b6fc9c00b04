#include "app/pending.h"

namespace pending {

int KeyboardInputInit(WindowId) { return 1; }
void KeyboardInputShutdown() {}

}  // namespace pending
