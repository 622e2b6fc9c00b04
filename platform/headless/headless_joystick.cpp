/*
 * Hands out the reading a test has set, after counting the attempt, spending its time and trying
 * its failure.
 */
#include "platform/headless/headless_joystick.h"

#include "platform/headless/fail_counter.h"

int HeadlessJoystick::Read(int index, JoystickReading* out) {
  if (index < 0 || index > 1) return 0;
  ++reads[index];
  if (clock && readMs[index]) clock->AdvanceMilliseconds(readMs[index]);
  if (HeadlessFailNow(fail[index])) return 0;
  *out = readings[index];
  return 1;
}
