// The sound system on the headless device: pan and volume from the point and
// the levels, measured in the rendered mix; restart, loops, one announcement
// at a time, the music switch, the device-less mode and the table loader;
// RIFF/WAVE files and hostile headers, stream slots, memory copies and their
// joins, positioned play around the listener, and the shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "audio/mpeg_test_util.h"
#include "audio/sound_system.h"
#include "audio/sound_system_testing.h"
#include "core/keys.h"
#include "platform/headless/headless_sound.h"
#include "support/archive_file.h"
#include "support/memory_watch.h"
#include "support/temp_dir.h"
#include "support/wave_file.h"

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
    SoundSetCreate3DForTest(0);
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


// What a slot's buffer holds, read back through a lock.
std::vector<uint8_t> BufferBytes(HeadlessSound& dev, uint32_t slot) {
  SoundBufferDesc d;
  if (!dev.GetBufferDesc(SoundSlotBuffer(slot), &d)) return {};
  SoundLockRegions r;
  if (!dev.Lock(SoundSlotBuffer(slot), 0, d.bytes, &r)) return {};
  std::vector<uint8_t> out(static_cast<uint8_t*>(r.first), static_cast<uint8_t*>(r.first) + r.firstBytes);
  dev.Unlock(SoundSlotBuffer(slot), r);
  return out;
}

std::vector<uint8_t> Ramp(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + 1);
  return v;
}

TEST_F(SoundSystem, WaveFilesLoadTheirSamplesWhateverChunksComeFirst) {
  TempDir dir;
  const std::vector<uint8_t> data = Ramp(400);
  WaveShape plain;
  WaveShape stereo8;
  stereo8.channels = 2, stereo8.bits = 8, stereo8.rate = 11025;
  WaveShape padded;  // a longer format chunk and an odd-sized chunk with its pad byte before the data
  padded.formatSize = 18;
  padded.chunksBefore = {{"LIST", {1, 2, 3}}, {"fact", {4, 0, 0, 0}}};
  WriteFile("plain.wav", WaveFile(plain, data));
  WriteFile("stereo8.wav", WaveFile(stereo8, data));
  WriteFile("padded.wav", WaveFile(padded, data));
  struct Case {
    const char* file;
    uint32_t slot, stereo, rate;
  } cases[] = {{"plain.wav", 30, 0, 22050}, {"stereo8.wav", 31, 1, 11025}, {"padded.wav", 32, 0, 22050}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(SoundLoadWave(c.file, c.slot, 0, 0), 1);
    const SoundSlot* s = SoundSlotView(c.slot);
    EXPECT_EQ(s->stereo, c.stereo);
    EXPECT_EQ(s->rate, c.rate);
    EXPECT_EQ(s->byteSize, 400u);
    EXPECT_EQ(BufferBytes(dev, c.slot), data);
  }
  // An 8-bit stereo file plays as unsigned bytes around 128.
  SoundBufferDesc d;
  dev.GetBufferDesc(SoundSlotBuffer(31), &d);
  EXPECT_EQ(d.bits, 8);
  EXPECT_EQ(d.channels, 2);
  // Into a memory copy instead of a buffer.
  ASSERT_EQ(SoundLoadWave("plain.wav", 33, 0, 1), 1);
  const SoundSlot* copy = SoundSlotView(33);
  EXPECT_EQ(copy->buffer, 0u);
  ASSERT_NE(copy->memoryCopy, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(copy->memoryCopy, copy->memoryCopy + copy->byteSize), data);
  EXPECT_EQ(SoundLoadWave("missing.wav", 34, 0, 0), 0);
  EXPECT_EQ(SoundLoadWave("plain.wav", 256, 0, 0), 0);
}

