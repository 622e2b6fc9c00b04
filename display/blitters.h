// The pixel-moving inner loops: the clipped draw of an 8-bit sprite frame in
// every screen format (through the current palette lookup on high-colour
// screens, keyed on 8-bit ones), the clipped keyed draw of pictures already
// in the screen format, the depth-tested sprite draw, and their row loops.
//
// Transparency: on 15-, 16-, 24- and 32-bit screens index 0 of a frame is
// always transparent (the load passes make 0 every frame's key); on 8-bit
// screens the frame's own key index. Native pictures use 0xF81E (5:6:5),
// 0x7C1E (5:5:5) and 0xFF00FE (24 and 32 bits, on the whole 32-bit pixel).
//
// Clipping is done once per call against the renderer's draw clip; the row
// loops then check nothing and rely on a run of at least one pixel and row.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr uint16_t NativeKey565 = 0xF81E;
inline constexpr uint16_t NativeKey555 = 0x7C1E;
inline constexpr uint32_t NativeKey32 = 0xFF00FE;

struct BlitterState {
  // The 256-entry lookup the lookup loops use: u16 pixels on 2-byte screens,
  // u32 (0x00RRGGBB in the screen's channel positions) on 3- and 4-byte ones.
  const void* currentLut;
};
const BlitterState& BlittersView();
// The lookup the next high-colour draws go through (null: they draw nothing).
void BlittersSetLut(const void* lut);
// Also drops every converted copy.
void BlittersReset();

// A clipped rectangle: where the source and the destination start and how
// much of them is drawn. 0 when nothing is to be drawn.
struct BlitClip {
  int32_t sourceOffset;  // pixels into the source
  int32_t sourceSkip;    // pixels after each run
  int32_t x, y;          // destination top-left
  int32_t run, rows;
};
int BlitClipRect(int32_t x, int32_t y, int32_t width, int32_t height, BlitClip* out);

void BlitSprite(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* pixels, uint8_t* frame,
                uint8_t keyIndex);
// The same picture as BlitSprite. On 15-, 16-, 24- and 32-bit screens a
// frame drawn again with the same pixels and the same lookup is drawn from a
// copy already in the screen's format, as plain row copies of its opaque
// runs. The copies are found by the contents of the pixels and the lookup,
// so a frame or lookup rewritten in place is never drawn stale.
//
// With an owner (the frame's set) and the frame's index, the hashes are
// remembered until BlitCacheNewFrame: within one composition nothing
// rewrites a frame or a lookup, and the many objects showing one frame pay
// for its hash once.
void BlitSpriteCached(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* pixels, uint8_t* frame,
                      uint8_t keyIndex, const void* owner = nullptr, int32_t frameIndex = 0);
// The opaque pixels BlitSpriteCached would draw for a frame, when a copy in
// the screen's format is already made for these pixels and the current
// lookup (nothing is noted or converted): row r holds the runs (start,
// length) runs[2k], runs[2k + 1] for k from rowRuns[r] to rowRuns[r + 1].
// Valid until the next BlitSpriteCached. 0 without such a copy.
struct BlitOpaqueRuns {
  const uint32_t* rowRuns;
  const uint16_t* runs;
};
int BlitSpriteOpaqueRuns(int32_t width, int32_t height, const uint8_t* pixels, const void* owner, int32_t frameIndex,
                         BlitOpaqueRuns* out);
// Forgets the remembered hashes; the composer calls it at every frame.
void BlitCacheNewFrame();
// Bytes the converted copies hold; they are dropped together when a bound is passed.
size_t BlitCacheBytes();
// As BlitSprite, a pixel drawn only where z >= the depth buffer's value
// (rows of screen width i16); needs a depth buffer.
void BlitSpriteZ(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* pixels, uint8_t* frame,
                 const int16_t* depth, uint8_t keyIndex, int16_t z);
void BlitNative16(int32_t x, int32_t y, int32_t width, int32_t height, const uint16_t* source, uint8_t* frame);
void BlitNative32(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* source, uint8_t* frame);
void BlitNative24(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* source, uint8_t* frame);

// Row loops: run pixels per row, then the source moves on by run + skip
// pixels and the destination by the screen's row bytes.
void BlitKeyed8(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows, uint8_t key);
void BlitKeyed565(const uint16_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows);
void BlitKeyed555(const uint16_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows);
void BlitKeyed32(const uint32_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows);
void BlitKeyed24(const uint32_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows);
void BlitLut16(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows);
void BlitLut32(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows);
void BlitLut24(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows);

// ---- The variants the game never sets a switch for ----
// Depth-tested row loops: a pixel is drawn where depth >= the depth buffer's
// value; the depth pointer moves one pixel with the destination and one
// screen width per row.
void BlitKeyed8Z(const uint8_t* s, uint8_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows, uint8_t key,
                 int16_t depth);
void BlitLut16Z(const uint8_t* s, uint8_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows, int16_t depth);
void BlitLut32Z(const uint8_t* s, uint8_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows, int16_t depth);
void BlitLut24Z(const uint8_t* s, uint8_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows, int16_t depth);
// Into a screen-sized 8-bit buffer (rows of screen width), with and without the test.
void BlitKeyed8ZBuffer(const uint8_t* s, uint8_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows,
                       uint8_t key, int16_t depth);
void BlitKeyed8Buffer(const uint8_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows, uint8_t key);
// Into a destination laid out as the source (run + skip per row).
void BlitKeyed8ZSame(const uint8_t* s, uint8_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows,
                     uint8_t key, int16_t depth);
