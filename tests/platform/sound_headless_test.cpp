// The memory sound device: gains, pan, loops, stops, resampling, 8-bit
// buffers, positioned buffers around the listener and the device-less mode,
// measured on the mix it renders.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/headless/headless_sound.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The first sample is 0, and channels of a frame carry the same value. The samples need not reach
// the amplitude: 441 Hz at 22050 Hz gives 50 frames a cycle, so the largest of a 20000 tone is
// 20000 * sin(86.4 degrees), about 19961. Tests that compare levels therefore measure the tone's
// own peak first.
std::vector<int16_t> Tone(uint32_t frames, uint32_t rate, double hz, double amplitude, int channels = 1) {
  std::vector<int16_t> s(size_t(frames) * channels);
  for (uint32_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s[size_t(i) * channels + c] = int16_t(std::lround(amplitude * std::sin(2 * kPi * hz * i / rate)));
  return s;
}

// Leaves bits and control3d at their defaults, so tests of 8-bit or positioned buffers fill theirs
// by hand. A lock from offset 0 over the whole size does not wrap, which is why only the first
// region is copied. The checks are EXPECTs because gtest's fatal ASSERTs need a function that
// returns void.
SoundBufferId Load(SoundDevice& dev, const std::vector<int16_t>& samples, uint32_t rate, int channels = 1) {
  SoundBufferDesc d;
  d.channels = channels;
  d.rate = rate;
  d.bytes = uint32_t(samples.size() * 2);
  SoundBufferId id = dev.CreateBuffer(d);
  EXPECT_NE(id, 0u);
  SoundLockRegions r;
  EXPECT_EQ(dev.Lock(id, 0, d.bytes, &r), 1);
  std::memcpy(r.first, samples.data(), r.firstBytes);
  EXPECT_EQ(dev.Unlock(id, r), 1);
  return id;
}

// Peak of one channel over output frames [from, to).
int Peak(const std::vector<int16_t>& out, int channel, size_t from, size_t to) {
  // An int, since the magnitude of -32768 does not fit in 16 bits. The second loop condition stops
  // at the end of a shorter output, so an empty one peaks at 0.
  int peak = 0;
  for (size_t i = from; i < to && 2 * i + 1 < out.size(); ++i) peak = std::max(peak, std::abs(int(out[2 * i + channel])));
  return peak;
}

// A device with the default configuration, opened. Its output takes a 22050 Hz buffer frame for
// frame, which lets tests find source sample n at output index 2 * n (left) and 2 * n + 1 (right).
struct Open {
  HeadlessSound dev;
  Open() { EXPECT_EQ(dev.Open(), 1); }
};

}  // namespace

// Volume and pan are hundredths of a decibel, so a gain is 10^(v / 2000): -600 gives 0.501.
// Positive pan takes from the left channel and negative pan from the right, on top of the volume.
TEST(SoundHeadless, GainRule) {
  float l, r;
  SoundChannelGains(-600, 0, &l, &r);
  EXPECT_NEAR(l, 0.5, 0.005);
  EXPECT_FLOAT_EQ(l, r);
  SoundChannelGains(0, 2000, &l, &r);
  EXPECT_NEAR(l, 0.1, 1e-6) << "pan right attenuates the left";
  EXPECT_FLOAT_EQ(r, 1.0f);
  // The pan adds to the volume on the right only: -1000 - 600 = -1600 gives 0.158, while the left
  // stays at -1000, or 0.316.
  SoundChannelGains(-1000, -600, &l, &r);
  EXPECT_NEAR(r, std::pow(10.0, -1600 / 2000.0), 1e-6);
  EXPECT_NEAR(l, std::pow(10.0, -1000 / 2000.0), 1e-6);
  // The formula alone would give 0.00001 here; -10000 has to be exact silence.
  SoundChannelGains(-10000, 0, &l, &r);
  EXPECT_EQ(l, 0.0f);
  SoundChannelGains(0, -10000, &l, &r);
  EXPECT_EQ(r, 0.0f);
  EXPECT_EQ(l, 1.0f);
  // Neither value is silent by itself, but the left channel sums to -9000 - 5000 = -14000.
  SoundChannelGains(-9000, 5000, &l, &r);
  EXPECT_EQ(l, 0.0f) << "attenuation beyond -10000 is silence";
  // A volume of 500 counts as 0, so the right gain stays 1 and nothing is amplified; the pan
  // counts as 10000.
  SoundChannelGains(500, 20000, &l, &r);  // out of range: clamped
  EXPECT_EQ(l, 0.0f);
  EXPECT_EQ(r, 1.0f);
}

