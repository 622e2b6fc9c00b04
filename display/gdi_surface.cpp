/*
 * Keeps the GDI side of the screen in one shared state, g_gdi: a logical palette, a DIB header,
 * the DIB's pixels and the window's device context. GdiSurfaceInit fills it from the screen
 * descriptor and, in a windowed mode, makes the DIB the frame buffer; GdiSurfaceDestroy releases
 * the DIB and the palette. A windowed frame goes through WindowDcAcquire, GdiBlitRect into the RGB
 * picture, and WindowDcRelease, which hands the picture to the display device. BmpLoadToDib stands
 * beside this path and turns an 8-bit BMP into an RGB bitmap, going through the colour cube when
 * it has to resample.
 */
#include "display/gdi_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "core/resfile.h"
#include "display/composer.h"
#include "display/display.h"
#include "display/palette.h"
#include "display/screen.h"
#include "display/sprite_set.h"
#include "platform/display_convert.h"

namespace {

GdiSurfaceState g_gdi;

// Overwrites the fields and frees nothing behind dib, so a live DIB must be released first.
void InitialState(GdiSurfaceState& g) {
  g.logPalette = GdiLogPaletteRecord{};
  g.dibHeader = GdiDibHeader{};
  g.dib = nullptr;
  g.dibPitch = 0;
  g.windowDc = GdiDc{};
}

struct Init {
  Init() { InitialState(g_gdi); }
} g_init;

void SystemPalette(DisplayPaletteEntry out[256]) {
  if (DisplayDevice* d = DisplayDeviceGet()) d->GetSystemPalette(out);
  else DisplaySystemPalette(out);
}

GdiPalette* ScreenGdiPalette() { return static_cast<GdiPalette*>(ScreenView().gdiPalette); }

// Built byte by byte, lowest first, because BMP fields such as the width at offset 18 are not
// aligned to four bytes.
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

const GdiSurfaceState& GdiSurfaceView() { return g_gdi; }

void GdiSurfaceStateReset() {
  // Must come first: InitialState sets dib to null, and the pointer to the pixels would be lost.
  GdiSurfaceDestroy();
  InitialState(g_gdi);
}

void GdiLogPaletteInitHeader() {
  g_gdi.logPalette.version = 0x300;
  g_gdi.logPalette.count = 256;
}

void GdiSurfaceInit() {
  const ScreenDescriptor& s = ScreenView();
  GdiDibHeader& h = g_gdi.dibHeader;
  ScreenDropSurface();
  h.width = s.width;
  h.height = s.height;
  if (s.bytesPerPixel >= 2 && s.bytesPerPixel <= 4) {
    SpriteLoadSetHighColour(1);
    h.bitCount = s.bytesPerPixel * 8;
  } else if (s.bytesPerPixel == 1) {
    DisplayPaletteEntry system[256];
    SystemPalette(system);
    DisplayPaletteEntry* e = g_gdi.logPalette.entries;
    // Entries 0 to 9 and 246 to 255 keep the system's own colours, which GDI reserves at both ends
    // of an 8-bit palette.
    for (int i = 0; i < 10; ++i) e[i] = system[i], e[246 + i] = system[246 + i];
    const uint8_t* game = PaletteView().gamePalette;
    for (int i = GameColourFirst; i <= GameColourLast; ++i) {
      // The flag asks GDI for a slot of its own even if another entry has the same colour; the
      // DIB's colour table takes no flags, so its copy carries 0.
      e[i] = DisplayPaletteEntry{game[i * 3], game[i * 3 + 1], game[i * 3 + 2], GdiPaletteNoCollapse};
      h.colours[i] = DisplayPaletteEntry{game[i * 3], game[i * 3 + 1], game[i * 3 + 2], 0};
    }
    delete ScreenGdiPalette();
    auto* p = new GdiPalette;
    std::memcpy(p->entries, e, sizeof p->entries);
    ScreenSetGdiPalette(p);
    h.bitCount = 8;
  } else {
    return;
  }
  const DisplayState& d = DisplayView();
  if (!d.windowedMode && !d.windowedShared) return;
  // The windowed presentation draws straight into the DIB, rows padded to
  // four bytes as GDI lays them out.
  const uint64_t pitch = (uint64_t(s.width > 0 ? s.width : 0) * uint64_t(s.bytesPerPixel) + 3u) & ~uint64_t(3);
  // For example, 801 pixels of 3 bytes make 2403 bytes; adding 3 and clearing the low two bits
  // gives a pitch of 2404.
  const uint64_t bytes = pitch * uint64_t(s.height > 0 ? s.height : 0);
  MemFree(g_gdi.dib);
  g_gdi.dib = bytes ? static_cast<uint8_t*>(MemAlloc(size_t(bytes))) : nullptr;
  if (!g_gdi.dib) return;
  std::memset(g_gdi.dib, 0, size_t(bytes));
  g_gdi.dibPitch = int32_t(pitch);
  ScreenSetSurface(g_gdi.dib, int32_t(pitch));
  ComposerSetWindowed(1);
}

void GdiSurfaceDestroy() {
  const ScreenDescriptor& s = ScreenView();
  if (g_gdi.dib) {
    // The frame buffer is let go before the pixels are freed, so that the screen is not left
    // pointing at them.
    if (s.frameBuffer == g_gdi.dib) ScreenDropSurface();
    MemFree(g_gdi.dib);
    g_gdi.dib = nullptr;
  }
  delete ScreenGdiPalette();
  ScreenSetGdiPalette(nullptr);
}

GdiDc* WindowDcAcquire(int painting) {
  GdiDc& dc = g_gdi.windowDc;
  const ScreenDescriptor& s = ScreenView();
  const int w = s.width > 0 ? s.width : 0, h = s.height > 0 ? s.height : 0;
  // The window keeps its picture between paints; a window of a new size
  // starts from what the screen shows.
  if (w != dc.width || h != dc.height || dc.rgb.empty()) {
    dc.width = w;
    dc.height = h;
    dc.rgb.assign(size_t(w) * size_t(h) * 3, 0);
    if (DisplayDevice* d = DisplayDeviceGet())
      if (w && h) d->CaptureRgb(dc.rgb.data(), w, h, w * 3);
  }
  // Acquiring clears the palette, so a caller selects its own afterwards, as FramePresent does.
  dc.palette = nullptr;
  dc.acquired = 1;
  dc.painting = painting;
  return &dc;
}

void WindowDcRelease(int /*painting*/) {
  GdiDc& dc = g_gdi.windowDc;
  // acquired is a flag and not a count: the first release ends the drawing and a second one does
  // nothing.
  if (!dc.acquired) return;
  DisplayDevice* d = DisplayDeviceGet();
  if (d && dc.width && dc.height) d->ShowRgb(dc.rgb.data(), dc.width, dc.height, dc.width * 3);
  dc.acquired = 0;
}

int GdiBitmapBlit(GdiDc* dc, const GdiBitmap* bitmap, int32_t x, int32_t y) {
  if (!bitmap) return 0;
  if (!dc) return 1;
  for (int32_t row = 0; row < bitmap->height; ++row) {
    const int64_t ty = int64_t(y) + row;
    if (ty < 0 || ty >= dc->height) continue;
    const int64_t x0 = x < 0 ? -int64_t(x) : 0;
    // x0 and x1 are bitmap columns. With x = -5, a bitmap 20 wide and a window 100 wide, x0 is 5
    // and x1 is 20, so 15 pixels land at window column 0.
    const int64_t x1 = std::min<int64_t>(bitmap->width, int64_t(dc->width) - x);
    if (x1 <= x0) continue;
    std::memcpy(dc->rgb.data() + (size_t(ty) * size_t(dc->width) + size_t(x + x0)) * 3,
                bitmap->rgb.data() + (size_t(row) * size_t(bitmap->width) + size_t(x0)) * 3, size_t(x1 - x0) * 3);
  }
  return 1;
}

void GdiBlitRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const ScreenDescriptor& s = ScreenView();
  GdiDc& dc = g_gdi.windowDc;
  if (!g_gdi.dib || !dc.acquired) return;
  left = std::max(left, 0);
  right = std::min({right, s.width - 1, dc.width - 1});
  if (right < left) return;
  DisplayConverter conv;
  if (const GdiPalette* p = ScreenGdiPalette()) conv.SetPalette(p->entries);
  for (int32_t y = top; y <= bottom; ++y) {
    // The renderer's row y is the DIB's row height - 1 - y in GDI's
    // top-down coordinates, which is row y of its bottom-up memory.
    const int32_t gdiRow = s.height - 1 - y;
    // A negative y gives a gdiRow of at least s.height, so this also skips rows above the top.
    // With a height of 480, y = 0 gives gdiRow 479 and memoryRow 0.
    if (gdiRow < 0 || gdiRow >= s.height || y >= dc.height) continue;
    const int32_t memoryRow = s.height - 1 - gdiRow;
    const uint8_t* src = g_gdi.dib + size_t(memoryRow) * size_t(g_gdi.dibPitch) + size_t(left) * size_t(s.bytesPerPixel);
    uint8_t* dst = dc.rgb.data() + (size_t(y) * size_t(dc.width) + size_t(left)) * 3;
    conv.ToRgb(s.pixelFormat, src, g_gdi.dibPitch, dst, dc.width * 3, right - left + 1, 1);
  }
}

