// Bitstream, header, checksum, synthesis, inverse MDCT and decoder object
// behaviour, mostly on synthetic frames.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "audio/mpeg/bitstream.h"
#include "audio/mpeg/decoder.h"
#include "audio/mpeg/layer3.h"
#include "audio/mpeg/synthesis.h"
#include "audio/mpeg_test_util.h"

using namespace mpegtest;

namespace {
constexpr double kPi = 3.14159265358979323846;
}

TEST(MpegCrc16, KnownValuesAndReset) {
  MpegCrc16 c;
  c.Init();
  c.AddBits(0x0000, 16);
  EXPECT_EQ(c.Take(), 0x800D);
  EXPECT_EQ(c.Value(), 0xFFFF);
  c.AddBits(0xFFFF, 16);
  EXPECT_EQ(c.Take(), 0x0000);
  // Bit-wise feeding equals one 16-bit feed.
  MpegCrc16 a, b;
  a.Init();
  b.Init();
  a.AddBits(0xBEEF, 16);
  for (int i = 15; i >= 0; --i) b.AddBits((0xBEEFu >> i) & 1u, 1);
  EXPECT_EQ(a.Value(), b.Value());
}

// Fields of every width the decoder feeds (1..24 bits) leave the register
// a bit-serial shift register would: the short fields take the table path.
TEST(MpegCrc16, FieldsOfEveryWidthMatchTheBitSerialRegister) {
  auto serial = [](uint32_t r, uint32_t value, unsigned n) {
    for (unsigned i = n; i-- > 0;) {
      uint32_t top = (r >> 15) & 1u;
      r = (r << 1) & 0xFFFFu;
      if (((value >> i) & 1u) != top) r ^= 0x8005u;
    }
    return r;
  };
  MpegCrc16 c;
  c.Init();
  uint32_t ref = 0xFFFF, seed = 12345;
  for (int round = 0; round < 200; ++round) {
    for (unsigned n = 1; n <= 24; ++n) {
      seed = seed * 1103515245u + 12345u;
      uint32_t value = (seed >> 4) & ((1u << n) - 1u);
      c.AddBits(value, n);
      ref = serial(ref, value, n);
      ASSERT_EQ(c.Value(), ref) << "width " << n << " round " << round;
    }
  }
}

TEST(MpegFrameHeader, FrameLengthsAndMainData) {
  struct Case {
    uint32_t version, layer, bri, rate, mode, pad;
    bool crc;
    uint32_t frameSize;
    int32_t mainData;
  } cases[] = {
      {1, 3, 9, 0, 0, 0, false, 413, 381},  // 128 kbit/s, 44.1 kHz: 417 bytes
      {1, 3, 9, 0, 0, 1, false, 414, 382},
      {1, 3, 9, 0, 0, 0, true, 413, 379},
      {0, 3, 4, 0, 3, 0, false, 100, 91},   // 32 kbit/s, 22.05 kHz, mono: 104 bytes
      {1, 1, 12, 1, 0, 0, false, 380, 0},   // 384 kbit/s, 48 kHz: 384 bytes
      {0, 2, 14, 0, 0, 0, false, 1040, 0},  // low-rate Layer II keeps 144 slots: 1044 bytes
      {0, 1, 14, 2, 0, 0, false, 764, 0},   // low-rate Layer I 256 kbit/s, 16 kHz: 768 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "v" << c.version << " L" << c.layer << " bri " << c.bri);
    std::vector<uint8_t> s = Frame(Header(c.version, c.layer, c.bri, c.rate, c.mode, 0, c.crc, c.pad));
    MpegBitstream bs;
    ASSERT_EQ(bs.OpenMemory(s.data(), s.size()), 1);
    MpegFrameHeader h;
    ASSERT_EQ(h.Init(), 1);
    ASSERT_TRUE(h.Read(&bs, nullptr));
    EXPECT_EQ(h.frameSize, c.frameSize);
    EXPECT_EQ(h.mainDataSize, c.mainData);
    h.Destroy();
  }
}

