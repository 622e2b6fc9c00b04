// Decoding every conformance stream from memory to float PCM: ours against
// the system's libmpg123 (its generic C decoder and its default, fastest
// one) in the same run, with the time ratios per stream and overall.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "audio/mpeg/decoder.h"

#ifdef KESTRO_HAVE_MPG123
#include <mpg123.h>
#endif

namespace {

// Loads every stream into memory, registers one benchmark per stream and decoder, and prints the
// time ratios after the run. The benchmark bodies call DecodeOurs or DecodeMpg123, which open,
// decode and close the whole stream on each iteration, so opening is part of the time.
// RatioReporter collects the times in g_times while the library runs, and main looks them up again
// by the names it registered, so both places must build those names alike.
struct Stream {
  std::string name;
  std::vector<uint8_t> bytes;
};

// A missing directory gives an empty list, and a file that cannot be opened is left out.
std::vector<Stream> LoadStreams() {
  std::vector<Stream> out;
  std::string dir = std::string(KESTRO_TESTDATA_DIR) + "/mpeg";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".bit") continue;
    Stream s;
    s.name = e.path().stem().string();
    FILE* f = std::fopen(e.path().c_str(), "rb");
    if (!f) continue;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.bytes.insert(s.bytes.end(), buf, buf + n);
    std::fclose(f);
    out.push_back(std::move(s));
  }
  // Directory order is unspecified; sorting keeps the benchmarks and the report in the same order
  // on every run.
  std::sort(out.begin(), out.end(), [](const Stream& a, const Stream& b) { return a.name < b.name; });
  return out;
}

// The decoder takes no handle, so one stream is open at a time. It reports bytes, hence the
// division: 4608 bytes are 1152 floats. The sum is returned so that the work has a result the
// benchmark can hold on to.
size_t DecodeOurs(const std::vector<uint8_t>& s) {
  static float frame[MpegMaxFrameFloats];
  size_t total = 0;
  if (!MpegDecoderOpenMemory(s.data(), s.size())) return 0;
  int n;
  while ((n = MpegDecoderDecodeFrame(frame)) > 0) total += size_t(n) / 4;
  MpegDecoderClose();
  return total;
}

