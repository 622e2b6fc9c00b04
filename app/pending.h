// Stand-ins for the operations of modules that are still being written
// (the flow's pictures and screens, its commands and configuration,
// gameplay's input handlers, the object types' set-up, the keyboard device).
// Each is the least that lets the shell run: pictures are decoded and kept
// by name, screens and commands record what was asked. Each one is replaced
// by the real operation of the same name when its module lands.
#pragma once
#include <cstdint>

#include "platform/messages.h"

namespace pending {

// ---- Pictures the game flow will own ----
// A full-screen picture loaded and converted to the screen; show also puts
// it on the screen as the background. 1 when loaded.
int PictureLoad(const char* file, int show);
// The start-up picture (FLYER.JPG) as the background.
void ScreenShowStartupPicture();
void PicturesFree();

// ---- Game flow, input handlers, object types ----
void GameConfigure();
void GameReset();
void ScreenGoMainMenu();
void GameOnTimer();
// 1 when the flow carried the command out (SelectWave, CycleSkill, AbandonGame).
int GameOnCommand(uint32_t command);
void GameNew();
void GameContinue();
int MissionBriefingUp();
void MissionBriefingDismiss();
int ProjectilesInit();
int EffectsInit();
int CapsulesInit();
LResult InputKeyDown(WParam wParam, LParam lParam);
LResult InputMouseMove(int32_t x, int32_t y);
LResult InputLeftDown(int32_t x, int32_t y);
LResult InputLeftUp(int32_t x, int32_t y);
LResult InputRightDown(int32_t x, int32_t y);
LResult InputRightUp(int32_t x, int32_t y);

// ---- Keyboard device ----
int KeyboardInputInit(WindowId window);
void KeyboardInputShutdown();

// What the stand-ins were asked, for tests.
struct Record {
  int32_t mainMenuShown, startupPictureShown, timerTicks, commands[4], commandCount;
  int32_t gameNew, gameContinue, briefingUp, briefingDismissed;
  int32_t lastInputX, lastInputY, inputCalls;
};
Record& Recorded();
void Reset();

}  // namespace pending
