// What showing one 800 x 600 frame costs in each screen format: converting
// the page into 32-bit pixels, beside SDL_ConvertPixels doing the same in
// the same run (for 8-bit pages, which it does not take, the blit of an
// indexed surface with the palette into a 32-bit one that it would run);
// converting it into the streaming texture (lock, convert, unlock); and the
// whole flip with the renderer's copy and present. Runs on SDL's offscreen
// video driver unless told otherwise.
//
// Run with --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// for the ratios to SDL at the end.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "platform/display_convert.h"
#include "platform/sdl/sdl_display.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
// Indexed by the format number, 0 to 4, which the other tables and loops here share.
const int kDepths[5] = {8, 15, 16, 24, 32};

// The seed is fixed, so both sides of a comparison convert identical bytes and runs can be
// repeated. Rows are packed without padding.
std::vector<uint8_t> NoisePage(int format) {
  std::vector<uint8_t> page(size_t(kWidth) * kHeight * size_t(DisplayFormatBytes(format)));
  uint32_t x = 12345;
  for (auto& b : page) {
    x = x * 1664525u + 1013904223u;
    // Takes the top byte because the low bits of such a generator repeat quickly: with an odd
    // multiplier and an odd increment, the lowest bit just alternates.
    b = uint8_t(x >> 24);
  }
  return page;
}

// The palette and the page are prepared before the loop, so only the conversion is timed. An
// output row is 800 * 4 = 3200 bytes.
void BM_Convert(benchmark::State& state, int format) {
  DisplayConverter c;
  DisplayPaletteEntry palette[256];
  DisplaySystemPalette(palette);
  c.SetPalette(palette);
  const auto page = NoisePage(format);
  std::vector<uint32_t> out(size_t(kWidth) * kHeight);
  const int pitch = kWidth * DisplayFormatBytes(format);
  for (auto _ : state) {
    c.ToXrgb(format, page.data(), pitch, reinterpret_cast<uint8_t*>(out.data()), kWidth * 4, kWidth, kHeight);
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the output as read, so the pixel writes can't be dropped as unused.
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(kDepths[format]) + " bits");
}

