/*
 * Passes joystick queries to one installed source, which it does not own and which must outlive
 * its use.
 */
#include "platform/joystick.h"

namespace {
JoystickSource* g_source = nullptr;
}  // namespace

void JoystickSourceInstall(JoystickSource* source) { g_source = source; }

int JoystickDeviceCount() { return g_source ? g_source->DeviceCount() : 0; }

int JoystickRead(int index, JoystickReading* out) {
  if (!g_source || !out) return 0;
  return g_source->Read(index, out);
}
