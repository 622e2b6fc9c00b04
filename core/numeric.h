// Saturating conversions from floating point to integers. A float that comes
// from outside (a data file, a tunable, a caller's arithmetic) may be NaN, an
// infinity or far out of range; converting such a value with a plain cast is
// undefined, so every place that truncates a float to an integer goes through
// these instead. NaN gives 0; out-of-range values give the nearest bound;
// everything else truncates toward zero, as the plain cast would.
#pragma once
#include <cstdint>

inline int32_t SaturateToInt32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

inline uint32_t SaturateToUint32(double v) {
  if (!(v == v) || v <= 0.0) return 0;
  if (v >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(v);
}

inline uint8_t SaturateToByte(double v) {
  if (!(v == v) || v <= 0.0) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(v);
}

// A millisecond reading as a wrapping 32-bit count (the clock's rounded
// readings wrap like the tick count does); NaN and negatives give 0.
inline uint32_t WrapToUint32(double v) {
  if (!(v == v) || v <= 0.0) return 0;
  if (v >= 18446744073709551615.0) return UINT32_MAX;
  return static_cast<uint32_t>(static_cast<uint64_t>(v));
}
