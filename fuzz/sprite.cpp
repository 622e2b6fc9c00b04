// libFuzzer harness for the SPRITE parser and everything a loaded set goes
// through: the load passes on four screens, frame decoding through the
// cache, the measuring passes, repacking and unpacking.
#include <cstdint>
#include <cstring>

#include "display/frame_packing.h"
#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_load_passes.h"
#include "display/sprite_set.h"
#include "display/screen_testing.h"
#include "display/palette_testing.h"
#include "display/sprite_set_testing.h"

namespace {

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  PaletteState& ps = PaletteStateForTest();
  // A fixed pattern, so an input behaves the same on every run. The cast keeps the low byte: entry
  // 20 is 260 + 2 = 262, stored as 6.
  for (int i = 0; i < 768; ++i) ps.gamePalette[i] = uint8_t(i * 13 + (i >> 3));
  ColourCubeAllocate();
  ColourCubeBuild(ps.gamePalette, ps.colourCubeSaved);
  ColourCubeRestore();
}

// The first input byte picks the whole setup: bits 0-1 the screen, bit 2 the scale key threshold,
// bit 3 circle measuring, bit 4 cropping, bit 5 nearest scaling. 0x16, for example, gives 1024 x
// 768 Rgb565, threshold 3 and cropping, with the other two off.
void Screen(int choice) {
  static const struct {
    int32_t w, h;
    PixelFormat f;
  } kScreens[4] = {{800, 600, Indexed8}, {640, 480, Indexed8}, {1024, 768, Rgb565}, {640, 480, Rgb32}};
  const auto& c = kScreens[choice & 3];
  ScreenDescriptor& d = ScreenStateForTest();
  std::memset(&d, 0, sizeof d);
  d.width = c.w, d.height = c.h, d.pixelFormat = c.f;
  ScreenDescriptorInit(&d);
  // bytesPerPixel was zeroed by the memset and is read only after ScreenDescriptorInit, so these
  // settings must follow that call.
  SpriteLoadSetHighColour(d.bytesPerPixel > 1 ? 1 : 0);
  SpriteLoadSetCommonPalette(PaletteView().gamePalette);
  RendererSetRemapOnLoad(d.bytesPerPixel == 1 ? 1 : 0);
  RendererSetScaleKeyThreshold((choice & 4) ? 3 : 1);
  SpriteLoadSetMeasureCircle((choice >> 3) & 1);
  SpriteSetsStateForTest().load.cropOnLoad = (choice >> 4) & 1;
  SpriteLoadSetScaleNearest((choice >> 5) & 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  SetUpOnce();
  Screen(data[0]);
  SpriteSet& s = SpriteSetTable()[1];
  if (SpriteSetLoadFromMemory(&s, data + 1, uint32_t(size - 1))) {
    for (int32_t i = 0; i < s.frameCount; ++i) {
      if (SpriteSetDecodeFrame(&s, i)) SpriteSetPixelAt(&s, i, 1, 1);
    }
    SpriteSetDecodeFrame(&s, 0);
    SpriteSetMeasureRadii(&s, 36, 36);
    SpriteSetMeasureCircle(&s);
    SpriteSetClipCircle(&s);
    // Picks a packing the set does not have yet, so that the repack has work to do: RDC turns into
    // delta RDC, and whatever else into RDC.
    const int32_t other = s.packing == FramePackingRdc ? FramePackingDeltaRdc : FramePackingRdc;
    if (SpriteSetPack(&s, other)) SpriteSetDecodeFrame(&s, s.frameCount - 1);
    SpriteSetUnpack(&s);
  }
  // Runs after a failed load as well, since the next input uses the same table entry.
  SpriteSetDestroy(&s);
  return 0;
}
