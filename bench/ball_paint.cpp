// What a painted ball costs: sixteen balls of radius 48 per frame, each
// painted from its texture into the work buffer and then blitted, against
// the plain keyed blit of the same frame (items are balls).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/ball_textures.h"
#include "display/ball_texture_writer.h"
#include "display/blitters.h"
#include "display/renderer.h"
#include "display/screen.h"

namespace {

// Paint and Blit run the same sixteen-ball loop over a Scene and differ in one step: Paint has
// BallMapShade fill work from frame before each blit, while Blit sends frame as it is, so the
// difference in time is the cost of painting. Scene puts the screen, renderer, texture and blitter
// state, all global, in place in its constructor and resets renderer and textures in its
// destructor, so two must not live at once.
constexpr int kSide = 96, kBalls = 16;

struct Scene {
  std::vector<uint8_t> frame, work, page;
  std::vector<uint16_t> lut;
  explicit Scene(PixelFormat f) {
    RendererReset();
    ScreenStateReset();
    ScreenSetUp(800, 600, f);
    const ScreenDescriptor& s = ScreenView();
    RendererInit();
    page.assign(size_t(s.pitch) * s.height, 0);
    frame.assign(kSide * kSide, 0);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const int dx = x - 47, dy = y - 47;
        // The disc gets values 77..142 (dx + dy runs from 65 to -65) and the rest stays 0, so 0
        // marks only the outside of the ball.
        if (dx * dx + dy * dy < 46 * 46) frame[size_t(y * kSide + x)] = uint8_t(10 + (200 - dx - dy) / 2);
      }
    work.assign(frame.size(), 0);
    uint8_t* map = RendererView().tables.colourMapTable;
    // Written into the renderer's own table, so this must follow RendererInit. The top byte of the
    // product modulo 236 gives 10..245, never 0.
    for (int i = 0; i < 65536; ++i) map[i] = uint8_t(10 + (i * 2654435761u >> 24) % 236);
    std::vector<uint8_t> tex(64 * 64);
    for (size_t i = 0; i < tex.size(); ++i) tex[i] = uint8_t(138 + (i * 7 + i / 64) % 100);
    const std::string path = "/tmp/bench_ball_texture.lsc";
    ScreenPictureWriteFile(path.c_str(), 64, 64, tex.data(), nullptr);
    BallTexturesReset();
    BallTextureLoad(0, path.c_str());
    std::remove(path.c_str());
    lut.resize(512);
    for (int i = 0; i < 512; ++i) lut[size_t(i)] = uint16_t(i * 40503u);
    BlittersSetLut(lut.data());
  }
  ~Scene() {
    BallTexturesReset();
    RendererReset();
  }
  int X(int n) const { return 40 + (n % 8) * 95; }
  int Y(int n) const { return 100 + (n / 8) * 200; }
};

void Paint(benchmark::State& state, PixelFormat f) {
  Scene sc(f);
  float u = 0;
  for (auto _ : state) {
    u += 0.7f;
    for (int n = 0; n < kBalls; ++n) {
      // u passes 32 within a frame and is reduced only after it, so the block takes the wrapped
      // value: frame 46 has u at about 32.2 and passes 0.2.
      const BallMapBlock b{0, 48, 47, 47, u - 32.0f * (u > 32.0f), float(n), 0.3f * float(n)};
      BallMapShade(kSide, kSide, sc.frame.data(), 0, sc.work.data(), &b);
      // All balls share the one work buffer, so each must be blitted before the next is shaded.
      BlitSprite(sc.X(n), sc.Y(n), kSide, kSide, sc.work.data(), sc.page.data(), 0);
    }
    if (u > 32.0f) u -= 32.0f;
    benchmark::DoNotOptimize(sc.page.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBalls);
}

void Blit(benchmark::State& state, PixelFormat f) {
  Scene sc(f);
  for (auto _ : state) {
    for (int n = 0; n < kBalls; ++n)
      BlitSprite(sc.X(n), sc.Y(n), kSide, kSide, sc.frame.data(), sc.page.data(), 0);
    benchmark::DoNotOptimize(sc.page.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBalls);
}

void BM_PaintedBall16Bit(benchmark::State& s) { Paint(s, Rgb565); }
void BM_KeyedBlit16Bit(benchmark::State& s) { Blit(s, Rgb565); }
void BM_PaintedBall8Bit(benchmark::State& s) { Paint(s, Indexed8); }
void BM_KeyedBlit8Bit(benchmark::State& s) { Blit(s, Indexed8); }
BENCHMARK(BM_PaintedBall16Bit);
BENCHMARK(BM_KeyedBlit16Bit);
BENCHMARK(BM_PaintedBall8Bit);
BENCHMARK(BM_KeyedBlit8Bit);

}  // namespace

BENCHMARK_MAIN();
