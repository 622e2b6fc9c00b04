// The depth-tested, shading, grabbing, blending and lens loops of the
// blitters (declared in display/blitters.h). Plain per-pixel loops: nothing
// in play reaches them.
#include <cstring>

#include "display/blitters.h"
#include "display/renderer.h"
#include "display/screen.h"

namespace {

// Draws, shades, grabs and distorts rows of pixels for sprites clipped to the screen. ZMaskApply
// and BlitShade clip a rectangle first and turn it into row pointers, a run and a skip; the row
// loops take those values as given and check no bounds. Source rows advance by run plus skip,
// frame rows by the screen pitch in bytes, and depth rows and screen-wide buffers by the screen
// width in pixels. The lookup, shade tables and screen layout are shared state owned by other
// modules, so they must be set before a draw. Span functions handle one row and leave stepping to
// the caller.
int32_t Pitch() { return ScreenView().pitch; }
int32_t ScreenWidth() { return ScreenView().width; }

inline void Put16(uint8_t* d, uint16_t v) { std::memcpy(d, &v, 2); }
inline void Put32(uint8_t* d, uint32_t v) { std::memcpy(d, &v, 4); }
// Writes exactly three bytes, low byte first on a little-endian machine: 0x00112233 is stored as
// 33 22 11. A four-byte store would spill into the next pixel, or past the end of the row on the
// last one.
inline void Put24(uint8_t* d, uint32_t v) {
  const uint16_t low = uint16_t(v);
  std::memcpy(d, &low, 2);
  d[2] = uint8_t(v >> 16);
}

// The depth-tested row walk shared by every Z loop: put(i, d) draws source
// pixel i of the row at d.
template <class Put>
void ZRows(const uint8_t* s, uint8_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows, int32_t pitch,
           int32_t bytes, uint8_t key, int16_t depth, Put put) {
  // The depth buffer has one entry per screen pixel and no padding, so its rows step by width even
  // when the destination steps by another pitch. Depth is only tested here, never written, and an
  // equal depth draws: 5 passes against 5 but not against 6.
  const int32_t width = ScreenWidth();
  for (int32_t y = rows; y > 0; --y) {
    for (int32_t i = 0; i < run; ++i)
      if (s[i] != key && depth >= z[i]) put(d + i * bytes, s[i]);
    s += run + skip;
    d += pitch;
    z += width;
  }
}

// The cast is unchecked: T must match the entry size of the table last given to BlittersSetLut,
// and the Z loops index the result without a null test. BlitSpriteZ tests for null before it calls
// them.
template <class T>
const T* Lut() {
  return static_cast<const T*>(BlittersView().currentLut);
}

void Keyed8Rows(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows, uint8_t key, int32_t pitch) {
  for (int32_t y = rows; y > 0; --y) {
    for (int32_t i = 0; i < run; ++i)
      if (s[i] != key) d[i] = s[i];
    s += run + skip;
    d += pitch;
  }
}

// Calls put for pixels whose mask is not zero, passing the frame pixel and its place in the
// optional second buffer c. The two advance differently: the frame by its pitch, c by screen width
// times pixel size.
template <class Put>
void ShadeRows(const uint8_t* m, uint8_t* d, uint8_t* c, int32_t run, int32_t skip, int32_t rows, int32_t bytes,
               Put put) {
  const int32_t pitch = Pitch(), cpitch = ScreenWidth() * bytes;
  for (int32_t y = rows; y > 0; --y) {
    for (int32_t i = 0; i < run; ++i)
      if (m[i]) put(d + i * bytes, c ? c + i * bytes : nullptr, m[i]);
    m += run + skip;
    d += pitch;
    // A null c must stay null from row to row, since put tells by it whether there is a second
    // copy to write.
    if (c) c += cpitch;
  }
}

// Shades three channels one by one, each through the table row for its old value: channel 200
// under mask 3 reads entry 200 * 256 + 3 = 51203. With four-byte pixels the fourth byte is left as
// it was.
void ShadeChannels(uint8_t* d, uint8_t* c, uint8_t m) {
  const uint8_t* t = RendererView().tables.shade24;
  for (int32_t k = 0; k < 3; ++k) d[k] = t[d[k] * 256 + m];
  // The second buffer receives the shaded result; its own old pixel plays no part.
  if (c) std::memcpy(c, d, 3);
}

}  // namespace

