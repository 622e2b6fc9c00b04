#include "game/game_step.h"

// Placeholder until the play logic lands: a frame without play.
void GameUpdate() {}
