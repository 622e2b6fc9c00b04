/*
 * Keeps a fixed set of sound slots, each with decoded samples, a device buffer or a plain memory
 * copy, and plays them through the platform's sound device. SoundInit opens the device and comes
 * first, since buffers are refused until it has. SoundLoadAll then walks the sound table, decoding
 * or reading each file and passing its samples through CreateBuffer and FillRegions into the slot.
 * The play calls turn positions, loudness and the player's options into the pan and volume of a
 * slot's buffer. All of them share the one state g, and SoundShutdown or SoundSystemReset empties
 * it.
 */
#include "audio/sound_system.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "audio/sound_system_testing.h"
#include "core/memory.h"
#include "core/numeric.h"
#include "core/tunables.h"
#include "platform/sound.h"

namespace {

// A row is tied to its slot by its id, not by its place in the table, but rows load in table
// order, so the music row stands first to be heard while the rest load. Several files appear
// twice, such as the one for 5 and 6; the later row then borrows the samples decoded for the
// earlier one.
constexpr SoundTableRow kTable[SoundTableRowCount] = {
    {200, 1, "RES\\WAVE\\MUSIC_P1.WAC", 1, 0, 0, 0},
    {0, 1, "RES\\WAVE\\effects\\BallWall0.wac", 0, 0, 0, 0},
    {1, 1, "RES\\WAVE\\effects\\BallWall1.wac", 0, 0, 0, 0},
    {2, 1, "RES\\WAVE\\effects\\Bonus0.wac", 0, 0, 0, 0},
    {3, 1, "RES\\WAVE\\effects\\Bonus1.wac", 0, 0, 0, 0},
    {4, 1, "RES\\WAVE\\effects\\Displays_beginning.wac", 0, 0, 0, 0},
    {5, 1, "RES\\WAVE\\effects\\EnemyHit0.wac", 0, 0, 0, 0},
    {6, 1, "RES\\WAVE\\effects\\EnemyHit0.wac", 0, 0, 0, 0},
    {7, 1, "RES\\WAVE\\effects\\EnemyHit1.wac", 0, 0, 0, 0},
    {8, 1, "RES\\WAVE\\effects\\EnemyHit1.wac", 0, 0, 0, 0},
    {9, 1, "RES\\WAVE\\effects\\EnemyHit2.wac", 0, 0, 0, 0},
    {10, 1, "RES\\WAVE\\effects\\EnemyHit2.wac", 0, 0, 0, 0},
    {11, 1, "RES\\WAVE\\effects\\EnemyKamikadze.wac", 0, 0, 0, 0},
    {12, 1, "RES\\WAVE\\effects\\EnemyShot1.wac", 0, 0, 0, 0},
    {13, 1, "RES\\WAVE\\effects\\EnemyShot1.wac", 0, 0, 0, 0},
    {14, 1, "RES\\WAVE\\effects\\EnemyShot2.wac", 0, 0, 0, 0},
    {15, 1, "RES\\WAVE\\effects\\EnemyShot2.wac", 0, 0, 0, 0},
    {16, 1, "RES\\WAVE\\effects\\EnemyShot3.wac", 0, 0, 0, 0},
    {17, 1, "RES\\WAVE\\effects\\EnemyShot3.wac", 0, 0, 0, 0},
    {20, 1, "RES\\WAVE\\effects\\Laser_beam.wac", 0, 0, 0, 0},
    {21, 1, "RES\\WAVE\\effects\\MainMissionBeginning.wac", 0, 0, 0, 0},
    {23, 1, "RES\\WAVE\\effects\\MenuClick.wac", 0, 0, 0, 0},
    {24, 1, "RES\\WAVE\\effects\\MenuWrong.wac", 0, 0, 0, 0},
    {25, 1, "RES\\WAVE\\effects\\MonsterExplosion.wac", 0, 0, 0, 0},
    {26, 1, "RES\\WAVE\\effects\\MonsterExplosion1.wac", 0, 0, 0, 0},
    {27, 1, "RES\\WAVE\\effects\\PaddleAlarm.wac", 0, 0, 0, 0},
    {28, 1, "RES\\WAVE\\effects\\PaddleHit.wac", 0, 0, 0, 0},
    {29, 1, "RES\\WAVE\\effects\\PaddleMagnet.wac", 0, 0, 0, 0},
    {30, 1, "RES\\WAVE\\effects\\PaddleMagnetOff.wac", 0, 0, 0, 0},
    {31, 1, "RES\\WAVE\\effects\\PaddleShot.wac", 0, 0, 0, 0},
    {32, 1, "RES\\WAVE\\effects\\Rocket.wac", 0, 0, 0, 0},
    {33, 1, "RES\\WAVE\\effects\\SlowDown.wac", 0, 0, 0, 0},
    {34, 1, "RES\\WAVE\\effects\\SpeedUp.wac", 0, 0, 0, 0},
    {50, 1, "RES\\WAVE\\effects\\Menu.wac", 0, 0, 0, 0},
    {100, 1, "RES\\WAVE\\speach\\Area Cleared.wac", 0, 0, 0, 0},
    {101, 1, "RES\\WAVE\\speach\\Extra life.wac", 0, 0, 0, 0},
    {102, 1, "RES\\WAVE\\speach\\Fireball.wac", 0, 0, 0, 0},
    {103, 1, "RES\\WAVE\\speach\\Freeze.wac", 0, 0, 0, 0},
    {104, 1, "RES\\WAVE\\speach\\Game Over.wac", 0, 0, 0, 0},
    {105, 1, "RES\\WAVE\\speach\\Orbelin male.wac", 0, 0, 0, 0},
    {106, 1, "RES\\WAVE\\speach\\Laser Cannon.wac", 0, 0, 0, 0},
    {107, 1, "RES\\WAVE\\speach\\Level complete.wac", 0, 0, 0, 0},
    {108, 1, "RES\\WAVE\\speach\\Mission complete.wac", 0, 0, 0, 0},
    {109, 1, "RES\\WAVE\\speach\\multiball.wac", 0, 0, 0, 0},
    {110, 1, "RES\\WAVE\\speach\\Puddle Magnet.wac", 0, 0, 0, 0},
    {111, 1, "RES\\WAVE\\speach\\Puddle Repair.wac", 0, 0, 0, 0},
    {112, 1, "RES\\WAVE\\speach\\Rockets.wac", 0, 0, 0, 0},
    {113, 1, "RES\\WAVE\\speach\\Safety bumper.wac", 0, 0, 0, 0},
    {114, 1, "RES\\WAVE\\speach\\Slow down.wac", 0, 0, 0, 0},
    {115, 1, "RES\\WAVE\\speach\\Speed up.wac", 0, 0, 0, 0},
    {116, 1, "RES\\WAVE\\speach\\Super Multi ball.wac", 0, 0, 0, 0},
    {117, 1, "RES\\WAVE\\speach\\You won.wac", 0, 0, 0, 0},
    {118, 1, "RES\\WAVE\\speach\\Explode.wac", 0, 0, 0, 0},
    {201, 1, "RES\\WAVE\\effects\\MenuAmbient.wac", 1, 0, 0, 0},
};

// Option levels count downwards in loudness: level 0 leaves the volume alone, level 2 lowers it by
// 1200.
constexpr int32_t kVolumeStep = 600;    // per option level
constexpr int32_t kVolumeStep3D = 400;  // per loudness step below the full 10
constexpr int32_t kLoudnessFull = 10;
// From this level up SoundPlay starts nothing at all instead of playing very quietly.
constexpr int32_t kSilentLevel = 9;
constexpr float kListenerRolloff = 0.01f;
constexpr uint32_t kStreamRate = 22050;
// The UI sound point, where the in-game music starts while the rest loads.
constexpr float kUiX = 510.0f, kUiY = 500.0f;

// In force until an options reader is set. The level of 1 already takes one kVolumeStep off each
// sound that goes through SoundPlay.
constexpr SoundOptions kDefaultOptions{1, 1, 1, 1};
constexpr SoundTunables kDefaultTunables{0.02f, 4.0f, 0.01f, 900, 600};

struct SlotState {
  SoundSlot s{};
  // A borrowed sound has the same pcm pointer as its owner, so only a slot with -1 here may free
  // it.
  int32_t sharedFrom = -1;   // slot whose PCM this one borrows, or -1 (owns it)
  int32_t decodedWhole = 0;  // the decode reached the end of the stream
};

// The device pointer and ok are separate: SoundInit can find a device that fails to open, which
// leaves device set and ok at 0. Device calls therefore have to be guarded by ok, or by a slot's
// nonzero buffer handle.
struct SoundState {
  SoundDevice* device = nullptr;
  int ok = 0;
  SlotState slots[SoundSlotCount];
  SlotState scratch;  // where a joined sound is put together
  // Where each slot's RIFF/WAVE file came from, for a restore.
  char paths[SoundSlotCount][SoundPathSize] = {};
  // Buffers are made positioned unless the table row being loaded says not.
  int createWith3d = 1;
  const SoundTableRow* table = kTable;
  int tableRows = SoundTableRowCount;
  SoundOptions (*optionsReader)() = nullptr;
  void (*loadingTick)() = nullptr;
};

SoundState g;
SoundTunables gTunables = kDefaultTunables;

// buffer3d is the same handle as buffer, so it is released once and both fields are cleared
// together. Without a device the handle is only forgotten.
void ReleaseBuffer(SoundSlot& s) {
  if (s.buffer && g.device) g.device->ReleaseBuffer(s.buffer);
  s.buffer = s.buffer3d = 0;
}

// Resetting the whole state last also drops a buffer handle that was not released, and puts
// sharedFrom back to -1, so freeing the slot a second time finds nothing left to give back.
void FreeSlot(SlotState& st, bool releaseBuffer) {
  if (st.sharedFrom < 0) PcmSoundFree(&st.s.sound);
  MemFree(st.s.memoryCopy);
  if (releaseBuffer) ReleaseBuffer(st.s);
  st = SlotState{};
}

// Everything the slots hold; device buffers only when asked (a reset leaves
// a device that may be gone alone).
void FreeAll(bool releaseBuffers) {
  // An owner may be freed before its borrowers; they only drop their pointers and never read the
  // samples here.
  for (SlotState& st : g.slots) FreeSlot(st, releaseBuffers);
  FreeSlot(g.scratch, releaseBuffers);
  std::memset(g.paths, 0, sizeof g.paths);
}

SoundOptions Options() { return g.optionsReader ? g.optionsReader() : kDefaultOptions; }

// Takes 64 bits so that callers can subtract first and clamp afterwards. A volume near the lowest
// int32_t less 8 * 600 would overflow in 32 bits.
int32_t ClampI64(int64_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : int32_t(v); }

// The buffer is tested before the device is touched, so an empty slot counts as not playing even
// when there is no device.
bool Playing(const SoundSlot& s) {
  uint32_t status = 0;
  return s.buffer && g.device->GetStatus(s.buffer, &status) && (status & kSoundStatusPlaying);
}

// The earlier row of the table that names the same file, or -1.
int EarlierRowWithPath(int row) {
  // The search runs from the top, so the match is the first row with that path. That row has no
  // earlier one to borrow from and owns what it decoded, which keeps borrowing one step deep.
  for (int r = 0; r < row; ++r)
    if (g.table[r].path && std::strcmp(g.table[r].path, g.table[row].path) == 0) return r;
  return -1;
}

// A slot's own buffer given back by the platform, or its memory copy, which
// the platform never takes.
bool Restore(const SoundSlot& s, int32_t memoryCopy) {
  if (memoryCopy) return s.memoryCopy != nullptr;
  return s.buffer && g.device->Restore(s.buffer);
}

// Makes the slot's storage and leaves the filling to the caller. What the slot held before is
// given up once the format is accepted, so a later failure leaves it with neither buffer nor
// memory copy, though rate and byteSize already describe the new sound.
int CreateBuffer(SoundSlot& s, uint32_t byteSize, uint32_t rate, uint16_t bits, uint16_t blockAlign, uint32_t stereo,
                 int32_t memoryCopy) {
  if (!g.ok) return 0;
  // A memory copy ends up in a buffer (joined, or copied into one), so it
  // must hold what a buffer could.
  const int channels = stereo ? 2 : 1;
  // The block size must agree with the format: 16-bit stereo needs 2 * 16 / 8 = 4, and 8-bit mono
  // needs 1.
  if ((bits != 8 && bits != 16) || blockAlign != channels * bits / 8 || rate == 0 || byteSize == 0) return 0;
  s.stereo = stereo ? 1 : 0;
  s.rate = rate;
  s.byteSize = byteSize;
  // A slot holds a buffer or a memory copy, never both.
  ReleaseBuffer(s);
  MemFree(s.memoryCopy);
  s.memoryCopy = nullptr;
  if (memoryCopy) {
    s.memoryCopy = static_cast<uint8_t*>(MemAlloc(byteSize));
    if (!s.memoryCopy) return 0;
    std::memset(s.memoryCopy, 0, byteSize);
    return 1;
  }
  SoundBufferDesc desc;
  desc.channels = channels;
  desc.rate = rate;
  desc.bytes = byteSize;
  desc.bits = bits;
  desc.control3d = g.createWith3d;
  s.buffer = g.device->CreateBuffer(desc);
  if (!s.buffer) return 0;
  // Only a buffer made with 3D control gets buffer3d, and SoundPlay3D refuses a slot without it.
  if (g.createWith3d) s.buffer3d = s.buffer;
  return 1;
}

// Locks lockBytes of the slot's buffer (or takes its whole memory copy) and
// hands the regions to fill(region, bytes, offset into the source) in order;
// refused when the regions need more than limit bytes of the source.
template <typename Fill>
int FillRegions(SoundSlot& s, uint32_t lockBytes, uint32_t limit, Fill fill) {
  if (s.buffer) {
    // A lock may come back as two regions. If 1000 bytes are split into 600 and 400, fill is
    // called with offset 0 and then with offset 600.
    SoundLockRegions r;
    if (!g.device->Lock(s.buffer, 0, lockBytes, &r)) return 0;
    // The sum is taken in 64 bits so that two large regions cannot wrap round and pass the limit.
    bool done = uint64_t(r.firstBytes) + r.secondBytes <= limit;
    if (done && r.firstBytes) done = fill(static_cast<uint8_t*>(r.first), r.firstBytes, 0u);
    if (done && r.secondBytes) done = fill(static_cast<uint8_t*>(r.second), r.secondBytes, r.firstBytes);
    // Unlock stands first in the condition so that it runs even when fill failed; the other way
    // round a failed fill would leave the buffer locked.
    return g.device->Unlock(s.buffer, r) && done ? 1 : 0;
  }
  // lockBytes plays no part for a memory copy: the whole of byteSize is filled, so a source
  // shorter than that is refused instead of being read past its end.
  if (!s.memoryCopy || s.byteSize > limit) return 0;
  return fill(s.memoryCopy, s.byteSize, 0u) ? 1 : 0;
}

int FillFromMemory(SoundSlot& s, const void* src, uint32_t size) {
  if (!src) return 0;
  const uint8_t* from = static_cast<const uint8_t*>(src);
  // Here the size is both the lock length and the limit, so from + at + n never passes the end of
  // src.
  return FillRegions(s, size, size, [&](uint8_t* to, uint32_t n, uint32_t at) {
    std::memcpy(to, from + at, n);
    return true;
  });
}

// The whole buffer of to, cleared, then from's memory copy in order.
int FillFromSlot(const SoundSlot& from, SoundSlot& to) {
  if (!from.memoryCopy || !to.buffer || to.byteSize == 0) return 0;
  SoundLockRegions r;
  if (!g.device->Lock(to.buffer, 0, to.byteSize, &r)) return 0;
  // left counts the source bytes still to be copied. With a 600-byte source and regions of 400 and
  // 600 bytes, the first takes 400, the second takes 200 and keeps 400 zero bytes. A source longer
  // than the buffer is cut off at its end.
  uint32_t left = from.byteSize;
  const uint8_t* src = from.memoryCopy;
  for (auto [region, bytes] : {std::pair{r.first, r.firstBytes}, std::pair{r.second, r.secondBytes}}) {
    if (!region) continue;
    std::memset(region, 0, bytes);
    const uint32_t n = bytes < left ? bytes : left;
    std::memcpy(region, src, n);
    src += n;
    left -= n;
  }
  return g.device->Unlock(to.buffer, r);
}

// Puts the bytes of second directly behind those of first and leaves the rest of target zero.
// Rates, sample sizes and channels are not compared, so all three slots must have the same format
// for the result to make sense.
int Join(const SoundSlot& first, const SoundSlot& second, SoundSlot& target) {
  if (!first.memoryCopy || !second.memoryCopy || !target.memoryCopy) return 0;
  // Blocks are never empty, so a target large enough is neither of the two.
  if (uint64_t(first.byteSize) + second.byteSize > target.byteSize) return 0;
  std::memset(target.memoryCopy, 0, target.byteSize);
  std::memcpy(target.memoryCopy, first.memoryCopy, first.byteSize);
  std::memcpy(target.memoryCopy + first.byteSize, second.memoryCopy, second.byteSize);
  return 1;
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened to unsigned before its shift; as an int, a top byte of 128 or more shifted
// by 24 would not fit.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Moves on by bytes, which must lie inside the file.
bool Skip(ResFile* f, uint64_t bytes, int64_t fileSize) {
  const int64_t here = ResFileTell(f);
  // Added in 64 bits, since bytes comes from a size field in the file: a chunk claiming 0xFFFFFFFF
  // bytes is refused here instead of wrapping round to a small offset.
  if (here < 0 || uint64_t(here) + bytes > uint64_t(fileSize)) return false;
  return ResFileSeek(f, int32_t(here + int64_t(bytes)), SEEK_SET) == 0;
}

// Reads a RIFF/WAVE file from the current position: the header, the format chunk, then chunk after
// chunk up to the data. On a restore the existing storage is refilled and the format read from the
// file does not change it.
int ReadWave(ResFile* f, uint32_t slot, int32_t restore, int32_t memoryCopy) {
  // What the file holds, not what an archive entry's size field claims.
  const int64_t fileSize = int64_t(ResFileTell(f)) + ResFileBytesLeft(f);
  // The 20 bytes are the RIFF header of 12 and the id and size of the format chunk, which must
  // therefore come first in the file.
  uint8_t head[20], format[16], chunk[8];
  if (ResFileRead(head, sizeof head, 1, f) != 1) return 0;
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0 ||
      std::memcmp(head + 12, "fmt ", 4) != 0)
    return 0;
  const uint32_t formatSize = Le32(head + 16);
  if (formatSize < sizeof format || ResFileRead(format, sizeof format, 1, f) != 1) return 0;
  const uint16_t tag = Le16(format), channels = Le16(format + 2), blockAlign = Le16(format + 12),
                 bits = Le16(format + 14);
  const uint32_t rate = Le32(format + 4);
  // Tag 1 is uncompressed PCM, the only encoding taken.
  if (tag != 1 || channels < 1 || channels > 2) return 0;
  // Every chunk is padded to an even size.
  if (!Skip(f, uint64_t(formatSize) - sizeof format + (formatSize & 1), fileSize)) return 0;
  // Other chunks may stand before the data. The loop ends at the data chunk, or fails when no
  // whole chunk header is left or a chunk reaches past the end of the file.
  uint32_t dataSize = 0;
  for (;;) {
    if (ResFileRead(chunk, sizeof chunk, 1, f) != 1) return 0;
    dataSize = Le32(chunk + 4);
    if (std::memcmp(chunk, "data", 4) == 0) break;
    if (!Skip(f, uint64_t(dataSize) + (dataSize & 1), fileSize)) return 0;
  }
  // The size comes from the file: nothing is made for more than it holds.
  const int64_t here = ResFileTell(f);
  if (here < 0 || int64_t(dataSize) > fileSize - here || blockAlign == 0) return 0;
  // Drops a partial block at the end: 10 bytes of data in blocks of 4 become 8. Less than one
  // whole block leaves 0 and fails.
  const uint32_t bytes = dataSize - dataSize % blockAlign;
  if (bytes == 0) return 0;
  SoundSlot& s = g.slots[slot].s;
  if (restore ? !Restore(s, memoryCopy)
              : !SoundSlotCreateBuffer(slot, bytes, rate, bits, blockAlign, channels > 1, memoryCopy))
    return 0;
  // The file now stands on the first data byte, and the offset of -1 makes the fill read on from
  // there.
  return SoundSlotFillFromFile(slot, f, bytes, -1);
}

}  // namespace

