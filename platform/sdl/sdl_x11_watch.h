// Under SDL's X11 video driver, what SDL itself does not report: the game's
// window destroyed by another client (a session tearing its windows down,
// xdotool windowclose) and the connection to the X server lost (the server
// ended, the client killed). Left to Xlib, the first error about the dead
// window or the broken connection ends the program on the spot, unsaved.
//
// A window that is gone becomes a request to end the session in order
// (SessionEndRequest with WindowLost), and every later error about it is
// taken here, so that the way out (the display let go, the window destroyed)
// still runs. A lost connection cannot be gone through in order, since no
// call into it can come back: SessionLost saves and ends the process.
//
// Other video drivers: nothing is watched.
#pragma once
#include <SDL.h>

// Starts watching the game's window, just made. 1 when watching.
int SdlX11WatchStart(SDL_Window* window);
// Every SDL event passes by here (the X server's own events, on which the
// destruction of the window is seen, arrive as SDL_SYSWMEVENT).
void SdlX11WatchEvent(const SDL_Event& event);
// 1 once the watched window is known to be gone.
int SdlX11WindowLost();
// After the window is destroyed and before SDL's video goes: the errors
// still on their way about a window that was already gone are taken, then
// Xlib's handlers are put back.
void SdlX11WatchStop();
