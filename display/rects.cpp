/*
 * Records which screen rectangles changed and copies such rectangles between pixel buffers laid
 * out like the screen. DirtyRectAdd files a rectangle under the current page and adds its copying
 * cost to that page's total, while GdiDirtyAdd keeps a separate short list that merges neighbours.
 * Single rectangles are clamped and copied directly; RectBatch and RectGrid collect several first,
 * so that overlapping parts are copied once, and a RectCover names byte ranges those two must
 * leave alone. Batch, grid and cover each need their clear call before the first add. The screen's
 * size and depth must stay the same from add to copy, because spans and cells are worked out from
 * them.
 */
#include "display/rects.h"
#include "display/rects_testing.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"

namespace {

DirtyRectState g_rects;

int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

// The part every rectangle copy shares: clamp, widen to groups of 4 pixels,
// then rows of whole words. The byte count per row is the word count of the
// pixel size times 4; it is also kept inside the row's end, which only a
// screen width that is not a multiple of 4 could otherwise pass. 0 when
// nothing is copied.
int WidenedSpan(int32_t left, int32_t top, int32_t right, int32_t bottom, RectBatch::Span* out) {
  // Example at 4 bytes per pixel: left 5 and right 10 widen to 4 and 12, which gives 8 words, or
  // bytes 16 to 48 of each row.
  const ScreenDescriptor& s = ScreenView();
  const int32_t w = s.width, h = s.height, b = s.bytesPerPixel;
  left = Max(left, 0);
  top = Max(top, 0);
  right = Min(right, w - 1);
  bottom = Min(bottom, h - 1);
  if (left > right || top > bottom) return 0;
  // Both edges become multiples of 4, so the divisions below leave no remainder at 1, 2 or 3 bytes
  // per pixel.
  left &= ~3;
  right = (right + 3) & ~3;
  int32_t words;
  switch (b) {
    case 4: words = right - left; break;
    case 3: words = (right - left) * 3 / 4; break;
    case 2: words = (right - left) / 2; break;
    default: words = (right - left) / 4; break;
  }
  // Left and right can meet after widening (8 and 8, for example); one word is still copied then.
  if (words < 1) words = 1;
  size_t bytes = size_t(words) * 4;
  const size_t rowEnd = size_t(w - left) * size_t(b);
  if (bytes > rowEnd) bytes = rowEnd;
  const size_t begin = size_t(left) * size_t(b);
  *out = {top, bottom, uint32_t(begin), uint32_t(begin + bytes)};
  return 1;
}

void CopyWidened(const uint8_t* source, uint8_t* destination, int32_t destinationPitch, int32_t left, int32_t top,
                 int32_t right, int32_t bottom) {
  RectBatch::Span span;
  if (!source || !destination || !WidenedSpan(left, top, right, bottom, &span)) return;
  // The source is always packed at the screen's width, while the destination's rows may be further
  // apart. Each pointer therefore steps by its own pitch, though the byte offset within the row is
  // the same for both.
  const size_t sourcePitch = size_t(ScreenView().width) * size_t(ScreenView().bytesPerPixel);
  const size_t bytes = span.end - span.begin;
  const uint8_t* src = source + size_t(span.top) * sourcePitch + span.begin;
  uint8_t* dst = destination + size_t(span.top) * size_t(destinationPitch) + span.begin;
  for (int32_t y = span.top; y <= span.bottom; ++y) {
    std::memcpy(dst, src, bytes);
    src += sourcePitch;
    dst += destinationPitch;
  }
}

}  // namespace

const DirtyRectState& DirtyRectsView() { return g_rects; }

DirtyRectState& DirtyRectsStateForTest() { return g_rects; }

// The value is a divisor, so pages must not be 0. With 3 pages the index runs 0, 1, 2, 0; an index
// outside 0 to DirtyPageMax - 1 makes DirtyRectAdd ignore its rectangle.
void DirtyPageAdvance(int32_t pages) { g_rects.currentPage = (g_rects.currentPage + 1) % pages; }

void DirtyRectsClearOverflow() { g_rects.overflowed = 0; }

void DirtyRectsReset() { std::memset(&g_rects, 0, sizeof g_rects); }