const SoundTunables& SoundTunablesView() { return gTunables; }
SoundTunables& SoundTunablesStateForTest() { return gTunables; }
void SoundTunablesInit() { gTunables = kDefaultTunables; }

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

void SoundTableSetForTest(const SoundTableRow* rows, int count) {
  // The rows are not copied, so a test's table has to outlive its use here. Null brings back the
  // built-in table, whatever count says.
  g.table = rows ? rows : kTable;
  g.tableRows = rows ? count : SoundTableRowCount;
}

// Holds only until the next SoundLoadAll, which sets the flag for each row it loads and leaves it
// at 1.
void SoundSetCreate3DForTest(int on) { g.createWith3d = on ? 1 : 0; }

const SoundSlot* SoundSlotView(uint32_t slot) {
  return slot < uint32_t(SoundSlotCount) ? &g.slots[slot].s : nullptr;
}

int SoundCreatePrimary3D() { return g.device && g.device->HasOutput() ? 1 : 0; }

int SoundInit() {
  g.device = SoundDeviceGet();
  g.ok = 0;
  if (!g.device || !g.device->Open()) return 0;
  // Set as soon as the device is open, before the listener is set up. If that setup fails
  // SoundInit returns 0 with ok still 1, and SoundShutdown then closes the device.
  g.ok = 1;
  if (!SoundCreatePrimary3D() || !g.device->SetListenerRolloffFactor(kListenerRolloff, 1) ||
      !g.device->SetListenerOrientation({0, 0, 1}, {0, 1, 0}, 1) || !g.device->CommitDeferred())
    return 0;
  // Handles are dropped here without being released, so buffers have to be made after SoundInit.
  for (SlotState& st : g.slots) st.s.buffer = st.s.buffer3d = 0;
  // The result is not looked at: a device that keeps another output format does not make SoundInit
  // fail.
  g.device->SetPrimaryFormat(22050, 2, 16);
  return 1;
}

