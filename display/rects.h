// Rectangles, the per-page lists of drawn rectangles and the rectangle copies
// between the screen-sized buffers and the frame.
//
// Two conventions meet here: a DirtyRect (a drawn area) has right and bottom
// one past the last drawn pixel, while the copies read right and bottom as
// the last pixel to copy. Dirty rectangles are handed to the copies as they
// are, so a repair covers one row more than was drawn and, after the widening
// to whole groups of 4 pixels, at least every drawn column.
#pragma once
#include <cstdint>

struct SpriteObject;

struct DirtyRect {
  int32_t left, top, right, bottom;
};

inline constexpr int32_t DirtyRectCapacity = 4096;
inline constexpr int32_t DirtyPageMax = 4;

struct GdiDirtyRect {
  int32_t left, top, right, bottom;
  uint32_t used;
};

// The lists of every page, the page being drawn, and the merging list of the
// windowed presentation (its used entries always form a prefix).
struct DirtyRectState {
  DirtyRect lists[DirtyPageMax][DirtyRectCapacity];
  int32_t counts[DirtyPageMax];
  int64_t costs[DirtyPageMax];  // what copying each list's rectangles one by one costs (RectCopyCost)
  int32_t currentPage;
  uint32_t overflowed;  // set when a full list threw every list away
  GdiDirtyRect gdi[DirtyRectCapacity];
};
const DirtyRectState& DirtyRectsView();
// Every list empty, page 0.
void DirtyRectsReset();
// The composer's turn of the pages: the next page (of pages) is drawn next.
void DirtyPageAdvance(int32_t pages);
// The composer has repaired what an overflow forgot.
void DirtyRectsClearOverflow();

// Records a drawn rectangle on the current page. Nothing while more full
// redraws are pending than there are pages; a full page empties every list
// and asks for a full redraw of every page instead.
void DirtyRectAdd(const DirtyRect& r);
void DirtyListClear(int32_t page);
// Nothing is recorded on the windowed list while a full redraw is pending;
// otherwise the area is clipped to the screen (written back), merged into
// the first entry it touches or appended; a full list drops it.
void GdiDirtyAdd(DirtyRect* r);
void GdiDirtyClear();

void RectUnion(DirtyRect* out, const DirtyRect& a, const DirtyRect& b);
// 1 on overlap (edges count) with out the intersection, else 0 and out zero.
// With grow, each side not at the screen's edge is first widened by one.
int RectIntersect(DirtyRect* out, const DirtyRect& a, const DirtyRect& b, int grow);
// The screen rectangle of the object's current frame; 0 and all zero
// without a set (the frame index is not checked).
int SpriteObjectGetRect(const SpriteObject* o, DirtyRect* out);

// Rows of 32-bit words; skips are bytes counted from the end of each row.
void BlockCopyDwords(const void* source, void* destination, int32_t words, int32_t rows, int32_t sourceSkip,
                     int32_t destinationSkip);
// Between two screen-sized buffers (rows width x bytes per pixel apart), and
// from one to the frame (rows pitch apart). Right and bottom inclusive; the
// columns are widened to whole groups of 4 pixels.
void RectCopyBuffer(const uint8_t* source, uint8_t* destination, int32_t left, int32_t top, int32_t right,
                    int32_t bottom);
void RectCopyToSurface(const uint8_t* source, uint8_t* destination, int32_t left, int32_t top, int32_t right,
                       int32_t bottom);
inline void RectCopyBuffer(const uint8_t* s, uint8_t* d, const DirtyRect& r) {
  RectCopyBuffer(s, d, r.left, r.top, r.right, r.bottom);
}
inline void RectCopyToSurface(const uint8_t* s, uint8_t* d, const DirtyRect& r) {
  RectCopyToSurface(s, d, r.left, r.top, r.right, r.bottom);
}

