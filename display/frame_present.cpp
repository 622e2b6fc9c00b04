#include "display/frame_present.h"

#include <cstring>

#include "display/composer.h"
#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "platform/display.h"

void FramePresent() {
  ComposerState& c = Composer();
  if (c.paletteClearPending) {
    c.paletteClearPending = 0;
    if (Screen().pixelFormat == Indexed8) DisplayUploadPalette(1);
  }
  FrameRender();
}

int DisplayBeginFrame() {
  DisplayDevice* d = DisplayDeviceGet();
  if (!d || d->PageCount() == 0) return 0;
  if (d->IsLost()) {
    d->Restore();
    Renderer().fullRedrawCount = 3;
  }
  DisplayLockInfo lock;
  if (!d->Lock(&lock)) return 0;
  ScreenDescriptor& s = Screen();
  // A page smaller than the screen the renderer was set up for would be
  // drawn past its end; such a page is not drawn at all.
  if (!lock.pixels || lock.width < s.width || lock.height < s.height) {
    d->Unlock();
    return 0;
  }
  const int32_t row = s.width * s.bytesPerPixel;
  s.pitch = lock.pitch < row ? row : lock.pitch;
  s.frameBytes = s.height * s.pitch;
  s.frameBuffer = s.surfaceBuffer = lock.pixels;
  return 1;
}

void DisplayEndFrame() {
  DisplayDevice* d = DisplayDeviceGet();
  if (!d) return;
  d->Unlock();
  d->Flip();
}

int DisplayIsPalette8() {
  DisplayDevice* d = DisplayDeviceGet();
  return d && Screen().pixelFormat == Indexed8 && d->HasPalette() ? 1 : 0;
}

void DisplayUploadPalette(int clearScreen) {
  DisplayDevice* d = DisplayDeviceGet();
  if (!d || !d->HasPalette()) return;
  if (clearScreen) {
    if (!DisplayBeginFrame()) return;
    std::memset(Screen().frameBuffer, 0, size_t(Screen().frameBytes));
    DisplayEndFrame();
  }
  DisplayPaletteEntry entries[256];
  if (!d->GetPaletteEntries(0, 256, entries)) return;
  const uint8_t* pal = PaletteStateGet().gamePalette;
  for (int i = GameColourFirst; i <= GameColourLast; ++i) {
    entries[i].red = pal[i * 3];
    entries[i].green = pal[i * 3 + 1];
    entries[i].blue = pal[i * 3 + 2];
  }
  const int count = GameColourLast - GameColourFirst + 1;
  d->SetPaletteEntries(GameColourFirst, count, entries + GameColourFirst);
}