TEST(SoundHeadless, PanAndVolumeOnTheMix) {
  struct Case {
    int32_t volume, pan;
    double left, right;  // expected amplitude factors
  };
  // The factors are rounded: -600 is really 0.501 and -1200 is 0.251. The one percent tolerance
  // below covers that difference.
  const Case cases[] = {
      {0, -10000, 1.0, 0.0},
      {0, 10000, 0.0, 1.0},
      {-600, 0, 0.5, 0.5},
      {0, 600, 0.5, 1.0},
      {-600, -600, 0.5, 0.25},
  };
  const auto tone = Tone(22050, 22050, 441, 20000);
  int full = 0;
  for (int16_t v : tone) full = std::max(full, std::abs(int(v)));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan);
    // A new device for each case, so its output starts empty and frames 0 to 4000 belong to this
    // case alone.
    Open o;
    SoundBufferId id = Load(o.dev, tone, 22050);
    ASSERT_EQ(o.dev.SetVolume(id, c.volume), 1);
    ASSERT_EQ(o.dev.SetPan(id, c.pan), 1);
    ASSERT_EQ(o.dev.Play(id, 0), 1);
    o.dev.Render(4000);
    const int l = Peak(o.dev.Output(), 0, 0, 4000), r = Peak(o.dev.Output(), 1, 0, 4000);
    // A muted side must be exactly zero, not merely quiet, so it is compared without a tolerance.
    if (c.left == 0) EXPECT_EQ(l, 0);
    else EXPECT_NEAR(l / double(full), c.left, 0.01 * c.left);
    if (c.right == 0) EXPECT_EQ(r, 0);
    else EXPECT_NEAR(r / double(full), c.right, 0.01 * c.right);
  }
}

TEST(SoundHeadless, OnceLoopedAndStopped) {
  Open o;
  std::vector<int16_t> ramp(1000);
  // Samples run from 1 to 1000, so an output value tells which source frame was played and 0 can
  // only mean silence.
  for (int i = 0; i < 1000; ++i) ramp[size_t(i)] = int16_t(i + 1);
  SoundBufferId id = Load(o.dev, ramp, 22050);
  // Starts at a value that is not expected below, so a call that left it unwritten would show.
  uint32_t status = 9;

  // Once: plays to its end, stops and is back at the start.
  ASSERT_EQ(o.dev.Play(id, 0), 1);
  ASSERT_EQ(o.dev.GetStatus(id, &status), 1);
  EXPECT_EQ(status, uint32_t(kSoundStatusPlaying));
  // 500 frames more than the buffer holds, to see the silence after its end.
  o.dev.Render(1500);
  const auto& out = o.dev.Output();
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[2 * 999], 1000);
  EXPECT_EQ(out[2 * 1000], 0);
  EXPECT_EQ(Peak(out, 0, 1000, 1500), 0);
  o.dev.GetStatus(id, &status);
  EXPECT_EQ(status, 0u);
  uint32_t pos = 1;
  o.dev.GetPosition(id, &pos);
  EXPECT_EQ(pos, 0u);

  // Looped: goes round and round.
  o.dev.ClearOutput();
  ASSERT_EQ(o.dev.Play(id, 1), 1);
  o.dev.GetStatus(id, &status);
  EXPECT_EQ(status, uint32_t(kSoundStatusPlaying | kSoundStatusLooping));
  // Two and a half rounds: output frame 1000 is source frame 0 again, and frame 2499 is source
  // frame 499, whose sample is 500.
  o.dev.Render(2500);
  EXPECT_EQ(o.dev.Output()[2 * 1000], 1);
  EXPECT_EQ(o.dev.Output()[2 * 2499], 500);
  o.dev.GetPosition(id, &pos);
  EXPECT_EQ(pos, 1000u) << "500 frames in, in bytes";

  // Stopped: silent from there on, keeps its place, goes on from it.
  ASSERT_EQ(o.dev.Stop(id), 1);
  o.dev.ClearOutput();
  o.dev.Render(300);
  EXPECT_EQ(Peak(o.dev.Output(), 0, 0, 300), 0);
  o.dev.GetStatus(id, &status);
  EXPECT_EQ(status, 0u);
  // Play continues from the kept position and does not rewind. The 300 silent frames are still in
  // the output, so the next sample, 501, lands at frame 300.
  ASSERT_EQ(o.dev.Play(id, 0), 1);
  o.dev.Render(1);
  EXPECT_EQ(o.dev.Output()[2 * 300], 501);
  // Rewound and replayed.
  ASSERT_EQ(o.dev.SetPosition(id, 0), 1);
  o.dev.Render(1);
  EXPECT_EQ(o.dev.Output()[2 * 301], 1);
  // Positions are in bytes, and the buffer has 1000 * 2 = 2000 of them.
  EXPECT_EQ(o.dev.SetPosition(id, 2002), 0) << "past the end";
}

