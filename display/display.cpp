#include "display/display.h"
#include "display/display_testing.h"

#include <cstring>

#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"

namespace {

DisplayState g_display;

void InitialState(DisplayState& s) {
  std::memset(s.modeFlags, 0, sizeof s.modeFlags);
  s.backBufferRequest = 2;
  s.windowedMode = s.windowedShared = s.noVideoMemory = 0;
  s.directDraw = s.primary = s.backBuffer = s.palette = 0;
  s.gdiHandoverDepth = 0;
  s.gdiCaptureBitmap = nullptr;
  for (DisplayPaletteEntry& e : s.paletteEntries) e = DisplayPaletteEntry{};
}

struct Init {
  Init() { InitialState(g_display); }
} g_init;

int32_t DepthIndexOfBits(int bits) {
  switch (bits) {
    case 8: return 0;
    case 15: return 1;
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return -1;
  }
}

int32_t ResolutionIndexOfWidth(int width) {
  switch (width) {
    case 640: return Resolution640x480;
    case 800: return Resolution800x600;
    case 1024: return Resolution1024x768;
    default: return -1;
  }
}

int AnyAt(int32_t r) {
  for (int32_t d = 0; d < DisplayDepthCount; ++d)
    if (g_display.modeFlags[r][d]) return 1;
  return 0;
}

int AnyAtAll() {
  for (int32_t r = 0; r < DisplayResolutionCount; ++r)
    if (AnyAt(r)) return 1;
  return 0;
}

// Depth indices in the order a free choice prefers them: 8, 16, 15, 32, 24 bits.
constexpr int32_t kDepthPreference[DisplayDepthCount] = {0, 2, 1, 4, 3};

void ReleaseChainAndPalette(DisplayDevice* dev) {
  dev->ReleaseFlipChain();
  dev->ReleasePalette();
  g_display.backBuffer = g_display.primary = g_display.palette = 0;
}

// The flip chain with the fall-backs: the back pages asked for, then one,
// then one outside video memory.
int MakeFlipChain(DisplayDevice* dev) {
  DisplayState& s = g_display;
  if (s.noVideoMemory) {
    DebugTrace("NoVideoMemory");
    s.backBufferRequest = 1;
    RendererSetPageCount(2);
    return dev->CreateFlipChain(1, 0);
  }
  RendererSetPageCount(s.backBufferRequest + 1);
  if (dev->CreateFlipChain(s.backBufferRequest, 1)) return 1;
  s.backBufferRequest = 1;
  RendererSetPageCount(2);
  if (dev->CreateFlipChain(1, 1)) return 1;
  return dev->CreateFlipChain(1, 0);
}

// The palette of a fresh 8-bit mode: the system's colours with three
// 64-step ramps of red, green and blue at 10..201.
void MakeRampPalette(DisplayDevice* dev) {
  DisplayState& s = g_display;
  if (!dev->IsPaletteScreen()) return;
  dev->GetSystemPalette(s.paletteEntries);
  for (int i = 0; i < 64; ++i) {
    const uint8_t v = uint8_t(i * 255 / 63);
    DisplayPaletteEntry* e = s.paletteEntries;
    e[10 + i].red = v, e[10 + i].green = 0, e[10 + i].blue = 0;
    e[74 + i].red = 0, e[74 + i].green = v, e[74 + i].blue = 0;
    e[138 + i].red = 0, e[138 + i].green = 0, e[138 + i].blue = v;
  }
  if (dev->CreatePalette(s.paletteEntries)) {
    s.palette = 1;
    dev->AttachPalette();
  }
}

}  // namespace

const DisplayState& DisplayView() { return g_display; }

DisplayState& DisplayStateForTest() { return g_display; }

void DisplaySetBackBufferRequest(int32_t pages) { g_display.backBufferRequest = pages; }

void DisplayStateReset() {
  delete g_display.gdiCaptureBitmap;
  InitialState(g_display);
}

