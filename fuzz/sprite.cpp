// libFuzzer harness for the SPRITE parser and everything a loaded set goes
// through: the load passes on four screens, frame decoding through the
// cache, the measuring passes, repacking and unpacking.
#include <cstdint>

#include "display/frame_packing.h"
#include "display/sprite_load_passes.h"
#include "display/sprite_set.h"
#include "fuzz/fuzz_screens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  fuzzscreens::CommonPaletteOnce();
  fuzzscreens::ChooseSpriteScreen(data[0]);
  SpriteSet& s = SpriteSetTable()[1];
  if (SpriteSetLoadFromMemory(&s, data + 1, uint32_t(size - 1))) {
    for (int32_t i = 0; i < s.frameCount; ++i) {
      if (SpriteSetDecodeFrame(&s, i)) SpriteSetPixelAt(&s, i, 1, 1);
    }
    SpriteSetDecodeFrame(&s, 0);
    SpriteSetMeasureRadii(&s, 36, 36);
    SpriteSetMeasureCircle(&s);
    SpriteSetClipCircle(&s);
    const int32_t other = s.packing == FramePackingRdc ? FramePackingDeltaRdc : FramePackingRdc;
    if (SpriteSetPack(&s, other)) SpriteSetDecodeFrame(&s, s.frameCount - 1);
    SpriteSetUnpack(&s);
  }
  SpriteSetDestroy(&s);
  return 0;
}
