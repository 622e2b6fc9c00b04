// Damaged and random streams: decoding ends, never reads outside its data
// (the sanitizer build checks), and gives bounded frames.
#include <gtest/gtest.h>

#include <random>

#include "audio/mpeg/decoder.h"
#include "audio/mpeg_test_util.h"
#include "support/reference_data.h"

using namespace mpegtest;

namespace {

// A refused open is an accepted outcome here, since damage may leave no frame to sync on.
// Otherwise it decodes until the first result of zero or less, then closes the one shared decoder
// for the next stream.
void DecodeAll(const std::vector<uint8_t>& s) {
  if (!MpegDecoderOpenMemory(s.data(), s.size())) return;
  static float frame[MpegMaxFrameFloats];
  uint32_t calls = 0;
  for (;;) {
    int bytes = MpegDecoderDecodeFrame(frame);
    ASSERT_LE(bytes, int(MpegMaxFrameFloats * 4));
    if (bytes <= 0) break;
    // Stops a decoder that yields frames without advancing, which would otherwise loop forever:
    // 100 bytes allow 100 frames, and the 101st fails.
    ASSERT_LT(++calls, s.size() + 1) << "more frames than bytes";
  }
  MpegDecoderClose();
}

}  // namespace

TEST(MpegRobustness, MutatedConformanceStreams) {
  std::vector<std::string> streams = ConformanceStreams();
  NEED_CONFORMANCE_STREAMS(!streams.empty());
  std::mt19937 rng(1234);
  for (const std::string& path : streams) {
    SCOPED_TRACE(path);
    std::vector<uint8_t> base = ReadFile(path);
    if (base.size() > 20000) base.resize(20000);
    for (int round = 0; round < 6; ++round) {
      std::vector<uint8_t> s = base;
      int flips = 1 + int(rng() % 40);
      for (int i = 0; i < flips; ++i) s[rng() % s.size()] ^= uint8_t(1u << (rng() % 8));
      // Only the last of the six rounds also truncates; the new length runs from 0 to one byte
      // short, so an empty stream can occur.
      if (round == 5) s.resize(rng() % s.size());
      DecodeAll(s);
    }
  }
}

TEST(MpegRobustness, RandomBytesBehindValidHeaders) {
  std::mt19937 rng(99);
  const uint32_t headers[] = {
      Header(1, 1, 12, 0, 1, 2, true), Header(1, 2, 10, 0, 1, 1, true), Header(1, 3, 14, 2, 1, 3),
      Header(0, 3, 14, 2, 1, 3),       Header(0, 2, 14, 1, 1, 1, true), Header(1, 3, 1, 1, 3),
  };
  for (uint32_t h : headers) {
    SCOPED_TRACE(h);
    for (int round = 0; round < 20; ++round) {
      std::vector<uint8_t> s;
      // Consecutive frames give a random Layer III main_data_begin earlier bytes to reach back
      // into.
      for (int f = 0; f < 6; ++f) {
        std::vector<uint8_t> body(2000);
        for (auto& b : body) b = uint8_t(rng());
        Append(s, Frame(h, body));
      }
      DecodeAll(s);
    }
  }
}