uint8_t ColourCubeLookup555(uint32_t red, uint32_t green, uint32_t blue) {
  const uint8_t* cube = PaletteView().colourCube;
  if (!cube) return 0;
  // Red is the slowest axis: (31, 0, 1) reads entry 31 * 1024 + 1 = 31745. The masks wrap larger
  // values instead of clamping them.
  return cube[(red & 31u) * 1024u + (green & 31u) * 32u + (blue & 31u)];
}

GdiBitmap* BmpLoadToDib(GdiDc* dc, const char* name, int32_t width, int32_t height) {
  if (!PaletteView().colourCube) return nullptr;
  uint32_t size = 0;
  auto* file = static_cast<uint8_t*>(ResFileLoadWhole(name, &size));
  if (!file) return nullptr;
  GdiBitmap* out = nullptr;
  // Runs once; a break on a bad header leaves out null and still reaches the MemFree below.
  do {
    if (size < 54 || file[0] != 'B' || file[1] != 'M') break;
    const int32_t fw = int32_t(Read32(file + 18)), fh = int32_t(Read32(file + 22));
    const uint32_t bits = uint32_t(file[28] | file[29] << 8);
    uint32_t colours = Read32(file + 46);
    if (colours == 0) colours = 256;
    if (fw <= 0 || fh <= 0 || bits != 8) break;
    // Mended as the other reader: the colour count, the compression and the
    // pixel rows must fit the file, or the reads would leave it.
    if (colours > 256 || Read32(file + 30) != 0 || width <= 0 || height <= 0) break;
    if (uint64_t(size) < 54 + 4ull * colours) break;
    const uint64_t offset = Read32(file + 10), padded = (uint64_t(fw) + 3u) & ~uint64_t(3);
    // The offset is compared first so that the subtraction cannot wrap. A row of 5 pixels occupies
    // 8 bytes in the file.
    if (offset > size || uint64_t(size) - offset < padded * uint64_t(fh)) break;
    if (uint64_t(width) * uint64_t(height) * 3u > SIZE_MAX / 2) break;

    DisplayPaletteEntry table[256] = {};
    for (uint32_t i = 0; i < colours; ++i) {
      const uint8_t* e = file + 54 + 4 * i;
      table[i] = DisplayPaletteEntry{e[2], e[1], e[0], 0};
    }
    DisplayPaletteEntry system[256];
    SystemPalette(system);
    DisplayPaletteEntry* lp = g_gdi.logPalette.entries;
    std::memcpy(lp, table, sizeof table);
    for (int i = 0; i < 10; ++i) lp[i] = system[i], lp[246 + i] = system[246 + i];
    // A screen palette that already exists is kept; the file's colours make one only where there
    // is none.
    if (!ScreenGdiPalette()) {
      auto* p = new GdiPalette;
      std::memcpy(p->entries, lp, sizeof p->entries);
      ScreenSetGdiPalette(p);
    }
    const GdiPalette* previous = dc ? dc->palette : nullptr;
    if (dc) dc->palette = ScreenGdiPalette();

    const uint8_t* rows = file + offset;
    // The file's rows run bottom-up: with 10 rows, yTop 0 reads stored row 9.
    auto at = [&](int32_t x, int32_t yTop) { return rows[uint64_t(fh - 1 - yTop) * padded + uint64_t(x)]; };
    out = new GdiBitmap;
    out->width = width;
    out->height = height;
    out->rgb.resize(size_t(width) * size_t(height) * 3);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        uint8_t index;
        if (width == fw && height == fh) {
          // At equal size the index is taken directly, so the file's colours come through exactly.
          index = at(x, y);
        } else {
          // The whole part picks the source pixel and the fraction weighs its neighbours: from 100
          // to 200 columns, x = 51 gives 25.5, so sx is 25 and fx is 0.5.
          const double sxf = double(x) * fw / width, syf = double(y) * fh / height;
          const int32_t sx = int32_t(sxf), sy = int32_t(syf);
          const double fx = sxf - sx, fy = syf - sy;
          const bool lastCol = sx >= fw - 1, lastRow = sy >= fh - 1;
          const uint8_t a = at(sx, sy);
          const uint8_t b = lastCol ? a : at(sx + 1, sy);
          const uint8_t c = lastRow ? a : at(sx, sy + 1);
          const uint8_t d = lastCol ? a : lastRow ? b : at(sx + 1, sy + 1);
          uint32_t ch[3];
          for (int k = 0; k < 3; ++k) {
            auto v = [&](uint8_t i) {
              const DisplayPaletteEntry& e = table[i];
              // Five bits per channel match the cube's axes. Halfway between 255 and 128 the blend
              // is (31 + 16) / 2 = 23.5, cut to 23.
              return double((k == 0 ? e.red : k == 1 ? e.green : e.blue) >> 3);
            };
            ch[k] = uint32_t((1 - fx) * (1 - fy) * v(a) + fx * (1 - fy) * v(b) + (1 - fx) * fy * v(c) + fx * fy * v(d));
          }
          index = ColourCubeLookup555(ch[0], ch[1], ch[2]);
        }
        const DisplayPaletteEntry& e = table[index];
        uint8_t* p = out->rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
        p[0] = e.red, p[1] = e.green, p[2] = e.blue;
      }
    if (dc) dc->palette = previous;
  } while (false);
  MemFree(file);
  return out;
}
