// libFuzzer harness for the JPEG path: the glue's header read and decode
// from a stream, and the full-screen picture loader with its conversion to
// a screen format (scaled and unscaled).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/image_buffer.h"
#include "display/jpeg_image.h"
#include "display/palette.h"
#include "display/screen.h"
#include "display/screen_testing.h"
#include "fuzz/fuzz_screens.h"
#include "display/palette_testing.h"

namespace {

void ChooseScreen(int choice) {
  static const struct {
    int32_t w, h;
    PixelFormat f;
  } kScreens[4] = {{64, 48, Rgb565}, {800, 600, Rgb555}, {40, 30, Rgb24}, {32, 24, Indexed8}};
  const auto& c = kScreens[choice & 3];
  fuzzscreens::SetScreen(c.w, c.h, c.f);
  PaletteState& ps = PaletteStateForTest();
  if (!ps.colourCube) {
    ColourCubeAllocate();
    ColourCubeBuild(ps.gamePalette, ps.colourCube);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  ChooseScreen(data[0]);
  FILE* in = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
  if (!in) return 0;
  JpegJob job{};
  job.input = in;
  const int known = JpegReadInfo(&job);
  // Pictures of up to 4 M pixels: a small file can claim far more.
  const bool small = known && int64_t(job.width) * job.height <= (int64_t(1) << 22);
  if (small && std::fseek(in, 0, SEEK_SET) == 0) {
    std::vector<uint8_t> rows(size_t(job.width) * size_t(job.height) * 3);
    job.pixels = rows.data();
    job.pixelBytes = rows.size();
    JpegDecode(&job);
  }
  std::fclose(in);
  if (!small) return 0;
  static const std::string path = "/tmp/fuzz_jpeg_" + std::to_string(getpid()) + ".jpg";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  ImageBuffer p{};
  if (ImageLoadJpeg(&p, path.c_str())) ImageConvertToScreen(&p, &ScreenView());
  ImageFree(&p);
  return 0;
}
