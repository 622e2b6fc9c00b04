// The game step: one frame of play logic on game time.
#pragma once

// Runs one frame of play. The play logic is not written yet: until it lands
// this returns at once, as it does on the screens without play.
void GameUpdate();
