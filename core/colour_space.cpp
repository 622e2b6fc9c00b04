/*
 * Converts 8-bit RGB to float HSV and back, with hue in degrees, saturation from 0 to 1 and value
 * on the 0 to 255 scale of the input bytes.
 */
#include "core/colour_space.h"

#include "core/numeric.h"

void ColourRgbToHsv(float* outHsv, const uint8_t* rgb) {
  const float r = rgb[0], g = rgb[1], b = rgb[2];
  uint8_t max = rgb[0], min = rgb[0];
  for (int i = 1; i < 3; ++i) {
    if (rgb[i] > max) max = rgb[i];
    if (rgb[i] < min) min = rgb[i];
  }
  outHsv[2] = float(max);
  const float d = float(max) - float(min);
  if (max == 0) {
    outHsv[0] = 0.0f;
    outHsv[1] = 0.0f;
    return;
  }
  outHsv[1] = d / float(max);
  // A grey has d = 0; dividing by 1 instead gives hue 0 rather than 0/0.
  const float divisor = d < 0.1f ? 1.0f : d;
  float h;
  if (rgb[0] == max)
    h = (g - b) / divisor;
  else if (rgb[1] == max)
    h = (b - r) / divisor + 2.0f;
  else
    h = (r - g) / divisor + 4.0f;
  h *= 60.0f;
  // Reds with more blue than green come out negative: 255, 0, 128 gives about -30, stored as 330.
  if (h < 0.0f) h += 360.0f;
  outHsv[0] = h;
}

void ColourHsvToRgb(uint8_t* outRgb, const float* hsv) {
  const float hue = hsv[0], s = hsv[1], v = hsv[2];
  if (s == 0.0f) {
    uint8_t c = SaturateToByte(v);
    outRgb[0] = outRgb[1] = outRgb[2] = c;
    return;
  }
  const float h = hue * (1.0f / 60.0f);
  int32_t sector = SaturateToInt32(h);
  const float f = h - float(sector);
  // Hue 360 is the same as hue 0.
  if (sector == 6) sector = 0;
  const float p = (1.0f - s) * v;
  const float q = (1.0f - f * s) * v;
  const float t = (1.0f - (1.0f - f) * s) * v;
  float r, g, b;
  switch (sector) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    case 5: r = v; g = p; b = q; break;
    // A hue beyond the circle, such as 450, leaves outRgb untouched.
    default: return;
  }
  outRgb[0] = SaturateToByte(double(r) + 0.5);
  outRgb[1] = SaturateToByte(double(g) + 0.5);
  outRgb[2] = SaturateToByte(double(b) + 0.5);
}
