// The SDL backend of the window, message, timer, cursor and page services:
// one desktop-full-screen window (no real mode switch, so a crash leaves the
// desktop as it was), SDL events turned into the program's messages, SDL's
// timer posting the coalesced tick, and the desktop's opener for pages.
//
// Mouse positions reach the program in game-screen pixels: when a renderer
// with a logical size draws into the window, SDL has already mapped them;
// otherwise they are mapped here with the same letterbox rule (the screen
// scaled evenly to fit the window, centred).
#pragma once
#include <SDL.h>

#include "platform/backend.h"

// Brings up SDL's video, timer and event parts (with the video driver SDL
// picks or $SDL_VIDEODRIVER names) and installs the SDL backend. 1 or 0,
// with SDL_GetError saying why; also 0 when SDL found no real display and
// fell back to a driver that shows nothing without being asked for it.
int SdlPlatformInit();
// Destroys the window, stops the timers, uninstalls the backend and shuts
// down the parts SdlPlatformInit brought up.
void SdlPlatformShutdown();

// The game's window once WindowCreate made it; null before and after. The
// display device draws into it.
SDL_Window* SdlMainWindow();

// Called with the game's window right after it is made and with null right
// before it goes, so that the display device takes the window when it exists
// and lets go of it in time. Installing the hook while the window exists
// calls it at once. Null uninstalls.
using SdlWindowHook = void (*)(SDL_Window* window, void* context);
void SdlSetWindowHook(SdlWindowHook hook, void* context);

// Called with every SDL event before it is turned into messages, for the
// devices that need some of them (the display on a renderer reset).
using SdlEventHook = void (*)(const SDL_Event& event, void* context);
void SdlSetEventHook(SdlEventHook hook, void* context);

// Window pixels to game-screen pixels and back by the letterbox rule.
void SdlWindowToScreen(int windowW, int windowH, int screenW, int screenH, int wx, int wy, int* sx, int* sy);
void SdlScreenToWindow(int windowW, int windowH, int screenW, int screenH, int sx, int sy, int* wx, int* wy);

// The program's virtual key for an SDL key, 0 for keys it has none for.
uint32_t SdlKeyToVirtualKey(const SDL_Keysym& key);