int32_t DisplayDepthBits(int32_t depth) {
  static const int32_t kBits[DisplayDepthCount] = {8, 15, 16, 24, 32};
  return depth >= 0 && depth < DisplayDepthCount ? kBits[depth] : 0;
}

int DisplayModeAvailable(int32_t resolution, int32_t depth) {
  if (resolution < 0 || resolution >= DisplayResolutionCount || depth < 0 || depth >= DisplayDepthCount) return 0;
  return g_display.modeFlags[resolution][depth] ? 1 : 0;
}

int ColourMaskBitCount(uint32_t mask) { return DisplayMaskBits(mask); }

int DisplayModeEnumCallback(const DisplayModeDesc& mode, void* /*context*/) {
  const int32_t r = ResolutionIndexOfWidth(mode.width);
  int bits = int(mode.bitCount);
  if (bits == 16 && ColourMaskBitCount(mode.redMask) + ColourMaskBitCount(mode.greenMask) +
                            ColourMaskBitCount(mode.blueMask) == 15)
    bits = 15;
  const int32_t d = DepthIndexOfBits(bits);
  if (r >= 0 && d >= 0) g_display.modeFlags[r][d] = 1;
  return 1;
}

int DisplayModesEnumerate() {
  std::memset(g_display.modeFlags, 0, sizeof g_display.modeFlags);
  // The devices list their modes without being opened, so the listing
  // before the window exists needs no device of its own.
  DisplayDevice* dev = DisplayDeviceGet();
  if (!dev) return 0;
  return dev->EnumerateModes(DisplayModeEnumCallback, nullptr) ? 1 : 0;
}

int DisplayInit() {
  DisplayDevice* dev = DisplayDeviceGet();
  if (!dev || !dev->Open()) return 0;
  g_display.directDraw = 1;
  DisplayModesEnumerate();
  if (g_display.windowedShared) return 1;
  return dev->SetExclusive() ? 1 : 0;
}

int DisplaySetMode(int32_t width, int32_t height, int32_t bits) {
  DisplayDevice* dev = DisplayDeviceGet();
  DisplayState& s = g_display;
  if (!dev || !s.directDraw) return 0;
  if (!dev->SetMode(width, height, bits)) {
    if (bits == 32) bits = 24;
    else if (bits == 24) bits = 32;
    else return 0;
    if (!dev->SetMode(width, height, bits)) return 0;
  }
  ScreenSetSize(width, height);
  if (s.windowedMode) {
    s.backBufferRequest = 0;
    RendererSetPageCount(1);
    // No flip chain ever takes the screen: the window shows what GDI paints.
    dev->HandOverToDialog();
    return 1;
  }
  ReleaseChainAndPalette(dev);
  if (!MakeFlipChain(dev)) return 0;
  s.primary = 1;
  if (dev->PageCount() < 2) return 0;
  s.backBuffer = 1;
  DisplayModeDesc format;
  if (!dev->GetPixelFormat(&format)) return 0;
  if (format.bitCount > 8) {
    // Only the format's facts change: the losses, the art scale and the
    // pitch keep what the descriptor's set-up gave them.
    ScreenApplyMode(width, height, int32_t(format.bitCount), format.redMask, format.greenMask, format.blueMask);
  } else {
    ScreenApplyMode(width, height, 8, 0, 0, 0);
    MakeRampPalette(dev);
  }
  return 1;
}

int DisplaySetModeForFormat() {
  const ScreenDescriptor& sd = ScreenView();
  static const char* const kFail[5] = {"DDSetMode Fail 4", "DDSetMode 15 bit Fail 3_1/15", "DDSetMode Fail 3/16",
                                       "DDSetMode Fail 2", "DDSetMode Fail 1"};
  // Mended: a format outside the five used to set no mode and still report
  // success, leaving a start-up that draws into a screen it never got.
  if (sd.pixelFormat < Indexed8 || sd.pixelFormat > Rgb32) return 0;
  const int32_t bits = DisplayDepthBits(sd.pixelFormat);
  if (DisplaySetMode(sd.width, sd.height, bits)) return 1;
  DebugTrace(kFail[sd.pixelFormat]);
  if (sd.pixelFormat != Rgb555) return 0;
  if (DisplaySetMode(sd.width, sd.height, 16)) return 1;
  DebugTrace("DDSetMode Fail 3_1/16");
  return 0;
}