// Headers that lie: nothing is made for them, whatever size they claim.
TEST_F(SoundSystem, HostileWaveHeadersAreRefusedBeforeAnythingIsMade) {
  TempDir dir;
  const std::vector<uint8_t> data = Ramp(64);
  auto with = [&](auto change) {
    WaveShape shape;
    change(shape);
    return WaveFile(shape, data);
  };
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> f = WaveFile(WaveShape{}, data);
    for (int i = 0; i < 4; ++i) f[at + size_t(i)] = uint8_t(value >> (8 * i));
    return f;
  };
  std::vector<uint8_t> noData = WaveFile(WaveShape{}, data);
  noData[39] = 'x';  // "datx"
  std::vector<uint8_t> notRiff = WaveFile(WaveShape{}, data), notWave = notRiff;
  notRiff[0] = 'X';
  notWave[8] = 'X';
  // An empty LIST chunk whose size says almost 2 GB.
  std::vector<uint8_t> listPastTheEnd = with([](WaveShape& s) { s.chunksBefore = {{"LIST", {}}}; });
  listPastTheEnd[40] = 0xF0, listPastTheEnd[41] = 0xFF, listPastTheEnd[42] = 0xFF, listPastTheEnd[43] = 0x7F;
  WaveShape stereo;
  stereo.channels = 2;
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"empty", {}},
      {"short header", std::vector<uint8_t>(notRiff.begin() + 0, notRiff.begin() + 10)},
      {"not RIFF", notRiff},
      {"not WAVE", notWave},
      {"format chunk of 15 bytes", patched(16, 15)},
      {"format chunk past the end", patched(16, 0xFFFFFFF0u)},
      {"float samples", with([](WaveShape& s) { s.tag = 3; })},
      {"no channels", with([](WaveShape& s) { s.channels = 0; })},
      {"three channels", with([](WaveShape& s) { s.channels = 3; })},
      {"24-bit samples", with([](WaveShape& s) { s.bits = 24; })},
      {"frames of another size", with([](WaveShape& s) { s.blockAlign = 3; })},
      {"frames of 64 KB", with([](WaveShape& s) { s.blockAlign = 0xFFFF; })},
      {"rate 0", with([](WaveShape& s) { s.rate = 0; })},
      {"data larger than the file", patched(40, 0x7FFFFFFFu)},
      {"data of 4 GB", patched(40, 0xFFFFFFFFu)},
      {"data of less than a frame", WaveFile(stereo, {1, 2})},
      {"a chunk past the end", listPastTheEnd},
      {"no data chunk", noData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("bad.wav", c.file);
    EXPECT_EQ(SoundLoadWave("bad.wav", 40, 0, 0), 0);
    EXPECT_EQ(SoundLoadWave("bad.wav", 41, 0, 1), 0);
    EXPECT_EQ(SoundSlotBuffer(40), 0u);
    EXPECT_EQ(SoundSlotView(41)->memoryCopy, nullptr);
  }
}

// A WAVE file in an archive whose entry claims far more bytes than the archive
// holds: its data chunk, which says 256 MB, is measured against what the
// archive holds, and nothing of that size is made.
TEST_F(SoundSystem, WaveDataIsMeasuredAgainstWhatTheArchiveHolds) {
  TempDir dir;
  std::vector<uint8_t> wave = WaveFile(WaveShape{}, Ramp(64));
  for (int i = 0; i < 4; ++i) wave[40 + size_t(i)] = uint8_t(0x10000000u >> (8 * i));
  WriteFile("big.wav", wave);
  WriteFile("list.txt", "big.wav\r\n");
  ASSERT_EQ(ArchiveBuild("sounds.dat", "list.txt"), 1);
  std::vector<uint8_t> archive = ReadFile("sounds.dat");
  ArchiveSetEntrySize(&archive, 0, 0x60000000);
  WriteFile("claims.dat", archive);
  std::remove("big.wav");
  ArchiveTableReset();
  ASSERT_EQ(ArchiveOpen("claims.dat"), 1);
  {
    MemoryWatchScope watch;
    EXPECT_EQ(SoundLoadWave("big.wav", 41, 0, 1), 0);
    EXPECT_LE(watch.largest(), size_t(1) << 20);
  }
  EXPECT_EQ(SoundSlotView(41)->memoryCopy, nullptr);
  ArchiveTableReset();
}

