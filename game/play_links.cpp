#include "game/play_links.h"

#include "game/capsules.h"

namespace {

void Nothing() {}
int NoCatch(float, float, float, float, int32_t*, float*) { return 0; }
void ClearFreezeStandIn(int32_t pop) { CapsulesClear(pop); }
int NoShot(int32_t, float*, float*, float*) { return 0; }
void NoDestroy(int32_t, int32_t) {}

PlayLinks MakeStandIns() {
  PlayLinks l{};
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