int SoundSlotCreateBuffer(uint32_t slot, uint32_t byteSize, uint32_t rate, uint16_t bits, uint16_t blockAlign,
                          uint32_t stereo, int32_t memoryCopy) {
  if (slot >= uint32_t(SoundSlotCount)) return 0;
  return CreateBuffer(g.slots[slot].s, byteSize, rate, bits, blockAlign, stereo, memoryCopy);
}

int SoundSlotFillFromMemory(uint32_t slot, const void* src, uint32_t size) {
  if (slot >= uint32_t(SoundSlotCount) || !g.ok) return 0;
  return FillFromMemory(g.slots[slot].s, src, size);
}

int SoundSlotFillFromFile(uint32_t slot, ResFile* file, uint32_t byteCount, int32_t offset) {
  if (slot >= uint32_t(SoundSlotCount) || !g.ok || !file) return 0;
  // An offset of -1 keeps the file's current position, as ReadWave needs; any other value is
  // counted from the start of the file.
  if (offset != -1 && ResFileSeek(file, offset, SEEK_SET) != 0) return 0;
  // The source offset is ignored because the file moves on by itself. This works only because
  // FillRegions hands out the regions in order.
  return FillRegions(g.slots[slot].s, byteCount, byteCount,
                     [&](uint8_t* to, uint32_t n, uint32_t) { return ResFileRead(to, n, 1, file) == 1; });
}

