// ".WAC" loading into PcmSound and the dithered float-to-16-bit conversion.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "audio/mpeg/decoder.h"
#include "audio/mpeg_test_util.h"
#include "audio/wac_sound.h"
#include "core/keys.h"
#include "core/random.h"
#include "core/resfile.h"
#include "support/archive_file.h"
#include "support/memory_watch.h"
#include "support/reference_data.h"

using namespace mpegtest;

namespace {

int HalfGenerator() { return 16384; }  // r1 + r2 - 1 is then ~0: no dither

// The loader is reset on both sides of each test, so a dither generator that one test installs
// does not reach the next. The directory carries the process id, which keeps test processes
// running side by side apart.
struct WacFixture : ::testing::Test {
  std::string dir;
  void SetUp() override {
    WacLoaderReset();
    dir = (std::filesystem::temp_directory_path() / ("kestro_wac_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    WacLoaderReset();
    // With an error code, remove_all reports a failure instead of throwing, so a leftover
    // directory cannot fail a test.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Takes the plain stream and stores each byte XORed with the sound key. XOR undoes itself, so a
  // load with the same key gets the plain bytes back.
  std::string WriteWac(const std::string& name, const std::vector<uint8_t>& plain) {
    std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    for (uint8_t b : plain) std::fputc(b ^ keys::SoundXorKey, f);
    std::fclose(f);
    return path;
  }
};

}  // namespace

TEST(PcmConvert, RoundingAndClampingWithoutDither) {
  // Halves round upwards, as floor(v + 0.5) does: -0.5 gives 0 and 0.5 gives 1, while -0.6 gives
  // -1. 32767.4 still rounds to 32767, and ±40000 stop at the 16-bit limits.
  const float in[] = {0.6f, -0.5f, 40000.0f, -40000.0f, 0.5f, -0.6f, 1.5f, 32767.4f};
  const int16_t want[] = {1, 0, 32767, -32768, 1, -1, 2, 32767};
  int16_t out[8];
  PcmConvertFloat(out, in, 8, 0, 0.0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], want[i]) << in[i];
}

TEST(PcmConvert, DitheredSilenceStaysWithinOneStep) {
  WacLoaderReset();
  std::vector<float> in(4000, 0.0f);
  std::vector<int16_t> out(4000);
  PcmConvertFloat(out.data(), in.data(), 4000, 1, 1.0);
  int zeros = 0;
  for (int16_t v : out) {
    EXPECT_GE(v, -1);
    EXPECT_LE(v, 1);
    zeros += v == 0;
  }
  // The sum of two uniform draws less one stays within half a step of zero about three times in
  // four, so some 3000 of the 4000 samples should be 0.
  EXPECT_GT(zeros, 2000);
  WacSetDitherGenerator(HalfGenerator);
  EXPECT_NEAR(DitherRandom(), 0.5, 1e-4);
}

int CrtOneByOne() { return int(CrtRand()); }

// Both runs start from the same seed. The samples must agree, and so must the next CrtRand value,
// which shows that the block path takes no extra draws from the shared sequence.
TEST(PcmConvert, BlockDrawsMatchDrawsOneByOne) {
  std::vector<float> in(2500);  // past one block of draws
  // The ramp reaches about ±33612, past the 16-bit range, so clamping is compared as well as
  // rounding.
  for (size_t i = 0; i < in.size(); ++i) in[i] = float(int(i % 97) - 48) * 700.25f + (i % 3 == 0 ? 0.5f : 0.0f);
  in[7] = 32767.4f;
  in[8] = -32768.6f;
  std::vector<int16_t> blocks(in.size()), single(in.size());
  for (double amplitude : {1.0, 0.0, 3.5}) {
    WacLoaderReset();
    CrtSrand(99);
    PcmConvertFloat(blocks.data(), in.data(), uint32_t(in.size()), 1, amplitude);
    const int32_t nextAfterBlocks = CrtRand();
    WacSetDitherGenerator(CrtOneByOne);
    CrtSrand(99);
    PcmConvertFloat(single.data(), in.data(), uint32_t(in.size()), 1, amplitude);
    EXPECT_EQ(CrtRand(), nextAfterBlocks) << "two draws per sample";
    EXPECT_EQ(blocks, single) << amplitude;
  }
  WacLoaderReset();
}

TEST_F(WacFixture, MissingFileLeavesTheRecordZero) {
  PcmSound s;
  // The nonzero fill exposes any checked field that a failed load leaves untouched.
  std::memset(&s, 0x55, sizeof s);
  EXPECT_EQ(WacLoad((dir + "/none.wac").c_str(), &s, 0), 0);
  EXPECT_EQ(s.pcm, nullptr);
  EXPECT_EQ(s.byteSize, 0u);
  EXPECT_EQ(s.rate, 0);
}

TEST_F(WacFixture, NoDecodableFrameIsAFailedLoad) {
  // Only Layer III frames whose main data lie before the stream.
  std::vector<uint8_t> body(17, 0);
  // An MPEG-1 mono frame has 17 bytes of side information, opening with a 9-bit main data offset.
  // 0xFF followed by a zero bit asks for 510 bytes back, more than these small frames can supply.
  body[0] = 0xFF;
  std::vector<uint8_t> s;
  for (int i = 0; i < 3; ++i) Append(s, Frame(Header(1, 3, 1, 0, 3), body));
  PcmSound snd;
  EXPECT_EQ(WacLoad(WriteWac("dead.wac", s).c_str(), &snd, 0), 0);
  EXPECT_EQ(snd.pcm, nullptr);
  EXPECT_EQ(snd.byteSize, 0u);
}

TEST_F(WacFixture, ShortStreamKeepsTrailingSilence) {
  std::vector<uint8_t> s;
  for (int i = 0; i < 3; ++i) Append(s, Frame(Header(1, 2, 10, 0, 3)));
  PcmSound snd;
  // Normal dither would turn some zeros into ±1 and break the exact comparison below.
  WacSetDitherGenerator(HalfGenerator);
  ASSERT_EQ(WacLoad(WriteWac("mono.wac", s).c_str(), &snd, 0), 1);
  EXPECT_EQ(snd.channels, 1);
  EXPECT_EQ(snd.mode, 3);
  EXPECT_EQ(snd.layer, 2);
  EXPECT_EQ(snd.version, 1);
  EXPECT_EQ(snd.rate, 44100);
  // 3 frames of 1152 samples, plus the 64-sample margin.
  EXPECT_EQ(snd.byteSize, 2u * uint32_t(44100 * (3 * 1152.0 / 44.1) * 0.001) + 128u);
  // The loop runs over the whole byteSize, so the margin after the last frame must be zero too.
  for (uint32_t i = 0; i < snd.byteSize / 2; ++i) ASSERT_EQ(snd.pcm[i], 0);
  PcmSoundFree(&snd);
}

TEST_F(WacFixture, EstimateTooSmallCutsTheSoundAtTheBuffer) {
  // The first frame's high bit rate makes the estimate far too short.
  std::vector<uint8_t> s;
  // At 44.1 kHz this 320 kbit/s frame takes 1044 bytes and each 32 kbit/s frame below 104. The
  // 5204 bytes look like about 5 frames at the first rate, but hold 41.
  Append(s, Frame(Header(1, 3, 14, 0, 0)));
  for (int i = 0; i < 40; ++i) Append(s, Frame(Header(1, 3, 1, 0, 0)));
  PcmSound snd;
  // Unlike a stream with no decodable frame, a cut sound returns 0 and still hands over its
  // samples, which the caller must free.
  EXPECT_EQ(WacLoad(WriteWac("vbr.wac", s).c_str(), &snd, 0), 0);
  ASSERT_NE(snd.pcm, nullptr);
  EXPECT_EQ(snd.channels, 2);
  EXPECT_EQ(snd.bitrateIndex, 14);
  EXPECT_GT(snd.byteSize, 128u);
  PcmSoundFree(&snd);
}

TEST_F(WacFixture, HalfRateSumsPairs) {
  std::vector<uint8_t> s;
  for (int i = 0; i < 4; ++i) Append(s, Frame(Header(1, 1, 12, 0, 0)));
  PcmSound full, half;
  ASSERT_EQ(WacLoad(WriteWac("a.wac", s).c_str(), &full, 0), 1);
  ASSERT_EQ(WacLoad(WriteWac("b.wac", s).c_str(), &half, 1), 1);
  EXPECT_EQ(full.rate, 44100);
  EXPECT_EQ(half.rate, 22050);
  // The 128-byte margin is the same at both rates, so it comes off before halving: 4 frames of 384
  // stereo samples make about 6144 bytes, against 3072 at half rate.
  EXPECT_NEAR(double(half.byteSize - 128), double(full.byteSize - 128) / 2.0, 4.0);
  PcmSoundFree(&full);
  PcmSoundFree(&half);
}

// A sound packed in an archive whose entry claims far more bytes than the
// archive holds: the stream is read as far as it goes, and the reader never
// asks for a buffer of the claimed size.
TEST_F(WacFixture, ArchiveEntryClaimingMoreThanItHoldsIsReadAsFarAsItGoes) {
  std::vector<uint8_t> s;
  for (int i = 0; i < 3; ++i) Append(s, Frame(Header(1, 2, 10, 0, 3)));
  const std::string sound = WriteWac("packed.wac", s);
  const std::string list = dir + "/list.txt", archive = dir + "/sounds.dat";
  FILE* f = std::fopen(list.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fprintf(f, "%s\r\n", sound.c_str());
  std::fclose(f);
  ASSERT_EQ(ArchiveBuild(archive.c_str(), list.c_str()), 1);
  std::vector<uint8_t> bytes = ReadFile(archive);
  ArchiveSetEntrySize(&bytes, 0, 0x60000000);
  f = std::fopen(archive.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  ArchiveTableReset();
  ASSERT_EQ(ArchiveOpen(archive.c_str()), 1);
  // With the loose file gone, only the archive can supply the sound.
  std::remove(sound.c_str());

  PcmSound snd;
  {
    // The watch opens after the archive has been built and patched, so only the load's own
    // allocations count towards the 1 MiB limit, far below the claimed 1.5 GiB.
    MemoryWatchScope watch;
    EXPECT_EQ(WacLoad(sound.c_str(), &snd, 0), 1);
    EXPECT_LE(watch.largest(), size_t(1) << 20);
  }
  EXPECT_EQ(snd.rate, 44100);
  PcmSoundFree(&snd);
  ArchiveTableReset();
}

TEST_F(WacFixture, ConformanceStreamThroughTheScrambledPath) {
  std::string dirData = ConformanceDir();
  NEED_CONFORMANCE_STREAMS(!dirData.empty());
  for (const char* name : {"l2-fl13", "l3-sin1k0db", "M2L3_bitrate_22_all"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> plain = ReadFile(dirData + "/" + name + ".bit");
    std::vector<uint8_t> ref = ReadFile(dirData + "/" + name + ".pcm");
    if (plain.empty() || ref.empty()) continue;
    PcmSound snd;
    WacLoaderReset();
    ASSERT_EQ(WacLoad(WriteWac("t.wac", plain).c_str(), &snd, 0), 1);
    Decoded d = DecodeMemory(plain);
    EXPECT_EQ(snd.channels, d.channels);
    EXPECT_EQ(snd.rate, d.rate);
    // The loaded sound may be longer than the decoded one because of its trailing margin, so only
    // the samples shared with the reference are compared.
    ASSERT_GE(snd.byteSize / 2, d.samples.size());
    size_t n = std::min(d.samples.size(), ref.size() / 2);
    int worst = 0;
    for (size_t i = 0; i < n; ++i) {
      // Reference samples are little-endian; the cast to int16_t restores the sign, so FF FF reads
      // as -1.
      int r = int16_t(uint16_t(ref[2 * i] | ref[2 * i + 1] << 8));
      worst = std::max(worst, std::abs(r - snd.pcm[i]));
    }
    // The dither adds at most one step to the decoder's one.
    EXPECT_LE(worst, 2);
    PcmSoundFree(&snd);
  }
}