TEST(SoundHeadless, ResamplesEachBufferToTheOutputRate) {
  HeadlessSoundConfig config;
  config.rate = 44100;
  HeadlessSound dev(config);
  ASSERT_EQ(dev.Open(), 1);
  // A 11025 Hz buffer lasts four times as many output frames and a ramp
  // is interpolated in between.
  std::vector<int16_t> ramp(100);
  // Four output frames cover one source frame: output frame 6 stands at source position 1.5, half
  // way between 100 and 200, and frame 396 is exactly the last sample, 9900.
  for (int i = 0; i < 100; ++i) ramp[size_t(i)] = int16_t(100 * i);
  SoundBufferId slow = Load(dev, ramp, 11025);
  // A stereo 48 kHz buffer keeps its channels apart.
  std::vector<int16_t> stereo(2 * 480);
  // Constant but different channels: interpolation leaves them as they are, so any other value
  // means that left and right were mixed up.
  for (size_t i = 0; i < 480; ++i) {
    stereo[2 * i] = 1000;
    stereo[2 * i + 1] = -3000;
  }
  SoundBufferId fast = Load(dev, stereo, 48000, 2);
  dev.Play(slow, 0);
  dev.Render(500);
  const auto& out = dev.Output();
  EXPECT_EQ(out[2 * 4], 100);
  EXPECT_EQ(out[2 * 6], 150);
  EXPECT_EQ(out[2 * 396], 9900);
  EXPECT_EQ(out[2 * 402], 0) << "ended after 400 frames";
  dev.ClearOutput();
  dev.Play(fast, 0);
  dev.Render(500);
  EXPECT_EQ(dev.Output()[2 * 100], 1000);
  EXPECT_EQ(dev.Output()[2 * 100 + 1], -3000);
  // 480 frames at 48 kHz are 441 frames at 44.1 kHz.
  EXPECT_NE(dev.Output()[2 * 440], 0);
  // Frame 440 is the last of the 441. Frame 441 itself is not checked, which leaves one frame of
  // play for rounding at the end.
  EXPECT_EQ(dev.Output()[2 * 442], 0);
}

// 30000 + 30000 = 60000 has to stop at 32767; cut to 16 bits it would wrap to -5536 and be heard
// as a loud crack.
TEST(SoundHeadless, TheSumSaturates) {
  Open o;
  std::vector<int16_t> loud(200, 30000);
  SoundBufferId a = Load(o.dev, loud, 22050), b = Load(o.dev, loud, 22050);
  std::vector<int16_t> low(200, -30000);
  SoundBufferId c = Load(o.dev, low, 22050), d = Load(o.dev, low, 22050);
  o.dev.Play(a, 0);
  o.dev.Play(b, 0);
  o.dev.Render(10);
  EXPECT_EQ(o.dev.Output()[0], 32767);
  // The loud pair must stop first, or it would cancel the low pair to a sum of 0.
  o.dev.Stop(a);
  o.dev.Stop(b);
  o.dev.Play(c, 0);
  o.dev.Play(d, 0);
  o.dev.Render(10);
  // Rendering appends to the output, so after ten stereo frames the second block starts at index
  // 20.
  EXPECT_EQ(o.dev.Output()[20], -32768);
  EXPECT_EQ(o.dev.PlayingCount(), 2);
}