// Puts decoded 16-bit samples into the slot's storage. The samples are copied, so the buffer does
// not depend on sound afterwards.
int SoundSlotLoadPcm(const PcmSound* sound, uint32_t slot, int32_t restore, int32_t memoryCopy) {
  if (slot >= uint32_t(SoundSlotCount) || !sound || !sound->pcm || sound->byteSize == 0) return 0;
  if (!g.ok) return 0;
  const uint32_t stereo = sound->channels > 1 ? 1 : 0;
  const uint16_t align = stereo ? 4 : 2;
  // The size estimate is a whole count of samples, not of frames: a stereo
  // sound may end on half a frame, which the device cannot hold.
  const uint32_t bytes = sound->byteSize - sound->byteSize % align;
  if (bytes == 0 || sound->rate <= 0) return 0;
  SoundSlot& s = g.slots[slot].s;
  if (restore ? !Restore(s, memoryCopy)
              : !CreateBuffer(s, bytes, uint32_t(sound->rate), 16, align, stereo, memoryCopy))
    return 0;
  return FillFromMemory(s, sound->pcm, bytes);
}

// Makes mono 16-bit storage for a stream without putting any sound in it; filling it is up to the
// caller.
int SoundSlotCreateStream(uint32_t slot, uint32_t byteSize, int32_t restore, int32_t memoryCopy) {
  if (slot >= uint32_t(SoundSlotCount)) return 0;
  SoundSlot& s = g.slots[slot].s;
  if (restore) return g.ok && Restore(s, memoryCopy) ? 1 : 0;
  return CreateBuffer(s, byteSize, kStreamRate, 16, 2, 0, memoryCopy);
}

