// What drawing a packed sprite frame costs: the RDC decode of one frame,
// the forward difference replay of an animation, and a plain copy of the
// same bytes for scale.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "core/rdc.h"
#include "core/resfile.h"
#include "display/frame_packing.h"
#include "display/sprite_set.h"

namespace {

constexpr int kSide = 96;

// A ball-like frame: a disc of shaded colours on the key, turning with f.
std::vector<uint8_t> Frame(int f) {
  std::vector<uint8_t> p(kSide * kSide, 0);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      int dx = x - kSide / 2, dy = y - kSide / 2;
      if (dx * dx + dy * dy < 40 * 40) p[size_t(y * kSide + x)] = uint8_t(10 + ((x + f) / 6 + y / 9) % 40);
    }
  return p;
}

void FillSet(SpriteSet* s, int frames) {
  std::memset(s, 0, sizeof *s);
  s->frameCount = frames;
  SpriteSetAllocFrames(s, frames);
  for (int i = 0; i < frames; ++i) {
    SpriteFrame& f = s->frames[i];
    f.width = f.height = kSide;
    f.plainSize = f.storedSize = kSide * kSide;
    f.pixels = static_cast<uint8_t*>(MemAlloc(size_t(f.plainSize)));
    auto px = Frame(i);
    std::memcpy(f.pixels, px.data(), px.size());
  }
}

void BM_PlainCopy(benchmark::State& state) {
  auto src = Frame(0);
  std::vector<uint8_t> dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_PlainCopy);

void BM_RdcDecodeFrame(benchmark::State& state) {
  auto src = Frame(0);
  std::vector<uint8_t> packed(src.size()), out(src.size());
  int32_t n = RdcCompress(src.data(), uint32_t(src.size()), packed.data());
  for (auto _ : state) {
    benchmark::DoNotOptimize(RdcDecompress(packed.data(), n, out.data(), int32_t(out.size())));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
  state.counters["ratio"] = double(n) / double(src.size());
}
BENCHMARK(BM_RdcDecodeFrame);

void BM_RdcPackFrame(benchmark::State& state) {
  auto src = Frame(0);
  std::vector<uint8_t> packed(src.size());
  for (auto _ : state) benchmark::DoNotOptimize(RdcCompress(src.data(), uint32_t(src.size()), packed.data()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_RdcPackFrame);

// Each iteration shows the next frame of a packed set, as a looping
// animation does: DeltaRdc frames build on the one before, Rdc frames stand
// alone.
void BM_SetNextFrame(benchmark::State& state, int packing) {
  SpriteSet s;
  FillSet(&s, 16);
  SpriteSetPack(&s, packing);
  int f = 0;
  for (auto _ : state) {
    f = (f + 1) % 16;
    benchmark::DoNotOptimize(SpriteSetDecodeFrame(&s, f));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide);
  SpriteSetDestroy(&s);
}
BENCHMARK_CAPTURE(BM_SetNextFrame, DeltaRdc, FramePackingDeltaRdc);
BENCHMARK_CAPTURE(BM_SetNextFrame, Rdc, FramePackingRdc);

}  // namespace

BENCHMARK_MAIN();
