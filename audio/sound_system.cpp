/*
 * Loads a fixed table of sound files into numbered slots and plays them through the platform sound
 * device. SoundInit opens the device, then SoundLoadAll decodes each table row to PCM and copies
 * it into a device buffer of the slot named by the row's id. Play and stop calls work on those
 * buffers by slot number. All of them share one file-wide state, whose ok flag turns playback into
 * a quiet success when no device was opened. SoundShutdown stops and releases everything while the
 * device is still held.
 */
#include "audio/sound_system.h"

#include <cstring>

#include "audio/sound_system_testing.h"
#include "core/numeric.h"
#include "core/tunables.h"
#include "platform/sound.h"

namespace {

// The id is the slot index, so it must be unique and below SoundSlotCount. It also picks the
// option that governs the sound: effects below 200, music from 200 up. Row order matters too: row
// 0 loads first so its music can play during the rest, and a path seen twice is decoded only at
// its first row. Ids absent here leave empty slots, which SoundPlay accepts without making a
// sound.
constexpr SoundTableRow kTable[SoundTableRowCount] = {
    {200, "RES\\WAVE\\MUSIC_P1.WAC", 1},
    {0, "RES\\WAVE\\effects\\BallWall0.wac", 0},
    {1, "RES\\WAVE\\effects\\BallWall1.wac", 0},
    {2, "RES\\WAVE\\effects\\Bonus0.wac", 0},
    {3, "RES\\WAVE\\effects\\Bonus1.wac", 0},
    {4, "RES\\WAVE\\effects\\Displays_beginning.wac", 0},
    {5, "RES\\WAVE\\effects\\EnemyHit0.wac", 0},
    {6, "RES\\WAVE\\effects\\EnemyHit0.wac", 0},
    {7, "RES\\WAVE\\effects\\EnemyHit1.wac", 0},
    {8, "RES\\WAVE\\effects\\EnemyHit1.wac", 0},
    {9, "RES\\WAVE\\effects\\EnemyHit2.wac", 0},
    {10, "RES\\WAVE\\effects\\EnemyHit2.wac", 0},
    {11, "RES\\WAVE\\effects\\EnemyKamikadze.wac", 0},
    {12, "RES\\WAVE\\effects\\EnemyShot1.wac", 0},
    {13, "RES\\WAVE\\effects\\EnemyShot1.wac", 0},
    {14, "RES\\WAVE\\effects\\EnemyShot2.wac", 0},
    {15, "RES\\WAVE\\effects\\EnemyShot2.wac", 0},
    {16, "RES\\WAVE\\effects\\EnemyShot3.wac", 0},
    {17, "RES\\WAVE\\effects\\EnemyShot3.wac", 0},
    {20, "RES\\WAVE\\effects\\Laser_beam.wac", 0},
    {21, "RES\\WAVE\\effects\\MainMissionBeginning.wac", 0},
    {23, "RES\\WAVE\\effects\\MenuClick.wac", 0},
    {24, "RES\\WAVE\\effects\\MenuWrong.wac", 0},
    {25, "RES\\WAVE\\effects\\MonsterExplosion.wac", 0},
    {26, "RES\\WAVE\\effects\\MonsterExplosion1.wac", 0},
    {27, "RES\\WAVE\\effects\\PaddleAlarm.wac", 0},
    {28, "RES\\WAVE\\effects\\PaddleHit.wac", 0},
    {29, "RES\\WAVE\\effects\\PaddleMagnet.wac", 0},
    {30, "RES\\WAVE\\effects\\PaddleMagnetOff.wac", 0},
    {31, "RES\\WAVE\\effects\\PaddleShot.wac", 0},
    {32, "RES\\WAVE\\effects\\Rocket.wac", 0},
    {33, "RES\\WAVE\\effects\\SlowDown.wac", 0},
    {34, "RES\\WAVE\\effects\\SpeedUp.wac", 0},
    {50, "RES\\WAVE\\effects\\Menu.wac", 0},
    {100, "RES\\WAVE\\speach\\Area Cleared.wac", 0},
    {101, "RES\\WAVE\\speach\\Extra life.wac", 0},
    {102, "RES\\WAVE\\speach\\Fireball.wac", 0},
    {103, "RES\\WAVE\\speach\\Freeze.wac", 0},
    {104, "RES\\WAVE\\speach\\Game Over.wac", 0},
    {105, "RES\\WAVE\\speach\\Orbelin male.wac", 0},
    {106, "RES\\WAVE\\speach\\Laser Cannon.wac", 0},
    {107, "RES\\WAVE\\speach\\Level complete.wac", 0},
    {108, "RES\\WAVE\\speach\\Mission complete.wac", 0},
    {109, "RES\\WAVE\\speach\\multiball.wac", 0},
    {110, "RES\\WAVE\\speach\\Puddle Magnet.wac", 0},
    {111, "RES\\WAVE\\speach\\Puddle Repair.wac", 0},
    {112, "RES\\WAVE\\speach\\Rockets.wac", 0},
    {113, "RES\\WAVE\\speach\\Safety bumper.wac", 0},
    {114, "RES\\WAVE\\speach\\Slow down.wac", 0},
    {115, "RES\\WAVE\\speach\\Speed up.wac", 0},
    {116, "RES\\WAVE\\speach\\Super Multi ball.wac", 0},
    {117, "RES\\WAVE\\speach\\You won.wac", 0},
    {118, "RES\\WAVE\\speach\\Explode.wac", 0},
    {201, "RES\\WAVE\\effects\\MenuAmbient.wac", 1},
};

// Subtracted from the volume once per level, so level 0 is loudest and level 8 takes off 4800.
// From kSilentLevel up the sound is not started at all.
constexpr int32_t kVolumeStep = 600;  // per option level
constexpr int32_t kSilentLevel = 9;
constexpr float kListenerRolloff = 0.01f;
// The UI sound point, where the in-game music starts while the rest loads.
constexpr float kUiX = 510.0f, kUiY = 500.0f;

// Used until a reader is set with SoundSetOptionsReader.
constexpr SoundOptions kDefaultOptions{1, 1, 1, 1};
constexpr SoundTunables kDefaultTunables{0.02f, 4.0f, 0.01f, 900, 600};

// One sound held twice: decoded PCM in memory and a copy in a device buffer. A buffer of 0 means
// the slot has nothing to play.
struct SoundSlot {
  SoundBufferId buffer;
  PcmSound sound;
  // Only a slot with -1 here may free its PCM; freeing through a borrower would release the same
  // memory twice.
  int32_t sharedFrom = -1;  // slot whose PCM this one borrows, or -1 (owns it)
  int32_t decodedWhole = 0;  // the decode reached the end of the stream
  // byteSize is the length given to the device, which can be shorter than the PCM after trimming
  // to whole frames.
  uint32_t stereo, rate, byteSize;
};

struct SoundState {
  SoundDevice* device = nullptr;
  // Set once the device has opened, and cleared at shutdown.
  int ok = 0;
  SoundSlot slots[SoundSlotCount];
  SoundOptions (*optionsReader)() = nullptr;
  void (*loadingTick)() = nullptr;
};

SoundState g;
SoundTunables gTunables = kDefaultTunables;

// Forgets buffer ids without releasing them and PCM without freeing it, so both must be dealt with
// before this call.
void ClearSlots() {
  for (SoundSlot& s : g.slots) s = SoundSlot{};
}

void FreeSounds() {
  for (SoundSlot& s : g.slots) {
    if (s.sharedFrom < 0) PcmSoundFree(&s.sound);
    s.sound = PcmSound{};
    s.sharedFrom = -1;
  }
}

// Read afresh on every play, so a changed option affects the next sound started, not one already
// playing.
SoundOptions Options() { return g.optionsReader ? g.optionsReader() : kDefaultOptions; }

// Takes 64 bits so that a difference of two 32-bit values can be clamped before it is narrowed.
int32_t ClampI64(int64_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : int32_t(v); }

// A failed status query counts as not playing. The buffer test comes first, so an empty slot never
// touches the device pointer.
bool Playing(const SoundSlot& s) {
  uint32_t status = 0;
  return s.buffer && g.device->GetStatus(s.buffer, &status) && (status & kSoundStatusPlaying);
}

// The earlier row of the table that names the same file, or -1.
int EarlierRowWithPath(int row) {
  // Searching from the top yields the first row with the path, which is the one that owns the PCM,
  // so a borrower never borrows from another borrower.
  for (int r = 0; r < row; ++r)
    if (std::strcmp(kTable[r].path, kTable[row].path) == 0) return r;
  return -1;
}

}  // namespace

