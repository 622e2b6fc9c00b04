// The SDL sound device through SDL's disk audio driver, which writes the
// mixed output to a file at the pace of a real device: levels, pan, loops
// and stops measured on what would have been heard, with the game thread
// away the whole time.
#ifdef KESTRO_HAVE_SDL
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/sdl/sdl_sound.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class SoundSdl : public testing::Test {
 protected:
  void SetUp() override {
    // One file per test and process: other checkouts may run the same test.
    path_ = testing::TempDir() + "kestro_sound_" + std::to_string(getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
    sound_ = new SdlSound;
    if (!sound_->Open()) GTEST_SKIP() << "SDL disk audio cannot start: " << SDL_GetError();
    rate_ = sound_->OutputRate();
  }
  void TearDown() override {
    delete sound_;
    std::remove(path_.c_str());
  }
  SoundBufferId Tone(double seconds, double amplitude, uint32_t rate = 22050) {
    const uint32_t frames = uint32_t(seconds * rate);
    std::vector<int16_t> s(frames);
    // A whole number of cycles, so that a loop joins without a click.
    const double hz = std::round(seconds * 500) / seconds;
    for (uint32_t i = 0; i < frames; ++i) s[i] = int16_t(std::lround(amplitude * std::sin(2 * kPi * hz * i / rate)));
    SoundBufferDesc d;
    d.rate = rate;
    d.bytes = frames * 2;
    SoundBufferId id = sound_->CreateBuffer(d);
    SoundLockRegions r;
    EXPECT_EQ(sound_->Lock(id, 0, d.bytes, &r), 1);
    std::memcpy(r.first, s.data(), r.firstBytes);
    EXPECT_EQ(sound_->Unlock(id, r), 1);
    return id;
  }
  // Closes the device and reads what it wrote: interleaved stereo.
  std::vector<int16_t> Finish() {
    sound_->Close();
    std::vector<int16_t> out;
    FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) return out;
    int16_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 2, 4096, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
  }
  static int Peak(const std::vector<int16_t>& out, int channel) {
    int peak = 0;
    for (size_t i = size_t(channel); i < out.size(); i += 2) peak = std::max(peak, std::abs(int(out[i])));
    return peak;
  }
  // Frames from the first sound to the last one on a channel.
  static size_t SoundingSpan(const std::vector<int16_t>& out, int channel, size_t* longestGap) {
    size_t first = SIZE_MAX, last = 0, gap = 0, run = 0;
    for (size_t i = 0; 2 * i + 1 < out.size(); ++i) {
      if (out[2 * i + channel] != 0) {
        if (first == SIZE_MAX) first = i;
        else gap = std::max(gap, run);
        last = i;
        run = 0;
      } else {
        ++run;
      }
    }
    if (longestGap) *longestGap = gap;
    return first == SIZE_MAX ? 0 : last - first + 1;
  }
  std::string path_;
  SdlSound* sound_ = nullptr;
  uint32_t rate_ = 0;
};

}  // namespace

TEST_F(SoundSdl, FullLeftPanLeavesTheRightChannelSilent) {
  SoundBufferId id = Tone(0.1, 16000);
  ASSERT_EQ(sound_->SetPan(id, -10000), 1);
  ASSERT_EQ(sound_->Play(id, 1), 1);
  SDL_Delay(250);
  const auto out = Finish();
  ASSERT_GT(out.size(), size_t(rate_ / 10));
  EXPECT_GT(Peak(out, 0), 15000);
  EXPECT_EQ(Peak(out, 1), 0);
}

TEST_F(SoundSdl, MinusSixHundredIsHalfTheAmplitude) {
  // The same tone on both sides, one side 6 dB down.
  SoundBufferId left = Tone(0.1, 20000), right = Tone(0.1, 20000);
  sound_->SetPan(left, -10000);
  sound_->SetPan(right, 10000);
  sound_->SetVolume(right, -600);
  sound_->Play(left, 1);
  sound_->Play(right, 1);
  SDL_Delay(250);
  const auto out = Finish();
  const int l = Peak(out, 0), r = Peak(out, 1);
  ASSERT_GT(l, 19000);
  EXPECT_NEAR(double(r) / l, 0.5, 0.005);
}

TEST_F(SoundSdl, ALoopGoesOnWhileTheGameThreadIsBusyAndAStopStops) {
  SoundBufferId loop = Tone(0.05, 10000);
  SoundBufferId once = Tone(0.05, 10000);
  sound_->SetPan(loop, -10000);
  sound_->SetPan(once, 10000);
  ASSERT_EQ(sound_->Play(loop, 1), 1);
  ASSERT_EQ(sound_->Play(once, 0), 1);
  SDL_Delay(400);  // the game thread is away for a long frame
  uint32_t status = 0;
  sound_->GetStatus(loop, &status);
  EXPECT_EQ(status, uint32_t(kSoundStatusPlaying | kSoundStatusLooping));
  sound_->GetStatus(once, &status);
  EXPECT_EQ(status, 0u) << "a single play ends by itself";
  ASSERT_EQ(sound_->Stop(loop), 1);
  sound_->GetStatus(loop, &status);
  EXPECT_EQ(status, 0u);
  SDL_Delay(150);
  const auto out = Finish();

  size_t gap = 0;
  const size_t loopSpan = SoundingSpan(out, 0, &gap);
  EXPECT_GT(loopSpan, size_t(rate_) / 5) << "well past the buffer's 50 ms";
  EXPECT_LT(gap, size_t(4)) << "no hole in the loop";
  const size_t onceSpan = SoundingSpan(out, 1, nullptr);
  EXPECT_NEAR(double(onceSpan), rate_ * 0.05, rate_ * 0.002);
  // After the stop: silence to the end of the file.
  size_t lastSound = 0;
  for (size_t i = 0; 2 * i < out.size(); ++i)
    if (out[2 * i] != 0) lastSound = i;
  EXPECT_GT(out.size() / 2 - lastSound, size_t(rate_) / 20);
}

TEST(SoundSdlNoDevice, AnUnknownDriverMeansSilenceNotFailure) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SdlSound sound;
  EXPECT_EQ(sound.Open(), 0);
  EXPECT_EQ(sound.HasOutput(), 0);
  SoundBufferDesc d;
  d.bytes = 400;
  SoundBufferId id = sound.CreateBuffer(d);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(sound.Play(id, 1), 1);
  uint32_t status = 1;
  sound.GetStatus(id, &status);
  EXPECT_EQ(status, 0u);
  unsetenv("SDL_AUDIODRIVER");
}
#endif