TEST(MpegFrameHeader, SubbandCountsAndIntensityBound) {
  struct Case {
    uint32_t version, bri, rate, mode, ext, subbands, bound;
  } cases[] = {
      {1, 10, 0, 0, 0, 30, 0},  // 192 kbit/s stereo: 96 per channel
      {1, 4, 0, 0, 0, 8, 0},    // 64 kbit/s stereo
      {1, 4, 2, 0, 0, 12, 0},   // the same at 32 kHz
      {1, 3, 0, 3, 0, 27, 0},   // 56 kbit/s mono
      {1, 10, 1, 0, 0, 27, 0},  // 48 kHz
      {1, 4, 0, 1, 3, 8, 8},    // joint stereo bound 16 cut to 8
      {1, 10, 0, 1, 0, 30, 4},
      {0, 8, 2, 1, 2, 30, 12},  // the low-rate table has 30 subbands
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "bri " << c.bri << " mode " << c.mode);
    std::vector<uint8_t> s = Frame(Header(c.version, 2, c.bri, c.rate, c.mode, c.ext));
    MpegBitstream bs;
    bs.OpenMemory(s.data(), s.size());
    MpegFrameHeader h;
    h.Init();
    ASSERT_TRUE(h.Read(&bs, nullptr));
    EXPECT_EQ(h.SubbandCount(), c.subbands);
    EXPECT_EQ(h.IntensityBound(), c.bound);
    h.Destroy();
  }
}

TEST(MpegDecoder, SkipsGarbageAndUnreadableHeaders) {
  std::vector<uint8_t> s(10, 0);
  // A free-format header and a reserved layer are not frames to sync on.
  Append(s, {0xFF, 0xFB, 0x00, 0x00});
  Append(s, {0xFF, 0xF9, 0x90, 0x00});
  Append(s, Frame(Header(1, 1, 12, 0, 0)));
  Append(s, {1, 2, 3, 0xFF, 0xFF, 7});
  Decoded d = DecodeMemory(s);
  ASSERT_TRUE(d.opened);
  EXPECT_EQ(d.frames, 1u);
  EXPECT_EQ(d.samples.size(), 768u);
  for (float v : d.samples) EXPECT_EQ(v, 0.0f);
}

TEST(MpegDecoder, RefusesStreamsWithoutAFrame) {
  EXPECT_FALSE(DecodeMemory({}).opened);
  std::vector<uint8_t> junk(5000);
  std::mt19937 rng(7);
  for (auto& b : junk) b = uint8_t(rng() & 0x7F);  // never 0xFF
  EXPECT_FALSE(DecodeMemory(junk).opened);
  // A body cut short by the end of the data.
  std::vector<uint8_t> cut = Frame(Header(1, 2, 10, 0, 0));
  cut.resize(100);
  EXPECT_FALSE(DecodeMemory(cut).opened);
  // The first header with the reserved sampling-frequency index.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(DecodeMemory({0xFF, 0xFD, 0x9C, 0x00, 0, 0, 0, 0}).opened);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown sample frequency!\n");
  EXPECT_EQ(MpegDecoderView().IsOpen(), 0);
}

TEST(MpegDecoder, SamplesPerFrameAndChannels) {
  struct Case {
    uint32_t version, layer, bri, mode;
    int channels;
    size_t perChannel;
  } cases[] = {
      {1, 1, 12, 0, 2, 384}, {1, 1, 12, 3, 1, 384}, {1, 2, 10, 0, 2, 1152},
      {1, 3, 9, 1, 2, 1152}, {0, 3, 8, 3, 1, 576},  {0, 2, 8, 2, 2, 1152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "v" << c.version << " L" << c.layer << " mode " << c.mode);
    std::vector<uint8_t> s;
    for (int i = 0; i < 3; ++i) Append(s, Frame(Header(c.version, c.layer, c.bri, 0, c.mode)));
    Decoded d = DecodeMemory(s);
    ASSERT_TRUE(d.opened);
    EXPECT_EQ(d.channels, c.channels);
    EXPECT_EQ(d.frames, 3u);
    EXPECT_EQ(d.samples.size(), 3 * c.perChannel * size_t(c.channels));
  }
}

TEST(MpegDecoder, InfoAndEndOfStream) {
  MpegStreamInfo info{};
  info.rate = -5;
  EXPECT_EQ(MpegDecoderGetInfo(&info), 0);
  EXPECT_EQ(info.rate, -5);
  std::vector<uint8_t> s;
  for (int i = 0; i < 4; ++i) Append(s, Frame(Header(0, 2, 8, 1, 0)));  // low-rate Layer II, 24 kHz
  ASSERT_EQ(MpegDecoderOpenMemory(s.data(), s.size()), 1);
  ASSERT_EQ(MpegDecoderGetInfo(&info), 1);
  EXPECT_EQ(info.rate, 24000);
  EXPECT_EQ(info.version, 0);
  EXPECT_EQ(info.layer, 2);
  // 4 frames of 1152 samples at 24 kHz: 48 ms each.
  EXPECT_NEAR(info.durationMs, 4 * 48.0, 1e-6);
  static float frame[MpegMaxFrameFloats];
  for (int i = 0; i < 4; ++i) EXPECT_EQ(MpegDecoderDecodeFrame(frame), 1152 * 2 * 4);
  EXPECT_EQ(MpegDecoderDecodeFrame(frame), 0);
  EXPECT_EQ(MpegDecoderDecodeFrame(frame), 0);
  MpegDecoderClose();
  EXPECT_EQ(MpegDecoderGetInfo(&info), 0);
  EXPECT_EQ(MpegDecoderDecodeFrame(frame), 0);  // nothing open: nothing decoded
  MpegDecoderClose();  // closing twice is harmless
}