TEST(SoundHeadless, WithoutADeviceEverythingSucceedsAndNothingPlays) {
  HeadlessSound dev;
  // Set before Open, which then reports failure. Buffers can still be created, locked and filled
  // afterwards, as the checks inside Load confirm.
  dev.Config().failOpen = 1;
  EXPECT_EQ(dev.Open(), 0);
  EXPECT_EQ(dev.HasOutput(), 0);
  SoundBufferId id = Load(dev, std::vector<int16_t>(100, 500), 22050);
  EXPECT_EQ(dev.SetVolume(id, -300), 1);
  EXPECT_EQ(dev.Play(id, 1), 1);
  uint32_t status = 7;
  ASSERT_EQ(dev.GetStatus(id, &status), 1);
  EXPECT_EQ(status, 0u) << "nothing reports playing, so nothing waits for an end";
  dev.Render(100);
  // Rendering without a device adds no frames at all, not even silent ones.
  EXPECT_TRUE(dev.Output().empty());
  EXPECT_EQ(dev.Stop(id), 1);
}

TEST(SoundHeadless, RefusedBuffersLostBuffersAndLocks) {
  Open o;
  SoundBufferDesc d;
  d.bytes = 4000;
  d.channels = 3;
  EXPECT_EQ(o.dev.CreateBuffer(d), 0u);
  d.channels = 2;
  // A 16-bit stereo frame takes four bytes, and 4002 / 4 is not whole. From here on the previous
  // field is put right before the next one is broken, so each refusal has a single cause.
  d.bytes = 4002;
  EXPECT_EQ(o.dev.CreateBuffer(d), 0u) << "not whole frames";
  d.bytes = 4000;
  d.rate = 0;
  EXPECT_EQ(o.dev.CreateBuffer(d), 0u);
  d.rate = 16000;
  // Makes one creation fail and then wears off: the same description succeeds in the next call
  // without the setting being touched.
  o.dev.Config().failCreate = 1;
  EXPECT_EQ(o.dev.CreateBuffer(d), 0u);
  SoundBufferId id = o.dev.CreateBuffer(d);
  ASSERT_NE(id, 0u);

  // A lock from 1000 over the whole size wraps round to the start.
  SoundLockRegions r;
  EXPECT_EQ(o.dev.Lock(id, 0, 4001, &r), 0);
  // Bytes 1000 to 3999 form the first region and 0 to 999 the second. The one byte too many above
  // is refused, not wrapped onto itself.
  ASSERT_EQ(o.dev.Lock(id, 1000, 4000, &r), 1);
  EXPECT_EQ(r.firstBytes, 3000u);
  EXPECT_EQ(r.secondBytes, 1000u);
  SoundLockRegions again;
  EXPECT_EQ(o.dev.Lock(id, 0, 4, &again), 0) << "already locked";
  std::memset(r.first, 0x11, r.firstBytes);
  std::memset(r.second, 0x22, r.secondBytes);
  ASSERT_EQ(o.dev.Unlock(id, r), 1);
  ASSERT_EQ(o.dev.Lock(id, 0, 4000, &r), 1);
  // Byte 999 is the last of the wrapped region and byte 1000 the first of the other, so the two
  // fills must meet exactly here.
  EXPECT_EQ(static_cast<uint8_t*>(r.first)[999], 0x22);
  EXPECT_EQ(static_cast<uint8_t*>(r.first)[1000], 0x11);
  o.dev.Unlock(id, r);

  // A lost buffer refuses to play and reports only the lost flag until it is restored; its id
  // stays valid throughout.
  ASSERT_EQ(o.dev.LoseBuffer(id), 1);
  EXPECT_EQ(o.dev.Play(id, 0), 0);
  uint32_t status = 0;
  o.dev.GetStatus(id, &status);
  EXPECT_EQ(status, uint32_t(kSoundStatusLost));
  ASSERT_EQ(o.dev.Restore(id), 1);
  EXPECT_EQ(o.dev.Play(id, 0), 1);

  // After the release the id is refused by each call tried here, just as 0, which is no buffer, is
  // refused.
  o.dev.ReleaseBuffer(id);
  EXPECT_EQ(o.dev.Play(id, 0), 0);
  EXPECT_EQ(o.dev.GetStatus(id, &status), 0);
  EXPECT_EQ(o.dev.SetVolume(0, 0), 0);
}

