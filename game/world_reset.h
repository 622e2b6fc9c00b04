// One call that brings every gameplay module back to its program-start
// state: the play-state block, the clock and frame driver, the flow, the
// level scripts, units, balls, paddle, effects, capsules, projectiles, the
// autopilot, the HUD and the shell's hooks. The layers below keep their own
// resets (CoreReset, DisplayReset, AudioReset); a test that wants a clean
// program calls all four.
#pragma once

void GameWorldReset();