// Unkeyed 16-bit copies, into the frame or a screen-width buffer.
void BlitCopy16Z(const uint16_t* s, uint8_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows,
                 int16_t depth);
void BlitCopy16ZBuffer(const uint16_t* s, uint16_t* d, const int16_t* z, int32_t run, int32_t skip, int32_t rows,
                       int16_t depth);
void BlitCopy16(const uint16_t* s, uint8_t* d, int32_t run, int32_t skip, int32_t rows);
void BlitCopy16Buffer(const uint16_t* s, uint16_t* d, int32_t run, int32_t skip, int32_t rows);

// Clipped like BlitSprite: every non-key pixel of the work frame (width x
// height) lying behind the depth buffer (z below it) becomes the key.
void ZMaskApply(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* work, const int16_t* depth, uint8_t key,
                int16_t z);
void ZMaskSpan(uint8_t* work, const int16_t* depth, int32_t run, uint8_t key, int16_t z);

// Clipped shadow: every non-zero mask byte m darkens the frame pixel beneath
// through the shade table of the screen's format, written to the frame and
// to the composition buffer (screen-width rows). Nothing without the table.
void BlitShade(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* mask, uint8_t* frame,
               uint8_t* composition, uint8_t key);
// Row loops of BlitShade: d in frame rows, c in composition rows.
void BlitShade8(const uint8_t* m, uint8_t* d, uint8_t* c, int32_t run, int32_t skip, int32_t rows);
void BlitShade32(const uint8_t* m, uint8_t* d, uint8_t* c, int32_t run, int32_t skip, int32_t rows);
void BlitShade24(const uint8_t* m, uint8_t* d, uint8_t* c, int32_t run, int32_t skip, int32_t rows);
void BlitShade555(const uint8_t* m, uint8_t* d, uint8_t* c, int32_t run, int32_t skip, int32_t rows);
void BlitShade565(const uint8_t* m, uint8_t* d, uint8_t* c, int32_t run, int32_t skip, int32_t rows);

// A rectangle copied out of the frame (frame rows) or out of a screen-width
// buffer into a packed work area (run + skip per row).
void GrabRows8(const uint8_t* s, uint8_t* work, int32_t run, int32_t skip, int32_t rows);
void GrabRows8Buffer(const uint8_t* s, uint8_t* work, int32_t run, int32_t skip, int32_t rows);
void GrabRows16(const uint8_t* s, uint16_t* work, int32_t run, int32_t skip, int32_t rows);
void GrabRows16Buffer(const uint16_t* s, uint16_t* work, int32_t run, int32_t skip, int32_t rows);
// Frame pixels (frame rows) into the work area wherever it does not hold the key.
void CopyUnderMask8(const uint8_t* s, uint8_t* work, int32_t run, int32_t skip, int32_t rows, uint8_t key);

// One run each.
void SpanKeyed8(const uint8_t* s, uint8_t* d, int32_t n, uint8_t key);
void SpanLut16(const uint8_t* s, uint16_t* d, int32_t n);  // through the current lookup, 0 transparent
void SpanPunchKey8(const uint8_t* mask, uint8_t* d, int32_t n, uint8_t key);
// d = table[d x 256 + s] for every s other than the key (the twin: table[s x 256 + d]).
void SpanBlend8(const uint8_t* s, uint8_t* d, int32_t n, uint8_t key, const uint8_t* table);
void SpanBlend8Swapped(const uint8_t* s, uint8_t* d, int32_t n, uint8_t key, const uint8_t* table);
// d = table[d x 256 + s] wherever the mask byte is below 255.
void SpanBlendMasked8(const uint8_t* mask, const uint8_t* s, uint8_t* d, int32_t n, const uint8_t* table);
// Lens: every non-key work pixel i takes background[at + i + lens[i]]; an
// address before the buffer takes its first pixel, one past its end moves
// back four screen rows at a time. The 16-bit form maps the pixel it fetched
// through a 65536-entry table into out.
void SpanLens8(uint8_t* work, const int32_t* lens, int32_t n, uint8_t key, const uint8_t* background, size_t count,
               size_t at);
void SpanLens16(const uint8_t* work, uint16_t* out, const int32_t* lens, int32_t n, uint8_t key,
                const uint16_t* background, size_t count, size_t at, const uint16_t* map);
// The pixel a lens fetch of a background of count pixels takes, by the rule above.
size_t LensAddress(int64_t address, size_t count);

// Whole-object effect draws of a sprite object whose set has a work buffer
// (8-bit, the frame's size), built from the loops above. The layers are the
// frame's layer buffers: 1 the shade levels, 2 the lens (with the set's lens
// table) and 3 a second blend layer; the coverage mask punches out the rest.
struct SpriteObject;
// Builds the object's picture in the work buffer: the frame copied keyed over
// what the buffer holds, the ball map painted, the lens layer through the
// first distortion table, the shade levels, the second blend layer through
// the second distortion table, and the key wherever nothing covers.
void DrawEffectLayers(SpriteObject* o, uint8_t* work);
// The shade levels of layer 1 darken the frame and the composition buffer,
// moved by (dx, dy) but never out of the object's clip.
void DrawShadowLayer(SpriteObject* o, int32_t dx, int32_t dy);
// The whole draw: the background under the object grabbed into the work
// buffer (8-bit screens with the composition copy on), the layers, the
// shadow, then the work buffer drawn keyed (depth-tested with zTest) into
// the composition buffer and the frame.
void DrawEffectComposite(SpriteObject* o, int32_t shadowDx, int32_t shadowDy);
