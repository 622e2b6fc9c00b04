// Canvases: small 8-bit pixel surfaces with clipped pixel access, lines,
// rectangles and text in a built-in 6 x 8 cell font (the ball-texture
// painter uses the pixel level), and the progress bar: a picture strip of at
// least three frames in an image slot (empty bar, full bar, the composed bar)
// whose third frame is rebuilt for a percentage and stamped.
#pragma once
#include <cstdint>

inline constexpr int32_t CanvasDefaultAdvance = 6;

struct Canvas {
  int32_t width, height;
  int32_t scale;    // pixels per font dot
  int32_t advance;  // font dots between characters
  int32_t colour;   // palette index of clears, lines, rectangles and text
  int32_t byteSize;
  uint8_t* pixels;  // width x height, MemAlloc, owned
};

// 256 glyphs of 8 rows; the six high bits of a row are its columns, leftmost highest.
extern const uint8_t CanvasFont[256][8];

int CanvasCreate(Canvas* c, int32_t width, int32_t height);
void CanvasFree(Canvas* c);
void CanvasClear(Canvas* c);
void CanvasPutPixel(Canvas* c, int32_t x, int32_t y, uint8_t value);
uint8_t CanvasGetPixel(const Canvas* c, int32_t x, int32_t y);
void CanvasDrawLine(Canvas* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void CanvasDrawVLine(Canvas* c, int32_t x, int32_t y0, int32_t y1);
void CanvasDrawHLine(Canvas* c, int32_t x0, int32_t x1, int32_t y);
void CanvasFillRect(Canvas* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void CanvasDrawRect(Canvas* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void CanvasDrawChar(Canvas* c, uint8_t code, int32_t x, int32_t y, uint8_t value, int32_t dotSize);
void CanvasDrawText(Canvas* c, int32_t x, int32_t y, const char* text);

struct ProgressBarState {
  int32_t slot;     // -1: none
  int32_t percent;  // the value last shown, -1: none
};
const ProgressBarState& ProgressBarView();
void ProgressBarReset();
// 1 when the strip loaded into the slot with at least 3 frames.
int ProgressBarLoad(const char* name, int32_t slot);
void ProgressBarSet(int32_t percent);
