// What the picture harnesses set up: the common palette with its cube, made
// once, and for the sprite harnesses the screen and load settings chosen by
// one input byte: four screens (8-bit at the design size and scaled, 16- and
// 32-bit scaled), both key thresholds, the circle measure, the crop pass and
// nearest sampling.
#pragma once
#include <cstdint>
#include <cstring>

#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_set.h"
#include "display/palette_testing.h"
#include "display/screen_testing.h"
#include "display/sprite_set_testing.h"

namespace fuzzscreens {

// A screen of this size and format, every other field as the descriptor's
// set-up makes it.
inline const ScreenDescriptor& SetScreen(int32_t width, int32_t height, PixelFormat format) {
  ScreenDescriptor& d = ScreenStateForTest();
  std::memset(&d, 0, sizeof d);
  d.width = width, d.height = height, d.pixelFormat = format;
  ScreenDescriptorInit(&d);
  return d;
}

inline void CommonPaletteOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  PaletteState& ps = PaletteStateForTest();
  for (int i = 0; i < 768; ++i) ps.gamePalette[i] = uint8_t(i * 13 + (i >> 3));
  ColourCubeAllocate();
  ColourCubeBuild(ps.gamePalette, ps.colourCubeSaved);
  ColourCubeRestore();
}

inline void ChooseSpriteScreen(int choice) {
  static const struct {
    int32_t w, h;
    PixelFormat f;
  } kScreens[4] = {{800, 600, Indexed8}, {640, 480, Indexed8}, {1024, 768, Rgb565}, {640, 480, Rgb32}};
  const auto& c = kScreens[choice & 3];
  const ScreenDescriptor& d = SetScreen(c.w, c.h, c.f);
  SpriteLoadSetHighColour(d.bytesPerPixel > 1 ? 1 : 0);
  SpriteLoadSetCommonPalette(PaletteView().gamePalette);
  RendererSetRemapOnLoad(d.bytesPerPixel == 1 ? 1 : 0);
  RendererSetScaleKeyThreshold((choice & 4) ? 3 : 1);
  SpriteLoadSetMeasureCircle((choice >> 3) & 1);
  SpriteSetsStateForTest().load.cropOnLoad = (choice >> 4) & 1;
  SpriteLoadSetScaleNearest((choice >> 5) & 1);
}

}  // namespace fuzzscreens
