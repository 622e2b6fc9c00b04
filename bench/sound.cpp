// The sound system's two costs: start-up loading of the whole sound table
// (every file decoded once and copied into its buffer), and the mixer with
// 32 of the loaded sounds playing, per second of output at the game's
// 22050 Hz and at 48000 Hz. The sounds are the sample data set's own (its
// loose copy, read from disk as the game reads a file the archive lacks);
// without it, conformance streams of the reference data fill the table's
// 48 files in turn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "audio/sound_system.h"
#include "core/keys.h"
#include "core/resfile.h"
#include "platform/headless/headless_sound.h"

namespace fs = std::filesystem;

namespace {

std::string gRoot;       // the folder holding RES/WAVE
bool gMadeRoot = false;  // gRoot was made here and is removed at the end
uint64_t gPcmBytes = 0;  // decoded bytes of one table load

std::vector<std::string> Streams() {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(std::string(KESTRO_TESTDATA_DIR) + "/mpeg", ec))
    if (e.path().extension() == ".bit") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The sample data's loose folder when it holds every file the table names.
// Names are looked up as the game does (any case, '\\' or '/').
bool SampleTable() {
  std::error_code ec;
  const fs::path previous = fs::current_path(ec);
  fs::current_path(KESTRO_SAMPLE_DATA_DIR, ec);
  bool all = !ec;
  for (int r = 0; all && r < SoundTableRowCount; ++r) all = DiskFileExists(SoundTable()[r].path) != 0;
  fs::current_path(previous, ec);
  if (all) gRoot = KESTRO_SAMPLE_DATA_DIR;
  return all;
}

// Writes every file the table names, scrambled as the game stores them.
bool MakeTable() {
  gMadeRoot = true;
  const std::vector<std::string> streams = Streams();
  if (streams.empty()) return false;
  gRoot = (fs::temp_directory_path() / ("kestro_bench_sound_" + std::to_string(::getpid()))).string();
  size_t next = 0;
  for (int r = 0; r < SoundTableRowCount; ++r) {
    std::string rel = SoundTable()[r].path;
    for (char& c : rel)
      if (c == '\\') c = '/';
    const fs::path to = fs::path(gRoot) / rel;
    if (fs::exists(to)) continue;
    fs::create_directories(to.parent_path());
    FILE* in = std::fopen(streams[next++ % streams.size()].c_str(), "rb");
    FILE* out = std::fopen(to.string().c_str(), "wb");
    if (!in || !out) return false;
    for (int c; (c = std::fgetc(in)) != EOF;) std::fputc(c ^ keys::SoundXorKey, out);
    std::fclose(in);
    std::fclose(out);
  }
  return true;
}

void BM_LoadTable(benchmark::State& state) {
  HeadlessSound dev;
  SoundDeviceInstall(&dev);
  for (auto _ : state) {
    SoundSystemReset();
    SoundInit();
    SoundLoadAll();
    state.PauseTiming();
    gPcmBytes = 0;
    for (int r = 0; r < SoundTableRowCount; ++r) gPcmBytes += SoundSlotSound(uint32_t(SoundTable()[r].id))->byteSize;
    SoundShutdown();
    state.ResumeTiming();
  }
  SoundSystemReset();
  SoundDeviceInstall(nullptr);
  state.counters["pcm_MB"] = double(gPcmBytes) / 1e6;
}
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Mix32(benchmark::State& state) {
  HeadlessSoundConfig config;
  config.rate = uint32_t(state.range(0));
  HeadlessSound dev(config);
  SoundDeviceInstall(&dev);
  SoundSystemReset();
  SoundInit();
  SoundLoadAll();
  SoundSetOptionsReader([] { return SoundOptions{1, 1, 0, 0}; });
  int voices = 0;
  for (int r = 0; r < SoundTableRowCount && voices < 32; ++r) {
    const uint32_t slot = uint32_t(SoundTable()[r].id);
    if (!SoundSlotBuffer(slot) || (slot >= 100 && slot <= 120)) continue;  // one announcement only
    SoundPlayAt(slot, float(30 * voices), 700.0f, 0.0f, 1, 1);
    ++voices;
  }
  std::vector<int16_t> out(size_t(config.rate) * 2);
  for (auto _ : state) {
    dev.Mix(out.data(), config.rate);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["voices"] = dev.PlayingCount();
  state.counters["cpu_per_audio_s"] = benchmark::Counter(double(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  SoundShutdown();
  SoundSystemReset();
  SoundDeviceInstall(nullptr);
}
BENCHMARK(BM_Mix32)->Arg(22050)->Arg(48000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (SampleTable()) {
    std::printf("sounds: the sample data set in %s\n", gRoot.c_str());
  } else if (MakeTable()) {
    std::printf("sounds: no sample data set in %s; conformance streams in their place\n", KESTRO_SAMPLE_DATA_DIR);
  } else {
    std::printf("no sample data set in %s and no conformance streams in %s/mpeg: nothing to load, skipped\n",
                KESTRO_SAMPLE_DATA_DIR, KESTRO_TESTDATA_DIR);
    return 0;
  }
  std::error_code ec;
  const fs::path previous = fs::current_path(ec);
  fs::current_path(gRoot, ec);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::current_path(previous, ec);
  if (gMadeRoot) fs::remove_all(gRoot, ec);
  return 0;
}
