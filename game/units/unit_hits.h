// Balls against units, and every hit on a unit: UnitHit is the one way in
// which any source (balls, the player's shots, kamikaze contact, queued
// damage) takes energy from a unit. It applies the damage rules of the unit
// types, steps the energy ladder of the multi-stage types, and destroys the
// unit with its explosions, capsule, area damage, table shake, hue flash and
// sound. Around it: the ball sweep and the point test, area and delayed
// damage, and the unit counters the level script and the bonuses ask.
#pragma once
#include <cstdint>

// A ball deals this much per hit, a fireball more.
inline constexpr float BallHitDamage = 10.0f;
inline constexpr float FireballHitDamage = 40.0f;
// One ball hits one unit at most once in this many milliseconds.
inline constexpr uint32_t BallHitIntervalMs = 50;
// The speed factor UnitHit reports before it knows better: outside what the
// ball accepts, so that an early return changes no speed.
inline constexpr float HitSpeedFactorNone = 4.0f;

// 1 when the last UnitHit concerned a switch unit (types 71 to 74), until
// the transform that uses it clears it.
int32_t SwitchHitFlag();
void SwitchHitFlagClear();

// The unit whose box the path from (px, py) to (bx, by) enters first; 1 when
// one is hit. The sweep results stay in the units.
int UnitFindBallHit(float bx, float by, float px, float py, int32_t* unit);
// 1 when the point lies in the unit's box; the centre outputs get the unit's
// drawn centre. Any output may be null.
int UnitHitTestPoint(float x, float y, float* centreX, float* centreY, int32_t unit);

// ball: 0..15, or -1 for other sources. 1 when the unit was destroyed; the
// points are then to be added by the caller. Outputs may be null.
int UnitHit(int32_t unit, int32_t ball, float x, float y, float damage, float* speedFactor, int32_t* points,
            int32_t* secondValue);

void UnitsHueFlash(float x, float y);
// Every live target within the radius queues damage growing towards the rim,
// after a delay growing with its distance.
void UnitsAreaDamage(float x, float y, float energy, float radius, float delayFactor);
void UnitsShooterBlast(float x, float y);
// 1 when queued; the amounts add up, the last delay wins.
int UnitQueueDamage(int32_t unit, float amount, uint32_t delay);
int UnitGroupQueueDamage(int32_t group, float amount, uint32_t delay);

// Counters over the live units.
int32_t UnitsCountLooped();
int32_t UnitsCountAliveNonDefenders();
int32_t UnitsCountDestructible();
int32_t UnitGroupCountDestructible(int32_t group);
int32_t UnitsCountOfType(int32_t type);
