// Projectiles: every shot in flight, the enemy units' shots at the paddle and
// the player's rockets and lasers. A shot flies straight from its launch
// point towards its target at its type's speed, shows a perspective frame
// chosen by how far up the table it is, and ends with a spark when it passes
// its target. Player shots are tested against the units every frame; enemy
// shots are tested against the paddle by the game step and are swept away
// by the balls.
//
// The pool holds 100 shots (slot i shows sprite object 50 + i); a full pool
// does not fire. Every spawn request is also noted in a small log that tests
// and diagnostics read.
#pragma once
#include <cstdint>

inline constexpr int ProjectileTypeCount = 40;
inline constexpr int ProjectilePoolSize = 100;
// Rows of the type table.
inline constexpr int32_t ProjectileRocketFirst = 10, ProjectileRocketLast = 14;
inline constexpr int32_t ProjectileLaserFirst = 15, ProjectileLaserLast = 19;

struct ProjectileTypeRecord {
  int32_t spriteSet;  // -1 none
  int32_t unread0;    // 2 or 3; not read
  int32_t endEffect;  // effect type of the shot's end
  int32_t unread1;    // 30; not read
  int32_t launchSound;
  int32_t lastFrame;  // highest perspective frame
  int32_t reverse;    // 1: the perspective frame runs backwards
  int32_t animationCount;  // animation steps added to the perspective frame; 0 none
  float energy;
  float speed;  // units per second; 0.1 or less means 500
  int32_t loaded;  // set by ProjectilesInit
};

struct ProjectileRecord {
  int32_t active;
  int32_t hostile;  // 1 for enemy shots
  int32_t type;
  int32_t spriteObject;
  int32_t lastFrame, reverse, animationCount;
  int32_t animationStep;
  int32_t endEffect;
  float energy;
  float x, y, z;  // z is always 0
  float previousX, previousY;
  float targetX, targetY;
  float vx, vy;  // per second
  int32_t screenX, screenY, depth;
  int32_t spare;  // stored from the spawn, read by nothing
};

extern const ProjectileTypeRecord ProjectileTypeDefaults[ProjectileTypeCount];
const ProjectileTypeRecord* ProjectileTypeTableView();
// The live shots are read by the paddle and the autopilot too.
const ProjectileRecord* ProjectilePoolView();

// Marks the types whose sprite sets the start-up list loaded. Returns 1.
int ProjectilesInit();
// Every slot free, without effects.
void ProjectilesClear();
// 1 when fired. `spare` is stored with the shot and read by nothing.
int ProjectileSpawn(int32_t type, float x, float y, float targetX, float targetY, int32_t hostile, int32_t spare);
// Frees the shot, with its end effect when explode is set.
void ProjectileDestroy(ProjectileRecord* p, int32_t explode);
// The same for the shot in pool slot 0..99; other slots are ignored.
void ProjectileDestroySlot(int32_t slot, int32_t explode);
// Every live shot ends with its effect.
void ProjectilesDestroyAll();
// Destroys the enemy shots within 30 of the point; 1 when any was.
int ProjectilesHitPoint(float x, float y);
// The player's shots against the units. Returns 0.
int ProjectilesHitUnits();
// One frame of game time for every shot.
void ProjectilesMove();
// Shots against each other; the game does not call it.
void ProjectilesCollide();

// Program start for tests: types as built in and not loaded, the pool and
// the log empty.
void ProjectilesReset();

// The spawn requests since the last reset.
struct ProjectileLogEntry {
  int32_t type;
  float x, y, targetX, targetY;
  int32_t hostile;
};
inline constexpr int ProjectileLogCapacity = 256;
struct ProjectileLog {
  uint32_t count;  // requests since the reset (entries kept: at most the capacity)
  ProjectileLogEntry entries[ProjectileLogCapacity];
};
const ProjectileLog& ProjectileLogView();
void ProjectileLogReset();