int SoundLoadWave(const char* path, uint32_t slot, int32_t restore, int32_t memoryCopy) {
  if (slot >= uint32_t(SoundSlotCount) || !path || !path[0] || !g.ok) return 0;
  ResFile f;
  if (!ResFileOpen(path, "rb", &f)) return 0;
  const int ok = ReadWave(&f, slot, restore, memoryCopy);
  ResFileClose(&f);
  return ok;
}

// On a first load the path is remembered for the slot; on a restore the path argument is ignored
// and may be null. Samples already decoded in the slot are put back first, then the remembered
// file is read, and only that last step decides the result. A slot filled from a decoded table row
// has no path of its own, so restoring it can refill the buffer and still return 0.
int SoundLoadFile(const char* path, uint32_t slot, int32_t restore, int32_t memoryCopy) {
  if (slot >= uint32_t(SoundSlotCount)) return 0;
  char* remembered = g.paths[slot];
  if (!restore) {
    // A path the table cannot hold whole could not be restored from.
    if (!path || std::strlen(path) >= SoundPathSize) return 0;
    // memmove, because the caller may pass the slot's own remembered path.
    std::memmove(remembered, path, std::strlen(path) + 1);
  }
  const PcmSound& decoded = g.slots[slot].s.sound;
  if (decoded.pcm && decoded.byteSize) SoundSlotLoadPcm(&decoded, slot, restore, memoryCopy);
  return SoundLoadWave(remembered, slot, restore, memoryCopy);
}

