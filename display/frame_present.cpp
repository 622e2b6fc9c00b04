#include "display/frame_present.h"

#include "display/composer.h"
#include "display/screen.h"

void FramePresent() {
  ComposerState& c = Composer();
  if (c.paletteClearPending) {
    c.paletteClearPending = 0;
    if (Screen().pixelFormat == Indexed8) DisplayUploadPalette(1);
  }
  FrameRender();
}
