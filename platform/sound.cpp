// Shared parts of the sound device interface: the gain rules, flat and
// positioned, and the installed device.
#include "platform/sound.h"

#include <algorithm>
#include <cmath>

namespace {
SoundDevice* g_sound = nullptr;
}

float SoundAttenuationGain(int32_t hundredthsDb) {
  if (hundredthsDb >= 0) return 1.0f;
  // The floor is cut to exactly zero, where the formula would still give 0.00001, so a mixer can
  // recognise silence by comparing a gain with 0.
  if (hundredthsDb <= kSoundVolumeMin) return 0.0f;
  // For example -2000 gives 10^-1 = 0.1, and -600 gives about 0.5.
  return float(std::pow(10.0, double(hundredthsDb) / 2000.0));
}

void SoundChannelGains(int32_t volume, int32_t pan, float* left, float* right) {
  // With both values clamped first, the sums below stay within -20000 .. 0. Volume -1000 with pan
  // 500 gives the left channel -1500 and the right one -1000.
  if (volume > kSoundVolumeMax) volume = kSoundVolumeMax;
  if (volume < kSoundVolumeMin) volume = kSoundVolumeMin;
  if (pan > kSoundPanRight) pan = kSoundPanRight;
  if (pan < kSoundPanLeft) pan = kSoundPanLeft;
  // Panning right takes from the left and leaves the right alone.
  *left = SoundAttenuationGain(volume - (pan > 0 ? pan : 0));
  *right = SoundAttenuationGain(volume + (pan < 0 ? pan : 0));
}

namespace {

SoundVector Minus(SoundVector a, SoundVector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(SoundVector a, SoundVector b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }
// Left-handed, as the listener's default front (0, 0, 1) and top (0, 1, 0)
// have their right at (1, 0, 0).
SoundVector Cross(SoundVector a, SoundVector b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

void SoundPositionAttenuation(SoundVector source, const SoundListenerState& l, int32_t* attenuation, int32_t* pan) {
  *attenuation = 0;
  *pan = 0;
  const SoundVector d = Minus(source, l.position);
  const double units = std::sqrt(Dot(d, d));
  // A source on the listener has no direction and would divide by zero below, so both results stay
  // 0.
  if (!std::isfinite(units) || units <= 0.0) return;
  const double metres = units * double(l.distanceFactor);
  if (metres > kSound3DReferenceMetres) {
    // With a rolloff of 1, ten metres give 1 / (1 + 9) = 0.1, about -2000.
    const double gain = kSound3DReferenceMetres /
                        (kSound3DReferenceMetres + double(l.rolloffFactor) * (metres - kSound3DReferenceMetres));
    const double db = gain > 0.0 ? 2000.0 * std::log10(gain) : double(kSoundVolumeMin);
    *attenuation = db <= kSoundVolumeMin || !std::isfinite(db) ? kSoundVolumeMin : int32_t(db);
  }
  const SoundVector right = Cross(l.top, l.front);
  const double rightLength = std::sqrt(Dot(right, right));
  // A front and top along one line define no right-hand side: the pan stays 0, the distance
  // attenuation stands.
  if (!std::isfinite(rightLength) || rightLength <= 0.0) return;
  // The cosine of the angle to the listener's right: 1 straight right, 0 ahead, behind or above.
  // Halfway between front and right it is 0.707, a pan of 1414.
  const double side = Dot(d, right) / (rightLength * units);
  if (std::isfinite(side)) *pan = int32_t(std::clamp(side, -1.0, 1.0) * kSound3DPanRange);
}

void SoundPositionGains(int32_t volume, SoundVector source, const SoundListenerState& listener, float* left,
                        float* right) {
  int32_t attenuation = 0, pan = 0;
  SoundPositionAttenuation(source, listener, &attenuation, &pan);
  // Adding decibels multiplies amplitudes. Volume -3000 with attenuation -8000 makes -11000, which
  // is raised to -10000.
  const int64_t total = int64_t(std::clamp(volume, kSoundVolumeMin, kSoundVolumeMax)) + attenuation;
  SoundChannelGains(total < kSoundVolumeMin ? kSoundVolumeMin : int32_t(total), pan, left, right);
}

SoundDevice* SoundDeviceGet() { return g_sound; }
void SoundDeviceInstall(SoundDevice* device) { g_sound = device; }
