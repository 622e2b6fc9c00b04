// What the mixer costs per voice per second of output at 48 kHz: N looping
// voices (mono at 22.05 kHz, the game's rate, and stereo at 44.1 kHz) mixed
// for one second of output per iteration.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/headless/headless_sound.h"

namespace {

void BM_Mix(benchmark::State& state) {
  const int voices = int(state.range(0));
  const int channels = int(state.range(1));
  const uint32_t rate = channels == 1 ? 22050 : 44100;
  HeadlessSoundConfig config;
  config.rate = 48000;
  HeadlessSound dev(config);
  dev.Open();
  std::vector<int16_t> tone(size_t(rate) * size_t(channels));
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(3000 * std::sin(double(i) * 0.05));
  for (int v = 0; v < voices; ++v) {
    SoundBufferDesc d;
    d.channels = channels;
    d.rate = rate + uint32_t(v);  // a different step for each, as in play
    d.bytes = uint32_t(tone.size() * 2);
    SoundBufferId id = dev.CreateBuffer(d);
    SoundLockRegions r;
    dev.Lock(id, 0, d.bytes, &r);
    std::memcpy(r.first, tone.data(), r.firstBytes);
    dev.Unlock(id, r);
    dev.SetPan(id, (v * 1000) % 10000 - 5000);
    dev.SetVolume(id, -v * 50);
    dev.Play(id, 1);
  }
  std::vector<int16_t> out(48000 * 2);
  for (auto _ : state) {
    dev.Mix(out.data(), 48000);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["per_voice_second"] = benchmark::Counter(
      double(state.iterations()) * voices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mix)->ArgsProduct({{1, 8, 32}, {1, 2}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
