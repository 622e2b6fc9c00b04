// Decoding every conformance stream from memory to float PCM: ours against
// the system's libmpg123 (its generic C decoder and its default, fastest
// one) in the same run, with the time ratios per stream and overall.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/mpeg/decoder.h"
#include "bench/side_by_side.h"

#ifdef KESTRO_HAVE_MPG123
#include <mpg123.h>
#endif

namespace {

struct Stream {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Gives an empty list when the folder is missing and leaves out a file that can't be opened. The
// name, without its extension, later becomes part of the benchmark names.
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
  // Directory iteration has no defined order, so sorting keeps the benchmarks and the table rows
  // in the same order from run to run.
  std::sort(out.begin(), out.end(), [](const Stream& a, const Stream& b) { return a.name < b.name; });
  return out;
}

// Returns the number of float samples decoded: the frame call's positive result is taken as bytes,
// so 4608 would add 1152. Zero or a negative result ends the stream. The decoder is used without a
// handle and the frame buffer is static, so calls must not overlap; opening and closing are part
// of the measured time.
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
// The counterpart of DecodeOurs, also counting floats. A null decoder name lets the library
// choose. The handle is made and deleted in each call, so its set-up is timed too.
size_t DecodeMpg123(const std::vector<uint8_t>& s, const char* decoder) {
  int err = 0;
  mpg123_handle* mh = mpg123_new(decoder, &err);
  if (!mh) return 0;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // Clears the accepted output formats, then allows only 32-bit float at each rate the library
  // supports, so both sides produce float samples.
  mpg123_format_none(mh);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  size_t total = 0;
  // The whole stream is fed at once, so a later request for more input means the end.
  if (mpg123_open_feed(mh) == MPG123_OK && mpg123_feed(mh, s.data(), s.size()) == MPG123_OK) {
    for (;;) {
      off_t num;
      unsigned char* audio;
      size_t bytes;
      int r = mpg123_decode_frame(mh, &num, &audio, &bytes);
      // MPG123_NEW_FORMAT announces the output format and is not an end, so decoding goes on.
      // Other results, MPG123_NEED_MORE among them, leave the loop.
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
  for (const char** d = supported; d && *d; ++d) generic = generic || std::string(*d) == "generic";
  if (generic) others.push_back("generic");
  others.push_back("default");
  std::printf("libmpg123 default decoder: %s\n", supported && supported[0] ? supported[0] : "?");
#endif
  for (const Stream& s : streams) {
    // The lambdas keep this pointer until the benchmarks run, so streams must not be changed or
    // destroyed before then.
    const std::vector<uint8_t>* bytes = &s.bytes;
    benchmark::RegisterBenchmark(("ours/" + s.name).c_str(), [bytes](benchmark::State& st) {
      for (auto _ : st) benchmark::DoNotOptimize(DecodeOurs(*bytes));
    })->Unit(benchmark::kMicrosecond);
#ifdef KESTRO_HAVE_MPG123
    for (const std::string& o : others) {
      // Points to a literal, not into the string o, so the captured pointer stays valid; null asks
      // for the library's default decoder.
      const char* name = o == "default" ? nullptr : "generic";
      benchmark::RegisterBenchmark(("mpg123_" + o + "/" + s.name).c_str(), [bytes, name](benchmark::State& st) {
        for (auto _ : st) benchmark::DoNotOptimize(DecodeMpg123(*bytes, name));
      })->Unit(benchmark::kMicrosecond);
    }
#endif
  }
  sidebyside::Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Per stream: the ratio of the minima, medians and maxima of the
  // repetitions; overall: of the summed times.
  for (const std::string& o : others) {
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> rows;
    // These names must match the registered ones exactly, since the reporter finds times by name.
    // Without libmpg123, others is empty and no table is printed.
    for (const Stream& s : streams) rows.push_back({s.name, {"ours/" + s.name, "mpg123_" + o + "/" + s.name}});
    sidebyside::PrintRatios(reporter, ("ours / libmpg123 " + o).c_str(), rows, true);
  }
  return 0;
}
