// Stand-ins for the operations of modules that are still being written
// (display modes and mode set, pictures and image slots, the ball sprite and
// textures, fonts, the sound device, the game flow's screens and commands,
// gameplay's input handlers, the keyboard device, the GDI surface). Each is
// the least that lets the shell run: loaders only look whether their file
// can be opened, screens record what was asked. Each one is replaced by the
// real operation of the same name when its module lands.
#pragma once
#include <cstdint>

#include "platform/messages.h"

namespace pending {

// ---- Display modes and the mode set ----
void DisplayModesEnumerate();
// Repairs the resolution (0..2) and colour-depth (0..4) options against the
// listed modes.
void DisplayModeValidate(int32_t* resolution, int32_t* colourDepth);
int DisplayInit();
int DisplaySetMode(int32_t width, int32_t height, int32_t bits);
void DisplayShutdown();
void DisplayGdiHandover(int32_t toGdi);
int DisplayHandedOver();
void DisplayReattachPalette();
void GdiSurfaceInit();
void GdiSurfaceDestroy();

// ---- Pictures and image slots ----
struct SlotRect {
  int32_t left, top, width, height;
};
// 1 when the file can be opened; the slot then counts as loaded.
int ImageSlotLoad(uint32_t slot, const char* file);
int ImageSlotLoaded(uint32_t slot);
SlotRect ImageSlotGetRect(uint32_t slot);
void ImageSlotPlace(uint32_t slot, SlotRect rect);  // where a loaded slot is drawn
void ImageSlotSetFrame(uint32_t slot, int32_t frame);
int32_t ImageSlotFrame(uint32_t slot);
void ImageSlotDrawOverlay(uint32_t slot);
void ImageSlotStamp(uint32_t slot);
// A full-screen picture: 1 when the file can be opened.
int PictureLoad(const char* file);
void ImageMemoryTouch();

// ---- Sprites, fonts, sound ----
int SpriteSetLoadComposite(uint32_t set, const char* file);
int BallTextureLoad(uint32_t slot, const char* file);
int TextLayersInit();
int SoundInit();
int SoundLoadAll();

// ---- Game flow, input handlers, object types ----
void GameConfigure();
void GameReset();
void ScreenShowStartupPicture();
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
  int32_t gameNew, gameContinue, briefingUp, briefingDismissed, displayUp, handedOver;
  int32_t lastInputX, lastInputY, inputCalls;
};
Record& Recorded();
void Reset();

}  // namespace pending
