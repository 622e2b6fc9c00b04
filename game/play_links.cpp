#include "game/play_links.h"

#include "game/capsules.h"
#include "game/effects.h"
#include "game/projectiles.h"

namespace {

int HostileShotAt(int32_t slot, float* x, float* y, float* energy) {
  if (slot < 0 || slot >= ProjectilePoolSize) return 0;
  const ProjectileRecord& p = ProjectilePool()[slot];
  if (p.active == 0 || p.hostile == 0) return 0;
  *x = p.x;
  *y = p.y;
  *energy = p.energy;
  return 1;
}

void DestroySlot(int32_t slot, int32_t explode) {
  if (slot >= 0 && slot < ProjectilePoolSize) ProjectileDestroy(&ProjectilePool()[slot], explode);
}

PlayLinks MakeDefaults() {
  PlayLinks l{};
  l.capsuleCatch = CapsuleCatch;
  l.capsulesClearFreeze = CapsulesClearFreeze;
  l.effectsClear = EffectsClear;
  l.projectilesClear = ProjectilesClear;
  l.projectilesDestroyAll = ProjectilesDestroyAll;
  l.hostileShotAt = HostileShotAt;
  l.projectileDestroy = DestroySlot;
  return l;
}

PlayLinks gLinks = MakeDefaults();

}  // namespace

PlayLinks& Links() { return gLinks; }

void PlayLinksReset() { gLinks = MakeDefaults(); }
