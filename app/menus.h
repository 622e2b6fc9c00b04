// The two menu screens (main menu and pause menu): columns of picture
// buttons in image slots, with focus, hover, pressed item and key tracking;
// the chosen item's command goes to the main window as WM_COMMAND. Also the
// loading picture that blinks while the start-up loads.
#pragma once
#include <cstdint>

#include "platform/messages.h"

struct MenuItem {
  uint32_t imageSlot;  // 256 or more ends the list
  char file[64];
  int32_t command;     // -1: a title
};

struct MenuScreen {
  int32_t liveCount;
  int32_t fullCount;
  int32_t firstSelectable;
  int32_t skipFlag;  // items below the first selectable one are not drawn
  MenuItem items[16];
  int32_t focus;
  int32_t pressedItem;
  int32_t hoverItem;
  int32_t keyItem;
  int32_t key;
};

const MenuScreen& MainMenuView();
const MenuScreen& PauseMenuView();

// Item picture frames.
inline constexpr int32_t MenuFrameNormal = 0, MenuFrameHover = 1, MenuFramePressed = 2, MenuFrameFocused = 3;
inline constexpr uint32_t SoundMenuMove = 50, SoundMenuSelect = 23;
inline constexpr int32_t LoadingPictureSlot = 251;

int MenuInit();
int MenuLoadImages(MenuScreen& menu);
void MenuResetState(MenuScreen& menu);
int32_t MenuHitTest(const MenuScreen& menu, int32_t x, int32_t y);
LResult MenuDispatch(WindowId window, uint32_t message, WParam wParam, LParam lParam);
int MenuOnInput(MenuScreen& menu, WindowId window, uint32_t message, WParam wParam, LParam lParam);
void MenuUpdateAvailability(MenuScreen& menu);
// The frame an item shows now (the drawing's choice).
int32_t MenuItemFrame(const MenuScreen& menu, int32_t item);
void MenuDraw(MenuScreen& menu, int visible);
void MenuDrawAll();

void PauseMenuOpen(int32_t unused);
void PauseMenuClose();

void LoadingPictureLoad();
void LoadingPictureTick();
void LoadingPictureShow();

// Both screens with their tables and a fresh state, the blink clock at 0.
void MenusReset();
