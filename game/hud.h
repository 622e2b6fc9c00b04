// The HUD: the two side panels (skill, wave and mission on the left; score
// and lives on the right), the mission's title on the top line, and the
// full-screen text that carries a boss level's briefing or, on the wave
// select screen, the lines for a locked wave. All of it is printed into the
// four HUD text layers (display/text_layers.h) from the game state and the
// current level; the HUD keeps nothing of its own but a count of refreshes.
// Points reach the score through ScoreAdd (game/score.h).
#pragma once
#include <cstdint>

#include "game/score.h"

// "BEGINNER", "NORMAL", "EXPERT", "HERO", and "CRAZY" for any other value.
const char* HudSkillName(int32_t skill);

// Both panels; the game step calls it at the end of every frame.
void HudRefresh();
void HudDrawPanels();
// Each panel is cleared, and printed only once the panels have slid in.
void HudDrawSkillWave();
void HudDrawScoreLives();
void HudDrawMissionTitle();
void HudDrawBriefing();
void HudDrawWaveLocked();
// Kept for the digit counter that has no use: does nothing.
void HudDrawDigitCounter();

// Refreshes since the last reset (the frame tests watch it).
uint32_t HudRefreshCount();
void HudReset();