TEST_F(SoundSystem, ARestoredSlotIsFilledAgainFromTheFileItCameFrom) {
  TempDir dir;
  const std::vector<uint8_t> data = Ramp(200);
  WriteFile("tone.wav", WaveFile(WaveShape{}, data));
  ASSERT_EQ(SoundLoadFile("tone.wav", 12, 0, 0), 1);
  const SoundBufferId buffer = SoundSlotBuffer(12);
  ASSERT_EQ(dev.LoseBuffer(buffer), 1);
  // The restore takes the remembered path, whatever is given.
  ASSERT_EQ(SoundLoadFile("ignored.wav", 12, 1, 0), 1);
  EXPECT_EQ(SoundSlotBuffer(12), buffer) << "restored, not made anew";
  EXPECT_EQ(BufferBytes(dev, 12), data);
  // A path longer than the table holds is refused, not cut.
  EXPECT_EQ(SoundLoadFile(std::string(300, 'a').c_str(), 13, 0, 0), 0);
  EXPECT_EQ(SoundLoadFile("tone.wav", 13, 1, 0), 0) << "nothing to restore";
}

TEST_F(SoundSystem, StreamSlotsAreEmptyFiveSecondBuffers) {
  SoundSetCreate3DForTest(1);  // as after the table was loaded
  ASSERT_EQ(SoundSlotCreateStream(251, SoundStreamBytes, 0, 0), 1);
  SoundBufferDesc d;
  ASSERT_EQ(dev.GetBufferDesc(SoundSlotBuffer(251), &d), 1);
  EXPECT_EQ(d.bytes, 220500u);
  EXPECT_EQ(d.rate, 22050u);
  EXPECT_EQ(d.channels, 1);
  EXPECT_EQ(d.control3d, 1);
  EXPECT_EQ(SoundSlotView(251)->buffer3d, SoundSlotBuffer(251));
  const std::vector<uint8_t> bytes = BufferBytes(dev, 251);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 220500);
  ASSERT_EQ(SoundSlotCreateStream(252, 1000, 0, 1), 1);
  const SoundSlot* copy = SoundSlotView(252);
  ASSERT_NE(copy->memoryCopy, nullptr);
  EXPECT_EQ(std::count(copy->memoryCopy, copy->memoryCopy + 1000, 0), 1000);
  EXPECT_EQ(copy->buffer, 0u);
  dev.LoseBuffer(SoundSlotBuffer(251));
  EXPECT_EQ(SoundSlotCreateStream(251, SoundStreamBytes, 1, 0), 1);
  EXPECT_EQ(SoundSlotCreateStream(253, SoundStreamBytes, 1, 0), 0) << "no buffer to restore";
  EXPECT_EQ(SoundSlotCreateStream(256, SoundStreamBytes, 0, 0), 0);
}

