// Unit types: the 80 rows of fixed data that every unit of a type shares
// (sprite set and frame layout, six animations, damage zones, hit box,
// energy, shots, score, explosion and sound), completed at start-up with each
// loaded type's palette and its 90 hue-rotated colour lookups.
#pragma once
#include <cstdint>

inline constexpr int UnitTypeCount = 80;
inline constexpr int32_t UnitTypeEmptySet = 10030;
inline constexpr int UnitHueLutCount = 90;
inline constexpr int UnitAnimCount = 6;
inline constexpr int UnitDamageGroupCount = 4;
inline constexpr int UnitDamageFrameCount = 64;
inline constexpr float UnitIndestructibleEnergy = 1000000.0f;

// Types with rules of their own (the rest differ only by their table rows).
inline constexpr int32_t UnitTypeFiresWithSound = 2;  // its shots sound
inline constexpr int32_t UnitTypeBomb = 4;
inline constexpr int32_t UnitTypeDefender = 19;
inline constexpr int32_t UnitTypeStaysAcrossMissions = 20;
inline constexpr int32_t UnitTypeOneSidedFirst = 21, UnitTypeOneSidedLast = 24;
inline constexpr int32_t UnitTypeToggleFirst = 25, UnitTypeToggleLast = 28;
inline constexpr int32_t UnitTypeLadderBottom = 30, UnitTypeLadderFirst = 31, UnitTypeLadderLast = 34;
inline constexpr int32_t UnitTypeBonusCarrier = 37;
inline constexpr int32_t UnitTypeRing = 38;  // what a transform to rings makes
inline constexpr int32_t UnitTypeBigFirst = 50;  // from here on: table shake, no hue wobble
inline constexpr int32_t UnitTypeDragonTail = 55, UnitTypeDragonHead = 56, UnitTypeSerpent = 57;
inline constexpr int32_t UnitTypeBoss = 60;  // the six-part boss
inline constexpr int32_t UnitTypeSwitchHead = 70;
inline constexpr int32_t UnitTypeSwitchFirst = 71, UnitTypeSwitchLast = 74;
inline constexpr int32_t UnitTypeShield = 75;  // never drawn; a ball passes it in the first sweep

// Animation slots.
enum UnitAnim : int32_t {
  UnitAnimIdle = 0,       // idle and straight move
  UnitAnimPathWait = 1,   // flying a path started by WAIT
  UnitAnimPathMove = 2,   // flying a path started by MOVECPATH; rest frame after firing
  UnitAnimFireStart = 3,
  UnitAnimFire = 4,
  UnitAnimPeriodic = 5,
};

struct AnimDescriptor {
  int32_t first, last;
  int32_t interval;  // ms; below 1 means 50
  int32_t pingPong;
  int32_t repeats;   // 0 plays one cycle
};

// While a unit shows one of the frames, damage to it is multiplied by the
// factor. A negative frame ends the list; a group whose first frame is
// negative ends the groups.
struct DamageGroup {
  float factor;
  int32_t frames[UnitDamageFrameCount];
};

struct UnitTypeRecord {
  int32_t spriteSet;  // UnitTypeEmptySet: no type here
  int32_t notATarget;
  int32_t framesPerRow;
  int32_t rows;
  AnimDescriptor anims[UnitAnimCount];
  DamageGroup damage[UnitDamageGroupCount];
  int32_t periodicInterval;  // ms; 0 none
  float boxHalfWidth;
  float aspect;  // box height over width
  int32_t reservedInt;
  float reservedFloat;
  float ballSpeedFactor;  // 0 none
  float baseEnergy;       // UnitIndestructibleEnergy and above: cannot be destroyed
  int32_t shotDx, shotDy;
  int32_t score;
  int32_t spareValue;
  int32_t projectileType;
  int32_t shotMode;  // 0 none, 1 down, 2 at the paddle, 3 at a random point
  int32_t explosionKind;
  int32_t explosionCount;
  int32_t hitEffect;
  int32_t sound;
  int32_t loaded;
  uint8_t palette[768];
  uint16_t* hueLuts16;  // 90 x 256, on 2-byte screens
  uint32_t* hueLuts32;  // 90 x 256, on 3- and 4-byte screens
};

// The table. Its fixed rows are in place from program start; UnitTypesInit
// completes the loaded flags, palettes and lookups.
const UnitTypeRecord* UnitTypeTableView();
// A row by type, null outside 0..79.
const UnitTypeRecord* UnitTypeRow(int32_t type);
// Back to the fixed rows; frees any lookups.
void UnitTypesResetTable();
// Loaded flags, palettes and hue lookups for the current screen and sprite
// sets. Frees lookups built by an earlier call first.
void UnitTypesComplete();

// One hue-rotated lookup of 256 pixels; 0 unless the screen has 2 bytes per
// pixel (16) or 3 or 4 bytes per pixel (32).
int UnitTypeBuildHueLuts16(uint16_t* out, const uint8_t* palette, float hueShift);
int UnitTypeBuildHueLuts32(uint32_t* out, const uint8_t* palette, float hueShift);
