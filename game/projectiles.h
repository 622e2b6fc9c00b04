// Projectiles: enemy shots, rockets and lasers.
//
// Until the projectile module lands, a spawn is only noted in a small log
// that tests read; nothing flies.
#pragma once
#include <cstdint>

// 1 when fired. `spare` is stored with the shot and read by nothing.
int ProjectileSpawn(int32_t type, float x, float y, float targetX, float targetY, int32_t hostile, int32_t spare);

struct ProjectileLogEntry {
  int32_t type;
  float x, y, targetX, targetY;
  int32_t hostile;
};
inline constexpr int ProjectileLogCapacity = 256;
struct ProjectileLog {
  uint32_t count;
  ProjectileLogEntry entries[ProjectileLogCapacity];
};
const ProjectileLog& ProjectileLogGet();
void ProjectileLogReset();

// The game step's side. Until the module lands no shot is hit or moves; the
// points a ball is asked about are counted.
int ProjectilesHitPoint(float x, float y);  // 1 when a shot near the point was hit
int ProjectilesHitUnits();                  // returns 0
void ProjectilesMove();
uint32_t ProjectilesHitPointCalls();