TEST_F(SoundSystem, PositionedPlayTakesTheLoudnessAndThePlace) {
  SoundSetCreate3DForTest(1);
  Load(60, 22050);
  const SoundBufferId b = SoundSlotBuffer(60);
  struct Case {
    int32_t loudness;
    bool plays;
    int32_t volume;
  } cases[] = {{10, true, 0}, {9, true, -400}, {5, true, -2000}, {1, true, -3600},
               {14, true, 0}, {0, false, 0},   {-3, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loudness);
    SoundStopAll();
    dev.ClearCalls();
    EXPECT_EQ(SoundPlay3DAt(60, 1.0f, 2.0f, 3.0f, c.loudness, 0), 1);
    EXPECT_EQ(SoundIsPlaying(60), c.plays ? 1 : 0);
    if (!c.plays) continue;
    int32_t volume = 1;
    dev.GetVolume(b, &volume);
    EXPECT_EQ(volume, c.volume);
    ASSERT_FALSE(dev.Calls().empty());
    EXPECT_EQ(dev.Calls()[0].call, SoundCall::Set3DPosition);
    EXPECT_EQ(dev.Calls()[0].value, 0) << "placed at once, not deferred";
    EXPECT_FLOAT_EQ(dev.Calls()[0].place.z, 3.0f);
  }
  // A playing slot is left alone.
  ASSERT_EQ(SoundPlay3D(60, {1, 2, 3}, 10, 1), 1);
  dev.ClearCalls();
  EXPECT_EQ(SoundPlay3D(60, {9, 9, 9}, 10, 1), 1);
  EXPECT_TRUE(dev.Calls().empty());
  // A flat buffer cannot be placed; a slot without one plays nothing.
  SoundSetCreate3DForTest(0);
  Load(61, 1000);
  EXPECT_EQ(SoundPlay3D(61, {}, 10, 0), 0);
  EXPECT_EQ(SoundPlay3D(62, {}, 10, 0), 0);
  EXPECT_EQ(SoundPlay3D(256, {}, 10, 0), 0);
  // Nor does a positioned one take a pan.
  EXPECT_EQ(SoundPlay(60, 0, 0, 1, 0), 0);
}

TEST_F(SoundSystem, TheListenerSetsWhereAPlacedSoundIsHeard) {
  SoundSetCreate3DForTest(1);
  Load(70, 22050);
  // The start-up's listener: looking along z, up along y, a gentle rolloff.
  SoundListenerState l = dev.Listener();
  EXPECT_FLOAT_EQ(l.rolloffFactor, 0.01f);
  EXPECT_FLOAT_EQ(l.front.z, 1.0f);
  EXPECT_FLOAT_EQ(l.top.y, 1.0f);
  ASSERT_EQ(SoundListenerSet({450, 300, -200}, {0, 0, 1}, {0, 1, 0}), 1);
  l = dev.Listener();
  EXPECT_FLOAT_EQ(l.position.x, 450.0f);
  EXPECT_FLOAT_EQ(l.distanceFactor, SoundListenerDistanceFactor);
  EXPECT_FLOAT_EQ(l.rolloffFactor, SoundListenerRolloffFactor);
  // To the right of the listener: louder on the right, as the mixer's rule says.
  ASSERT_EQ(SoundPlay3D(70, {1450, 300, -200}, 10, 1), 1);
  float gl, gr;
  SoundPositionGains(0, {1450, 300, -200}, dev.Listener(), &gl, &gr);
  EXPECT_LT(gl, gr);
  auto [left, right] = Level();
  EXPECT_NEAR(left, kLevel * gl, 2.0);
  EXPECT_NEAR(right, kLevel * gr, 2.0);
  // The listener turned round: the same place is now on the left.
  ASSERT_EQ(SoundListenerSet({450, 300, -200}, {0, 0, -1}, {0, 1, 0}), 1);
  std::tie(left, right) = Level();
  EXPECT_NEAR(left, kLevel * gr, 2.0);
  EXPECT_NEAR(right, kLevel * gl, 2.0);
}

TEST_F(SoundSystem, ALostPlacedBufferIsReloadedAndPlayed) {
  TempDir dir;
  SoundSetCreate3DForTest(1);
  const std::vector<uint8_t> data = Ramp(400);
  WriteFile("hit.wav", WaveFile(WaveShape{}, data));
  ASSERT_EQ(SoundLoadFile("hit.wav", 80, 0, 0), 1);
  dev.LoseBuffer(SoundSlotBuffer(80));
  EXPECT_EQ(SoundPlay3DAt(80, 0, 0, 0, 10, 1), 1);
  EXPECT_EQ(SoundIsPlaying(80), 1);
  SoundStop(80);
  EXPECT_EQ(BufferBytes(dev, 80), data);
  // A refused play of a buffer that is not lost is an error.
  dev.Config().failPlay = 1;
  EXPECT_EQ(SoundPlay3DAt(80, 0, 0, 0, 10, 1), 0);
}

