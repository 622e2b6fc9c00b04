// The full-screen display: it owns the screen. It lists the modes the
// machine offers (as availability flags per resolution and depth), repairs a
// mode choice against them, switches into a mode with a flip chain of one
// front and one or two back pages, keeps the 8-bit hardware palette, hands
// the composer a locked back page for each frame and flips it, and around
// dialogs gives the screen to GDI while keeping a picture of the last frame.
//
// Whoever sets the mode here also fills the screen descriptor and the
// renderer's page count: no other module has to remember them.
//
// All of it runs on the platform display device in use (DisplayDeviceGet).
#pragma once
#include <cstdint>

#include "platform/display.h"

// Resolution indices of the mode table and the options.
enum ScreenResolution : int32_t {
  Resolution640x480 = 0,
  Resolution800x600 = 1,
  Resolution1024x768 = 2,
};
inline constexpr int32_t DisplayResolutionCount = 3;
// Depth indices are the pixel formats: 0 = 8, 1 = 15, 2 = 16, 3 = 24, 4 = 32 bits.
inline constexpr int32_t DisplayDepthCount = 5;

struct DisplayState {
  uint32_t modeFlags[DisplayResolutionCount][DisplayDepthCount];  // DisplayModeFlags
  int32_t backBufferRequest;  // back pages asked for: 2, the start-up makes it 1
  uint32_t windowedMode;      // no mode change, no flip chain (never set by the game)
  uint32_t windowedShared;    // no exclusive ownership (never set by the game)
  uint32_t noVideoMemory;     // first flip chain try without video memory (never set)
  // Which display objects exist: the device opened for us, the primary
  // surface with its back page, the 8-bit palette.
  uint32_t directDraw;
  uint32_t primary;
  uint32_t backBuffer;
  uint32_t palette;
  int32_t gdiHandoverDepth;       // nesting of the hand-over, 0 when not handed over
  GdiBitmap* gdiCaptureBitmap;    // the last frame while handed over
  DisplayPaletteEntry paletteEntries[256];  // DisplayPaletteEntries
};
const DisplayState& DisplayView();
// Back pages the next mode set asks for (2 from a reset; the start-up asks for 1).
void DisplaySetBackBufferRequest(int32_t pages);
// Back to the initial state (the capture freed, the flags cleared). The
// device is not touched: DisplayShutdown gives it back.
void DisplayStateReset();

// 8, 15, 16, 24, 32 for the depth indices 0..4; 0 for any other.
int32_t DisplayDepthBits(int32_t depth);
// 1 when the pair is listed; 0 for indices outside the table.
int DisplayModeAvailable(int32_t resolution, int32_t depth);

int DisplayInit();
int DisplayModesEnumerate();
int DisplayModeEnumCallback(const DisplayModeDesc& mode, void* context);
int ColourMaskBitCount(uint32_t mask);
// 1 when the mode and its flip chain are set, the screen descriptor and the
// page count filled; 0 when no mode could be set.
int DisplaySetMode(int32_t width, int32_t height, int32_t bits);
// The start-up's mode set at the screen descriptor's size with the bits of
// its pixel format (15 falls back to 16). A format outside 0..4 sets no
// mode and is refused (0).
int DisplaySetModeForFormat();
// Locks the back page and points the screen's frame at it; a lost surface
// is restored first and asks for three full redraws. 0 when nothing can be drawn.
int DisplayBeginFrame();
// Unlocks and flips.
void DisplayEndFrame();
// 1 when the screen runs in 8-bit palette mode with its palette.
int DisplayIsPalette8();
// Entries 10..245 of the game palette to the screen's palette; with clear
// the back page is cleared and shown first. Nothing without a palette.
void DisplayUploadPalette(int clear);
void DisplayReattachPalette();
// enter 1 before a dialog or the system menu, 0 after; nests.
void DisplayGdiHandover(int enter);
// Safe to call twice.
void DisplayShutdown();

// Mode choice over the flags: resolution and depth indices.
int DisplayModeFirstAvailable(int32_t* resolution, int32_t* depth);
int DisplayModeFixDepth(int32_t* resolution, int32_t* depth);
int DisplayModeValidate(int32_t* resolution, int32_t* depth);
// quality 0 low, 1 medium, 2 high.
int DisplayModeDepthForQuality(int32_t resolution, int32_t quality, int32_t* depth);

// The trace sink: takes the texts and values and keeps nothing. The game
// calls the start-up hook and the text sink; the value entry points are there
// for tracing while developing.
void DebugTraceInit();
void DebugTrace(const char* text);
void DebugTraceInt(int32_t value);
void DebugTraceHex(uint32_t value);
void DebugTraceFloat(float value);
void DebugTracePointer(const void* value);
void DebugTraceNewLine();
void DebugTraceFlush();
// Ends the trace: flushes what it holds (nothing).
void DebugTraceShutdown();
