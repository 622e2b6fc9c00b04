/*
 * Runs a hue angle that swings between 0 and an amplitude on one side of zero. HueWobbleQueue
 * stores delayed impulses, and each HueWobbleUpdate fires those that are due, decays the swing
 * towards its idle minimum, and then moves the angle. The sign of speed selects the side, while
 * rising tells which way the angle is moving.
 */
#include "game/hue_wobble.h"

#include "core/float_math.h"
#include "core/numeric.h"
#include "game/tunables_list.h"

namespace {
// Travel speeds up to this give no delay, which also keeps zero out of the division.
constexpr float InstantTravel = 0.001f;

void FireDueImpulses(HueWobbleRecord* r, uint32_t ms) {
  for (HueImpulse& p : r->impulses) {
    if (p.pending == 0) continue;
    // A delay equal to this frame's time fires now.
    if (p.delay > ms) {
      p.delay -= ms;
      continue;
    }
    // Frees the slot for HueWobbleQueue, even if the impulse proves too weak to take effect.
    p.pending = 0;
    // A weaker impulse leaves a stronger swing in progress alone.
    if (r->amplitude < p.amplitude) {
      r->amplitude = p.amplitude;
      r->speed = p.speed;
      r->rising = p.speed > 0.0f ? 1 : 0;
    }
  }
}

void Decay(HueWobbleRecord* r, float s) {
  if (r->amplitude > r->minAmplitude) {
    r->amplitude -= s * r->amplitudeDecay;
    if (r->amplitude < r->minAmplitude) r->amplitude = r->minAmplitude;
  }
  if (MathAbsF(r->speed) > r->minSpeed) {
    // Towards 0, never past it.
    const float step = s * r->speedDecay;
    if (r->speed > 0.0f)
      r->speed = r->speed > step ? r->speed - step : 0.0f;
    else
      r->speed = -r->speed > step ? r->speed + step : 0.0f;
    // Decay stops at the idle speed with the sign kept: -0.9 with a step of 0.3 and a minimum of
    // 0.8 passes -0.6 and ends at -0.8.
    if (MathAbsF(r->speed) < r->minSpeed) r->speed = r->speed > 0.0f ? r->minSpeed : -r->minSpeed;
  }
}

// Back to the idle wobble after a positive or negative swing has returned to 0.
void BackToIdle(HueWobbleRecord* r, float speed) {
  r->angle = 0.0f;
  r->speed = speed;
  r->amplitude = r->minAmplitude;
}

void Swing(HueWobbleRecord* r, float s) {
  const float move = MathAbsF(r->speed) * s;
  if (r->rising != 0) {
    r->angle += move;
    if (r->speed > 0.0f) {
      if (r->angle > r->amplitude) {
        // Overshoot is cut off at the turning point: from 9 at speed 30 for 0.1 s the angle
        // reaches 12, is set to an amplitude of 10, and falls from the next update.
        r->angle = r->amplitude;
        r->rising = 0;
      }
    } else if (r->angle > 0.0f) {
      // The idle wobble stays on the side of the swing that just ended.
      BackToIdle(r, -r->minSpeed);
      r->rising = 0;
    }
  } else {
    r->angle -= move;
    if (r->speed > 0.0f) {
      if (r->angle < 0.0f) {
        BackToIdle(r, r->minSpeed);
        r->rising = 1;
      }
    } else if (r->angle < -r->amplitude) {
      r->angle = -r->amplitude;
      r->rising = 1;
    }
  }
}
}  // namespace

HueWobbleRecord HueWobbleDefault() {
  HueWobbleRecord r{};
  const HueTunables& t = HueTunablesView();
  r.minAmplitude = t.defaultRecord[0];
  r.minSpeed = t.defaultRecord[1];
  r.amplitudeDecay = t.defaultRecord[2];
  r.speedDecay = t.defaultRecord[3];
  return r;
}

void HueWobbleUpdate(HueWobbleRecord* r, uint32_t ms, float seconds) {
  if (!r) return;
  FireDueImpulses(r, ms);
  Decay(r, seconds);
  Swing(r, seconds);
}

int HueWobbleQueue(HueWobbleRecord* r, float amplitude, float speed, float travelSpeed, float distance) {
  if (!r) return 0;
  for (HueImpulse& p : r->impulses) {
    if (p.pending != 0) continue;
    p.amplitude = amplitude;
    p.speed = speed;
    p.travelSpeed = travelSpeed;
    p.pending = 1;
    // Saturating: a wild distance or tunable must not make the cast undefined.
    p.delay = travelSpeed <= InstantTravel ? 0u : SaturateToUint32(double(distance / travelSpeed * 1000.0f));
    return 1;
  }
  // With every slot pending, the new impulse is dropped and the waiting ones stay unchanged.
  return 0;
}