const SoundTunables& SoundTunablesView() { return gTunables; }
SoundTunables& SoundTunablesStateForTest() { return gTunables; }
void SoundTunablesInit() { gTunables = kDefaultTunables; }

// Passes the addresses of the fields of gTunables, so SoundTunablesInit resets the values in place
// rather than replacing the object.
void SoundTunablesRegister() {
  TunableAddFloat("SoundScale", &gTunables.SoundScale, 0.0f, 100.0f);
  TunableAddFloat("SoundPanoScale", &gTunables.SoundPanoScale, 0.0f, 100.0f);
  TunableAddFloat("SoundVolumeScale", &gTunables.SoundVolumeScale, 0.0f, 100.0f);
  TunableAddFloat("SoundVolumeScale", &gTunables.SoundVolumeScale, 0.0f, 100.0f);
  TunableAddInt("SoundScaleSizeX", &gTunables.fieldWidth, 1, 10000);
  TunableAddInt("SoundScaleSizeX", &gTunables.fieldHeight, 1, 10000);
}

void SoundSetOptionsReader(SoundOptions (*reader)()) { g.optionsReader = reader; }
void SoundSetLoadingTickHook(void (*hook)()) { g.loadingTick = hook; }

const SoundTableRow* SoundTable() { return kTable; }