void DirtyRectAdd(const DirtyRect& r) {
  const RendererSettings& rs = RendererView();
  // Nothing is recorded while fullRedrawCount is above pageCount; when the two are equal,
  // rectangles are still taken.
  if (rs.fullRedrawCount > rs.pageCount) return;
  const int32_t page = g_rects.currentPage;
  if (page < 0 || page >= DirtyPageMax) return;
  int32_t& count = g_rects.counts[page];
  if (count >= DirtyRectCapacity) {
    // A full list empties the lists of all pages, not just this one, and r is dropped too; the
    // full redraw requested below stands in for them. The overflowed flag stays set until
    // DirtyRectsClearOverflow or DirtyRectsReset.
    for (int32_t& c : g_rects.counts) c = 0;
    for (int64_t& c : g_rects.costs) c = 0;
    g_rects.overflowed = 1;
    RendererRequestFullRedrawPages();
    return;
  }
  g_rects.lists[page][count++] = r;
  // The total is a plain sum, so an area shared by two rectangles counts twice. RectGridCost uses
  // the same unit but counts a shared cell once.
  g_rects.costs[page] += RectCopyCost(r);
}

void DirtyListClear(int32_t page) {
  if (page >= 0 && page < DirtyPageMax) g_rects.counts[page] = 0, g_rects.costs[page] = 0;
}

// The result is built completely before it is stored, so out may be one of the inputs; GdiDirtyAdd
// relies on that.
void RectUnion(DirtyRect* out, const DirtyRect& a, const DirtyRect& b) {
  *out = {Min(a.left, b.left), Min(a.top, b.top), Max(a.right, b.right), Max(a.bottom, b.bottom)};
}

// Edges are inclusive, so rectangles that share a single edge line do intersect. With grow set,
// both are first enlarged by one pixel on each side within the screen: a right edge of 10 and a
// left edge of 12 both become 11 and meet. The result is then the overlap of the enlarged copies.
// Go by the return value, since the zeros stored on a miss also describe the pixel at (0, 0).
int RectIntersect(DirtyRect* out, const DirtyRect& a0, const DirtyRect& b0, int grow) {
  DirtyRect a = a0, b = b0;
  if (grow) {
    const RendererRect& sr = RendererView().screenRect;
    for (DirtyRect* r : {&a, &b}) {
      if (r->left > sr.left) r->left--;
      if (r->top > sr.top) r->top--;
      if (r->right < sr.right) r->right++;
      if (r->bottom < sr.bottom) r->bottom++;
    }
  }
  if (a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom) {
    *out = {Max(a.left, b.left), Max(a.top, b.top), Min(a.right, b.right), Min(a.bottom, b.bottom)};
    return 1;
  }
  *out = {0, 0, 0, 0};
  return 0;
}

// Changes the caller's rectangle: it is clipped to the screen and, after a merge, holds the whole
// union. A rectangle entirely off the screen leaves both r and the list as they were.
void GdiDirtyAdd(DirtyRect* r) {
  if (RendererView().fullRedrawCount > 0) return;
  const RendererRect& sr = RendererView().screenRect;
  DirtyRect clipped;
  if (!RectIntersect(&clipped, *r, DirtyRect{sr.left, sr.top, sr.right, sr.bottom}, 0)) return;
  *r = clipped;
  for (GdiDirtyRect& e : g_rects.gdi) {
    // Entries fill from the front and are cleared only all together, so the first unused one marks
    // the end of the list.
    if (!e.used) {
      e = {r->left, r->top, r->right, r->bottom, 1};
      return;
    }
    DirtyRect er = {e.left, e.top, e.right, e.bottom}, overlap;
    // The test with grow also joins near neighbours: an entry spanning 10 to 20 and a new
    // rectangle spanning 22 to 30 become 10 to 30. The search ends at the first match, so a merged
    // entry is not compared with later ones and may overlap them.
    if (RectIntersect(&overlap, er, *r, 1)) {
      RectUnion(r, er, *r);
      e = {r->left, r->top, r->right, r->bottom, 1};
      return;
    }
  }
}

void GdiDirtyClear() { std::memset(g_rects.gdi, 0, sizeof g_rects.gdi); }

