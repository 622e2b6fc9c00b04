// The main window's procedure: the menus see each message first while they
// are shown; mouse and keys become gameplay's input calls in 800 x 600
// design coordinates; the 50 ms timer tends the music, the start-up picture
// and the cursor; WM_CLOSE and Esc follow the screen's rules; the end of the
// session quits from any screen. Beside it the activation and close
// handlers, the page opener and the memory warm-up.
#pragma once
#include <cstdint>
#include <string>

#include "platform/messages.h"
#include "platform/system.h"

inline constexpr uint32_t AppTimerId = 1;
inline constexpr uint32_t AppTimerPeriodMs = 50;
inline constexpr int32_t CursorKeepAliveTicks = 500;

LResult AppWindowProc(WindowId window, uint32_t message, WParam wParam, LParam lParam);
LResult AppOnClose(WindowId window, uint32_t message, WParam wParam, LParam lParam);
void AppOnActivate(WindowId window, uint32_t message, WParam wParam, LParam lParam);

// Opens one of the game's own pages; the address is always the program's
// own (scheme, host, path), only the score report's letters come from the
// caller and the platform checks them. 1 when opened; 0 with *why.
int UrlOpen(WebPage page, const char* report, std::string* why = nullptr);
// What every caller does around it: minimise, wait 500 ms, open, wait 500 ms.
// A page that cannot be opened leaves the game in front (not minimised when
// there is no opener at all, restored and drawn again when opening failed)
// with one line on stderr saying why. 1 when opened.
int UrlOpenMinimised(WebPage page, const char* report);

void AppImeDisable(WindowId window);
void AppImeRestore(WindowId window);
int32_t WindowPaletteRealize();
// Reads every sprite frame and picture buffer twice, 10 ms apart, so that
// they are paged in; the sum of what it read keeps the reads from being
// dropped.
uint32_t ImageMemoryWarmUp();
int32_t KeyShiftHeld();

// Lowers the stored game's lives to the game's, saves the score file and
// posts WM_DESTROY to the main window.
void AppSaveAndClose();
// The session ends (WM_ENDSESSION: a termination signal, the window gone):
// the demo is stopped and WM_DESTROY posted, whatever the screen, so the
// program leaves through its usual end (the loop's end saves the score
// file). Nothing is asked and no pause menu opens.
void AppEndSession();

// A window coordinate (screen pixels) in design pixels.
int32_t AppDesignCoordinate(uint32_t screenPixels);
