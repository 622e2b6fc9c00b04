// The gameplay tunables: TunablesRegisterAll makes the 139 registrations of
// the game (names, kinds, bounds) in their fixed order. Most variables are
// fields of the GameStateBlock or the play-plane rectangle; the sound and
// hue-wobble values the list sets live here until their modules take them.
#pragma once
#include <cstdint>

inline constexpr int TunableRegistrationCount = 139;

// Sound values of the sound system: the pan and volume scales of a sound
// played at a point and the size of the sound field.
struct SoundTunables {
  float SoundScale;        // read by nothing
  float SoundPanoScale;
  float SoundVolumeScale;
  int32_t fieldWidth;      // first "SoundScaleSizeX"
  int32_t fieldHeight;     // second "SoundScaleSizeX"
};
SoundTunables& SoundTunableValues();

// The first four words of the hue-wobble record every new unit copies, and
// the impulse an explosion sends to the units around it.
struct HueTunables {
  float defaultRecord[4];  // DefHueDataAmplMin, SpeedMin, AmplDecay, SpeedDecay
  float hitImpulse[3];     // DefHueHitAmpl, DefHueHitSpeed, DefHueHitMoveSpeed
};
HueTunables& HueTunableValues();

// The sound and hue values back to their built-in initial values.
void TunableValuesInit();

// Makes the 139 registrations in order, ignoring their results; returns 1.
int TunablesRegisterAll();
