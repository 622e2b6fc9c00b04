// RGB and HSV conversions with which unit palettes are hue-shifted.
// HSV: H in degrees [0, 360), S in 0..1, V in 0..255.
#pragma once
#include <cstdint>

void ColourRgbToHsv(float* outHsv, const uint8_t* rgb);
// Out-of-range or non-finite H, S or V never overflow a channel: channels
// saturate to 0..255 and a hue sector outside 0..5 writes nothing.
void ColourHsvToRgb(uint8_t* outRgb, const float* hsv);
