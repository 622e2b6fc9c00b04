// What showing one 800 x 600 frame costs in each screen format: converting
// the page into 32-bit pixels, converting it into the streaming texture
// (lock, convert, unlock), and the whole flip with the renderer's copy and
// present. Runs on SDL's offscreen video driver unless told otherwise.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/display_convert.h"
#include "platform/sdl/sdl_display.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
const int kDepths[5] = {8, 15, 16, 24, 32};

std::vector<uint8_t> NoisePage(int format) {
  std::vector<uint8_t> page(size_t(kWidth) * kHeight * size_t(DisplayFormatBytes(format)));
  uint32_t x = 12345;
  for (auto& b : page) {
    x = x * 1664525u + 1013904223u;
    b = uint8_t(x >> 24);
  }
  return page;
}

void BM_Convert(benchmark::State& state) {
  const int format = int(state.range(0));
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
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(kDepths[format]) + " bits");
}
BENCHMARK(BM_Convert)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

struct SdlSetup {
  SDL_Window* window = nullptr;
  SdlDisplay* display = nullptr;
  bool ok = false;
  SdlSetup() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The software renderer's texture lock hands out the texture's own
    // memory, so the upload measured is the conversion into it.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    if (!window) return;
    display = new SdlDisplay(window);
    ok = display->Open() == 1;
    display->SetPaced(0);  // the flip's own cost, not the display's refresh
  }
  ~SdlSetup() {
    delete display;
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  bool Mode(int format) {
    if (!ok || !display->SetMode(kWidth, kHeight, kDepths[format]) || !display->CreateFlipChain(1, 1)) return false;
    const auto noise = NoisePage(format);
    for (int page = 0; page < 2; ++page) {
      DisplayLockInfo lock;
      if (!display->Lock(&lock)) return false;
      for (int y = 0; y < kHeight; ++y)
        std::memcpy(lock.pixels + y * lock.pitch, noise.data() + size_t(y) * kWidth * DisplayFormatBytes(format),
                    size_t(kWidth) * DisplayFormatBytes(format));
      display->Unlock();
      display->Flip();
    }
    return true;
  }
};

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
  for (auto _ : state) benchmark::DoNotOptimize(Sdl().display->UploadVisiblePage());
  state.SetLabel(std::to_string(kDepths[format]) + " bits");
}
BENCHMARK(BM_Upload)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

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

BENCHMARK_MAIN();
