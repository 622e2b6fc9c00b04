// Input as the program sees it: the cursor in game-screen pixels, the keys
// held down, and the entry points through which backends queue input and
// window events as messages.
//
// Cursor rules: the position is clamped to the screen; a warp moves it
// without a mouse-move message, but queues the cursor message (WM_SETCURSOR)
// so that the window procedure can show or hide the cursor; every mouse
// message is preceded by that cursor message; a mouse move to the position
// already held is no move and queues nothing.
#pragma once
#include <cstdint>

// ---- Backends: queue input and window events ----

// A key went down (repeat: 1 for an auto-repeat) or up. While Alt is held,
// keys arrive as WM_SYSKEYDOWN/WM_SYSKEYUP.
void InputPostKey(uint32_t vk, int down, int repeat);
// A typed character (WM_CHAR), codes 1..255; dropped while text entry is off.
void InputPostChar(uint32_t ch);
// The mouse, in game-screen pixels (clamped here).
void InputPostMouseMove(int x, int y);
enum class MouseButton { Left, Right, Middle };
void InputPostButton(MouseButton button, int down, int x, int y);
// Focus gained (1) or lost (0): WM_ACTIVATEAPP, only when it changes.
void InputPostActivate(int active);
// The user asked to close the window: WM_CLOSE (one pending at most).
void InputPostClose();
// The window's size changed: WM_SIZE with the game-screen size.
void InputPostSize(int width, int height);
// The window must be painted again (one coalesced WM_PAINT).
void InputPostPaint();

// ---- The program ----

// 1 while the key is held (the state as input arrived, not as retrieved).
int KeyIsDown(uint32_t vk);

// Cursor position in game-screen pixels.
void CursorGetPos(int* x, int* y);
// Warps the cursor (clamped); no mouse move follows, a WM_SETCURSOR does.
void CursorSetPos(int x, int y);
enum class CursorShape { None, Arrow };
void CursorSet(CursorShape shape);
CursorShape CursorCurrent();

// Typed text (WM_CHAR) only while a text field wants it; off at start, so
// that no input method composes text over the game.
void InputTextEntry(int on);
int InputTextEntryOn();

// The screen the cursor is clamped to; set by the window.
void InputSetScreenSize(int width, int height);

// 1 when the last activation delivered was "active" (1 before any).
int InputIsActive();

// Clears key state, cursor and activation memory.
void InputReset();
