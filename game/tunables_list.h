// The gameplay tunables: TunablesRegisterAll makes the 139 registrations of
// the game (names, kinds, bounds) in their fixed order. Most variables are
// fields of the GameStateBlock or the play-plane rectangle; the hue-wobble
// values the list sets live here (changed only through their registrations),
// the sound values live in the sound system.
#pragma once
#include <cstdint>

#include "audio/sound_system.h"

inline constexpr int TunableRegistrationCount = 139;

// The sound values (SoundTunables) belong to the sound system.

// The first four words of the hue-wobble record every new unit copies, and
// the impulse an explosion sends to the units around it.
struct HueTunables {
  float defaultRecord[4];  // DefHueDataAmplMin, SpeedMin, AmplDecay, SpeedDecay
  float hitImpulse[3];     // DefHueHitAmpl, DefHueHitSpeed, DefHueHitMoveSpeed
};
const HueTunables& HueTunablesView();

// The sound and hue values back to their built-in initial values.
void TunableValuesInit();

// Makes the 139 registrations in order, ignoring their results; returns 1.
int TunablesRegisterAll();