// Brings a displaced background index into 0 .. count - 1. Negative indices become 0; those past
// the end step back four screen rows at a time, so the column is kept. With width 640 and count
// 307200, index 308000 becomes 305440. The count must not be 0, which both lens spans check first.
size_t LensAddress(int64_t a, size_t count) {
  if (a < 0) return 0;
  const int64_t back = int64_t(ScreenWidth()) * 4;
  while (a >= int64_t(count)) {
    // Without a positive step the loop would never end, so the last element is used.
    if (back <= 0) return count - 1;
    a -= back;
    // A background shorter than the step can be jumped over entirely, which ends at the first
    // element.
    if (a < 0) return 0;
  }
  return size_t(a);
}

void BlitKeyed8Z(const uint8_t* s, uint8_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows, uint8_t key,
                 int16_t depth) {
  ZRows(s, d, z, run, skip, rows, Pitch(), 1, key, depth, [](uint8_t* p, uint8_t v) { *p = v; });
}
// Index 0 is the transparent one here, whatever the lookup holds for it; the 8-bit loops take
// their key from the caller instead.
void BlitLut16Z(const uint8_t* s, uint8_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows, int16_t depth) {
  const uint16_t* lut = Lut<uint16_t>();
  ZRows(s, d, z, run, skip, rows, Pitch(), 2, 0, depth, [lut](uint8_t* p, uint8_t v) { Put16(p, lut[v]); });
}
void BlitLut32Z(const uint8_t* s, uint8_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows, int16_t depth) {
  const uint32_t* lut = Lut<uint32_t>();
  ZRows(s, d, z, run, skip, rows, Pitch(), 4, 0, depth, [lut](uint8_t* p, uint8_t v) { Put32(p, lut[v]); });
}
// Lookup entries are 32 bits wide although pixels take three bytes; Put24 drops the top byte.
void BlitLut24Z(const uint8_t* s, uint8_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows, int16_t depth) {
  const uint32_t* lut = Lut<uint32_t>();
  ZRows(s, d, z, run, skip, rows, Pitch(), 3, 0, depth, [lut](uint8_t* p, uint8_t v) { Put24(p, lut[v]); });
}
void BlitKeyed8ZBuffer(const uint8_t* s, uint8_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows,
                       uint8_t key, int16_t depth) {
  ZRows(s, d, z, run, skip, rows, ScreenWidth(), 1, key, depth, [](uint8_t* p, uint8_t v) { *p = v; });
}
void BlitKeyed8Buffer(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows, uint8_t key) {
  Keyed8Rows(s, d, run, skip, rows, key, ScreenWidth());
}
// The destination has the source's own row length, run plus skip, while depth still steps by the
// screen width.
void BlitKeyed8ZSame(const uint8_t* s, uint8_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows,
                     uint8_t key, int16_t depth) {
  ZRows(s, d, z, run, skip, rows, run + skip, 1, key, depth, [](uint8_t* p, uint8_t v) { *p = v; });
}

// No key here: every pixel that passes the depth test is copied. The source pointer is 16-bit, so
// skip counts pixels, while the destination steps in bytes.
void BlitCopy16Z(const uint16_t* s, uint8_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows,
                 int16_t depth) {
  const int32_t pitch = Pitch(), width = ScreenWidth();
  for (int32_t y = rows; y > 0; --y) {
    for (int32_t i = 0; i < run; ++i)
      if (depth >= z[i]) Put16(d + i * 2, s[i]);
    s += run + skip;
    d += pitch;
    z += width;
  }
}
void BlitCopy16ZBuffer(const uint16_t* s, uint16_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows,
                       int16_t depth) {
  const int32_t width = ScreenWidth();
  for (int32_t y = rows; y > 0; --y) {
    for (int32_t i = 0; i < run; ++i)
      if (depth >= z[i]) d[i] = s[i];
    s += run + skip;
    d += width;
    z += width;
  }
}
void BlitCopy16(const uint16_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows) {
  const int32_t pitch = Pitch();
  for (int32_t y = rows; y > 0; --y) {
    // The run must not be negative, as the conversion to size_t would make it huge.
    std::memcpy(d, s, size_t(run) * 2);
    s += run + skip;
    d += pitch;
  }
}
void BlitCopy16Buffer(const uint16_t* s, uint16_t* d, int32_t run, int32_t skip, int32_t rows) {
  const int32_t width = ScreenWidth();
  for (int32_t y = rows; y > 0; --y) {
    std::memcpy(d, s, size_t(run) * 2);
    s += run + skip;
    d += width;
  }
}

// Hides pixels by turning them into the key, so a later keyed draw skips them without needing
// depth. The test is the exact opposite of the one in ZRows, so equal depths stay visible in both.
void ZMaskSpan(uint8_t* work, const int16_t* depth, int32_t run, uint8_t key, int16_t z) {
  for (int32_t i = 0; i < run; ++i)
    if (work[i] != key && z < depth[i]) work[i] = key;
}

