#include "game/play_links.h"

#include "game/capsules.h"

namespace {

int NoJpeg(ImageBuffer*, const char*) { return 0; }
int NoConvert(ImageBuffer*, const ScreenDescriptor*) { return 0; }
void NoFree(ImageBuffer* p) { *p = ImageBuffer{}; }
void NoSlotPlace(int32_t, int32_t, int32_t) {}
void NoSlotFrame(int32_t, int32_t) {}
void NoSlotStamp(int32_t) {}
int NoSlotRect(int32_t, int32_t*, int32_t*, int32_t*, int32_t*) { return 0; }
void Nothing() {}
void NoLayer(int32_t) {}
int NoCatch(float, float, float, float, int32_t*, float*) { return 0; }
void ClearFreezeStandIn(int32_t pop) { CapsulesClear(pop); }
int NoShot(int32_t, float*, float*, float*) { return 0; }
void NoDestroy(int32_t, int32_t) {}

PlayLinks MakeStandIns() {
  PlayLinks l{};
  l.imageLoadJpeg = NoJpeg;
  l.imageConvertToScreen = NoConvert;
  l.imageFree = NoFree;
  l.imageSlotPlace = NoSlotPlace;
  l.imageSlotSetFrame = NoSlotFrame;
  l.imageSlotStamp = NoSlotStamp;
  l.imageSlotRect = NoSlotRect;
  l.hudDrawMissionTitle = Nothing;
  l.hudDrawBriefing = Nothing;
  l.hudDrawWaveLocked = Nothing;
  l.hudLayerClear = NoLayer;
  l.hudLayerHide = NoLayer;
  l.messagesHideAll = Nothing;
  l.capsuleCatch = NoCatch;
  l.capsulesClearFreeze = ClearFreezeStandIn;
  l.effectsClear = Nothing;
  l.projectilesClear = Nothing;
  l.projectilesDestroyAll = Nothing;
  l.hostileShotAt = NoShot;
  l.projectileDestroy = NoDestroy;
  return l;
}

PlayLinks gLinks = MakeStandIns();

}  // namespace

PlayLinks& Links() { return gLinks; }

void PlayLinksReset() { gLinks = MakeStandIns(); }