TEST(SoundHeadless, ListenerChangesWaitForTheCommitWhenDeferred) {
  Open o;
  // The last argument chooses: 1 keeps the change back until CommitDeferred, 0 applies it at once.
  ASSERT_EQ(o.dev.SetListenerRolloffFactor(0.01f, 1), 1);
  ASSERT_EQ(o.dev.SetListenerOrientation({0, 0, 1}, {0, 1, 0}, 1), 1);
  EXPECT_FLOAT_EQ(o.dev.Listener().rolloffFactor, 1.0f);
  ASSERT_EQ(o.dev.SetListenerDistanceFactor(2.0f, 0), 1);
  EXPECT_FLOAT_EQ(o.dev.Listener().distanceFactor, 2.0f);
  // The commit may apply only what was deferred. Copying a whole listener saved at the time of the
  // first deferred call would put the distance factor back from 2 to 1.
  ASSERT_EQ(o.dev.CommitDeferred(), 1);
  EXPECT_FLOAT_EQ(o.dev.Listener().rolloffFactor, 0.01f);
  EXPECT_FLOAT_EQ(o.dev.Listener().distanceFactor, 2.0f) << "an immediate change survives the commit";
  // A listener without a scale is refused: zero metres per unit would place everything at the same
  // spot.
  EXPECT_EQ(o.dev.SetListenerDistanceFactor(0.0f, 0), 0);

  SoundBufferDesc d;
  d.bytes = 200;
  SoundBufferId flat = o.dev.CreateBuffer(d);
  d.control3d = 1;
  SoundBufferId placed = o.dev.CreateBuffer(d);
  EXPECT_EQ(o.dev.Set3DPosition(flat, {1, 2, 3}, 0), 0) << "only positioned buffers take a position";
  EXPECT_EQ(o.dev.Set3DPosition(placed, {1, 2, 3}, 1), 1);
}

// Unsigned samples rest at 128. For the mix that middle is taken off and the rest scaled by 256:
// 192 becomes 64 * 256 = 16384, and 0 becomes -32768.
TEST(SoundHeadless, EightBitBuffersPlayUnsignedAndReadBackAsWritten) {
  Open o;
  SoundBufferDesc d;
  d.bits = 8;
  d.channels = 2;
  d.bytes = 400;
  SoundBufferId id = o.dev.CreateBuffer(d);
  ASSERT_NE(id, 0u);
  SoundLockRegions r;
  ASSERT_EQ(o.dev.Lock(id, 0, 400, &r), 1);
  EXPECT_EQ(static_cast<uint8_t*>(r.first)[0], 128) << "made silent";
  for (uint32_t i = 0; i < 400; i += 2) {
    static_cast<uint8_t*>(r.first)[i] = 192;     // left: half way up
    static_cast<uint8_t*>(r.first)[i + 1] = 0;   // right: the bottom
  }
  ASSERT_EQ(o.dev.Unlock(id, r), 1);
  // An even offset is a left sample in 8-bit stereo. It reads back as 192, so whatever conversion
  // playing needs does not show in a lock.
  ASSERT_EQ(o.dev.Lock(id, 100, 4, &r), 1);
  EXPECT_EQ(static_cast<uint8_t*>(r.first)[0], 192);
  o.dev.Unlock(id, r);
  ASSERT_EQ(o.dev.Play(id, 0), 1);
  o.dev.Render(100);
  EXPECT_EQ(o.dev.Output()[2 * 50], 64 * 256);
  EXPECT_EQ(o.dev.Output()[2 * 50 + 1], -32768);
  uint32_t pos = 0;
  o.dev.GetPosition(id, &pos);
  EXPECT_EQ(pos, 200u) << "100 frames of two bytes";
  o.dev.LoseBuffer(id);
  o.dev.Restore(id);
  ASSERT_EQ(o.dev.Lock(id, 0, 2, &r), 1);
  EXPECT_EQ(static_cast<uint8_t*>(r.first)[1], 128) << "a restored buffer is silent again";
  o.dev.Unlock(id, r);
  d.bits = 12;
  EXPECT_EQ(o.dev.CreateBuffer(d), 0u);
}

