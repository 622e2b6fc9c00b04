// Unit hue wobble: one small oscillator per unit that swings its hue, with
// impulses queued by nearby explosions.
//
// The record and the default are complete; the oscillator's update and the
// impulse queue arrive with the hue module (until then the hue stays put).
#pragma once
#include <cstdint>

struct HueImpulse {
  float amplitude;
  float speed;
  float travelSpeed;
  int32_t pending;
  uint32_t delay;  // ms
};

struct HueWobbleRecord {
  float minAmplitude;
  float minSpeed;
  float amplitudeDecay;
  float speedDecay;
  float angle;  // the hue offset, degrees
  float amplitude;
  float speed;
  int32_t rising;
  HueImpulse impulses[4];
};
static_assert(sizeof(HueWobbleRecord) == 28 * 4);

// The record every new or restored unit copies: the four tunables first.
HueWobbleRecord HueWobbleDefault();
void HueWobbleUpdate(HueWobbleRecord* r, uint32_t ms, float seconds);
int HueWobbleQueue(HueWobbleRecord* r, float amplitude, float speed, float travelSpeed, float distance);