int SoundInit() {
  g.device = SoundDeviceGet();
  g.ok = 0;
  if (!g.device || !g.device->Open()) return 0;
  // Records only that the device opened. If the listener setup below fails, the function returns 0
  // but SoundShutdown still closes the device.
  g.ok = 1;
  if (!g.device->SetListenerRolloffFactor(kListenerRolloff, 1) ||
      !g.device->SetListenerOrientation({0, 0, 1}, {0, 1, 0}, 1) || !g.device->CommitDeferred())
    return 0;
  for (SoundSlot& s : g.slots) s.buffer = 0;
  g.device->SetPrimaryFormat(22050, 2, 16);
  return 1;
}

int SoundSlotFillFromMemory(uint32_t slot, const void* src, uint32_t size) {
  if (slot >= uint32_t(SoundSlotCount) || !g.device) return 0;
  SoundSlot& s = g.slots[slot];
  if (!s.buffer || !src) return 0;
  SoundLockRegions r;
  if (!g.device->Lock(s.buffer, 0, size, &r)) return 0;
  // The sum is taken in 64 bits so two large regions cannot wrap round and pass the test. The
  // buffer is unlocked before giving up.
  if (uint64_t(r.firstBytes) + r.secondBytes > size) {
    g.device->Unlock(s.buffer, r);
    return 0;
  }
  const uint8_t* from = static_cast<const uint8_t*>(src);
  if (r.firstBytes) std::memcpy(r.first, from, r.firstBytes);
  // The lock may come back as two regions; the second continues the source where the first ended.
  if (r.secondBytes) std::memcpy(r.second, from + r.firstBytes, r.secondBytes);
  return g.device->Unlock(s.buffer, r);
}

