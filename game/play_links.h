// The calls that the game flow and the paddle make into the capsule, effect
// and projectile modules. They default to the real operations; tests point
// entries at fakes to hand the paddle chosen catches and shots.
#pragma once
#include <cstdint>

struct PlayLinks {
  // Capsules: a catch at the paddle (1 when a bonus was caught and takes
  // effect, with its kind and value); clearing with the freeze ended.
  int (*capsuleCatch)(float paddleX, float catchY, float halfWidth, float depth, int32_t* kind, float* value);
  void (*capsulesClearFreeze)(int32_t pop);

  // Effects and projectiles.
  void (*effectsClear)();
  void (*projectilesClear)();
  void (*projectilesDestroyAll)();
  // The projectile pool slot 0..99: 1 when it holds an active hostile shot,
  // with its position and energy; destroying a slot's shot.
  int (*hostileShotAt)(int32_t slot, float* x, float* y, float* energy);
  void (*projectileDestroy)(int32_t slot, int32_t explode);
};

// Installs the calls; returns the ones they replace.
PlayLinks PlayLinksSetHooks(const PlayLinks& hooks);
// Every entry back to the real operation.
void PlayLinksReset();

// The calls, through whichever table is installed.
int LinkCapsuleCatch(float paddleX, float catchY, float halfWidth, float depth, int32_t* kind, float* value);
void LinkCapsulesClearFreeze(int32_t pop);
void LinkEffectsClear();
void LinkProjectilesClear();
void LinkProjectilesDestroyAll();
int LinkHostileShotAt(int32_t slot, float* x, float* y, float* energy);
void LinkProjectileDestroy(int32_t slot, int32_t explode);
