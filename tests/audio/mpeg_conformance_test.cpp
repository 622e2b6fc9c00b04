// Every conformance stream of the reference folder against its reference
// output: float output scaled by 32768, rounded, clamped, no dither, within 1
// on every sample over the decoded length.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "audio/mpeg/decoder.h"
#include "audio/mpeg_test_util.h"
#include "support/reference_data.h"

using namespace mpegtest;

namespace {

struct Outcome {
  size_t decoded = 0, reference = 0, worst = 0, bad = 0, firstBad = 0;
};

Outcome Compare(const std::vector<int16_t>& ours, const std::vector<uint8_t>& refBytes) {
  Outcome o;
  o.decoded = ours.size();
  o.reference = refBytes.size() / 2;
  size_t n = std::min(o.decoded, o.reference);
  for (size_t i = 0; i < n; ++i) {
    int ref = int16_t(uint16_t(refBytes[2 * i] | refBytes[2 * i + 1] << 8));
    size_t d = size_t(std::abs(ref - ours[i]));
    if (d > o.worst) o.worst = d;
    if (d > 1 && o.bad++ == 0) o.firstBad = i;
  }
  return o;
}

}  // namespace

TEST(MpegConformance, EveryStreamWithinOneOfTheReference) {
  std::vector<std::string> streams = ConformanceStreams();
  NEED_CONFORMANCE_STREAMS(!streams.empty());
  int compared = 0;
  for (const std::string& bit : streams) {
    std::string pcm = bit.substr(0, bit.size() - 4) + ".pcm";
    if (!std::filesystem::exists(pcm)) continue;
    SCOPED_TRACE(bit);
    // Through the resource layer, as plain bytes.
    ASSERT_EQ(MpegDecoderOpenPlain(bit.c_str()), 1);
    MpegStreamInfo info{};
    ASSERT_EQ(MpegDecoderGetInfo(&info), 1);
    std::vector<int16_t> ours;
    static float frame[MpegMaxFrameFloats];
    uint32_t maxFrame = 0;
    for (;;) {
      int bytes = MpegDecoderDecodeFrame(frame);
      if (bytes <= 0) break;
      maxFrame = std::max(maxFrame, uint32_t(bytes / 4));
      for (int i = 0; i < bytes / 4; ++i) ours.push_back(ToPcm16(frame[i]));
    }
    MpegDecoderClose();
    std::vector<uint8_t> ref = ReadFile(pcm);
    Outcome o = Compare(ours, ref);
    EXPECT_GT(o.decoded, 0u);
    EXPECT_EQ(o.bad, 0u) << "worst " << o.worst << ", first at sample " << o.firstBad;
    // The lengths may differ by the incomplete last frame and, where the
    // reference flushed its synthesis filter, by the filter's 512-sample
    // tail; beyond that the reference may only hold its zero padding.
    if (o.decoded > o.reference) {
      EXPECT_LE(o.decoded - o.reference, maxFrame);
    } else {
      size_t extra = 0;
      for (size_t i = o.decoded; i < o.reference; ++i)
        if (ref[2 * i] | ref[2 * i + 1]) extra = i + 1 - o.decoded;
      EXPECT_LE(extra, maxFrame + 512u * uint32_t(info.channels)) << "reference holds sound past the decoded end";
    }
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

// A CI run without the streams would pass while checking nothing of the
// decoder's conformance: there a missing folder fails instead of skipping.
TEST(MpegConformance, MissingStreamsFailUnderCi) {
  const char* was = std::getenv("CI");
  const std::string saved = was ? was : "";
  for (const char* ci : {"true", "1"}) {
    setenv("CI", ci, 1);
    EXPECT_FATAL_FAILURE(NEED_CONFORMANCE_STREAMS(false), "CI=true needs them");
  }
  setenv("CI", "false", 1);
  EXPECT_FALSE(ReferenceDataRequired());
  if (was)
    setenv("CI", saved.c_str(), 1);
  else
    unsetenv("CI");
}
