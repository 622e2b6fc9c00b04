// libFuzzer harness for the SPR24 picture-strip loader: header checks, the
// masks, raw frames and JPEG strips, art-scale resampling and conversion to
// each screen format; a loaded slot is stepped, touched and freed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "display/image_slots.h"
#include "display/palette.h"
#include "display/screen.h"
#include "display/spr24.h"
#include "display/screen_testing.h"
#include "fuzz/fuzz_screens.h"

namespace {

void ChooseScreen(int choice) {
  static const struct {
    int32_t w, h;
    PixelFormat f;
  } kScreens[8] = {{800, 600, Indexed8}, {640, 480, Indexed8}, {800, 600, Rgb555}, {1024, 768, Rgb565},
                   {640, 480, Rgb24},    {800, 600, Rgb24},    {800, 600, Rgb32},  {640, 480, Rgb32}};
  const auto& c = kScreens[choice & 7];
  fuzzscreens::SetScreen(c.w, c.h, c.f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  fuzzscreens::CommonPaletteOnce();
  ChooseScreen(data[0]);
  // The harness keeps to pictures of up to 16 M pixels so that it measures
  // the parser, not the allocator. Both sides may be near 2^31 (the strip's
  // width times 256 frames): their product is compared by division.
  Spr24Header h;
  if (size - 1 >= size_t(Spr24HeaderSize) && Spr24ParseHeader(data + 1, &h) &&
      Spr24StripWidth(h) > (int64_t(1) << 24) / Spr24CellHeight(h))
    return 0;
  static const std::string path = "/tmp/fuzz_spr24_" + std::to_string(getpid()) + ".j24";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  if (ImageSlotLoad(5, path.c_str(), nullptr, data[0] >> 3, 0)) {
    ImageSlotNextFrame(5);
    ImageSlotPrevFrame(5);
    ImageSlotsTouch();
  }
  ImageSlotFree(5);
  return 0;
}