void ZMaskApply(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* work, const int16_t* depth, uint8_t key,
                int16_t z) {
  BlitClip c;
  if (!work || !depth || !BlitClipRect(x, y, width, height, &c)) return;
  uint8_t* w = work + c.sourceOffset;
  // The work picture is indexed from its own corner, the depth buffer from the screen's, hence the
  // two different offsets.
  const int16_t* d = depth + size_t(c.y) * size_t(ScreenWidth()) + size_t(c.x);
  for (int32_t r = c.rows; r > 0; --r) {
    ZMaskSpan(w, d, c.run, key, z);
    w += c.run + c.sourceSkip;
    d += ScreenWidth();
  }
}

void BlitShade8(const uint8_t* m, uint8_t* d, uint8_t* c, int32_t run, int32_t skip, int32_t rows) {
  const uint8_t* t = RendererView().tables.shadeWork;
  ShadeRows(m, d, c, run, skip, rows, 1, [t](uint8_t* p, uint8_t* q, uint8_t v) {
    *p = t[*p * 256 + v];
    if (q) *q = *p;
  });
}
void BlitShade32(const uint8_t* m, uint8_t* d, uint8_t* c, int32_t run, int32_t skip, int32_t rows) {
  ShadeRows(m, d, c, run, skip, rows, 4, ShadeChannels);
}
void BlitShade24(const uint8_t* m, uint8_t* d, uint8_t* c, int32_t run, int32_t skip, int32_t rows) {
  ShadeRows(m, d, c, run, skip, rows, 3, ShadeChannels);
}
void BlitShade555(const uint8_t* m, uint8_t* d, uint8_t* c, int32_t run, int32_t skip, int32_t rows) {
  const uint16_t* t = RendererView().tables.shade15;
  ShadeRows(m, d, c, run, skip, rows, 2, [t](uint8_t* p, uint8_t* q, uint8_t v) {
    uint16_t px;
    std::memcpy(&px, p, 2);
    // The pixel's low three bits give way to the mask's low three, and bit 15 is cleared: pixel
    // 0x7FFF under mask 5 reads entry 0x7FFD. The index stays below 32768.
    px = t[(px & 0x7FF8u) | (v & 7u)];
    Put16(p, px);
    if (q) Put16(q, px);
  });
}
void BlitShade565(const uint8_t* m, uint8_t* d, uint8_t* c, int32_t run, int32_t skip, int32_t rows) {
  const uint16_t* t = RendererView().tables.shade16;
  ShadeRows(m, d, c, run, skip, rows, 2, [t](uint8_t* p, uint8_t* q, uint8_t v) {
    uint16_t px;
    std::memcpy(&px, p, 2);
    // All sixteen bits can be set in this format, so the table needs 65536 entries.
    px = t[(px & 0xFFF8u) | (v & 7u)];
    Put16(p, px);
    if (q) Put16(q, px);
  });
}

void BlitShade(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* mask, uint8_t* frame,
               uint8_t* composition, uint8_t) {
  BlitClip c;
  if (!mask || !frame || !BlitClipRect(x, y, width, height, &c)) return;
  const ScreenDescriptor& s = ScreenView();
  const RendererTables& t = RendererView().tables;
  const uint8_t* m = mask + c.sourceOffset;
  uint8_t* d = frame + size_t(c.y) * size_t(s.pitch) + size_t(c.x) * size_t(s.bytesPerPixel);
  // The composition has no row padding, so its offset comes from the screen width, matching the
  // step in ShadeRows.
  uint8_t* comp = composition
                      ? composition + (size_t(c.y) * size_t(s.width) + size_t(c.x)) * size_t(s.bytesPerPixel)
                      : nullptr;
  switch (s.pixelFormat) {
    case Rgb32:
      if (t.shade24) BlitShade32(m, d, comp, c.run, c.sourceSkip, c.rows);
      break;
    case Rgb24:
      if (t.shade24) BlitShade24(m, d, comp, c.run, c.sourceSkip, c.rows);
      break;
    case Rgb555:
      if (t.shade15) BlitShade555(m, d, comp, c.run, c.sourceSkip, c.rows);
      break;
    case Rgb565:
      if (t.shade16) BlitShade565(m, d, comp, c.run, c.sourceSkip, c.rows);
      break;
    default:
      // Formats not named above are shaded only at one byte per pixel; as with the others, a table
      // that is not loaded means nothing is drawn.
      if (s.bytesPerPixel == 1 && t.shadeWork) BlitShade8(m, d, comp, c.run, c.sourceSkip, c.rows);
      break;
  }
}

