// Ball against units, unit hits and damage: the one way in which any source
// takes energy from a unit, and the unit counters the level script asks.
//
// Until the hit module lands, UnitHit takes no energy and reports nothing;
// the counters and SwitchHitFlag are in place.
#pragma once
#include <cstdint>

// 1 when the last UnitHit concerned a switch unit (types 71 to 74).
int32_t& SwitchHitFlag();

// ball: 0..15, or -1 for other sources. 1 when the unit was destroyed.
int UnitHit(int32_t unit, int32_t ball, float x, float y, float damage, float* speedFactor, int32_t* points,
            int32_t* secondValue);

// Counters over the live units.
int32_t UnitsCountLooped();
int32_t UnitsCountAliveNonDefenders();
int32_t UnitGroupCountDestructible(int32_t group);
