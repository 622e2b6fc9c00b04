/*
 * Returns the display modules to their initial state by running each one's own reset in a fixed
 * order, from image users down to screen and display state.
 */
#include "display/display_reset.h"

#include "display/ball_textures.h"
#include "display/bmp.h"
#include "display/blitters.h"
#include "display/canvas.h"
#include "display/composer.h"
#include "display/display.h"
#include "display/fonts.h"
#include "display/gdi_surface.h"
#include "display/image_slots.h"
#include "display/messages.h"
#include "display/palette.h"
#include "display/rects.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_load_passes.h"
#include "display/sprite_set.h"
#include "display/text_layers.h"

void DisplayReset() {
  // Users of images first, then the images, then the buffers they drew into.
  TimedMessagesReset();
  TextLayersReset();
  FontsReset();
  ImageSlotsReset();
  ProgressBarReset();
  BallTexturesReset();
  SpriteSetModuleReset();
  // The installed menu and start-up picture hooks survive this, so they need no reinstalling.
  ComposerReset();
  BlittersReset();
  DirtyRectsReset();
  GdiSurfaceStateReset();
  BmpStateReset();
  PaletteStateReset();
  SpritePassStateReset();
  RendererReset();
  ScreenStateReset();
  // Clears directDraw, after which DisplayShutdown returns at once; call that first if the device
  // is open, or the screen mode is not restored.
  DisplayStateReset();
}