// Replaces the slot's device buffer with one made for this sound. A failure after the old buffer
// is released leaves the slot either empty or with an unfilled buffer.
int SoundSlotLoadPcm(const PcmSound* sound, uint32_t slot) {
  if (slot >= uint32_t(SoundSlotCount) || !sound || !sound->pcm || sound->byteSize == 0) return 0;
  if (!g.ok) return 0;
  SoundSlot& s = g.slots[slot];
  const uint32_t stereo = sound->channels > 1 ? 1 : 0;
  // Bytes per frame of 16-bit samples. A stereo sound of 4610 bytes is cut to 4608, while a mono
  // one keeps all 4610.
  const uint32_t align = stereo ? 4 : 2;
  // The size estimate is a whole count of samples, not of frames: a stereo
  // sound may end on half a frame, which the device cannot hold.
  const uint32_t bytes = sound->byteSize - sound->byteSize % align;
  if (bytes == 0 || sound->rate <= 0) return 0;
  s.stereo = stereo;
  s.rate = uint32_t(sound->rate);
  s.byteSize = bytes;
  if (s.buffer) {
    g.device->ReleaseBuffer(s.buffer);
    s.buffer = 0;
  }
  SoundBufferDesc desc;
  desc.channels = stereo ? 2 : 1;
  desc.rate = uint32_t(sound->rate);
  desc.bytes = bytes;
  s.buffer = g.device->CreateBuffer(desc);
  if (!s.buffer) return 0;
  return SoundSlotFillFromMemory(slot, sound->pcm, bytes);
}

// A failed row makes the result 0 but does not stop the loop, and a partly decoded sound is still
// offered to the device. Without an open device the files are decoded all the same and the result
// is 0.
int SoundLoadAll() {
  int result = 1;
  for (int row = 0; row < SoundTableRowCount; ++row) {
    const SoundTableRow& t = kTable[row];
    if (!t.path || !t.path[0] || t.id < 0 || t.id >= SoundSlotCount) continue;
    if (g.loadingTick) g.loadingTick();
    SoundSlot& s = g.slots[t.id];
    // Makes a repeated load possible: owned PCM is freed, borrowed PCM is just dropped. The
    // owner's row comes before its borrowers, so they copy the fresh pointer. Slot 6, for example,
    // borrows from slot 5.
    if (s.sharedFrom < 0) PcmSoundFree(&s.sound);
    s.sound = PcmSound{};
    s.sharedFrom = -1;
    const int earlier = EarlierRowWithPath(row);
    if (earlier >= 0) {
      // The same file decodes to the same sound: borrow it.
      const SoundSlot& from = g.slots[kTable[earlier].id];
      s.sound = from.sound;
      s.sharedFrom = kTable[earlier].id;
      s.decodedWhole = from.decodedWhole;
    } else {
      s.decodedWhole = WacLoad(t.path, &s.sound, 0);
    }
    if (!s.decodedWhole) result = 0;
    if (!SoundSlotLoadPcm(&s.sound, uint32_t(t.id))) result = 0;
    // Row 0 has this id, so the looping music starts before the next file is decoded.
    if (t.id == 200) SoundPlayAt(200, kUiX, kUiY, 0.0f, 0, 1);
  }
  return result;
}

// Returns 0 only for a bad slot or a device failure; a muted, empty or already playing sound
// counts as success.
int SoundPlay(uint32_t slot, int32_t pan, int32_t volume, int32_t restart, int32_t loop) {
  if (!g.ok) return 1;
  if (slot >= uint32_t(SoundSlotCount)) return 0;
  const SoundOptions o = Options();
  int32_t level;
  if (slot < 200) {
    if (!o.effectsOn || o.effectsLevel >= kSilentLevel) return 1;
    // One announcement at a time; a new one never cuts an old one short.
    if (slot >= 100 && slot <= 120)
      for (uint32_t k = 100; k <= 119; ++k)
        if (SoundIsPlaying(k)) return 1;
    level = o.effectsLevel;
  } else {
    if (!o.musicOn || o.musicLevel >= kSilentLevel) return 1;
    level = o.musicLevel;
  }
  pan = ClampI64(pan, kSoundPanLeft, kSoundPanRight);
  // With volume -2 and level 1 this asks for -602, then clamps to the device's range. The 64-bit
  // subtraction keeps a very low volume from overflowing.
  volume = ClampI64(int64_t(volume) - int64_t(level) * kVolumeStep, kSoundVolumeMin, kSoundVolumeMax);
  const SoundSlot& s = g.slots[slot];
  if (!s.buffer) return 1;
  uint32_t status = 0;
  if (!g.device->GetStatus(s.buffer, &status)) return 0;
  const int doLoop = loop ? 1 : 0;
  // A sound already playing without restart is left alone, keeping its old pan, volume and loop
  // setting.
  if (!(status & kSoundStatusPlaying)) {
    if (!g.device->SetPan(s.buffer, pan) || !g.device->SetVolume(s.buffer, volume) ||
        !g.device->Play(s.buffer, doLoop))
      return 0;
  } else if (restart) {
    if (!g.device->Stop(s.buffer) || !g.device->SetPosition(s.buffer, 0) || !g.device->SetPan(s.buffer, pan) ||
        !g.device->SetVolume(s.buffer, volume) || !g.device->Play(s.buffer, doLoop))
      return 0;
  }
  return 1;
}

