#include "display/messages.h"

void MessagesTick(uint32_t) {}
