/*
 * Passes calls on to the capsule, effect and projectile modules through one shared table of
 * function pointers, gLinks. The table starts with the real operations; replacing it redirects all
 * the Link functions together.
 */
#include "game/play_links.h"

#include "game/capsules.h"
#include "game/effects.h"
#include "game/projectiles.h"

namespace {

int HostileShotAt(int32_t slot, float* x, float* y, float* energy) {
  // When 0 is returned the outputs are left untouched, so callers must test the result before
  // using them.
  if (slot < 0 || slot >= ProjectilePoolSize) return 0;
  const ProjectileRecord& p = ProjectilePoolView()[slot];
  if (p.active == 0 || p.hostile == 0) return 0;
  *x = p.x;
  *y = p.y;
  *energy = p.energy;
  return 1;
}

PlayLinks MakeDefaults() {
  // Each entry needs a function here, because the Link functions call through the table without
  // testing for null.
  PlayLinks l{};
  l.capsuleCatch = CapsuleCatch;
  l.capsulesClearFreeze = CapsulesClearFreeze;
  l.effectsClear = EffectsClear;
  l.projectilesClear = ProjectilesClear;
  l.projectilesDestroyAll = ProjectilesDestroyAll;
  l.hostileShotAt = HostileShotAt;
  l.projectileDestroy = ProjectileDestroySlot;
  return l;
}

PlayLinks gLinks = MakeDefaults();

}  // namespace

PlayLinks PlayLinksSetHooks(const PlayLinks& hooks) {
  // The old table is copied out before the overwrite, so a caller can put it back later.
  const PlayLinks previous = gLinks;
  gLinks = hooks;
  return previous;
}

int LinkCapsuleCatch(float paddleX, float catchY, float halfWidth, float depth, int32_t* kind, float* value) {
  return gLinks.capsuleCatch(paddleX, catchY, halfWidth, depth, kind, value);
}
void LinkCapsulesClearFreeze(int32_t pop) { gLinks.capsulesClearFreeze(pop); }
void LinkEffectsClear() { gLinks.effectsClear(); }
void LinkProjectilesClear() { gLinks.projectilesClear(); }
void LinkProjectilesDestroyAll() { gLinks.projectilesDestroyAll(); }
int LinkHostileShotAt(int32_t slot, float* x, float* y, float* energy) {
  return gLinks.hostileShotAt(slot, x, y, energy);
}
void LinkProjectileDestroy(int32_t slot, int32_t explode) { gLinks.projectileDestroy(slot, explode); }

void PlayLinksReset() { gLinks = MakeDefaults(); }