// Carries on after a failure so that one bad file does not silence the rest; the result is 1 only
// if each row that was not skipped loaded. Rows without a path or with an id outside the slots are
// skipped and do not count as failures.
int SoundLoadAll() {
  int result = 1;
  for (int row = 0; row < g.tableRows; ++row) {
    const SoundTableRow& t = g.table[row];
    if (!t.path || !t.path[0] || t.id < 0 || t.id >= SoundSlotCount) continue;
    g.createWith3d = t.threeD ? 1 : 0;
    // Called before each row's work, so the hook runs once for each row that is loaded.
    if (g.loadingTick) g.loadingTick();
    if (t.compressed) {
      SlotState& st = g.slots[t.id];
      // Only an owner frees its old samples before the new load; a borrower just lets go of the
      // pointer.
      if (st.sharedFrom < 0) PcmSoundFree(&st.s.sound);
      st.s.sound = PcmSound{};
      st.sharedFrom = -1;
      const int earlier = EarlierRowWithPath(row);
      if (earlier >= 0 && g.table[earlier].compressed) {
        // The same file decodes to the same sound: borrow it.
        const SlotState& from = g.slots[g.table[earlier].id];
        st.s.sound = from.s.sound;
        st.sharedFrom = g.table[earlier].id;
        // Taken over with the samples, so a file that was cut short counts as a failure for the
        // borrower too.
        st.decodedWhole = from.decodedWhole;
      } else {
        st.decodedWhole = WacLoad(t.path, &st.s.sound, 0);
      }
      // A sound decoded only in part still goes into its buffer below and can be played, but the
      // result is 0.
      if (!st.decodedWhole) result = 0;
      if (!SoundSlotLoadPcm(&st.s.sound, uint32_t(t.id), 0, int32_t(t.memoryCopy))) result = 0;
      // Looped and without restart: if the music is already playing it goes on undisturbed.
      if (t.id == 200) SoundPlayAt(200, kUiX, kUiY, 0.0f, 0, 1);
    } else if (t.stream) {
      if (!SoundSlotCreateStream(uint32_t(t.id), SoundStreamBytes, 0, int32_t(t.memoryCopy))) result = 0;
    } else if (!SoundLoadFile(t.path, uint32_t(t.id), 0, int32_t(t.memoryCopy))) {
      result = 0;
    }
  }
  // Back to the default, so buffers made outside the table do not inherit the last row's setting.
  g.createWith3d = 1;
  return result;
}