// Turns a field position into pan and volume. With the default tunables, x 510 gives (510 - 450) *
// 4 = 240, and y 500 gives -0.01 * (700 - 500), about -2. Beyond y 700 the volume would turn
// positive and is held at 0. The unnamed third coordinate has no effect.
int SoundPlayAt(uint32_t slot, float x, float y, float, int32_t restart, int32_t loop) {
  if (slot >= uint32_t(SoundSlotCount)) return 0;
  const SoundTunables& t = gTunables;
  const float pan = (x - float(t.fieldWidth / 2)) * t.SoundPanoScale;
  float volume = -t.SoundVolumeScale * (float(int64_t(t.fieldHeight) + 100) - y);
  if (volume > 0.0f) volume = 0.0f;
  return SoundPlay(slot, SaturateToInt32(pan), SaturateToInt32(volume), restart, loop);
}

int SoundStop(uint32_t slot) {
  if (!g.ok) return 1;
  if (slot >= uint32_t(SoundSlotCount)) return 0;
  const SoundSlot& s = g.slots[slot];
  if (!s.buffer) return 1;
  uint32_t status = 0;
  if (!g.device->GetStatus(s.buffer, &status)) return 0;
  if (!(status & kSoundStatusPlaying)) return 1;
  // Rewinds as well, so the next play starts from the beginning.
  return g.device->Stop(s.buffer) && g.device->SetPosition(s.buffer, 0) ? 1 : 0;
}

int SoundIsPlaying(uint32_t slot) {
  if (!g.ok || slot >= uint32_t(SoundSlotCount)) return 0;
  return Playing(g.slots[slot]) ? 1 : 0;
}

// Stops without rewinding, unlike SoundStop, and gives up at the first buffer that fails to stop.
int SoundStopAll() {
  if (!g.ok) return 1;
  for (uint32_t k = 0; k < uint32_t(SoundSlotCount); ++k)
    if (Playing(g.slots[k]) && !g.device->Stop(g.slots[k].buffer)) return 0;
  return 1;
}

// The order matters: SoundStopAll does nothing once ok is 0, the buffers must be released before
// ClearSlots wipes their ids, and Close needs the device pointer. The options reader and loading
// hook stay set.
void SoundShutdown() {
  SoundStopAll();
  if (g.device)
    for (SoundSlot& s : g.slots)
      if (s.buffer) g.device->ReleaseBuffer(s.buffer);
  FreeSounds();
  ClearSlots();
  if (g.ok) g.device->Close();
  g.ok = 0;
  g.device = nullptr;
}

uint32_t SoundSlotBuffer(uint32_t slot) { return slot < uint32_t(SoundSlotCount) ? g.slots[slot].buffer : 0; }

// Points into the slot itself, so a later load or shutdown changes what the caller sees.
const PcmSound* SoundSlotSound(uint32_t slot) {
  return slot < uint32_t(SoundSlotCount) ? &g.slots[slot].sound : nullptr;
}

int SoundIsOk() { return g.ok; }

// Returns the state to its start without calling the device: nothing is stopped, released or
// closed here. Unlike SoundShutdown it also drops both hooks. The tunables keep their values.
void SoundSystemReset() {
  FreeSounds();
  ClearSlots();
  g.device = nullptr;
  g.ok = 0;
  g.optionsReader = nullptr;
  g.loadingTick = nullptr;
}