TEST_F(SoundSystem, MemoryCopiesJoinAndPlayJoinedInTheFirstIdleSlot) {
  SoundSetCreate3DForTest(1);
  const std::vector<uint8_t> a = Ramp(100), b(60, 0x40);
  ASSERT_EQ(SoundSlotCreateBuffer(90, 100, 22050, 16, 2, 0, 1), 1);
  ASSERT_EQ(SoundSlotCreateBuffer(91, 60, 22050, 16, 2, 0, 1), 1);
  ASSERT_EQ(SoundSlotFillFromMemory(90, a.data(), 100), 1);
  ASSERT_EQ(SoundSlotFillFromMemory(91, b.data(), 60), 1);
  EXPECT_EQ(SoundSlotFillFromMemory(91, b.data(), 59), 0) << "a memory copy is filled whole";
  std::vector<uint8_t> joined = a;
  joined.insert(joined.end(), b.begin(), b.end());
  // Into a third memory copy, cleared first; too small or missing: refused.
  ASSERT_EQ(SoundSlotCreateBuffer(92, 200, 22050, 16, 2, 0, 1), 1);
  std::memset(SoundSlotView(92)->memoryCopy, 0x77, 200);
  ASSERT_EQ(SoundJoin(90, 91, 92), 1);
  const uint8_t* t = SoundSlotView(92)->memoryCopy;
  EXPECT_EQ(std::vector<uint8_t>(t, t + 160), joined);
  EXPECT_EQ(std::count(t + 160, t + 200, 0), 40);
  ASSERT_EQ(SoundSlotCreateBuffer(93, 150, 22050, 16, 2, 0, 1), 1);
  EXPECT_EQ(SoundJoin(90, 91, 93), 0);
  EXPECT_EQ(SoundJoin(90, 94, 92), 0);
  // A memory copy into a buffer: cleared, then filled from its start.
  ASSERT_EQ(SoundSlotCreateStream(251, 400, 0, 0), 1);
  ASSERT_EQ(SoundSlotFillFromMemory(251, std::vector<uint8_t>(400, 0x11).data(), 400), 1);
  ASSERT_EQ(SoundSlotFillFromSlot(92, 251), 1);
  std::vector<uint8_t> want(400, 0);
  std::copy(joined.begin(), joined.end(), want.begin());
  EXPECT_EQ(BufferBytes(dev, 251), want);
  EXPECT_EQ(SoundSlotFillFromSlot(251, 92), 0) << "the source needs a memory copy, the target a buffer";

  // Joined play: the first idle of 251..254 with a buffer.
  ASSERT_EQ(SoundSlotCreateStream(252, 400, 0, 0), 1);
  ASSERT_EQ(SoundPlay3D(251, {}, 10, 1), 1);  // busy
  ASSERT_EQ(SoundPlayJoinedAt(90, 91, 0, 0, 0, 10, 0), 1);
  EXPECT_EQ(SoundIsPlaying(252), 1);
  EXPECT_EQ(BufferBytes(dev, 252), want);
  EXPECT_EQ(SoundPlayJoined(90, 91, {}, 10, 0), 0) << "none idle: 253 and 254 hold no buffer";
  SoundStopAll();
  EXPECT_EQ(SoundPlayJoined(90, 94, {}, 10, 0), 0) << "94 holds no memory copy";
}