int DisplayBeginFrame() {
  DisplayDevice* d = DisplayDeviceGet();
  const DisplayState& st = g_display;
  if (!d || !st.directDraw || !st.primary || !st.backBuffer) return 0;
  if (d->IsLost()) {
    d->Restore();
    RendererRequestFullRedraw();
  }
  DisplayLockInfo lock;
  if (!d->Lock(&lock)) return 0;
  const ScreenDescriptor& s = ScreenView();
  // A page smaller than the screen the renderer was set up for would be
  // drawn past its end; such a page is not drawn at all.
  if (!lock.pixels || lock.width < s.width || lock.height < s.height) {
    d->Unlock();
    return 0;
  }
  const int32_t row = s.width * s.bytesPerPixel;
  ScreenSetSurface(lock.pixels, lock.pitch < row ? row : lock.pitch);
  return 1;
}

void DisplayEndFrame() {
  DisplayDevice* d = DisplayDeviceGet();
  const DisplayState& st = g_display;
  if (!d || !st.directDraw || !st.primary || !st.backBuffer) return;
  d->Unlock();
  d->Flip();
}

int DisplayIsPalette8() { return g_display.palette && ScreenView().pixelFormat == Indexed8 ? 1 : 0; }

void DisplayUploadPalette(int clear) {
  DisplayDevice* d = DisplayDeviceGet();
  DisplayState& st = g_display;
  if (!d || !st.palette) return;
  if (clear) {
    if (!DisplayBeginFrame()) return;
    std::memset(ScreenView().frameBuffer, 0, size_t(ScreenView().frameBytes));
    DisplayEndFrame();
  }
  const uint8_t* pal = PaletteView().gamePalette;
  for (int i = GameColourFirst; i <= GameColourLast; ++i) {
    st.paletteEntries[i].red = pal[i * 3];
    st.paletteEntries[i].green = pal[i * 3 + 1];
    st.paletteEntries[i].blue = pal[i * 3 + 2];
  }
  d->SetPaletteEntries(GameColourFirst, GameColourLast - GameColourFirst + 1, st.paletteEntries + GameColourFirst);
}

void DisplayReattachPalette() {
  DisplayDevice* d = DisplayDeviceGet();
  if (d && g_display.primary && g_display.palette) d->AttachPalette();
}

void DisplayGdiHandover(int enter) {
  DisplayState& st = g_display;
  RendererRequestFullRedraw();
  if (enter) {
    DisplayDevice* d = DisplayDeviceGet();
    if (!d || !st.directDraw) return;
    d->HandOverToDialog();
    st.gdiHandoverDepth++;
    const ScreenDescriptor& s = ScreenView();
    if (!st.gdiCaptureBitmap) {
      st.gdiCaptureBitmap = new GdiBitmap;
      const int w = s.width > 0 ? s.width : 0, h = s.height > 0 ? s.height : 0;
      st.gdiCaptureBitmap->width = w;
      st.gdiCaptureBitmap->height = h;
      st.gdiCaptureBitmap->rgb.assign(size_t(w) * size_t(h) * 3, 0);
    }
    // The picture is taken again at every entry: a confirmation over a
    // dialog shows what is on the screen now. On an 8-bit screen the
    // device shows the pages through its own palette, which is what the
    // logical palette selected here would give.
    GdiBitmap* b = st.gdiCaptureBitmap;
    if (b->width > 0 && b->height > 0) d->CaptureRgb(b->rgb.data(), b->width, b->height, b->width * 3);
    return;
  }
  if (--st.gdiHandoverDepth <= 0) {
    delete st.gdiCaptureBitmap;
    st.gdiCaptureBitmap = nullptr;
    st.gdiHandoverDepth = 0;
  }
}