int SpriteObjectGetRect(const SpriteObject* o, DirtyRect* out) {
  *out = {0, 0, 0, 0};
  if (!o || !o->sprite || !o->sprite->frames) return 0;
  if (o->frame < 0 || o->frame >= o->sprite->frameCount) return 0;  // no frame to measure
  const SpriteFrame& f = o->sprite->frames[o->frame];
  // The sums are done in 64 bits and clamped at the end, so a position near the int32_t limits
  // saturates instead of wrapping round.
  int64_t hx = f.hotspotX, hy = f.hotspotY, w = f.width, h = f.height;
  // A rotated object gets twice the size and twice the hotspot offset. With x 100, hotspot 20 and
  // width 50, the span 80 to 130 becomes 60 to 160.
  if (o->rotation) hx *= 2, hy *= 2, w *= 2, h *= 2;
  const int64_t left = int64_t(o->x) - hx, top = int64_t(o->y) - hy;
  auto clamp = [](int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
  *out = {clamp(left), clamp(top), clamp(left + w), clamp(top + h)};
  return 1;
}

// The skips are the bytes between the end of one copied row and the start of the next, not whole
// pitches: 10 words per row at a pitch of 640 bytes need a skip of 600.
void BlockCopyDwords(const void* source, void* destination, int32_t words, int32_t rows, int32_t sourceSkip,
                     int32_t destinationSkip) {
  auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  const size_t bytes = size_t(words) * 4;
  for (int32_t y = 0; y < rows; ++y) {
    std::memcpy(d, s, bytes);
    s += bytes + sourceSkip;
    d += bytes + destinationSkip;
  }
}

void RectCopyBuffer(const uint8_t* source, uint8_t* destination, int32_t left, int32_t top, int32_t right,
                    int32_t bottom) {
  const ScreenDescriptor& s = ScreenView();
  CopyWidened(source, destination, s.width * s.bytesPerPixel, left, top, right, bottom);
}

void RectCopyToSurface(const uint8_t* source, uint8_t* destination, int32_t left, int32_t top, int32_t right,
                       int32_t bottom) {
  // Only the destination pitch differs from RectCopyBuffer: a surface row may be longer than the
  // screen's pixels, so the surface's own pitch is used.
  CopyWidened(source, destination, ScreenView().pitch, left, top, right, bottom);
}

void RectCopyBufferOffset(const uint8_t* source, uint8_t* destination, int32_t left, int32_t top, int32_t right,
                          int32_t bottom, int32_t dx, int32_t dy) {
  const ScreenDescriptor& s = ScreenView();
  if (!source || !destination) return;
  const int32_t w = s.width, h = s.height, b = s.bytesPerPixel;
  // The limits keep both the area read and the area written on the screen. With dx = -10, a left
  // of 0 moves to 10, which lands on column 0. The rectangle is not widened here; exactly the
  // pixels from left to right inclusive are copied.
  left = Max(Max(left, 0), -dx);
  top = Max(Max(top, 0), -dy);
  right = Min(Min(right, w - 1), w - 1 - dx);
  bottom = Min(Min(bottom, h - 1), h - 1 - dy);
  if (left > right || top > bottom) return;
  const size_t pitch = size_t(w) * size_t(b), bytes = size_t(right - left + 1) * size_t(b);
  // Rows go from the top down and memmove allows overlap within a row. When both pointers name the
  // same buffer, a shift with dy at or below 0 thus reads each row before it is overwritten.
  for (int32_t y = top; y <= bottom; ++y)
    std::memmove(destination + size_t(y + dy) * pitch + size_t(left + dx) * b, source + size_t(y) * pitch + size_t(left) * b,
                 bytes);
}

// Nothing is clipped here or in the two wider versions, so the block must already lie inside both
// buffers. RectCopyClamped clamps before it calls them.
void BlockCopy8(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height) {
  const size_t pitch = size_t(ScreenView().width);
  for (int32_t y = 0; y < height; ++y) std::memcpy(destination + y * pitch, source + y * pitch, size_t(width));
}

void BlockCopy16(const uint16_t* source, uint16_t* destination, int32_t width, int32_t height) {
  // Counted in pixels, not bytes: the pointer arithmetic scales by the element size, and only the
  // memcpy length needs the factor.
  const size_t pitch = size_t(ScreenView().width);
  for (int32_t y = 0; y < height; ++y) std::memcpy(destination + y * pitch, source + y * pitch, size_t(width) * 2);
}

void BlockCopy32(const uint32_t* source, uint32_t* destination, int32_t width, int32_t height) {
  const size_t pitch = size_t(ScreenView().width);
  for (int32_t y = 0; y < height; ++y) std::memcpy(destination + y * pitch, source + y * pitch, size_t(width) * 4);
}

// The clamped edges are written back to r even when nothing is copied, so after the call r may be
// empty (left > right or top > bottom). Unlike the widened copies, this one moves exact pixels:
// left 5 and right 10 copy 6 of them.
void RectCopyClamped(const uint8_t* source, uint8_t* destination, DirtyRect* r) {
  const ScreenDescriptor& s = ScreenView();
  r->left = Max(r->left, 0);
  r->top = Max(r->top, 0);
  r->right = Min(r->right, s.width - 1);
  r->bottom = Min(r->bottom, s.height - 1);
  if (r->left > r->right || r->top > r->bottom || !source || !destination) return;
  const size_t at = (size_t(r->top) * size_t(s.width) + size_t(r->left)) * size_t(s.bytesPerPixel);
  const int32_t w = r->right - r->left + 1, h = r->bottom - r->top + 1;
  switch (s.bytesPerPixel) {
    case 4:
      BlockCopy32(reinterpret_cast<const uint32_t*>(source + at), reinterpret_cast<uint32_t*>(destination + at), w, h);
      break;
    case 2:
      BlockCopy16(reinterpret_cast<const uint16_t*>(source + at), reinterpret_cast<uint16_t*>(destination + at), w, h);
      break;
    case 3:
      for (int32_t y = 0; y < h; ++y) {
        const size_t o = at + size_t(y) * size_t(s.width) * 3;
        std::memcpy(destination + o, source + o, size_t(w) * 3);
      }
      break;
    default: BlockCopy8(source + at, destination + at, w, h); break;
  }
}

void RectBatchClear(RectBatch* b) { b->count = 0; }

// A result of 0 means only that the batch is full. A rectangle wholly off the screen takes no
// entry and still returns 1.
int RectBatchAdd(RectBatch* b, const DirtyRect& r) {
  if (b->count >= RectBatchCapacity) return 0;
  if (WidenedSpan(r.left, r.top, r.right, r.bottom, &b->spans[b->count])) b->count++;
  return 1;
}

// Row bands in which the same spans are present: within a band each row
// copies the merged byte runs of those spans.
void RectCoverClear(RectCover* c) { std::memset(c->counts, 0, sizeof c->counts); }

void RectCoverAdd(RectCover* c, int32_t row, uint32_t begin, uint32_t end) {
  if (row < 0 || row >= RectCoverRows || begin >= end) return;
  uint8_t& n = c->counts[row];
  // A range that finds no room is left out, and its bytes are then copied like uncovered ones.
  if (n >= RectCoverPerRow) return;
  uint32_t(*r)[2] = c->ranges[row];
  int32_t i = n++;
  // Insertion keeps the row's ranges sorted by their begin, which CopyUncovered needs in order to
  // stop early. Ranges may overlap; they are not merged here.
  for (; i > 0 && r[i - 1][0] > begin; --i) r[i][0] = r[i - 1][0], r[i][1] = r[i - 1][1];
  r[i][0] = begin, r[i][1] = end;
}

namespace {

// One row's run, less the covered ranges.
void CopyUncovered(uint8_t* dst, const uint8_t* src, uint32_t begin, uint32_t end, const uint32_t (*covered)[2],
                   int32_t n) {
  // Here begin moves forward past each covered range. For a run of 0 to 100 with 20 to 40 and 30
  // to 50 covered, bytes 0 to 20 are copied, begin goes to 40 and then 50, and the last line
  // copies 50 to 100.
  for (int32_t i = 0; i < n && begin < end; ++i) {
    // A range that ends at or before begin must be skipped; taking it would move begin back and
    // copy covered bytes.
    if (covered[i][1] <= begin) continue;
    if (covered[i][0] >= end) break;
    if (covered[i][0] > begin) std::memcpy(dst + begin, src + begin, covered[i][0] - begin);
    begin = covered[i][1];
  }
  if (begin < end) std::memcpy(dst + begin, src + begin, end - begin);
}

}  // namespace

void RectBatchCopy(const RectBatch* b, const uint8_t* source, uint8_t* destination, int32_t destinationPitch,
                   const RectCover* cover) {
  if (!source || !destination || b->count <= 0) return;
  const size_t sourcePitch = size_t(ScreenView().width) * size_t(ScreenView().bytesPerPixel);
  // Each span adds its top and the row after its bottom as edges. Rows 0 to 9 and 5 to 14 give 0,
  // 5, 10, 15 and so the bands 0 to 4, 5 to 9 and 10 to 14. Between neighbouring edges no span
  // starts or ends, so a span fills a band entirely or is absent from it.
  int32_t edges[2 * RectBatchCapacity];
  int32_t edgeCount = 0;
  for (int32_t i = 0; i < b->count; ++i) {
    edges[edgeCount++] = b->spans[i].top;
    edges[edgeCount++] = b->spans[i].bottom + 1;
  }
  std::sort(edges, edges + edgeCount);
  edgeCount = int32_t(std::unique(edges, edges + edgeCount) - edges);
  struct Run {
    uint32_t begin, end;
  };
  Run runs[RectBatchCapacity];
  for (int32_t e = 0; e + 1 < edgeCount; ++e) {
    const int32_t top = edges[e], bottom = edges[e + 1] - 1;
    int32_t n = 0;
    for (int32_t i = 0; i < b->count; ++i) {
      const RectBatch::Span& s = b->spans[i];
      if (s.top <= top && s.bottom >= bottom) runs[n++] = {s.begin, s.end};
    }
    // Bands that lie in a gap between spans have no runs.
    if (!n) continue;
    std::sort(runs, runs + n, [](const Run& x, const Run& y) { return x.begin < y.begin; });
    int32_t merged = 0;
    for (int32_t i = 1; i < n; ++i) {
      // Sorted by begin, a run can only join the last merged one. Runs that merely touch are
      // joined too, and the maximum matters when the new run ends inside the old one.
      if (runs[i].begin <= runs[merged].end)
        runs[merged].end = std::max(runs[merged].end, runs[i].end);
      else
        runs[++merged] = runs[i];
    }
    ++merged;
    const uint8_t* src = source + size_t(top) * sourcePitch;
    uint8_t* dst = destination + size_t(top) * size_t(destinationPitch);
    // Full rows lie end to end in both buffers only when the pitches are equal; then the whole
    // band is a single copy. A cover rules this out, as it has to be looked up for each row.
    if (!cover && merged == 1 && runs[0].begin == 0 && runs[0].end == sourcePitch &&
        size_t(destinationPitch) == sourcePitch) {
      std::memcpy(dst, src, sourcePitch * size_t(bottom - top + 1));
      continue;
    }
    for (int32_t y = top; y <= bottom; ++y, src += sourcePitch, dst += destinationPitch) {
      // Rows beyond the cover's table count as uncovered and are copied in full.
      const int32_t covered = cover && y < RectCoverRows ? cover->counts[y] : 0;
      for (int32_t i = 0; i < merged; ++i) {
        if (covered)
          CopyUncovered(dst, src, runs[i].begin, runs[i].end, cover->ranges[y], covered);
        else
          std::memcpy(dst + runs[i].begin, src + runs[i].begin, runs[i].end - runs[i].begin);
      }
    }
  }
}

// The fixed charge per row piece makes many short pieces dearer than one long piece of the same
// byte count.
int64_t RectCopyCost(int64_t rows, int64_t bytesPerRow) { return rows * (bytesPerRow + RectPieceCost); }


namespace {

// Runs of set bits of a band's cells: fn(first cell, one past the last).
template <class Fn>
void ForEachCellRun(const uint64_t* cells, int32_t words, Fn&& fn) {
  // An open run is carried from word to word, so one that crosses a boundary is reported once.
  // With bits 62 and 63 of word 0 and bit 0 of word 1 set, the call is fn(62, 65).
  int32_t start = -1;
  for (int32_t w = 0; w < words; ++w) {
    uint64_t v = cells[w];
    int32_t at = 0;  // bits of this word already looked at
    while (at < 64) {
      if (start < 0) {
        if (!v) break;
        const int32_t zeros = __builtin_ctzll(v);
        start = w * 64 + at + zeros;
        at += zeros;
        v >>= zeros;
      }
      const uint64_t inverted = ~v;
      // __builtin_ctzll is undefined for 0, which happens here when all 64 bits are set.
      const int32_t ones = inverted ? __builtin_ctzll(inverted) : 64 - at;
      // Leaving here also keeps the shift below under 64 bits, which the language requires.
      if (at + ones >= 64) break;  // the run goes on into the next word
      fn(start, w * 64 + at + ones);
      start = -1;
      at += ones;
      v >>= ones;
    }
  }
  // Closes a run that reaches the top bit of the last word.
  if (start >= 0) fn(start, words * 64);
}

// The bytes of a row that a run of cells covers on the screen.
inline void CellBytes(const ScreenDescriptor& s, int32_t first, int32_t end, uint32_t* begin, uint32_t* stop) {
  // The last cell can reach past the screen. At width 638 and 2 bytes per pixel, cell 159 starts
  // at pixel 636 and stops at byte 1276 instead of 1280.
  const uint32_t b = uint32_t(s.bytesPerPixel), w = uint32_t(s.width);
  *begin = uint32_t(first) * 4 * b;
  *stop = std::min(uint32_t(end) * 4, w) * b;
}

// The rows and the cells (groups of 4 pixels) a rectangle copy takes, read
// as the copies read it: clamped to the screen, widened to whole groups, at
// least one word (inside the first group when the widening leaves none).
struct CellSpan {
  int32_t top, bottom;  // rows, inclusive
  int32_t first, end;   // cells, end one past
};
inline int CellSpanOf(const ScreenDescriptor& s, const DirtyRect& r, CellSpan* out) {
  const int32_t left = Max(r.left, 0), top = Max(r.top, 0), right = Min(r.right, s.width - 1),
                bottom = Min(r.bottom, s.height - 1);
  if (left > right || top > bottom) return 0;
  // Left 5 and right 10 give cells 1 and 2, which are pixels 4 to 11, as in WidenedSpan. The
  // minimum here is a whole cell.
  const int32_t first = left / 4;
  *out = {top, bottom, first, Max((right + 3) / 4, first + 1)};
  return 1;
}

}  // namespace

int64_t RectCopyCost(const DirtyRect& r) {
  const ScreenDescriptor& s = ScreenView();
  CellSpan c;
  // A rectangle off the screen costs nothing.
  if (!CellSpanOf(s, r, &c)) return 0;
  uint32_t begin, stop;
  CellBytes(s, c.first, c.end, &begin, &stop);
  return RectCopyCost(c.bottom - c.top + 1, stop - begin);
}

int RectGridClear(RectGrid* g) {
  const ScreenDescriptor& s = ScreenView();
  // With bands at 0, adding, costing and copying all do nothing, so a grid refused here stays
  // harmlessly empty. The caller has to check the result and copy some other way.
  g->bands = g->words = 0;
  const int32_t columns = (s.width + 3) / 4, bands = (s.height + RectGridBandRows - 1) / RectGridBandRows;
  if (s.width <= 0 || s.height <= 0 || columns > RectGridMaxWords * 64 || bands > RectGridMaxBands) return 0;
  g->bands = bands;
  g->words = (columns + 63) / 64;
  for (int32_t i = 0; i < bands; ++i) std::memset(g->cells[i], 0, sizeof(uint64_t) * size_t(g->words));
  return 1;
}

void RectGridAdd(RectGrid* g, const DirtyRect& r) {
  CellSpan c;
  if (!g->bands || !CellSpanOf(ScreenView(), r, &c)) return;
  // Cells 60 to 69 touch two words: the first mask has bits 60 to 63, the second bits 0 to 5. The
  // masks are the same for each band, so they are made once.
  const int32_t w0 = c.first / 64, w1 = (c.end - 1) / 64;
  uint64_t masks[RectGridMaxWords];
  for (int32_t w = w0; w <= w1; ++w) {
    const int32_t lo = Max(c.first - w * 64, 0), hi = Min(c.end - w * 64, 64);
    // A shift by 64 is undefined, hence the separate case for a mask that reaches the word's top.
    masks[w - w0] = (hi == 64 ? ~0ull : (1ull << hi) - 1) & ~((1ull << lo) - 1);
  }
  // Rows are rounded out to whole bands, so a rectangle that touches one row of a band marks its
  // cells for all of that band's rows.
  const int32_t b0 = c.top / RectGridBandRows, b1 = c.bottom / RectGridBandRows;
  if (w0 == w1) {
    for (int32_t band = b0; band <= b1; ++band) g->cells[band][w0] |= masks[0];
  } else {
    for (int32_t band = b0; band <= b1; ++band)
      for (int32_t w = w0; w <= w1; ++w) g->cells[band][w] |= masks[w - w0];
  }
}

int64_t RectGridCost(const RectGrid* g) {
  const ScreenDescriptor& s = ScreenView();
  const int64_t cellBytes = 4 * int64_t(s.bytesPerPixel);
  // The screen's last cell may hold fewer than 4 pixels.
  const int32_t last = (s.width + 3) / 4 - 1;
  // At width 638 and 2 bytes per pixel the last cell is 2 pixels short, so 4 bytes come off for
  // each row that includes it.
  const int64_t lastShort = (int64_t(last + 1) * 4 - s.width) * s.bytesPerPixel;
  int64_t cost = 0;
  for (int32_t band = 0; band < g->bands; ++band) {
    // The bottom band may have fewer rows than the others.
    const int32_t rows = Min(RectGridBandRows, s.height - band * RectGridBandRows);
    // Cells and runs counted by their bits: a run starts at a set bit whose
    // left neighbour (the previous word's top bit at a word's start) is clear.
    int64_t cells = 0, runs = 0;
    uint64_t carry = 0;
    for (int32_t w = 0; w < g->words; ++w) {
      const uint64_t v = g->cells[band][w];
      cells += __builtin_popcountll(v);
      // For the bits 01110110, the starts are bits 1 and 4, so two runs are counted.
      runs += __builtin_popcountll(v & ~((v << 1) | carry));
      carry = v >> 63;
    }
    const int64_t shortBy = g->words && (g->cells[band][last / 64] >> (last % 64)) & 1 ? lastShort : 0;
    cost += rows * (cells * cellBytes - shortBy + runs * RectPieceCost);
  }
  return cost;
}

void RectGridCopy(const RectGrid* g, const uint8_t* source, uint8_t* destination, int32_t destinationPitch,
                  const RectCover* cover) {
  if (!source || !destination) return;
  const ScreenDescriptor& s = ScreenView();
  const size_t sourcePitch = size_t(s.width) * size_t(s.bytesPerPixel);
  for (int32_t band = 0; band < g->bands; ++band) {
    const int32_t top = band * RectGridBandRows, bottom = Min(top + RectGridBandRows, s.height) - 1;
    // Each run is copied through all rows of its band before the next run begins. A cell marked by
    // several rectangles is a single bit, so it is copied once.
    ForEachCellRun(g->cells[band], g->words, [&](int32_t first, int32_t end) {
      uint32_t begin, stop;
      CellBytes(s, first, end, &begin, &stop);
      const uint8_t* src = source + size_t(top) * sourcePitch;
      uint8_t* dst = destination + size_t(top) * size_t(destinationPitch);
      for (int32_t y = top; y <= bottom; ++y, src += sourcePitch, dst += destinationPitch) {
        const int32_t covered = cover && y < RectCoverRows ? cover->counts[y] : 0;
        if (covered)
          CopyUncovered(dst, src, begin, stop, cover->ranges[y], covered);
        else
          std::memcpy(dst + begin, src + begin, stop - begin);
      }
    });
  }
}
