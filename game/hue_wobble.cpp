#include "game/hue_wobble.h"

#include "game/tunables_list.h"

HueWobbleRecord HueWobbleDefault() {
  HueWobbleRecord r{};
  const HueTunables& t = HueTunableValues();
  r.minAmplitude = t.defaultRecord[0];
  r.minSpeed = t.defaultRecord[1];
  r.amplitudeDecay = t.defaultRecord[2];
  r.speedDecay = t.defaultRecord[3];
  return r;
}

void HueWobbleUpdate(HueWobbleRecord*, uint32_t, float) {}

int HueWobbleQueue(HueWobbleRecord*, float, float, float, float) { return 0; }