// Where a positioned sound stands gives its attenuation and pan: the inverse
// distance beyond one metre, scaled by the rolloff, and the side it lies on.
TEST(SoundHeadless, PositionedSoundsFadeWithDistanceAndPanBySide) {
  SoundListenerState l;  // at the origin, looking along z, up along y, 1 m per unit
  // The attenuation is -2000 * log10 of the distance in metres, and the pan is 2000 times the
  // sideways share of the direction. At {3, 0, 3} that share is 0.707, hence 1414. The farthest
  // case has a squared length too large for a float and must still end at the -10000 floor.
  struct Case {
    SoundVector at;
    float distanceFactor, rolloff;
    int32_t attenuation, pan;
  } cases[] = {
      {{0, 0, 0}, 1, 1, 0, 0},           // on the listener
      {{0, 0, 1}, 1, 1, 0, 0},           // one metre ahead
      {{0, 0, 10}, 1, 1, -2000, 0},      // ten metres: a tenth of the amplitude
      {{0, 0, -10}, 1, 1, -2000, 0},     // behind is not to the side
      {{10, 0, 0}, 1, 1, -2000, 2000},   // straight to the right
      {{-10, 0, 0}, 1, 1, -2000, -2000}, // and to the left
      {{3, 0, 3}, 1, 0, 0, 1414},        // no rolloff: no fading
      {{0, 100, 0}, 1, 1, -3999, 0},     // above: centred
      {{0, 0, 1000}, 0.01f, 1, -2000, 0},  // a hundredth of a metre per unit
      {{0, 0, 1e30f}, 1, 1, -10000, 0},  // beyond hearing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << "," << c.at.z);
    l.distanceFactor = c.distanceFactor;
    l.rolloffFactor = c.rolloff;
    int32_t attenuation = 1, pan = 1;
    SoundPositionAttenuation(c.at, l, &attenuation, &pan);
    EXPECT_NEAR(attenuation, c.attenuation, 1);
    EXPECT_NEAR(pan, c.pan, 1);
  }
  // A listener turned to look along x has that sound in front of it.
  l = SoundListenerState{};
  // With x in front and y up, the right-hand side is along -z, so +z falls to the left.
  l.front = {1, 0, 0};
  int32_t attenuation, pan;
  SoundPositionAttenuation({10, 0, 0}, l, &attenuation, &pan);
  EXPECT_EQ(pan, 0);
  SoundPositionAttenuation({0, 0, 10}, l, &attenuation, &pan);
  EXPECT_EQ(pan, -2000) << "what was ahead is now on the left";
}

