// Capsules and bonuses: the fixed table of the fourteen bonus kinds, the 16
// falling capsules (slot i shows sprite object 250 + i) with their spawn,
// drift, animation, expiry and catch, the weighted random choice of a kind
// with its exclusions, and the drop decision that runs where an explosion
// carrying a drop ends.
//
// What a caught bonus does to the play is the paddle's catch handling; this
// module reports the kind and the table's value, its magnitude.
//
// A capsule of a kind the unit carried may take the place of the one with
// the least time left; a random drop never replaces one.
#pragma once
#include <cstdint>

inline constexpr int BonusKindRows = 20;   // rows 14..19 are empty and never usable
inline constexpr int BonusKindCount = 14;
inline constexpr int CapsuleSlots = 16;

enum BonusKind : int32_t {
  BonusExtraLife = 0,
  BonusMultiBall = 1,
  BonusFireball = 2,
  BonusSafetyBumper = 3,
  BonusPaddleRepair = 4,
  BonusFreeze = 5,
  BonusExplode = 6,
  BonusSlowDown = 7,
  BonusSpeedUp = 8,
  BonusSuperMultiBall = 9,
  BonusPaddleMagnet = 10,
  BonusLaserCannon = 11,
  BonusRockets = 12,
  BonusTimeExtend = 13,
};

struct BonusKindRecord {
  int32_t animation;   // sprite set slot of the capsule's animation
  int32_t frameDelay;  // ms per animation frame
  int32_t lifetime;    // ms in play
  float value;         // the bonus's magnitude
  float weight;        // in the random choice
  int32_t effect;      // effect shown at the catch; 50 or more shows nothing
  int32_t sound;       // played at the catch
  char name[32];       // shown at the catch
  int32_t minimumWave;
  int32_t loaded;  // set by CapsulesInit; 0: never drawn, dropped or caught
};

struct CapsuleRecord {
  int32_t active;
  int32_t kind;
  int32_t spriteObject;
  float x, y, z;  // play plane and depth
  float startX, startY;
  float vx, vy;  // per second
  float targetX, targetY;
  int32_t screenX, screenY, depth;
  uint32_t timeLeft;  // ms
  uint32_t lifetime;  // ms
  uint32_t frameCountdown;  // ms
  uint32_t frameDelay;      // ms
};

extern const BonusKindRecord BonusKindDefaults[BonusKindRows];
const BonusKindRecord* BonusKindTableView();
const CapsuleRecord* CapsuleTableView();

// Marks the kinds whose animation is loaded and gives each slot its sprite
// object. Returns 1.
int CapsulesInit();
// Removes every capsule; with pop set each falling one bursts (effect 13).
void CapsulesClear(int32_t pop);
// The same for the "Freeze" capsules only.
void CapsulesClearFreeze(int32_t pop);
// One frame of game time for every falling capsule.
void CapsulesUpdate();
// Where a capsule drifts to: a random point across the plane, below its
// bottom. Returns 1.
int CapsuleRandomTarget(float startX, float startY, float* targetX, float* targetY);
// 1 when a capsule was started.
int CapsuleSpawn(int32_t kind, float x, float y, float z, int32_t reuse);
// Catches the first capsule in the box px +- halfWidth, catchY .. catchY +
// depth. 1 when the caught bonus takes effect, with its kind and value.
int CapsuleCatch(float px, float catchY, float halfWidth, float depth, int32_t* kind, float* value);
// Falling capsules of a kind, or of all kinds for -1.
int32_t CapsulesCount(int32_t kind);
// 1 when a kind was chosen; without one the output is 4 ("Paddle Repair").
int32_t BonusChooseKind(int32_t* kind);
// Releases a capsule at the point: the kind given, or for a negative kind
// perhaps a random one. 1 when a capsule was started.
int BonusDrop(float x, float y, int32_t kind);

// Program start for tests: kinds as built in and not loaded, no capsule.
void CapsulesReset();