#ifdef KESTRO_HAVE_MPG123
size_t DecodeMpg123(const std::vector<uint8_t>& s, const char* decoder) {
  int err = 0;
  mpg123_handle* mh = mpg123_new(decoder, &err);
  if (!mh) return 0;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(mh);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  // After all formats are cleared, only float output is allowed, at every rate the library knows,
  // so it delivers the same kind of samples as our decoder.
  for (size_t i = 0; i < count; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  size_t total = 0;
  if (mpg123_open_feed(mh) == MPG123_OK && mpg123_feed(mh, s.data(), s.size()) == MPG123_OK) {
    for (;;) {
      off_t num;
      unsigned char* audio;
      size_t bytes;
      int r = mpg123_decode_frame(mh, &num, &audio, &bytes);
      // MPG123_NEW_FORMAT announces the format and is not an end, so decoding goes on. Anything
      // else stops the loop, including the request for more data once the fed bytes are used up.
      if (r == MPG123_OK || r == MPG123_NEW_FORMAT) {
        total += bytes / 4;
        continue;
      }
      break;
    }
  }
  mpg123_delete(mh);
  return total;
}
#endif

// CPU time per iteration of every repetition, by benchmark name (run with
// --benchmark_repetitions=N; --benchmark_enable_random_interleaving=true
// spreads each side's repetitions over the run, so a burst of other load on
// a shared machine falls on both).
std::map<std::string, std::vector<double>> g_times;

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // With repetitions the library also reports means, medians and deviations as runs; letting
      // them in would distort the spread.
      if (r.run_type != Run::RT_Iteration) continue;
      g_times[r.run_name.function_name].push_back(r.GetAdjustedCPUTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

struct Spread {
  double min = 0, median = 0, max = 0;
};

// Takes a copy because it sorts. An even count averages the middle two: 1, 2, 3, 10 gives 2.5. An
// empty list gives zeros.
Spread SpreadOf(std::vector<double> t) {
  Spread s;
  if (t.empty()) return s;
  std::sort(t.begin(), t.end());
  s.min = t.front();
  s.max = t.back();
  size_t n = t.size();
  s.median = n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<Stream> streams = LoadStreams();
  if (streams.empty()) {
    std::fprintf(stderr, "no conformance streams in %s/mpeg: nothing to measure\n", KESTRO_TESTDATA_DIR);
    return 0;
  }
  std::vector<std::string> others;
#ifdef KESTRO_HAVE_MPG123
#if MPG123_API_VERSION < 46
  mpg123_init();
#endif
  const char** supported = mpg123_supported_decoders();
  bool generic = false;
  // The list ends with a null pointer. The generic decoder is added only if this build of the
  // library has it.
  for (const char** d = supported; d && *d; ++d) generic = generic || std::string(*d) == "generic";
  if (generic) others.push_back("generic");
  others.push_back("default");
  std::printf("libmpg123 default decoder: %s\n", supported && supported[0] ? supported[0] : "?");
#endif
  for (const Stream& s : streams) {
    // The benchmark bodies keep this pointer until they run, so streams must not change after this
    // loop begins.
    const std::vector<uint8_t>* bytes = &s.bytes;
    benchmark::RegisterBenchmark(("ours/" + s.name).c_str(), [bytes](benchmark::State& st) {
      for (auto _ : st) benchmark::DoNotOptimize(DecodeOurs(*bytes));
    })->Unit(benchmark::kMicrosecond);
#ifdef KESTRO_HAVE_MPG123
    for (const std::string& o : others) {
      // Null asks mpg123_new for its default decoder. Both values outlive the loop, so the body
      // may capture the pointer.
      const char* name = o == "default" ? nullptr : "generic";
      benchmark::RegisterBenchmark(("mpg123_" + o + "/" + s.name).c_str(), [bytes, name](benchmark::State& st) {
        for (auto _ : st) benchmark::DoNotOptimize(DecodeMpg123(*bytes, name));
      })->Unit(benchmark::kMicrosecond);
    }
#endif
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (others.empty()) return 0;
  // Per stream: the ratio of the minima, medians and maxima of the
  // repetitions (below 1: ours is faster); overall: of the summed times.
  for (const std::string& o : others) {
    if (g_times.find("mpg123_" + o + "/" + streams.front().name) == g_times.end()) continue;  // filtered out
    std::printf("\nours / libmpg123 %s, time ratio%34s\n", o.c_str(), "");
    std::printf("%-26s %8s %8s %8s   %s\n", "stream", "min", "median", "max", "ours median us / theirs");
    Spread sumOurs, sumOther;
    for (const Stream& s : streams) {
      auto ours = g_times.find("ours/" + s.name);
      auto other = g_times.find("mpg123_" + o + "/" + s.name);
      // A stream lacking either side is left out of both sums, so the overall line compares the
      // same streams.
      if (ours == g_times.end() || other == g_times.end()) continue;
      Spread a = SpreadOf(ours->second), b = SpreadOf(other->second);
      // Guards the divisions below: the minimum is the smallest of the three, so the median and
      // maximum are then above zero too.
      if (b.min <= 0) continue;
      std::printf("%-26s %8.3f %8.3f %8.3f   %.0f / %.0f\n", s.name.c_str(), a.min / b.min, a.median / b.median,
                  a.max / b.max, a.median, b.median);
      // Summing times lets long streams weigh more: 10 and 90 against 20 and 80 give 0.5 and 1.125
      // per stream but 1.0 overall.
      sumOurs.min += a.min, sumOurs.median += a.median, sumOurs.max += a.max;
      sumOther.min += b.min, sumOther.median += b.median, sumOther.max += b.max;
    }
    if (sumOther.min > 0)
      std::printf("%-26s %8.3f %8.3f %8.3f   %.0f / %.0f\n", "overall (total time)", sumOurs.min / sumOther.min,
                  sumOurs.median / sumOther.median, sumOurs.max / sumOther.max, sumOurs.median, sumOther.median);
  }
  return 0;
}