// Many rectangle copies between the same two buffers done as one: every byte
// that the copies one by one would write is written, once, whatever the
// rectangles' overlaps (the repairs of two pages mostly cover the same areas).
// Rectangles are read as RectCopyBuffer and RectCopyToSurface read them.
inline constexpr int32_t RectBatchCapacity = 512;
struct RectBatch {
  struct Span {
    int32_t top, bottom;   // rows, inclusive
    uint32_t begin, end;   // bytes of a row, end one past
  };
  Span spans[RectBatchCapacity];
  int32_t count;
};
void RectBatchClear(RectBatch* b);
// 0 when the batch is full (the rectangle is not taken).
int RectBatchAdd(RectBatch* b, const DirtyRect& r);
// Areas of a destination that will be painted over whatever they hold, per
// row (byte ranges): a batch copy leaves them out.
inline constexpr int32_t RectCoverRows = 2048, RectCoverPerRow = 4;
struct RectCover {
  uint8_t counts[RectCoverRows];
  uint32_t ranges[RectCoverRows][RectCoverPerRow][2];  // [begin, end), sorted by begin
};
void RectCoverClear(RectCover* c);
// Drops the range when the row already holds RectCoverPerRow of them.
void RectCoverAdd(RectCover* c, int32_t row, uint32_t begin, uint32_t end);
void RectBatchCopy(const RectBatch* b, const uint8_t* source, uint8_t* destination, int32_t destinationPitch,
                   const RectCover* cover = nullptr);

// What copies cost, so that a repair and a full copy of the screen compare:
// the bytes copied plus, for every piece of a row copied on its own (the
// call, its ramp and its tail), RectPieceCost bytes' worth of copying.
inline constexpr int64_t RectPieceCost = 128;
int64_t RectCopyCost(int64_t rows, int64_t bytesPerRow);
// One rectangle as RectCopyToSurface copies it; 0 when nothing would be.
int64_t RectCopyCost(const DirtyRect& r);

// Many rectangle copies gathered on a grid of cells, RectGridBandRows rows
// by 4 pixels each: a rectangle marks the cells it touches and the copy
// takes whole runs of marked cells, once, whatever the overlaps. Every byte
// that the copies one by one would write is written, and with it the rest
// of its cells: only for a destination that already holds the source
// around the rectangles, as a page does outside its dirty lists. Gathering
// and measuring cost a few words per rectangle and per band, whatever the
// number of rectangles.
inline constexpr int32_t RectGridBandRows = 8, RectGridMaxBands = 256, RectGridMaxWords = 16;
struct RectGrid {
  uint64_t cells[RectGridMaxBands][RectGridMaxWords];
  int32_t bands, words;  // of the screen it was cleared for
};
// Empty, for the screen as it is now; 0 when the screen is larger than any
// grid (more than 4096 pixels wide or 2048 rows), which then takes nothing.
int RectGridClear(RectGrid* g);
// A rectangle read as RectCopyToSurface reads it.
void RectGridAdd(RectGrid* g, const DirtyRect& r);
// What RectGridCopy costs, as RectCopyCost counts it.
int64_t RectGridCost(const RectGrid* g);
// Rows of the source buffer (screen width apart) into the destination's
// (destinationPitch apart), leaving out what the cover holds.
void RectGridCopy(const RectGrid* g, const uint8_t* source, uint8_t* destination, int32_t destinationPitch,
                  const RectCover* cover = nullptr);

// With the destination displaced by (dx, dy), exactly the pixels asked for.
void RectCopyBufferOffset(const uint8_t* source, uint8_t* destination, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, int32_t dx, int32_t dy);
// Clamps the rectangle to the screen (written back) and copies exactly its pixels.
void RectCopyClamped(const uint8_t* source, uint8_t* destination, DirtyRect* r);
void BlockCopy8(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height);
void BlockCopy16(const uint16_t* source, uint16_t* destination, int32_t width, int32_t height);
void BlockCopy32(const uint32_t* source, uint32_t* destination, int32_t width, int32_t height);
