#include "game/projectiles.h"

namespace {
ProjectileLog g_log;
uint32_t g_hitPointCalls;
}

int ProjectileSpawn(int32_t type, float x, float y, float targetX, float targetY, int32_t hostile, int32_t) {
  if (g_log.count < uint32_t(ProjectileLogCapacity)) g_log.entries[g_log.count] = {type, x, y, targetX, targetY, hostile};
  if (g_log.count < UINT32_MAX) ++g_log.count;
  return 1;
}

const ProjectileLog& ProjectileLogGet() { return g_log; }
void ProjectileLogReset() {
  g_log = ProjectileLog{};
  g_hitPointCalls = 0;
}

int ProjectilesHitPoint(float, float) {
  ++g_hitPointCalls;
  return 0;
}
int ProjectilesHitUnits() { return 0; }
void ProjectilesMove() {}
uint32_t ProjectilesHitPointCalls() { return g_hitPointCalls; }