// Copies frame pixels into a work picture whose rows are run plus skip long; the skipped part of
// each row keeps its old contents.
void GrabRows8(const uint8_t* s, uint8_t* work, int32_t run, int32_t skip, int32_t rows) {
  for (int32_t y = rows; y > 0; --y, s += Pitch(), work += run + skip) std::memcpy(work, s, size_t(run));
}
void GrabRows8Buffer(const uint8_t* s, uint8_t* work, int32_t run, int32_t skip, int32_t rows) {
  for (int32_t y = rows; y > 0; --y, s += ScreenWidth(), work += run + skip) std::memcpy(work, s, size_t(run));
}
void GrabRows16(const uint8_t* s, uint16_t* work, int32_t run, int32_t skip, int32_t rows) {
  for (int32_t y = rows; y > 0; --y, s += Pitch(), work += run + skip) std::memcpy(work, s, size_t(run) * 2);
}
void GrabRows16Buffer(const uint16_t* s, uint16_t* work, int32_t run, int32_t skip, int32_t rows) {
  for (int32_t y = rows; y > 0; --y, s += ScreenWidth(), work += run + skip) std::memcpy(work, s, size_t(run) * 2);
}
// The work picture is both mask and output: its opaque pixels are replaced by the frame's. A frame
// pixel equal to the key therefore reads as transparent afterwards.
void CopyUnderMask8(const uint8_t* s, uint8_t* work, int32_t run, int32_t skip, int32_t rows, uint8_t key) {
  for (int32_t y = rows; y > 0; --y, s += Pitch(), work += run + skip)
    for (int32_t i = 0; i < run; ++i)
      if (work[i] != key) work[i] = s[i];
}

void SpanKeyed8(const uint8_t* s, uint8_t* d, int32_t n, uint8_t key) {
  for (int32_t i = 0; i < n; ++i)
    if (s[i] != key) d[i] = s[i];
}
void SpanLut16(const uint8_t* s, uint16_t* d, int32_t n) {
  const uint16_t* lut = Lut<uint16_t>();
  if (!lut) return;
  for (int32_t i = 0; i < n; ++i)
    if (s[i]) d[i] = lut[s[i]];
}
void SpanPunchKey8(const uint8_t* mask, uint8_t* d, int32_t n, uint8_t key) {
  for (int32_t i = 0; i < n; ++i)
    if (mask[i] == key) d[i] = key;
}
void SpanBlend8(const uint8_t* s, uint8_t* d, int32_t n, uint8_t key, const uint8_t* table) {
  for (int32_t i = 0; i < n; ++i)
    if (s[i] != key) d[i] = table[d[i] * 256 + s[i]];
}
// Uses the source as the table row, where SpanBlend8 uses the destination. For source 5 over
// destination 2 this reads entry 1282, the other 517; the two agree only on a symmetric table.
void SpanBlend8Swapped(const uint8_t* s, uint8_t* d, int32_t n, uint8_t key, const uint8_t* table) {
  for (int32_t i = 0; i < n; ++i)
    if (s[i] != key) d[i] = table[s[i] * 256 + d[i]];
}
// The mask is a plain switch: 255 keeps the destination, and any lower value blends in full.
void SpanBlendMasked8(const uint8_t* mask, const uint8_t* s, uint8_t* d, int32_t n, const uint8_t* table) {
  for (int32_t i = 0; i < n; ++i)
    if (mask[i] < 255) d[i] = table[d[i] * 256 + s[i]];
}
// Opaque work pixels only mark where the lens shows; their values are replaced by background
// pixels. Each lens entry is an offset from the pixel's own place: at 1000, i 5 and lens -3 read
// element 1002. The sum is signed 64-bit so that LensAddress can see a negative one.
void SpanLens8(uint8_t* work, const int32_t* lens, int32_t n, uint8_t key, const uint8_t* background, size_t count,
               size_t at) {
  if (!background || count == 0) return;
  for (int32_t i = 0; i < n; ++i)
    if (work[i] != key) work[i] = background[LensAddress(int64_t(at) + i + lens[i], count)];
}
// Here the work picture stays unchanged and the result goes to out. Each background value is
// itself an index into map, which must cover every value the background holds.
void SpanLens16(const uint8_t* work, uint16_t* out, const int32_t* lens, int32_t n, uint8_t key,
                const uint16_t* background, size_t count, size_t at, const uint16_t* map) {
  if (!background || count == 0 || !map) return;
  for (int32_t i = 0; i < n; ++i)
    if (work[i] != key) out[i] = map[background[LensAddress(int64_t(at) + i + lens[i], count)]];
}
