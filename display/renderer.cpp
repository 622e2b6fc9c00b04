/*
 * Holds the renderer's settings and work tables, and allocates the background and composition
 * buffers that the screen descriptor points to. The screen must be described first, because
 * RendererInit takes sizes and the choice of shade table from it. ShadeTablesBuild then fills the
 * table that RendererInit allocated for the pixel format. The small setters are the way other code
 * changes the shared state, which it otherwise reads through RendererView. RendererReset frees
 * everything and returns to the initial settings.
 */
#include "display/renderer.h"
#include "display/renderer_testing.h"

#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "core/resfile.h"
#include "display/screen.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"

namespace {

constexpr RendererSettings kInitialSettings = {
    3,
    1, 1, 1,
    1,
    {0, 0, 639, 479},
    {0, 0, 639, 479},
    1024,
    26, 33, 26, 33, 21,
    1,
    1,
    3,
    {0.3f, 1.0f, 254.0f, 1.0f, 1.0f},
    1,
    1,
    30,
    32, 32,
};

RendererState g_renderer = {kInitialSettings, {}, 0, 0};

uint8_t* AllocZeroed(size_t bytes) {
  auto* p = static_cast<uint8_t*>(MemAlloc(bytes));
  if (p) std::memset(p, 0, bytes);
  return p;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Clamps while the value is still a double, because converting one outside the int32_t range is
// undefined.
int32_t TruncClamp(double v, int32_t lo, int32_t hi) {
  v = std::trunc(v);
  return v < lo ? lo : v > hi ? hi : int32_t(v);
}

// The byte offset of a dword poke or peek, or -1 when it leaves the frame.
int64_t DwordOffset(int32_t x, int32_t y) {
  const ScreenDescriptor& s = ScreenView();
  if (!s.surfaceBuffer) return -1;
  int64_t at = int64_t(y) * s.width + x;
  // All four bytes must fit: in a frame of 307200 bytes the last accepted offset is 307196.
  if (at < 0 || at + 4 > int64_t(s.frameBytes)) return -1;
  return at;
}

}  // namespace

const RendererState& RendererView() { return g_renderer; }

RendererState& RendererStateForTest() { return g_renderer; }

// The count is fixed at 3 whatever the number of pages; with fewer pages DirtyRectAdd records
// nothing until it has come down to that number.
void RendererRequestFullRedraw() { g_renderer.fullRedrawCount = 3; }
void RendererSetShake(int32_t x, int32_t y) {
  g_renderer.shakeX = x;
  g_renderer.shakeY = y;
}
void RendererSetShakeY(int32_t y) { g_renderer.shakeY = y; }
void RendererRequestFullRedrawPages() { g_renderer.fullRedrawCount = g_renderer.pageCount; }
// Nothing stops the count at zero, so call this only while a full redraw is pending.
void RendererFullRedrawDone() { g_renderer.fullRedrawCount--; }
void RendererSetComposition(uint32_t on) { g_renderer.compositionOn = on; }
void RendererSetBallCircle(uint32_t on) { g_renderer.ballCircleOn = on; }
void RendererSetRemapOnLoad(uint32_t on) { g_renderer.remapToCommonOnLoad = on; }
void RendererSetScaleKeyThreshold(int32_t neighbours) { g_renderer.spriteScaleKeyThreshold = neighbours; }
void RendererSetPageCount(int32_t pages) { g_renderer.pageCount = pages; }
void RendererSetDrawClip(const RendererRect& clip) { g_renderer.drawClip = clip; }
void RendererSetCircle(int32_t x, int32_t y, int32_t scaledX, int32_t scaledY, int32_t radius) {
  g_renderer.circleCentreX = x;
  g_renderer.circleCentreY = y;
  g_renderer.circleCentreScaledX = scaledX;
  g_renderer.circleCentreScaledY = scaledY;
  g_renderer.circleRadius = radius;
}
void RendererSetEffectSource(uintptr_t source) { g_renderer.currentEffectSource = source; }

void RendererReset() {
  RendererTables& t = g_renderer.tables;
  MemFree(t.shadeWork);
  MemFree(t.distortion[0]);
  MemFree(t.distortion[1]);
  MemFree(t.colourMapTable);
  MemFree(t.shade24);
  MemFree(t.shade16);
  MemFree(t.shade15);
  const ScreenDescriptor& s = ScreenView();
  // These two buffers are reached only through the screen descriptor, so they are freed before its
  // pointers are cleared.
  MemFree(s.background);
  MemFree(s.composition);
  ScreenSetBackground(nullptr);
  ScreenSetComposition(nullptr);
  // This also clears the freed table pointers; otherwise RendererInit would take them for blocks
  // it can keep.
  g_renderer = {kInitialSettings, {}, 0, 0};
}

// The right and bottom sides are inclusive, 639 and 479 on a 640 x 480 screen. The draw clip is
// left alone; RendererInit copies the new rectangle into it.
void RendererResetClip() {
  const ScreenDescriptor& s = ScreenView();
  g_renderer.screenRect = {0, 0, s.width - 1, s.height - 1};
  g_renderer.shakeX = g_renderer.shakeY = 0;
}

uint8_t* ScreenBufferAlloc(uint8_t** out, int32_t width, int32_t height) {
  const ScreenDescriptor& s = ScreenView();
  uint8_t* p = nullptr;
  if (width >= 0 && height >= 0 && s.bytesPerPixel >= 0) {
    // The product is formed in 64 bits and checked against SIZE_MAX, so a size too large for a
    // 32-bit build gives null instead of a short block. 640 x 480 at 4 bytes needs 1228800 bytes.
    // The contents are not cleared.
    uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(s.bytesPerPixel);
    if (bytes <= SIZE_MAX) p = static_cast<uint8_t*>(MemAlloc(size_t(bytes)));
  }
  if (out) *out = p;
  return p;
}

// Returns 0 at the first failed allocation and keeps the tables already made, so a later call
// carries on with those missing.
int RendererInit() {
  RendererSettings& r = g_renderer;
  RendererTables& t = g_renderer.tables;
  const ScreenDescriptor& s = ScreenView();
  RendererResetClip();
  // Each block is made once; a second call keeps what the first made.
  uint8_t** zeroed[4] = {&t.shadeWork, &t.distortion[0], &t.distortion[1], &t.colourMapTable};
  for (uint8_t** block : zeroed) {
    if (!*block) *block = AllocZeroed(RendererTableSize);
    if (!*block) return 0;
  }
  switch (s.pixelFormat) {
    case Rgb32:
    case Rgb24:
      if (!t.shade24) t.shade24 = static_cast<uint8_t*>(MemAlloc(RendererTableSize));
      if (!t.shade24) return 0;
      break;
    case Rgb565:
      if (!t.shade16) t.shade16 = static_cast<uint16_t*>(MemAlloc(RendererTableSize * sizeof(uint16_t)));
      if (!t.shade16) return 0;
      break;
    case Rgb555:
      if (!t.shade15) t.shade15 = static_cast<uint16_t*>(MemAlloc(32768 * sizeof(uint16_t)));
      if (!t.shade15) return 0;
      break;
    default: break;
  }
  // Unlike the tables, the background depends on the screen size, so each call replaces it. The
  // reference s shows the new pointer at once, which the check below uses.
  MemFree(s.background);
  ScreenSetBackground(ScreenBufferAlloc(nullptr, s.width, s.height));
  if (!s.background) return 0;
  r.drawClip = r.screenRect;
  SpriteSetsClear();
  SpriteObjectsInit();
  if (r.compositionOn) {
    MemFree(s.composition);
    ScreenSetComposition(ScreenBufferAlloc(nullptr, s.width, s.height));
    return s.composition ? 1 : 0;
  }
  return 1;
}

// A nonzero zero fills the table with zeros instead of shades. The result is 0 when the table for
// the current format has not been allocated.
int ShadeTablesBuild(const uint8_t* palette, int zero) {
  const float* p = g_renderer.shadeParams;
  const RendererTables& t = g_renderer.tables;
  switch (ScreenView().pixelFormat) {
    case Rgb32:
    case Rgb24: {
      if (!t.shade24) return 0;
      for (int32_t i = 0; i < 256; ++i) {
        // With the initial parameters, an entry whose green is 54 gives 0.3 x (254 - 54) = 60, so
        // level 100 becomes 40 and levels up to 60 become 0.
        double d = double(p[0]) * (double(p[2]) - double(p[1]) * palette[i * 3 + 1]);
        int32_t di = TruncClamp(d, 0, 255);
        for (int32_t level = 0; level < 256; ++level)
          t.shade24[level * 256 + i] = zero ? 0 : uint8_t(Clamp(level - di, 0, 255));
      }
      return 1;
    }
    case Rgb565: {
      if (!t.shade16) return 0;
      for (uint32_t v = 0; v < 65536; ++v) {
        // The low three bits of the value, which also belong to blue, set how much is taken away.
        // Green has six bits and loses twice as much: with a factor of 1, 0xFFFF turns from 31,
        // 63, 31 into 24, 49, 24.
        double k = double(v & 7u) * p[3];
        int32_t red = TruncClamp(double((v >> 11) & 31u) - k, 0, 31);
        int32_t green = TruncClamp(double((v >> 5) & 63u) - 2 * k, 0, 63);
        int32_t blue = TruncClamp(double(v & 31u) - k, 0, 31);
        t.shade16[v] = zero ? 0 : uint16_t(red << 11 | green << 5 | blue);
      }
      return 1;
    }
    case Rgb555: {
      if (!t.shade15) return 0;
      for (uint32_t v = 0; v < 32768; ++v) {
        // All three channels have five bits here and lose the same amount, so 0x7FFF becomes 24,
        // 24, 24 with a factor of 1.
        double k = double(v & 7u) * p[4];
        int32_t red = TruncClamp(double((v >> 10) & 31u) - k, 0, 31);
        int32_t green = TruncClamp(double((v >> 5) & 31u) - k, 0, 31);
        int32_t blue = TruncClamp(double(v & 31u) - k, 0, 31);
        t.shade15[v] = zero ? 0 : uint16_t(red << 10 | green << 5 | blue);
      }
      return 1;
    }
    // Other formats use no shade table, so there is nothing that could fail.
    default: return 1;
  }
}

// Does nothing outside the frame. The memcpy allows offsets that are not a multiple of 4.
void FramePokeDword(int32_t x, int32_t y, uint32_t value) {
  int64_t at = DwordOffset(x, y);
  if (at >= 0) std::memcpy(ScreenView().surfaceBuffer + at, &value, 4);
}

// Gives 0 outside the frame, which a caller cannot tell from a stored 0.
uint32_t FramePeekDword(int32_t x, int32_t y) {
  int64_t at = DwordOffset(x, y);
  uint32_t v = 0;
  if (at >= 0) std::memcpy(&v, ScreenView().surfaceBuffer + at, 4);
  return v;
}
