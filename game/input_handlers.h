// The input handlers: mouse buttons, mouse movement and keys that the menus
// did not take, with mouse positions in design pixels (800 x 600). They end
// the attract demo, dismiss a mission briefing, run the wave-select
// buttons, release the balls riding the paddle, start rocket and laser
// salvos and open the pause menu. The paddle does not follow these events;
// the game step reads the cursor itself.
#pragma once
#include <cstdint>

// Each returns 0; the caller does not look.
int InputLeftDown(int32_t x, int32_t y);
int InputLeftUp(int32_t x, int32_t y);
int InputRightDown(int32_t x, int32_t y);
int InputRightUp(int32_t x, int32_t y);
int InputMouseMove(int32_t x, int32_t y);
int InputKeyDown(int32_t key, uint32_t data);
// 1 while Ctrl is held. Nothing calls it.
int InputIsCtrlHeld();