void BM_SdlConvert(benchmark::State& state, int format) {
  // In the order of the format numbers. SDL_PIXELFORMAT_BGR24 names the bytes in memory order, and
  // SDL_PIXELFORMAT_RGB888 is a 32-bit pixel with an unused top byte.
  static const uint32_t kSdlFormats[5] = {SDL_PIXELFORMAT_INDEX8, SDL_PIXELFORMAT_RGB555, SDL_PIXELFORMAT_RGB565,
                                          SDL_PIXELFORMAT_BGR24, SDL_PIXELFORMAT_RGB888};
  auto page = NoisePage(format);
  std::vector<uint32_t> out(size_t(kWidth) * kHeight);
  const int pitch = kWidth * DisplayFormatBytes(format);
  SDL_Surface* from = nullptr;
  SDL_Surface* to = nullptr;
  SDL_Palette* sdlPalette = nullptr;
  if (format == kDisplayIndexed8) {
    DisplayPaletteEntry palette[256];
    DisplaySystemPalette(palette);
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {palette[i].red, palette[i].green, palette[i].blue, 255};
    sdlPalette = SDL_AllocPalette(256);
    // Both surfaces wrap the vectors' memory without copying it, so page and out must outlive
    // them, and freeing a surface leaves the pixels alone.
    from = SDL_CreateRGBSurfaceWithFormatFrom(page.data(), kWidth, kHeight, 8, pitch, SDL_PIXELFORMAT_INDEX8);
    to = SDL_CreateRGBSurfaceWithFormatFrom(out.data(), kWidth, kHeight, 32, kWidth * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!sdlPalette || !from || !to || SDL_SetPaletteColors(sdlPalette, colours, 0, 256) != 0 ||
        SDL_SetSurfacePalette(from, sdlPalette) != 0 || SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE) != 0) {
      state.SkipWithError(SDL_GetError());
      return;
    }
  }
  for (auto _ : state) {
    // A non-null source surface marks the indexed format; the other four convert directly. Both
    // calls return 0 on success.
    const int failed = from ? SDL_BlitSurface(from, nullptr, to, nullptr)
                            : SDL_ConvertPixels(kWidth, kHeight, kSdlFormats[format], page.data(), pitch,
                                                SDL_PIXELFORMAT_ARGB8888, out.data(), kWidth * 4);
    if (failed) {
      state.SkipWithError(SDL_GetError());
      break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // The surface holds its own reference to the palette, so the palette goes with the last call.
  // For the direct formats all three pointers are still null.
  SDL_FreeSurface(from);
  SDL_FreeSurface(to);
  SDL_FreePalette(sdlPalette);
  state.SetLabel(std::to_string(kDepths[format]) + " bits");
}

// Used both to register the benchmarks and to look up their times, so the two can't drift apart:
// format 1 gives "BM_Convert/15".
std::string ConvertName(const char* side, int format) { return std::string(side) + "/" + std::to_string(kDepths[format]); }

// Owns the video subsystem, a hidden window and the display on it. A failed step leaves ok false,
// which Mode checks before it touches the display.
struct SdlSetup {
  SDL_Window* window = nullptr;
  SdlDisplay* display = nullptr;
  bool ok = false;
  SdlSetup() {
    // The last argument 0 keeps a driver already set in the environment. This has to come before
    // SDL_InitSubSystem, which picks the driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The software renderer's texture lock hands out the texture's own
    // memory, so the upload measured is the conversion into it.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // Keeps SDL from putting an accelerated renderer behind the window's surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    if (!window) return;
    display = new SdlDisplay(window);
    ok = display->Open() == 1;
    display->SetPaced(0);  // the flip's own cost, not the display's refresh
  }
  ~SdlSetup() {
    // The display goes first because it was built on the window, and the window must go before the
    // video subsystem.
    delete display;
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // Switches to the format and fills the pages with noise; false means that the benchmark can't
  // run.
  bool Mode(int format) {
    if (!ok || !display->SetMode(kWidth, kHeight, kDepths[format]) || !display->CreateFlipChain(1, 1)) return false;
    const auto noise = NoisePage(format);
    // Fills and flips twice, so that the measured calls find noise on either page.
    for (int page = 0; page < 2; ++page) {
      DisplayLockInfo lock;
      if (!display->Lock(&lock)) return false;
      // Copied row by row because the locked page's pitch may be larger than a packed row, which
      // is 1600 bytes at 16 bits.
      for (int y = 0; y < kHeight; ++y)
        std::memcpy(lock.pixels + y * lock.pitch, noise.data() + size_t(y) * kWidth * DisplayFormatBytes(format),
                    size_t(kWidth) * DisplayFormatBytes(format));
      display->Unlock();
      display->Flip();
    }
    return true;
  }
};

// Built on first use and shared by BM_Upload and BM_Flip, so a run that filters both out never
// opens a window.
SdlSetup& Sdl() {
  static SdlSetup setup;
  return setup;
}

void BM_Upload(benchmark::State& state) {
  const int format = int(state.range(0));
  if (!Sdl().Mode(format)) {
    state.SkipWithError("no SDL display");
    return;
  }
  // Uploads the same visible page each time, with no flip between, which leaves out the cost of
  // presenting.
  for (auto _ : state) benchmark::DoNotOptimize(Sdl().display->UploadVisiblePage());
  state.SetLabel(std::to_string(kDepths[format]) + " bits");
}
BENCHMARK(BM_Upload)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// Mode has filled the pages beforehand, and pacing is off, so an iteration doesn't wait for a
// refresh.
void BM_Flip(benchmark::State& state) {
  const int format = int(state.range(0));
  if (!Sdl().Mode(format)) {
    state.SkipWithError("no SDL display");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Sdl().display->Flip());
  state.SetLabel(std::to_string(kDepths[format]) + " bits");
}
BENCHMARK(BM_Flip)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The depth is part of the name instead of a benchmark argument: the reporter files times under
  // the function name alone, where arguments don't appear, so five formats would otherwise fall
  // under one key.
  for (int f = 0; f < 5; ++f) {
    benchmark::RegisterBenchmark(ConvertName("BM_Convert", f).c_str(), BM_Convert, f)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(ConvertName("BM_SdlConvert", f).c_str(), BM_SdlConvert, f)
        ->Unit(benchmark::kMicrosecond);
  }
  sidebyside::Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // A format whose two sides didn't both run, for example because of a filter, gets no row. No
  // total is asked for here.
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> rows;
  for (int f = 0; f < 5; ++f)
    rows.push_back({std::to_string(kDepths[f]) + " bits", {ConvertName("BM_Convert", f), ConvertName("BM_SdlConvert", f)}});
  sidebyside::PrintRatios(reporter, "ToXrgb / SDL_ConvertPixels", rows);
  return 0;
}
