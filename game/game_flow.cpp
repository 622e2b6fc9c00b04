#include "game/game_flow.h"

// Placeholder until the game flow lands.
void DemoStart() {}
