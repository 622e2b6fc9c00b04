// The sound system on the headless device: pan and volume from the point and
// the levels, measured in the rendered mix; restart, loops, one announcement
// at a time, the music switch, the device-less mode and the table loader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/mpeg_test_util.h"
#include "audio/sound_system.h"
#include "audio/sound_system_testing.h"
#include "core/keys.h"
#include "platform/headless/headless_sound.h"
#include "support/temp_dir.h"

namespace {

constexpr int16_t kLevel = 16000;

SoundOptions gOptions{1, 1, 1, 1};
SoundOptions ReadOptions() { return gOptions; }

struct SoundSystem : ::testing::Test {
  HeadlessSound dev;
  std::vector<int16_t> dc;

  void SetUp() override {
    SoundSystemReset();
    SoundTunablesInit();
    gOptions = SoundOptions{1, 1, 1, 1};
    SoundSetOptionsReader(ReadOptions);
    SoundDeviceInstall(&dev);
    ASSERT_EQ(SoundInit(), 1);
  }
  void TearDown() override {
    SoundSystemReset();
    SoundDeviceInstall(nullptr);
  }
  // A mono sound of frames samples at the output rate, all at kLevel.
  void Load(uint32_t slot, uint32_t frames) {
    dc.assign(frames, kLevel);
    PcmSound s{};
    s.rate = 22050;
    s.channels = 1;
    s.byteSize = frames * 2;
    s.pcm = dc.data();
    ASSERT_EQ(SoundSlotLoadPcm(&s, slot), 1);
  }
  uint32_t Position(uint32_t slot) {
    uint32_t at = 0;
    dev.GetPosition(SoundSlotBuffer(slot), &at);
    return at;
  }
  // The last rendered frame, left and right.
  std::pair<int, int> Level() {
    dev.ClearOutput();
    dev.Render(16);
    return {dev.Output()[30], dev.Output()[31]};
  }
};

TEST_F(SoundSystem, PanAndVolumeFromThePointAndTheLevel) {
  struct Case {
    float x, y;
    int32_t level;
    int32_t pan, volume;  // what the point and the level must give
  } cases[] = {
      {0, 700, 0, -1800, 0},      // left edge, full-volume depth
      {450, 700, 0, 0, 0},        // centre
      {900, 700, 0, 1800, 0},     // right edge
      {450, 900, 0, 0, 0},        // below the table: never louder than full
      {450, 100, 0, 0, -6},       // 600 units up: 6 hundredths of a decibel
      {450, 700, 1, 0, -600},     // one option level down
      {900, 700, 3, 1800, -1800},
  };
  Load(3, 22050);
  for (const Case& c : cases) {
    gOptions.effectsLevel = c.level;
    ASSERT_EQ(SoundPlayAt(3, c.x, c.y, 123.0f, 1, 1), 1);
    float gl, gr;
    SoundChannelGains(c.volume, c.pan, &gl, &gr);
    auto [left, right] = Level();
    EXPECT_NEAR(left, kLevel * gl, 2.0) << c.x << "," << c.y << " level " << c.level;
    EXPECT_NEAR(right, kLevel * gr, 2.0) << c.x << "," << c.y << " level " << c.level;
  }
  // A pan far past the edge is clamped, not wrapped.
  SoundTunablesStateForTest().SoundPanoScale = 1e9f;
  ASSERT_EQ(SoundPlayAt(3, 0, 700, 0, 1, 1), 1);
  int32_t pan = 0;
  dev.GetPan(SoundSlotBuffer(3), &pan);
  EXPECT_EQ(pan, -10000);
}

TEST_F(SoundSystem, RestartRewindsAPlayingSoundAndNoRestartLeavesIt) {
  Load(5, 22050);
  EXPECT_EQ(SoundPlayAt(5, 0, 700, 0, 1, 0), 1);  // idle: plays from the start
  dev.Render(1000);
  ASSERT_EQ(Position(5), 2000u);
  EXPECT_EQ(SoundPlayAt(5, 900, 700, 0, 0, 0), 1);  // playing, no restart: nothing changes
  EXPECT_EQ(Position(5), 2000u);
  int32_t pan = 0;
  dev.GetPan(SoundSlotBuffer(5), &pan);
  EXPECT_EQ(pan, -1800);
  EXPECT_EQ(SoundPlayAt(5, 900, 700, 0, 1, 0), 1);  // restart: from the start, new pan
  EXPECT_EQ(Position(5), 0u);
  dev.GetPan(SoundSlotBuffer(5), &pan);
  EXPECT_EQ(pan, 1800);
  EXPECT_EQ(SoundIsPlaying(5), 1);
  // SoundStop of a sound that has ended neither rewinds it nor fails.
  dev.Render(30000);
  EXPECT_EQ(SoundIsPlaying(5), 0);
  Load(6, 22050);
  SoundPlay(6, 0, 0, 0, 0);
  dev.Render(100);
  dev.Stop(SoundSlotBuffer(6));  // paused by the device at 200 bytes
  EXPECT_EQ(SoundStop(6), 1);
  EXPECT_EQ(Position(6), 200u);
}

TEST_F(SoundSystem, LoopsLoopAndOneShotsEnd) {
  Load(7, 100);
  Load(201, 100);
  SoundPlay(7, 0, 0, 0, 0);
  SoundPlayAt(201, 510, 500, 0, 0, 1);
  dev.Render(500);
  EXPECT_EQ(SoundIsPlaying(7), 0);
  EXPECT_EQ(SoundIsPlaying(201), 1);
  float gl, gr;
  SoundChannelGains(-602, 240, &gl, &gr);  // the UI point, music level 1
  EXPECT_NEAR(dev.Output()[2 * 499], kLevel * gl, 2.0);
  EXPECT_NEAR(dev.Output()[2 * 499 + 1], kLevel * gr, 2.0);
  // Restart and loop on the playing loop: from the start, still looping.
  dev.Render(50);
  ASSERT_NE(Position(201), 0u);
  SoundPlayAt(201, 510, 500, 0, 1, 1);
  EXPECT_EQ(Position(201), 0u);
  dev.Render(1000);
  EXPECT_EQ(SoundIsPlaying(201), 1);
}

TEST_F(SoundSystem, OneAnnouncementAtATime) {
  for (uint32_t k : {101u, 102u, 119u, 2u}) Load(k, 1000);
  EXPECT_EQ(SoundPlayAt(101, 510, 500, 0, 1, 0), 1);
  EXPECT_EQ(SoundPlayAt(102, 510, 500, 0, 1, 0), 1);  // dropped, not queued
  EXPECT_EQ(SoundPlayAt(101, 510, 500, 0, 1, 0), 1);  // not cut short either
  EXPECT_EQ(SoundPlayAt(2, 510, 500, 0, 1, 0), 1);    // effects go on
  EXPECT_EQ(SoundIsPlaying(102), 0);
  EXPECT_EQ(SoundIsPlaying(2), 1);
  dev.Render(600);
  EXPECT_NE(Position(101), 0u);
  dev.Render(1000);  // 101 has ended: nothing was waiting
  EXPECT_EQ(SoundIsPlaying(102), 0);
  EXPECT_EQ(SoundPlayAt(119, 510, 500, 0, 1, 0), 1);
  EXPECT_EQ(SoundIsPlaying(119), 1);
}

TEST_F(SoundSystem, SwitchesAndSilentLevels) {
  for (uint32_t k : {2u, 101u, 200u}) Load(k, 1000);
  struct Case {
    SoundOptions options;
    int effect, speech, music;
  } cases[] = {
      {{1, 1, 1, 1}, 1, 1, 1},
      {{1, 0, 1, 1}, 0, 0, 1},   // effects off
      {{1, 1, 9, 1}, 0, 0, 1},   // effects level 9
      {{1, 1, 10, 1}, 0, 0, 1},  // and 10
      {{0, 1, 1, 1}, 1, 1, 0},   // music off
      {{1, 1, 1, 9}, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SoundStopAll();
    gOptions = c.options;
    SoundPlayAt(2, 510, 500, 0, 1, 0);
    SoundPlayAt(101, 510, 500, 0, 1, 0);
    SoundPlayAt(200, 510, 500, 0, 1, 1);
    EXPECT_EQ(SoundIsPlaying(2), c.effect);
    EXPECT_EQ(SoundIsPlaying(101), c.speech);
    EXPECT_EQ(SoundIsPlaying(200), c.music);
    // Switching off refuses new requests only: what plays goes on.
    gOptions = SoundOptions{0, 0, 9, 9};
    EXPECT_EQ(SoundIsPlaying(200), c.music);
  }
}

TEST_F(SoundSystem, MusicSwitchStopsAndRewindsTheOtherLoop) {
  Load(200, 1000);
  Load(201, 1000);
  SoundPlayAt(200, 510, 500, 0, 1, 1);
  dev.Render(300);
  EXPECT_EQ(SoundStop(200), 1);
  EXPECT_EQ(SoundPlayAt(201, 510, 500, 0, 1, 1), 1);
  EXPECT_EQ(SoundIsPlaying(200), 0);
  EXPECT_EQ(Position(200), 0u);
  EXPECT_EQ(SoundIsPlaying(201), 1);
  dev.ClearOutput();
  dev.Render(2500);  // past the end of the loop
  EXPECT_EQ(SoundIsPlaying(201), 1);
  EXPECT_NE(dev.Output()[2 * 2400], 0);
}

TEST_F(SoundSystem, SlotsWithoutASoundAndOutOfRange) {
  for (uint32_t k : {18u, 19u, 22u, 119u, 255u}) {
    EXPECT_EQ(SoundPlayAt(k, 510, 500, 0, 1, 1), 1) << k;
    EXPECT_EQ(SoundIsPlaying(k), 0) << k;
    EXPECT_EQ(SoundStop(k), 1) << k;
  }
  for (uint32_t k : {256u, 1000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(SoundPlay(k, 0, 0, 1, 0), 0) << k;
    EXPECT_EQ(SoundPlayAt(k, 510, 500, 0, 1, 0), 0) << k;
    EXPECT_EQ(SoundStop(k), 0) << k;
    EXPECT_EQ(SoundIsPlaying(k), 0) << k;
  }
  EXPECT_TRUE(dev.Calls().empty());
}

TEST_F(SoundSystem, DeviceErrorsAreReported) {
  Load(4, 1000);
  dev.Config().failPlay = 1;
  EXPECT_EQ(SoundPlay(4, 0, 0, 1, 0), 0);
  EXPECT_EQ(SoundPlay(4, 0, 0, 1, 0), 1);
  dev.Config().failCreate = 1;
  std::vector<int16_t> s(10);
  PcmSound p{22050, 1, 3, 2, 1, 0, 0, 0, 20, s.data()};
  EXPECT_EQ(SoundSlotLoadPcm(&p, 8), 0);
  EXPECT_EQ(SoundSlotBuffer(8), 0u);
  p.byteSize = 0;
  EXPECT_EQ(SoundSlotLoadPcm(&p, 8), 0);
  // A stereo sound whose size ends on half a frame keeps its whole frames.
  p.channels = 2;
  p.byteSize = 18;
  ASSERT_EQ(SoundSlotLoadPcm(&p, 8), 1);
  SoundBufferDesc d;
  dev.GetBufferDesc(SoundSlotBuffer(8), &d);
  EXPECT_EQ(d.bytes, 16u);
  EXPECT_EQ(d.channels, 2);
}

TEST(SoundSystemNoDevice, PlaysSilentlyAndReportsSuccess) {
  HeadlessSoundConfig refuses;
  refuses.failOpen = -1;
  HeadlessSound dev(refuses);
  for (SoundDevice* installed : {static_cast<SoundDevice*>(nullptr), static_cast<SoundDevice*>(&dev)}) {
    SoundSystemReset();
    SoundDeviceInstall(installed);
    EXPECT_EQ(SoundInit(), 0);
    EXPECT_EQ(SoundIsOk(), 0);
    EXPECT_EQ(SoundPlayAt(5, 510, 500, 0, 1, 1), 1);
    EXPECT_EQ(SoundPlay(300, 0, 0, 1, 1), 1);
    EXPECT_EQ(SoundStop(200), 1);
    EXPECT_EQ(SoundIsPlaying(5), 0);
    std::vector<int16_t> s(10);
    PcmSound p{22050, 1, 3, 2, 1, 0, 0, 0, 20, s.data()};
    EXPECT_EQ(SoundSlotLoadPcm(&p, 5), 0);
  }
  EXPECT_TRUE(dev.Calls().empty());
  SoundSystemReset();
  SoundDeviceInstall(nullptr);
}

int gTicks = 0;
void CountTick() { ++gTicks; }

void WriteWac(const std::string& name, const std::vector<uint8_t>& plain) {
  std::vector<uint8_t> scrambled(plain);
  for (uint8_t& b : scrambled) b ^= keys::SoundXorKey;
  WriteFile(name, scrambled);
}

TEST_F(SoundSystem, LoadAllKeepsGoingPastMissingAndDamagedFiles) {
  TempDir dir;
  std::vector<uint8_t> mono, stereo;
  for (int i = 0; i < 8; ++i) mpegtest::Append(mono, mpegtest::Frame(mpegtest::Header(1, 2, 8, 0, 3)));
  for (int i = 0; i < 8; ++i) mpegtest::Append(stereo, mpegtest::Frame(mpegtest::Header(1, 2, 10, 0, 0)));
  WriteWac("RES/WAVE/MUSIC_P1.WAC", stereo);
  WriteWac("RES/WAVE/effects/EnemyHit0.wac", mono);
  WriteWac("RES/WAVE/effects/BallWall0.wac", std::vector<uint8_t>(3000, 0x5A));  // no frame in it
  WriteWac("RES/WAVE/speach/Game Over.wac", mono);
  gTicks = 0;
  SoundSetLoadingTickHook(CountTick);
  EXPECT_EQ(SoundLoadAll(), 0);
  EXPECT_EQ(gTicks, SoundTableRowCount);
  for (uint32_t k : {200u, 5u, 6u, 104u}) EXPECT_NE(SoundSlotBuffer(k), 0u) << k;
  for (uint32_t k : {0u, 1u, 201u, 118u}) EXPECT_EQ(SoundSlotBuffer(k), 0u) << k;
  EXPECT_EQ(SoundSlotSound(200)->channels, 2);
  EXPECT_EQ(SoundSlotSound(5)->channels, 1);
  // Both ids of a pair share one decoded sound, each with its own buffer.
  EXPECT_EQ(SoundSlotSound(5)->pcm, SoundSlotSound(6)->pcm);
  EXPECT_NE(SoundSlotBuffer(5), SoundSlotBuffer(6));
  // The in-game music started as soon as it was loaded, looping.
  EXPECT_EQ(SoundIsPlaying(200), 1);
  uint32_t status = 0;
  dev.GetStatus(SoundSlotBuffer(200), &status);
  EXPECT_NE(status & kSoundStatusLooping, 0u);
  // A silent row is only silent.
  EXPECT_EQ(SoundPlayAt(0, 510, 500, 0, 1, 0), 1);
  EXPECT_EQ(SoundPlayAt(5, 510, 500, 0, 1, 0), 1);
  EXPECT_EQ(SoundPlayAt(6, 510, 500, 0, 1, 0), 1);
  EXPECT_EQ(SoundIsPlaying(5) + SoundIsPlaying(6), 2);
  SoundShutdown();
  EXPECT_EQ(SoundSlotBuffer(200), 0u);
  EXPECT_EQ(SoundIsOk(), 0);
  EXPECT_EQ(SoundPlayAt(5, 510, 500, 0, 1, 0), 1);
}

TEST(SoundTable, EveryRowOnceAndPairsShareAFile) {
  int seen[SoundSlotCount] = {};
  for (int r = 0; r < SoundTableRowCount; ++r) {
    const SoundTableRow& row = SoundTable()[r];
    ASSERT_GE(row.id, 0);
    ASSERT_LT(row.id, SoundSlotCount);
    EXPECT_EQ(seen[row.id]++, 0) << row.id;
    EXPECT_EQ(row.music, row.id >= 200 ? 1u : 0u);
  }
  EXPECT_EQ(SoundTable()[0].id, 200);
  EXPECT_EQ(SoundTable()[SoundTableRowCount - 1].id, 201);
  for (int k : {18, 19, 22, 35, 49, 51, 99, 119, 199, 202}) EXPECT_EQ(seen[k], 0) << k;
  for (int k = 100; k <= 118; ++k) EXPECT_EQ(seen[k], 1) << k;
  int files = 0;
  for (int r = 0; r < SoundTableRowCount; ++r) {
    bool first = true;
    for (int q = 0; q < r; ++q)
      if (std::string(SoundTable()[q].path) == SoundTable()[r].path) first = false;
    files += first;
  }
  EXPECT_EQ(files, 48);
}

}  // namespace
