// Shared parts of the sound device interface: the gain rule and the
// installed device.
#include "platform/sound.h"

#include <cmath>

namespace {
SoundDevice* g_sound = nullptr;
}

float SoundAttenuationGain(int32_t hundredthsDb) {
  if (hundredthsDb >= 0) return 1.0f;
  if (hundredthsDb <= kSoundVolumeMin) return 0.0f;
  return float(std::pow(10.0, double(hundredthsDb) / 2000.0));
}

void SoundChannelGains(int32_t volume, int32_t pan, float* left, float* right) {
  if (volume > kSoundVolumeMax) volume = kSoundVolumeMax;
  if (volume < kSoundVolumeMin) volume = kSoundVolumeMin;
  if (pan > kSoundPanRight) pan = kSoundPanRight;
  if (pan < kSoundPanLeft) pan = kSoundPanLeft;
  // Panning right takes from the left and leaves the right alone.
  *left = SoundAttenuationGain(volume - (pan > 0 ? pan : 0));
  *right = SoundAttenuationGain(volume + (pan < 0 ? pan : 0));
}

SoundDevice* SoundDeviceGet() { return g_sound; }
void SoundDeviceInstall(SoundDevice* device) { g_sound = device; }