void DisplayShutdown() {
  DisplayState& st = g_display;
  if (!st.directDraw) return;
  DisplayDevice* d = DisplayDeviceGet();
  if (d) {
    d->RestoreMode();
    ReleaseChainAndPalette(d);
    d->Close();
  }
  st.backBuffer = st.primary = st.palette = st.directDraw = 0;
}

int DisplayModeFirstAvailable(int32_t* resolution, int32_t* depth) {
  for (int32_t d : kDepthPreference)
    for (int32_t r = 0; r < DisplayResolutionCount; ++r)
      if (g_display.modeFlags[r][d]) {
        *resolution = r;
        *depth = d;
        return 1;
      }
  return 0;
}

int DisplayModeFixDepth(int32_t* resolution, int32_t* depth) {
  const int32_t r = *resolution;
  if (r < 0 || r >= DisplayResolutionCount) return DisplayModeFirstAvailable(resolution, depth);
  const uint32_t* at = g_display.modeFlags[r];
  // A near depth first: 16 and 15 bits stand in for each other, as do 32 and 24.
  switch (*depth) {
    case 2: if (at[1]) { *depth = 1; return 1; } break;
    case 1: if (at[2]) { *depth = 2; return 1; } break;
    case 4: if (at[3]) { *depth = 3; return 1; } break;
    case 3: if (at[4]) { *depth = 4; return 1; } break;
    default: break;
  }
  for (int32_t d : kDepthPreference)
    if (at[d]) {
      *depth = d;
      return 1;
    }
  return DisplayModeFirstAvailable(resolution, depth);
}

int DisplayModeValidate(int32_t* resolution, int32_t* depth) {
  // Read as unsigned, so a negative index counts as too large.
  if (uint32_t(*resolution) > 2) *resolution = 2;
  if (uint32_t(*depth) > 4) *depth = 4;
  if (!AnyAtAll()) {
    *resolution = *depth = 0;
    return 0;
  }
  switch (*resolution) {
    case 0:
      if (!AnyAt(0)) return DisplayModeFirstAvailable(resolution, depth);
      break;
    case 1:
      if (!AnyAt(1)) {
        *resolution = 0;
        return DisplayModeFixDepth(resolution, depth);
      }
      break;
    default:
      if (!AnyAt(2)) {
        *resolution = 1;
        return DisplayModeFixDepth(resolution, depth);
      }
      break;
  }
  if (!g_display.modeFlags[*resolution][*depth]) return DisplayModeFixDepth(resolution, depth);
  return 1;
}

int DisplayModeDepthForQuality(int32_t resolution, int32_t quality, int32_t* depth) {
  const int32_t r = uint32_t(resolution) > 2 ? 2 : resolution;
  const int32_t q = uint32_t(quality) > 2 ? 2 : quality;
  const uint32_t* at = g_display.modeFlags[r];
  *depth = 0;
  switch (q) {
    case 0: return at[0] ? 1 : 0;
    case 1:
      if (at[2]) { *depth = 2; return 1; }
      if (at[1]) { *depth = 1; return 1; }
      return 0;
    default:
      if (at[4]) { *depth = 4; return 1; }
      if (at[3]) { *depth = 3; return 1; }
      return 0;
  }
}

void DebugTraceInit() {}
void DebugTrace(const char* /*text*/) {}
void DebugTraceInt(int32_t /*value*/) {}
void DebugTraceHex(uint32_t /*value*/) {}
void DebugTraceFloat(float /*value*/) {}
void DebugTracePointer(const void* /*value*/) {}
void DebugTraceNewLine() {}
void DebugTraceFlush() {}
void DebugTraceShutdown() { DebugTraceFlush(); }
