// Effects: the short animations that play once at a point of the play table
// and vanish (unit explosions, sparks of bounces and shot ends, sparkles of
// caught bonuses, ball trails). This module owns the 50 effect types, the
// pool of 100 running effects (slot i shows sprite object 150 + i) and the
// bonus drop an effect may carry: when such an effect ends, the capsule
// decision runs at its point, so a capsule starts where the explosion fades.
//
// Explosion types 0, 1 and 4 form one family: asking for any of them shows
// one of the three at random. A multi-variant type picks its run of frames
// by how far up the table the effect stands (nearer the paddle, higher
// variants). A full pool drops the new effect, with any drop it carried.
//
// Every spawn request is also noted, with the type as asked, in a small log
// that tests and diagnostics read.
#pragma once
#include <cstdint>

inline constexpr int EffectTypeCount = 50;
inline constexpr int EffectPoolSize = 100;

struct EffectTypeRecord {
  int32_t spriteSet;  // slot of the set table; 512 or more: never shown
  int32_t frameTime;  // ms per frame
  int32_t framesPerVariant;
  int32_t variants;
  int32_t sound;   // -1 none
  int32_t loaded;  // set by EffectsInit
};

struct EffectRecord {
  int32_t active;
  int32_t type;
  int32_t spriteObject;
  uint32_t frameTime;  // ms
  uint32_t timer;      // ms to the next frame
  int32_t firstFrame;
  int32_t endFrame;
  float x, y, z;  // play plane and height
  int32_t screenX, screenY, depth;
  int32_t drop;
  int32_t bonusKind;  // negative: a random one
};

// The built-in rows, before EffectsInit marks the loaded ones.
extern const EffectTypeRecord EffectTypeDefaults[EffectTypeCount];
const EffectTypeRecord* EffectTypeTableView();
const EffectRecord* EffectPoolView();

// Marks the types whose sprite sets the start-up list loaded and gives each
// slot its sprite object. Returns 1.
int EffectsInit();
// Drops every effect at once, without its drop.
void EffectsClear();
// Returns 1 when the effect started. The sound flag plays the type's sound
// at the bottom of the sound field; the shift moves the variant.
int EffectSpawn(uint32_t type, float x, float y, float z, int32_t drop, int32_t sound, int32_t bonusKind,
                int32_t variantShift);
// One frame of game time for every running effect.
void EffectsUpdate();
// Program start for tests: types as built in and not loaded, the pool and
// the log empty.
void EffectsReset();

// The spawn requests since the last reset, with the type as asked.
struct EffectLogEntry {
  uint32_t type;
  float x, y, z;
  int32_t drop, sound, bonusKind;
};
inline constexpr int EffectLogCapacity = 256;
struct EffectLog {
  uint32_t count;  // requests since the reset (entries kept: at most the capacity)
  EffectLogEntry entries[EffectLogCapacity];
};
const EffectLog& EffectLogView();
void EffectLogReset();
int EffectLogCount(uint32_t type);
