/*
 * Plays short sprite animations from a fixed pool and, when one that carries a drop ends, hands
 * its position to BonusDrop. EffectsInit marks the types whose art is loaded; before that
 * EffectSpawn only logs the request and returns 0. EffectSpawn projects the position once and
 * picks a run of frames, and EffectsUpdate steps through that run in game time until it frees the
 * slot. The log is separate from the pool: it records what was asked for, whether or not anything
 * was shown.
 */
#include "game/effects.h"
#include "game/effects_testing.h"

#include "audio/sound_system.h"
#include "core/numeric.h"
#include "core/random.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"
#include "game/capsules.h"
#include "game/projection.h"
#include "game/state.h"
#include "game/tunables_list.h"

namespace {

// The world y range the variant scale runs over: near the paddle to far up.
constexpr float VariantNearY = -600.0f, VariantFarY = 1225.0f;
constexpr int32_t NoSet = 10150;  // types that have no art of their own

constexpr EffectTypeRecord Row(int32_t set, int32_t ms, int32_t frames, int32_t variants, int32_t sound) {
  return EffectTypeRecord{set, ms, frames, variants, sound, 0};
}

constexpr EffectTypeRecord Empty() { return EffectTypeRecord{0, 0, 0, 0, -1, 0}; }

struct EffectsModule {
  EffectTypeRecord types[EffectTypeCount];
  EffectRecord pool[EffectPoolSize];
  EffectLog log;
};

EffectsModule MakeInitial();
EffectsModule gEffects = MakeInitial();

// These types are interchangeable on screen: EffectSpawn replaces any of them with a random one of
// the three.
bool IsExplosionFamily(uint32_t type) { return type == 0 || type == 1 || type == 4; }

bool Showable(uint32_t type) {
  if (type >= uint32_t(EffectTypeCount)) return false;
  const EffectTypeRecord& t = gEffects.types[type];
  return t.loaded != 0 && uint32_t(t.spriteSet) < uint32_t(SpriteSetSlotCount);
}

// The run of frames of a multi-variant type: nearer the paddle (world y
// towards VariantNearY) the higher variants.
void ChooseFrames(const EffectTypeRecord& t, float worldY, int32_t nudge, int32_t shift, EffectRecord* e) {
  const int32_t n = t.variants, f = t.framesPerVariant;
  if (n <= 1) {
    e->firstFrame = e->endFrame = 0;
    return;
  }
  // Worked for 6 variants of 16 frames: world y -600 gives 0, turned round to variant 5, frames 80
  // to 95; y 130 gives 2, so variant 3 starts at frame 48; y 1225 gives 5, so variant 0. Nudge and
  // shift are added in 64 bits and the result is held to 0..5, so no input can leave the set's
  // variants. The end frame is one past the run.
  int64_t v = SaturateToInt32(double((VariantNearY - worldY) * float(n - 1) / (VariantNearY - VariantFarY)));
  v = int64_t(n - 1) - v;
  v += int64_t(nudge) + int64_t(shift);
  if (v < 0) v = 0;
  if (v > n - 1) v = n - 1;
  const int64_t first = v * int64_t(f);
  e->firstFrame = SaturateToInt32(double(first));
  e->endFrame = SaturateToInt32(double(first + f));
}

void Log(uint32_t type, float x, float y, float z, int32_t drop, int32_t sound, int32_t bonus) {
  EffectLog& log = gEffects.log;
  if (log.count < uint32_t(EffectLogCapacity)) log.entries[log.count] = {type, x, y, z, drop, sound, bonus};
  // Counting goes on after the entries are full, so count can exceed what is stored and readers
  // have to limit it. It stops at the maximum because a wrap to 0 would start overwriting the
  // first entries.
  if (log.count < UINT32_MAX) ++log.count;
}

void Free(EffectRecord& e) {
  e.active = 0;
  SpriteObjectHide(SpriteObjectAt(e.spriteObject));
}

EffectsModule MakeInitial() {
  EffectsModule m{};
  for (EffectTypeRecord& t : m.types) t = Empty();
  for (int i = 0; i < EffectPoolSize; ++i) m.pool[i].spriteObject = SpriteObjectEffects + i;
  return m;
}

}  // namespace