TEST(SoundHeadless, PositionedBuffersAreHeardWhereTheyStand) {
  Open o;
  const auto tone = Tone(22050, 22050, 441, 20000);
  int full = 0;
  for (int16_t v : tone) full = std::max(full, std::abs(int(v)));
  SoundBufferDesc d;
  d.bytes = uint32_t(tone.size() * 2);
  d.control3d = 1;
  SoundBufferId id = o.dev.CreateBuffer(d);
  SoundLockRegions r;
  ASSERT_EQ(o.dev.Lock(id, 0, d.bytes, &r), 1);
  std::memcpy(r.first, tone.data(), r.firstBytes);
  o.dev.Unlock(id, r);
  // Pan follows from the position, so setting it is refused, while the volume still applies and
  // adds to the distance.
  EXPECT_EQ(o.dev.SetPan(id, 500), 0) << "its place pans it";
  ASSERT_EQ(o.dev.SetVolume(id, -600), 1);
  ASSERT_EQ(o.dev.Set3DPosition(id, {10, 0, 0}, 0), 1);
  ASSERT_EQ(o.dev.Play(id, 1), 1);
  // Clears the output first, so the peaks describe the present state only. The looping sound runs
  // on between calls, and 2000 frames hold 40 cycles, enough to meet the tone's peak wherever it
  // stands.
  auto heard = [&](float* left, float* right) {
    o.dev.ClearOutput();
    o.dev.Render(2000);
    *left = float(Peak(o.dev.Output(), 0, 0, 2000)) / float(full);
    *right = float(Peak(o.dev.Output(), 1, 0, 2000)) / float(full);
  };
  float gl, gr, l, rr;
  SoundPositionGains(-600, {10, 0, 0}, o.dev.Listener(), &gl, &gr);
  heard(&l, &rr);
  EXPECT_NEAR(l, gl, 0.01);
  EXPECT_NEAR(rr, gr, 0.01);
  // On the near side 0.5 * 0.1 = 0.05; the pan takes another factor of ten off the left.
  EXPECT_NEAR(rr, 0.05, 0.005) << "6 dB of volume and 20 dB of distance";
  // A deferred move waits for the commit; an immediate listener move is heard at once.
  ASSERT_EQ(o.dev.Set3DPosition(id, {-10, 0, 0}, 1), 1);
  heard(&l, &rr);
  EXPECT_LT(l, rr);
  ASSERT_EQ(o.dev.CommitDeferred(), 1);
  heard(&l, &rr);
  EXPECT_GT(l, rr);
  // The buffer stands at {-10, 0, 0}, so from here it is one metre straight ahead: no fading and
  // no pan remain.
  ASSERT_EQ(o.dev.SetListenerPosition({-10, 0, -1}, 0), 1);
  heard(&l, &rr);
  EXPECT_NEAR(l, 0.5, 0.01) << "one metre away: only its volume";
  EXPECT_NEAR(rr, 0.5, 0.01);
}

TEST(SoundHeadless, RecordsTheCallsThatChangeWhatIsHeard) {
  Open o;
  SoundBufferId id = Load(o.dev, std::vector<int16_t>(10, 1), 22050);
  o.dev.SetPan(id, -300);
  o.dev.SetVolume(id, -1200);
  o.dev.Play(id, 1);
  o.dev.Stop(id);
  o.dev.SetPosition(id, 0);
  const auto& calls = o.dev.Calls();
  // Load created, locked and unlocked a buffer before this, and none of that is recorded. The
  // check is fatal because the entries are indexed below.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].call, SoundCall::SetPan);
  EXPECT_EQ(calls[0].value, -300);
  EXPECT_EQ(calls[1].value, -1200);
  EXPECT_EQ(calls[2].call, SoundCall::Play);
  EXPECT_EQ(calls[2].value, 1);
  EXPECT_EQ(calls[4].call, SoundCall::SetPosition);
}

TEST(SoundHeadless, TheOutputThreadAndTheGameThreadShareTheBuffersSafely) {
  // The output mixes on its own thread while the game creates, fills, plays
  // and releases buffers; the sanitizer builds catch any unguarded touch.
  Open o;
  std::atomic<bool> done{false};
  std::thread output([&] {
    // The block belongs to the output thread alone; the device is the only thing both threads work
    // on.
    std::vector<int16_t> block(2 * 256);
    while (!done.load()) o.dev.Mix(block.data(), 256);
  });
  const std::vector<int16_t> tone = Tone(500, 22050, 441, 8000);
  for (int i = 0; i < 300; ++i) {
    // Rates from 11025 to 40028 Hz give almost every buffer its own resampling step, and the pans
    // start at full left.
    SoundBufferId id = Load(o.dev, tone, 11025 + uint32_t(i) * 97);
    o.dev.SetPan(id, i * 37 % 20001 - 10000);
    o.dev.Play(id, i % 2);
    if (i % 3 == 0) o.dev.Stop(id);
    // Some of these are released while they play, possibly in the middle of a mix.
    if (i % 5 == 0) o.dev.ReleaseBuffer(id);
  }
  // The thread must be joined before the device and the flag it refers to go out of scope, and a
  // std::thread destroyed unjoined ends the program.
  done = true;
  output.join();
  // Odd rounds loop, and those not divisible by 3 or 5, such as 1, 7 and 11, are neither stopped
  // nor released, so they are still playing.
  EXPECT_GT(o.dev.PlayingCount(), 0);
}