TEST_F(SoundSystem, PlainAndExtendedPlaysAreThePlaysTheyStandFor) {
  Load(3, 22050);
  gOptions.effectsLevel = 2;
  ASSERT_EQ(SoundPlayPlain(3, 1), 1);
  int32_t pan = 1, volume = 1;
  dev.GetPan(SoundSlotBuffer(3), &pan);
  dev.GetVolume(SoundSlotBuffer(3), &volume);
  EXPECT_EQ(pan, 0);
  EXPECT_EQ(volume, 2 - 2 * 600) << "the level given as the volume, then the level's own step";
  uint32_t status = 0;
  dev.GetStatus(SoundSlotBuffer(3), &status);
  EXPECT_EQ(status & kSoundStatusLooping, 0u);
  ASSERT_EQ(SoundPlayAtEx(3, 900, 700, 0, 1, 1, 12345), 1);
  dev.GetPan(SoundSlotBuffer(3), &pan);
  EXPECT_EQ(pan, 1800);
}

// Rows of every kind: decoded, stream and RIFF/WAVE, flat or positioned,
// buffer or memory copy. Buffers made after the table are positioned.
TEST_F(SoundSystem, LoadAllMakesEachKindOfRowAsItSays) {
  TempDir dir;
  std::vector<uint8_t> mono;
  for (int i = 0; i < 8; ++i) mpegtest::Append(mono, mpegtest::Frame(mpegtest::Header(1, 2, 8, 0, 3)));
  WriteWac("hit.wac", mono);
  WriteFile("tone.wav", WaveFile(WaveShape{}, Ramp(100)));
  const SoundTableRow rows[] = {
      {1, 1, "hit.wac", 0, 0, 0, 0}, {2, 1, "hit.wac", 0, 1, 0, 1}, {3, 0, "stream", 0, 1, 1, 0},
      {4, 0, "tone.wav", 0, 0, 0, 0}, {5, 0, "tone.wav", 0, 0, 0, 1}, {6, 0, "", 0, 0, 0, 0},
      {7, 0, "missing.wav", 0, 0, 0, 0},
  };
  SoundTableSetForTest(rows, 7);
  EXPECT_EQ(SoundLoadAll(), 0) << "the missing file";
  EXPECT_NE(SoundSlotBuffer(1), 0u);
  EXPECT_EQ(SoundSlotView(1)->buffer3d, 0u);
  EXPECT_NE(SoundSlotView(2)->memoryCopy, nullptr);
  EXPECT_EQ(SoundSlotView(2)->sound.pcm, SoundSlotView(1)->sound.pcm);
  EXPECT_EQ(SoundSlotView(3)->buffer3d, SoundSlotBuffer(3));
  EXPECT_EQ(SoundSlotView(3)->byteSize, SoundStreamBytes);
  EXPECT_EQ(BufferBytes(dev, 4), Ramp(100));
  EXPECT_EQ(SoundSlotView(4)->buffer3d, 0u);
  EXPECT_NE(SoundSlotView(5)->memoryCopy, nullptr);
  EXPECT_EQ(SoundSlotBuffer(6), 0u);
  ASSERT_EQ(SoundLoadWave("tone.wav", 8, 0, 0), 1);
  EXPECT_EQ(SoundSlotView(8)->buffer3d, SoundSlotBuffer(8));
}

TEST_F(SoundSystem, ShutdownReleasesEveryBufferAndMemoryCopy) {
  Load(1, 100);
  ASSERT_EQ(SoundSlotCreateBuffer(2, 100, 22050, 16, 2, 0, 1), 1);
  SoundPlay(1, 0, 0, 0, 1);
  const SoundBufferId b = SoundSlotBuffer(1);
  SoundShutdown();
  SoundBufferDesc d;
  EXPECT_EQ(dev.GetBufferDesc(b, &d), 0) << "released on the device";
  EXPECT_EQ(dev.PlayingCount(), 0);
  EXPECT_EQ(SoundSlotView(2)->memoryCopy, nullptr);
  EXPECT_EQ(SoundIsOk(), 0);
  EXPECT_EQ(dev.HasOutput(), 0);
  EXPECT_EQ(SoundPlay3D(1, {}, 10, 0), 1) << "silent from now on";
}

}  // namespace
