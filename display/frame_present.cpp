#include "display/frame_present.h"

#include "display/composer.h"
#include "display/gdi_surface.h"
#include "display/screen.h"

void FramePresent() {
  if (ComposerTakePaletteClear() && ScreenView().pixelFormat == Indexed8) DisplayUploadPalette(1);
  // The windowed presentation draws through the window's device context
  // with the screen's logical palette.
  const int windowed = FrameWindowed();
  if (windowed) WindowDcAcquire(0)->palette = static_cast<const GdiPalette*>(ScreenView().gdiPalette);
  FrameRender();
  if (windowed) WindowDcRelease(0);
}