constexpr EffectTypeRecord EffectTypeDefaults[EffectTypeCount] = {
    Row(150, 40, 16, 6, 12),      // 0 explosion
    Row(151, 40, 16, 6, 13),      // 1 explosion
    Row(152, 30, 15, 6, 14),      // 2 big explosion
    Row(153, 30, 15, 6, 1),       // 3 spark
    Row(154, 40, 16, 6, 13),      // 4 explosion
    Row(NoSet, 30, 15, 6, 70),    // 5..9: no art
    Row(NoSet, 30, 15, 6, 70),    //
    Row(NoSet, 30, 15, 6, 70),    //
    Row(NoSet, 30, 15, 6, 70),    //
    Row(NoSet, 30, 15, 6, 70),    //
    Row(160, 60, 7, 1, 32),       // 10 blue sparkle
    Row(161, 60, 7, 1, 32),       // 11 green sparkle
    Row(162, 60, 7, 1, 32),       // 12 orange sparkle
    Row(163, 60, 7, 1, 32),       // 13 red sparkle (capsule pop)
    Row(164, 60, 7, 1, 32),       // 14 yellow sparkle
    Row(165, 20, 7, 1, -1),       // 15 green flash
    Row(166, 30, 15, 1, 14),      // 16 paddle hit
    Row(165, 20, 7, 1, -1),       // 17 green flash
    Row(165, 20, 7, 1, -1),       // 18 ball trail
    Row(164, 30, 7, 1, 32),       // 19 fireball trail
    Empty(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty(),
    Empty(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty(),
    Empty(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty(), Empty(),
};

const EffectTypeRecord* EffectTypeTableView() { return EffectTypeTableStateForTest(); }
EffectTypeRecord* EffectTypeTableStateForTest() { return gEffects.types; }
const EffectRecord* EffectPoolView() { return EffectPoolStateForTest(); }
EffectRecord* EffectPoolStateForTest() { return gEffects.pool; }

void EffectsReset() { gEffects = MakeInitial(); }

int EffectsInit() {
  for (int t = 0; t < EffectTypeCount; ++t) {
    gEffects.types[t] = EffectTypeDefaults[t];
    // The empty rows name set 0, which is never one of the list's.
    const bool empty = EffectTypeDefaults[t].framesPerVariant <= 0;
    gEffects.types[t].loaded = !empty && SpriteListIsLoaded(EffectTypeDefaults[t].spriteSet) ? 1 : 0;
  }
  for (int i = 0; i < EffectPoolSize; ++i) {
    EffectRecord& e = gEffects.pool[i];
    e.active = 0;
    e.type = 0;
    e.spriteObject = SpriteObjectEffects + i;
  }
  return 1;
}

// Running effects end without their drop: BonusDrop is called from EffectsUpdate alone.
void EffectsClear() {
  for (EffectRecord& e : gEffects.pool) {
    Free(e);
    e.type = 0;
    e.timer = 0;
  }
}

int EffectSpawn(uint32_t type, float x, float y, float z, int32_t drop, int32_t sound, int32_t bonusKind,
                int32_t variantShift) {
  // Logged before the type is shuffled and before any refusal, so the entry holds the caller's own
  // type.
  Log(type, x, y, z, drop, sound, bonusKind);
  int32_t nudge = 0;
  if (IsExplosionFamily(type)) {
    // Half of the explosions move one variant up, unless they are already at the highest.
    nudge = RandomInt(2);
    static constexpr uint32_t Family[3] = {0, 1, 4};
    type = Family[RandomInt(3)];
  }
  // Checks the type picked above, not the one requested. A drop travels in the pool slot, so a
  // spawn that returns 0 here or for a full pool releases no capsule later.
  if (!Showable(type)) return 0;
  EffectRecord* e = nullptr;
  for (EffectRecord& slot : gEffects.pool)
    if (slot.active == 0) {
      e = &slot;
      break;
    }
  if (!e) return 0;  // a full pool never takes over a running effect

  const EffectTypeRecord& t = gEffects.types[type];
  e->active = 1;
  e->type = int32_t(type);
  e->x = x;
  e->y = y;
  e->z = z;
  const WorldPoint w = PlayfieldToWorld(x, y, z);
  CameraProjectPoint(w, PlayCameraView(), &e->screenX, &e->screenY, &e->depth);
  // A frame time of zero or less becomes 0, which makes EffectsUpdate advance the animation on
  // every call.
  e->frameTime = e->timer = t.frameTime > 0 ? uint32_t(t.frameTime) : 0u;
  e->drop = drop;
  e->bonusKind = bonusKind;
  ChooseFrames(t, w.y, nudge, variantShift, e);

  SpriteObject* o = SpriteObjectAt(e->spriteObject);
  SpriteObjectSetSprite(SpriteSetTable() + t.spriteSet, o);
  SpriteObjectPlace(o, e->screenX, e->screenY, e->depth);
  SpriteObjectSetFrame(o, e->firstFrame);
  if (sound != 0 && t.sound >= 0)
    SoundPlayAt(uint32_t(t.sound), x, float(SoundTunablesView().fieldHeight), 0.0f, 1, 0);
  return 1;
}

void EffectsUpdate() {
  const uint32_t dt = GameState().gameFrameWholeMs;
  for (EffectRecord& e : gEffects.pool) {
    if (e.active == 0) continue;
    SpriteObject* o = SpriteObjectAt(e.spriteObject);
    SpriteObjectPlace(o, e.screenX, e.screenY, e.depth);
    // The time beyond the frame's end is not carried over: 40 ms with steps of 16 ms runs 40, 24,
    // 8, and the third update moves on, after 48 ms.
    if (e.timer > dt) {
      e.timer -= dt;
      continue;
    }
    SpriteObjectNextFrame(o);
    e.timer = e.frameTime;
    // An object that cannot animate (its set gone) ends at once rather than
    // holding its slot for ever.
    const bool stuck = !o || !o->sprite || o->sprite->frameCount < 2;
    // The end is tested after the advance, so a run that begins at frame 0 does not stop at once.
    // Coming back to frame 0 ends single-variant types, whose end frame is 0. Testing stuck first
    // also keeps a null object from being read.
    if (stuck || o->frame == 0 || o->frame == e.endFrame) {
      Free(e);
      // The slot is already free but its fields are intact, so the position and kind can still be
      // passed on. A negative kind leaves the choice to chance.
      if (e.drop != 0) BonusDrop(e.x, e.y, e.bonusKind);
    }
  }
}

const EffectLog& EffectLogView() { return gEffects.log; }
void EffectLogReset() { gEffects.log = EffectLog{}; }

int EffectLogCount(uint32_t type) {
  int n = 0;
  const EffectLog& log = gEffects.log;
  // Entries past the capacity were counted but not stored, so the scan stops at the stored ones
  // and the result can be lower than the number of requests.
  const uint32_t kept = log.count < uint32_t(EffectLogCapacity) ? log.count : uint32_t(EffectLogCapacity);
  for (uint32_t i = 0; i < kept; ++i)
    if (log.entries[i].type == type) ++n;
  return n;
}