TEST(MpegDecoder, LayerSwitchDecodesOn) {
  std::vector<uint8_t> s;
  Append(s, Frame(Header(1, 3, 9, 0, 0)));
  Append(s, Frame(Header(1, 3, 9, 0, 0)));
  Append(s, Frame(Header(1, 2, 10, 0, 0)));
  Append(s, Frame(Header(1, 3, 9, 0, 0)));
  Decoded d = DecodeMemory(s);
  EXPECT_EQ(d.frames, 4u);
  EXPECT_EQ(d.samples.size(), 4u * 2304u);
}

TEST(MpegDecoder, DamagedFramesAreDroppedAndDecodingGoesOn) {
  std::vector<uint8_t> s;
  for (int i = 0; i < 5; ++i) Append(s, Frame(Header(1, 2, 10, 0, 0, 0, true)));
  // Every frame's checksum field is 0, which does not match; fix the
  // checksum of frames 0, 1, 3 and 4 by computing it.
  size_t len = s.size() / 5;
  for (int i = 0; i < 5; ++i) {
    uint8_t* f = &s[len * i];
    if (i == 2) continue;
    MpegCrc16 c;
    c.Init();
    c.AddBits(uint32_t(f[2]) << 8 | f[3], 16);
    // 30 subbands of allocation fields (4, 4, ... bits) all zero.
    for (uint32_t sb = 0; sb < 30; ++sb) {
      uint32_t bits = sb < 11 ? 4 : sb < 23 ? 3 : 2;
      c.AddBits(0, bits);
      c.AddBits(0, bits);
    }
    uint16_t v = c.Take();
    f[4] = uint8_t(v >> 8);
    f[5] = uint8_t(v);
  }
  Decoded d = DecodeMemory(s);
  EXPECT_EQ(d.frames, 4u);
  EXPECT_EQ(d.dropped, 1u);
  EXPECT_EQ(d.samples.size(), 4u * 2304u);
}

TEST(MpegDecoder, Layer3FrameReachingBeforeTheStreamIsDropped) {
  std::vector<uint8_t> s;
  // main_data_begin 8 in the first frame: its data lie before the stream.
  std::vector<uint8_t> body(32, 0);
  body[0] = 8 >> 1;
  body[1] = uint8_t((8 & 1) << 7);
  Append(s, Frame(Header(1, 3, 9, 0, 0), body));
  Append(s, Frame(Header(1, 3, 9, 0, 0)));
  Append(s, Frame(Header(1, 3, 9, 0, 0)));
  Decoded d = DecodeMemory(s);
  EXPECT_EQ(d.dropped, 1u);
  EXPECT_EQ(d.frames, 2u);
}

TEST(Synthesis, ConstantsAndTransform) {
  EXPECT_NEAR(SynthesisCosTable[1], 0.500603, 1e-6);
  EXPECT_NEAR(SynthesisCosTable[31], 10.190008, 1e-5);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  float x[32], X[32];
  for (float& v : x) v = u(rng);
  SynthesisDct32(x, X);
  for (int k = 0; k < 32; ++k) {
    double s = 0;
    for (int n = 0; n < 32; ++n) s += x[n] * std::cos(kPi * (2 * n + 1) * k / 64.0);
    EXPECT_NEAR(X[k], s, 2e-5) << k;
  }
}

TEST(Synthesis, MatchesTheStandardProcedure) {
  // Direct form: V shifted by 64 per step, U from V, weighted by D, summed.
  const float* D = SynthesisWindowTable();
  std::vector<double> V(1024, 0.0);
  PolyphaseSynthesis f;
  f.Init(0, 32768.0f);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  double worst = 0;
  for (int step = 0; step < 40; ++step) {
    float s[32];
    for (float& v : s) v = step < 30 ? u(rng) : 0.0f;
    for (int i = 1023; i >= 64; --i) V[i] = V[i - 64];
    for (int i = 0; i < 64; ++i) {
      double a = 0;
      for (int k = 0; k < 32; ++k) a += std::cos((16 + i) * (2 * k + 1) * kPi / 64.0) * s[k];
      V[i] = a;
    }
    float pcm[32];
    f.Step(s, pcm);
    for (int j = 0; j < 32; ++j) {
      double out = 0;
      for (int i = 0; i < 8; ++i) {
        out += V[128 * i + j] * D[64 * i + j];
        out += V[128 * i + 96 + j] * D[64 * i + 32 + j];
      }
      worst = std::max(worst, std::fabs(out - pcm[j]));
    }
  }
  EXPECT_LT(worst, 1e-5);
  // Zero in after the history has run out: zero out.
  float zero[32] = {}, pcm[32];
  for (int i = 0; i < 16; ++i) f.Step(zero, pcm);
  for (float v : pcm) EXPECT_EQ(v, 0.0f);
}