// Returns 1 also when there is nothing to do: sound not available, switched off or silent, or the
// slot empty. 0 means a bad slot or a refusal by the device. A slot already playing without
// restart goes on with its old pan and volume.
int SoundPlay(uint32_t slot, int32_t pan, int32_t volume, int32_t restart, int32_t loop) {
  if (!g.ok) return 1;
  if (slot >= uint32_t(SoundSlotCount)) return 0;
  const SoundOptions o = Options();
  int32_t level;
  // Slots below 200 follow the effects options, those from 200 up the music options.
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
  // For example, volume -100 at level 3 gives -100 - 3 * 600 = -1900.
  volume = ClampI64(int64_t(volume) - int64_t(level) * kVolumeStep, kSoundVolumeMin, kSoundVolumeMax);
  const SoundSlot& s = g.slots[slot].s;
  if (!s.buffer) return 1;
  uint32_t status = 0;
  if (!g.device->GetStatus(s.buffer, &status)) return 0;
  const int doLoop = loop ? 1 : 0;
  if (!(status & kSoundStatusPlaying)) {
    if (!g.device->SetPan(s.buffer, pan) || !g.device->SetVolume(s.buffer, volume) ||
        !g.device->Play(s.buffer, doLoop))
      return 0;
  } else if (restart) {
    // The position is set back to 0 between Stop and Play so that the sound starts from its
    // beginning.
    if (!g.device->Stop(s.buffer) || !g.device->SetPosition(s.buffer, 0) || !g.device->SetPan(s.buffer, pan) ||
        !g.device->SetVolume(s.buffer, volume) || !g.device->Play(s.buffer, doLoop))
      return 0;
  }
  return 1;
}

// Turns a place on the field into pan and volume. With a fieldWidth of 900, x = 510 lies 60 right
// of the middle and gives 60 * SoundPanoScale. The z argument is not used.
int SoundPlayAt(uint32_t slot, float x, float y, float, int32_t restart, int32_t loop) {
  if (slot >= uint32_t(SoundSlotCount)) return 0;
  const SoundTunables& t = gTunables;
  const float pan = (x - float(t.fieldWidth / 2)) * t.SoundPanoScale;
  // Full volume is reached 100 units beyond fieldHeight. With a height of 600, y = 500 gives -200
  // * SoundVolumeScale, and a y above 700 would turn positive and is held at 0.
  float volume = -t.SoundVolumeScale * (float(int64_t(t.fieldHeight) + 100) - y);
  if (volume > 0.0f) volume = 0.0f;
  return SoundPlay(slot, SaturateToInt32(pan), SaturateToInt32(volume), restart, loop);
}

int SoundPlayAtEx(uint32_t slot, float x, float y, float z, int32_t restart, int32_t loop, int32_t) {
  return SoundPlayAt(slot, x, y, z, restart, loop);
}

int SoundPlayPlain(uint32_t slot, int32_t restart) { return SoundPlay(slot, 0, Options().effectsLevel, restart, 0); }

// Loudness runs from 1 to 10: 10 gives volume 0, 7 gives -3 * 400 = -1200, and 0 or less plays
// nothing and still counts as success. A slot that is already playing is left as it is, without
// being moved to the new position.
int SoundPlay3D(uint32_t slot, SoundVector position, int32_t loudness, int32_t loop) {
  if (!g.ok) return 1;
  if (slot >= uint32_t(SoundSlotCount)) return 0;
  if (loudness <= 0) return 1;
  const int32_t volume =
      ClampI64(-(int64_t(kLoudnessFull) - loudness) * kVolumeStep3D, kSoundVolumeMin, kSoundVolumeMax);
  const SoundSlot& s = g.slots[slot].s;
  if (!s.buffer || !s.buffer3d) return 0;
  uint32_t status = 0;
  if (!g.device->GetStatus(s.buffer, &status)) return 0;
  if (status & kSoundStatusPlaying) return 1;
  const int doLoop = loop ? 1 : 0;
  if (!g.device->Set3DPosition(s.buffer3d, position, 0) || !g.device->SetVolume(s.buffer, volume)) return 0;
  if (g.device->Play(s.buffer, doLoop)) return 1;
  // The platform took the buffer's memory: fill it again from where it came from.
  if (!g.device->GetStatus(s.buffer, &status) || !(status & kSoundStatusLost)) return 0;
  // The result is ignored because it speaks only for the remembered file; a buffer refilled from
  // decoded samples also reports 0. The second Play decides.
  SoundLoadFile(nullptr, slot, 1, 0);
  return g.device->Play(s.buffer, doLoop) ? 1 : 0;
}

int SoundPlay3DAt(uint32_t slot, float x, float y, float z, int32_t loudness, int32_t loop) {
  return SoundPlay3D(slot, {x, y, z}, loudness, loop);
}

int SoundListenerSet(SoundVector position, SoundVector front, SoundVector top) {
  if (!g.ok) return 1;
  SoundDevice* d = g.device;
  // The settings are passed as deferred and take effect together at CommitDeferred. The first one
  // that fails ends the chain, and nothing is committed.
  return d->SetListenerPosition(position, 1) && d->SetListenerDistanceFactor(SoundListenerDistanceFactor, 1) &&
                 d->SetListenerRolloffFactor(SoundListenerRolloffFactor, 1) &&
                 d->SetListenerOrientation(front, top, 1) && d->CommitDeferred()
             ? 1
             : 0;
}

