// Unit hue wobble: one small oscillator per unit that swings its hue. Idle,
// it wobbles gently between its minimum amplitude and speed; an explosion
// nearby queues an impulse that fires after the time the blast needs to
// travel to the unit and gives one strong swing, after which amplitude and
// speed decay back to their minimums. The unit update steps every unit's
// oscillator each frame and turns the angle into the unit's palette lookup.
#pragma once
#include <cstdint>

struct HueImpulse {
  float amplitude;
  float speed;
  float travelSpeed;  // distance units per second; 0.001 or less: at once
  int32_t pending;
  uint32_t delay;  // ms left until it fires
};

inline constexpr int HueImpulseSlots = 4;

struct HueWobbleRecord {
  float minAmplitude;
  float minSpeed;
  float amplitudeDecay;  // per second
  float speedDecay;      // per second
  float angle;  // the hue offset, degrees
  float amplitude;
  float speed;  // per second; its sign picks the side of the swing
  int32_t rising;
  HueImpulse impulses[HueImpulseSlots];
};
static_assert(sizeof(HueWobbleRecord) == 28 * 4);

// The record every new or restored unit copies: the four tunables first.
HueWobbleRecord HueWobbleDefault();
// Fires the impulses that are due, lets amplitude and speed decay and swings
// the angle, for a frame of ms milliseconds (seconds the same as a float).
void HueWobbleUpdate(HueWobbleRecord* r, uint32_t ms, float seconds);
// Queues an impulse that fires after distance / travel speed; 1 when
// queued, 0 when all four slots are pending (the impulse is dropped).
int HueWobbleQueue(HueWobbleRecord* r, float amplitude, float speed, float travelSpeed, float distance);