// The two channels' steps side by side (the filters given either way
// round), and two steps of one filter side by side, give what single steps
// give, also past a full frame (whose further steps are dropped while the
// history goes on).
TEST(Synthesis, PairedStepsMatchSingleSteps) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  enum { kSingle, kPair, kSwapped, kTwo, kForms };
  PolyphaseSynthesis f[kForms][2];
  PcmFrameBuffer out[kForms];
  for (int m = 0; m < kForms; ++m) {
    ASSERT_TRUE(out[m].Init(2, nullptr));
    for (unsigned c = 0; c < 2; ++c) f[m][c].Init(c, 32768.0f);
  }
  static float taken[kForms][MpegMaxFrameFloats];
  for (int round = 0; round < 2; ++round) {
    const int steps = round == 0 ? 40 : 10;  // the first round overfills the frame (36 steps)
    for (int step = 0; step < steps; step += 2) {
      float s[2][2][32];  // [step][channel][subband]
      for (auto& a : s)
        for (auto& b : a)
          for (float& v : b) v = u(rng);
      for (int k = 0; k < 2; ++k)
        for (unsigned c = 0; c < 2; ++c) f[kSingle][c].StepInto(s[k][c], &out[kSingle]);
      for (int k = 0; k < 2; ++k)
        PolyphaseSynthesis::StepPairInto(&f[kPair][0], s[k][0], &f[kPair][1], s[k][1], &out[kPair]);
      for (int k = 0; k < 2; ++k)
        PolyphaseSynthesis::StepPairInto(&f[kSwapped][1], s[k][1], &f[kSwapped][0], s[k][0], &out[kSwapped]);
      for (unsigned c = 0; c < 2; ++c) f[kTwo][c].StepTwoInto(s[0][c], s[1][c], &out[kTwo]);
    }
    uint32_t bytes[kForms];
    for (int m = 0; m < kForms; ++m) bytes[m] = out[m].Take(taken[m]);
    ASSERT_EQ(bytes[kSingle], uint32_t(4 * 2 * 32 * (steps < 36 ? steps : 36)));
    for (int m = kPair; m < kForms; ++m) {
      ASSERT_EQ(bytes[m], bytes[kSingle]) << "form " << m;
      for (uint32_t i = 0; i < bytes[m] / 4; ++i)
        ASSERT_NEAR(taken[m][i], taken[kSingle][i], 1e-6f) << "form " << m << " round " << round << " sample " << i;
    }
  }
  for (auto& b : out) b.Release();
}

TEST(Layer3, ImdctMatchesTheDefinition) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  float in[18], out[36];
  for (float& v : in) v = u(rng);
  for (uint32_t type : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(type);
    Layer3Imdct(in, out, type);
    double ref[36] = {};
    if (type != 2) {
      for (int i = 0; i < 36; ++i) {
        double s = 0;
        for (int k = 0; k < 18; ++k) s += in[k] * std::cos(kPi / 72.0 * (2 * i + 19) * (2 * k + 1));
        double w;
        if (type == 0 || (type == 1 && i < 18) || (type == 3 && i >= 18)) w = std::sin(kPi / 36.0 * (i + 0.5));
        else if (type == 1) w = i < 24 ? 1.0 : i < 30 ? std::sin(kPi / 12.0 * (i - 18 + 0.5)) : 0.0;
        else w = i < 6 ? 0.0 : i < 12 ? std::sin(kPi / 12.0 * (i - 6 + 0.5)) : 1.0;
        ref[i] = s * w;
      }
    } else {
      for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 12; ++i) {
          double s = 0;
          for (int k = 0; k < 6; ++k) s += in[3 * k + w] * std::cos(kPi / 24.0 * (2 * i + 7) * (2 * k + 1));
          ref[6 + 6 * w + i] += s * std::sin(kPi / 12.0 * (i + 0.5));
        }
    }
    for (int i = 0; i < 36; ++i) EXPECT_NEAR(out[i], ref[i], 2e-5) << i;
  }
}
