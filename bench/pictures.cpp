// What a full-screen picture costs at load time: ImageLoadJpeg and
// ImageConvertToScreen of an 800 x 600 JPEG for each screen format (at the
// design size, and art-scaled to 640 x 480), beside the JPEG library's own
// decode of the same file to RGB rows, which is the floor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "display/image_buffer.h"
#include "display/jpeg_image.h"
#include "display/palette.h"
#include "display/screen.h"
#include "display/palette_testing.h"

namespace {

const std::string& PicturePath() {
  static const std::string path = [] {
    // A picture with the detail of real art: soft gradients and fine stripes.
    const int w = 800, h = 600;
    std::vector<uint8_t> rgb(size_t(w * h * 3));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &rgb[size_t((y * w + x) * 3)];
        p[0] = uint8_t(128 + 100 * std::sin(x * 0.013 + y * 0.007));
        p[1] = uint8_t((x * y / 97 + ((x / 3) % 2) * 40) & 255);
        p[2] = uint8_t(200 - y / 4 + ((x ^ y) & 15));
      }
    const std::string p = "/tmp/bench_pictures_800x600.jpg";
    JpegEncodeFile(p.c_str(), rgb.data(), w, h, 85);
    return p;
  }();
  return path;
}

void UseScreen(int width, PixelFormat format) {
  ScreenStateReset();
  ScreenSetUp(width, width * 3 / 4, format);
  if (!PaletteView().colourCube) {
    ColourCubeAllocate();
    PaletteState& ps = PaletteStateForTest();
    for (int i = 0; i < 768; ++i) ps.gamePalette[i] = uint8_t(i * 37 + i / 5);
    ColourCubeBuild(ps.gamePalette, ps.colourCube);
  }
}

// The floor: the library alone, straight to RGB rows.
void BM_LibraryDecodeRgb(benchmark::State& state) {
  const std::string& path = PicturePath();
  std::vector<uint8_t> rows(800 * 600 * 3);
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_decompress(&c);
    jpeg_stdio_src(&c, f);
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_RGB;
    jpeg_start_decompress(&c);
    while (c.output_scanline < c.output_height) {
      JSAMPROW row = rows.data() + size_t(c.output_scanline) * c.output_width * 3;
      jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    std::fclose(f);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_LibraryDecodeRgb)->Unit(benchmark::kMillisecond);

// Load and convert: range(0) the screen width, range(1) the pixel format.
void BM_LoadAndConvert(benchmark::State& state) {
  UseScreen(int(state.range(0)), PixelFormat(state.range(1)));
  const std::string& path = PicturePath();
  for (auto _ : state) {
    ImageBuffer p{};
    if (!ImageLoadJpeg(&p, path.c_str()) || !ImageConvertToScreen(&p, &ScreenView())) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(p.pixels);
    ImageFree(&p);
  }
  static const char* kNames[] = {"8-bit", "15-bit", "16-bit", "24-bit", "32-bit"};
  state.SetLabel(std::string(kNames[state.range(1)]) + (state.range(0) == 800 ? "" : " scaled"));
}
BENCHMARK(BM_LoadAndConvert)
    ->ArgsProduct({{800, 640}, {Indexed8, Rgb555, Rgb565, Rgb24, Rgb32}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
