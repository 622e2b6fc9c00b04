// The hue oscillator: impulses fired after their travel time, the four
// pending slots, one strong swing followed by the idle wobble, and the decay
// of amplitude and speed.
#include <gtest/gtest.h>

#include "core/tunables.h"
#include "game/hue_wobble.h"
#include "game/tunables_list.h"

namespace {

HueWobbleRecord Idle(float minAmplitude, float minSpeed, float decay = 0.0f) {
  HueWobbleRecord r{};
  r.minAmplitude = r.amplitude = minAmplitude;
  r.minSpeed = r.speed = minSpeed;
  r.amplitudeDecay = r.speedDecay = decay;
  r.rising = 1;
  return r;
}

// Frames of 10 ms until the impulse has fired; -1 when it never does.
int FramesUntilFired(HueWobbleRecord* r, int limit = 1000) {
  for (int i = 1; i <= limit; ++i) {
    HueWobbleUpdate(r, 10, 0.01f);
    if (r->impulses[0].pending == 0) return i;
  }
  return -1;
}

TEST(HueWobble, AnImpulseFiresAfterItsTravelTime) {
  struct Case {
    float travel, distance;
    int frames;
  } cases[] = {{0.0f, 500.0f, 1}, {0.001f, 500.0f, 1}, {1000.0f, 0.0f, 1}, {1000.0f, 500.0f, 50},
               {1000.0f, 505.0f, 51}};
  for (const Case& c : cases) {
    HueWobbleRecord r = Idle(2.0f, 10.0f);
    ASSERT_EQ(HueWobbleQueue(&r, 60.0f, 150.0f, c.travel, c.distance), 1);
    EXPECT_EQ(FramesUntilFired(&r), c.frames) << c.travel << " " << c.distance;
    EXPECT_FLOAT_EQ(r.amplitude, 60.0f);
    EXPECT_FLOAT_EQ(r.speed, 150.0f);
  }
  // A wild distance waits as long as a delay can, instead of wrapping.
  HueWobbleRecord r = Idle(2.0f, 10.0f);
  HueWobbleQueue(&r, 60.0f, 150.0f, 1.0f, 1e30f);
  EXPECT_EQ(r.impulses[0].delay, UINT32_MAX);
}

TEST(HueWobble, AFifthImpulseIsDroppedAndAWeakerOneChangesNothing) {
  HueWobbleRecord r = Idle(2.0f, 10.0f);
  for (int i = 0; i < HueImpulseSlots; ++i) EXPECT_EQ(HueWobbleQueue(&r, 60.0f, 150.0f, 1000.0f, 1000.0f), 1);
  EXPECT_EQ(HueWobbleQueue(&r, 90.0f, 150.0f, 0.0f, 0.0f), 0);

  HueWobbleRecord s = Idle(2.0f, 10.0f);
  s.amplitude = 40.0f;
  s.speed = -80.0f;
  s.rising = 0;
  HueWobbleQueue(&s, 30.0f, 150.0f, 0.0f, 0.0f);
  HueWobbleUpdate(&s, 10, 0.01f);
  EXPECT_FLOAT_EQ(s.amplitude, 40.0f);
  EXPECT_FLOAT_EQ(s.speed, -80.0f);
  EXPECT_EQ(s.rising, 0);
  EXPECT_FLOAT_EQ(s.angle, -0.8f);
}

TEST(HueWobble, AStrongImpulseGivesOneBigSwingThenTheIdleWobble) {
  // Positive speed swings between 0 and the amplitude; back at 0 amplitude
  // and speed fall back to their minimums.
  HueWobbleRecord r = Idle(2.0f, 10.0f);
  HueWobbleQueue(&r, 30.0f, 100.0f, 0.0f, 0.0f);
  float peak = 0.0f;
  int frames = 0;
  do {
    HueWobbleUpdate(&r, 10, 0.01f);
    if (r.angle > peak) peak = r.angle;
    ++frames;
  } while (!(r.amplitude == 2.0f && r.angle == 0.0f) && frames < 1000);
  EXPECT_FLOAT_EQ(peak, 30.0f);
  EXPECT_NEAR(frames, 60, 2);  // 30 up and 30 down at one degree per frame
  EXPECT_FLOAT_EQ(r.speed, 10.0f);
  EXPECT_EQ(r.rising, 1);
  for (int i = 0; i < 300; ++i) {
    HueWobbleUpdate(&r, 10, 0.01f);
    EXPECT_GE(r.angle, 0.0f);
    EXPECT_LE(r.angle, 2.0f);
  }

  // A negative speed swings below 0 the same way.
  HueWobbleRecord n = Idle(2.0f, 10.0f);
  HueWobbleQueue(&n, 30.0f, -100.0f, 0.0f, 0.0f);
  float low = 0.0f;
  for (int i = 0; i < 100; ++i) {
    HueWobbleUpdate(&n, 10, 0.01f);
    if (n.angle < low) low = n.angle;
  }
  EXPECT_FLOAT_EQ(low, -30.0f);
  EXPECT_FLOAT_EQ(n.speed, -10.0f);
  EXPECT_GE(n.angle, -2.0f);
  EXPECT_LE(n.angle, 0.0f);
}

TEST(HueWobble, AmplitudeAndSpeedDecayToTheirMinimums) {
  HueWobbleRecord r = Idle(5.0f, 10.0f, 100.0f);
  r.amplitude = 60.0f;
  r.speed = 50.0f;
  r.rising = 1;
  HueWobbleUpdate(&r, 100, 0.1f);
  EXPECT_FLOAT_EQ(r.amplitude, 50.0f);
  EXPECT_FLOAT_EQ(r.speed, 40.0f);
  HueWobbleUpdate(&r, 200, 0.2f);
  EXPECT_FLOAT_EQ(r.amplitude, 30.0f);
  EXPECT_FLOAT_EQ(r.speed, 20.0f);
  // Not below the minimums; a speed decayed to 0 goes on as the negative
  // minimum, however large the step.
  HueWobbleUpdate(&r, 5000, 5.0f);
  EXPECT_FLOAT_EQ(r.amplitude, 5.0f);
  EXPECT_FLOAT_EQ(r.speed, -10.0f);
  r.speed = -30.0f;
  HueWobbleUpdate(&r, 100, 0.1f);
  EXPECT_FLOAT_EQ(r.speed, -20.0f);

  // With minimum amplitude 0 an idle unit's hue stays at 0 once the swing ends.
  HueWobbleRecord z = Idle(0.0f, 20.0f, 0.0f);
  HueWobbleQueue(&z, 10.0f, 100.0f, 0.0f, 0.0f);
  for (int i = 0; i < 40; ++i) HueWobbleUpdate(&z, 10, 0.01f);
  for (int i = 0; i < 100; ++i) {
    HueWobbleUpdate(&z, 10, 0.01f);
    EXPECT_FLOAT_EQ(z.angle, 0.0f);
  }
}

TEST(HueWobble, NewUnitsTakeTheTunedIdleValues) {
  TunablesReset();
  TunableValuesInit();
  TunablesRegisterAll();
  const char lines[] = "DefHueDataAmplMin 3\nDefHueDataSpeedDecay 7\n";
  ASSERT_EQ(TunablesApplyText(lines, uint32_t(sizeof lines - 1)), 1);
  HueWobbleRecord r = HueWobbleDefault();
  EXPECT_FLOAT_EQ(r.minAmplitude, 3.0f);
  EXPECT_FLOAT_EQ(r.speedDecay, 7.0f);
  EXPECT_FLOAT_EQ(r.angle, 0.0f);
  EXPECT_EQ(r.impulses[0].pending, 0);
  TunablesReset();
  TunableValuesInit();
}

}  // namespace