// Works on memory copies only; a slot whose sound lives in a device buffer makes it return 0.
int SoundJoin(uint32_t first, uint32_t second, uint32_t target) {
  const uint32_t n = uint32_t(SoundSlotCount);
  if (first >= n || second >= n || target >= n) return 0;
  return Join(g.slots[first].s, g.slots[second].s, g.slots[target].s);
}

int SoundSlotFillFromSlot(uint32_t from, uint32_t to) {
  if (from >= uint32_t(SoundSlotCount) || to >= uint32_t(SoundSlotCount) || !g.ok) return 0;
  return FillFromSlot(g.slots[from].s, g.slots[to].s);
}

// Joins two memory copies into a free device buffer and plays it as one 3D sound. The slots kept
// for joined sounds must already have buffers made with 3D control; when all of them are playing
// the call returns 0.
int SoundPlayJoined(uint32_t first, uint32_t second, SoundVector position, int32_t loudness, int32_t loop) {
  if (!g.ok) return 1;
  if (first >= uint32_t(SoundSlotCount) || second >= uint32_t(SoundSlotCount)) return 0;
  // 0 stands for no slot found, which also ends the search at the first free one.
  uint32_t target = 0;
  for (uint32_t k = SoundJoinedFirstSlot; k <= SoundJoinedLastSlot && !target; ++k)
    if (g.slots[k].s.buffer && !Playing(g.slots[k].s)) target = k;
  if (!target) return 0;
  SoundSlot& to = g.slots[target].s;
  SoundSlot& scratch = g.scratch.s;
  // The scratch block is kept between calls and made anew only when the chosen buffer has another
  // size. If the allocation fails byteSize becomes 0 and Join refuses the null block.
  if (!scratch.memoryCopy || scratch.byteSize != to.byteSize) {
    MemFree(scratch.memoryCopy);
    scratch.memoryCopy = static_cast<uint8_t*>(MemAlloc(to.byteSize));
    scratch.byteSize = scratch.memoryCopy ? to.byteSize : 0;
  }
  if (!Join(g.slots[first].s, g.slots[second].s, scratch) || !FillFromSlot(scratch, to)) return 0;
  return SoundPlay3D(target, position, loudness, loop);
}

int SoundPlayJoinedAt(uint32_t first, uint32_t second, float x, float y, float z, int32_t loudness, int32_t loop) {
  return SoundPlayJoined(first, second, {x, y, z}, loudness, loop);
}

int SoundStop(uint32_t slot) {
  if (!g.ok) return 1;
  if (slot >= uint32_t(SoundSlotCount)) return 0;
  const SoundSlot& s = g.slots[slot].s;
  if (!s.buffer) return 1;
  uint32_t status = 0;
  if (!g.device->GetStatus(s.buffer, &status)) return 0;
  if (!(status & kSoundStatusPlaying)) return 1;
  // The position goes back to 0, so the next play starts from the beginning and not where this one
  // stopped.
  return g.device->Stop(s.buffer) && g.device->SetPosition(s.buffer, 0) ? 1 : 0;
}

int SoundIsPlaying(uint32_t slot) {
  if (!g.ok || slot >= uint32_t(SoundSlotCount)) return 0;
  return Playing(g.slots[slot].s) ? 1 : 0;
}

// Unlike SoundStop this leaves each position where it was. The first buffer that refuses to stop
// ends the loop, and the slots after it play on.
int SoundStopAll() {
  if (!g.ok) return 1;
  for (SlotState& st : g.slots)
    if (Playing(st.s) && !g.device->Stop(st.s.buffer)) return 0;
  return 1;
}

// The order matters: buffers are released while the device pointer is still set, then the device
// is closed, and only then is the pointer cleared. The table, the hooks and the tunables stay as
// they are.
void SoundShutdown() {
  SoundStopAll();
  FreeAll(true);
  if (g.ok) g.device->Close();
  g.ok = 0;
  g.device = nullptr;
  g.createWith3d = 1;
}

uint32_t SoundSlotBuffer(uint32_t slot) { return slot < uint32_t(SoundSlotCount) ? g.slots[slot].s.buffer : 0; }

const PcmSound* SoundSlotSound(uint32_t slot) {
  return slot < uint32_t(SoundSlotCount) ? &g.slots[slot].s.sound : nullptr;
}

int SoundIsOk() { return g.ok; }

// Makes no call to the device, neither to stop nor to release nor to close; the handles are simply
// forgotten. Unlike SoundShutdown it also brings back the built-in table and removes both hooks.
void SoundSystemReset() {
  FreeAll(false);
  g.device = nullptr;
  g.ok = 0;
  g.createWith3d = 1;
  g.table = kTable;
  g.tableRows = SoundTableRowCount;
  g.optionsReader = nullptr;
  g.loadingTick = nullptr;
}
