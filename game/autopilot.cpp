#include "game/autopilot.h"

#include "audio/sound_system.h"
#include "core/float_math.h"
#include "core/geometry.h"
#include "core/random.h"
#include "game/autopilot_testing.h"
#include "game/balls.h"
#include "game/projectiles.h"
#include "game/sound_ids.h"
#include "game/state.h"

namespace {

constexpr float DesignWidth = 800.0f;
constexpr float RayReach = 1000.0f;     // the crossing box reaches this far past the plane
constexpr float RayBoxHeight = 10.0f;
constexpr float FollowBelowY = 700.0f;  // a falling ball is followed from here down
constexpr int ParkCandidates = 10;
constexpr float ShotSafeDistance = 200.0f;
constexpr float JitterK = 0.7f;
constexpr uint32_t JitterRenewAfter = 3;

AutopilotState gPilot{};

const BallRecord& TrackedBall() {
  const GameStateBlock& g = GameState();
  for (const BallRecord& b : g.BallTable)
    if (b.active != 0) return b;
  return g.BallTable[0];
}

// Where the ball's path crosses the box across the table at y .. y + 10; the
// start inside the box is no crossing.
bool CrossesRow(const BallRecord& b, float y, float* crossX) {
  const PlayPlaneRect& p = PlayPlane();
  HitRect r{float(p.Plane2Dx1) - RayReach, y, float(p.Plane2Dx2) + RayReach, y + RayBoxHeight};
  float ex, ey, hx = 0.0f, hy = 0.0f, t = 0.0f;
  BallRayEnd(b.x, b.y, b.vx, b.vy, &ex, &ey);
  const int32_t side = SegmentRectHit(&r, b.x, b.y, ex, ey, &hx, &hy, &t);
  if (side < SegmentHitLeft || side > SegmentHitBottom) return false;
  *crossX = hx;
  return true;
}

// A play-plane x as a cursor position in design pixels. A plane without
// width (no tunables) has only its middle.
float ToDesign(float x) {
  const PlayPlaneRect& p = PlayPlane();
  const float width = float(p.Plane2Dx2) - float(p.Plane2Dx1);
  if (!(width > 0.0f)) return DesignWidth * 0.5f;
  return (x - float(p.Plane2Dx1)) / width * DesignWidth;
}

// The distance from x to the nearest target of an enemy shot; a huge value
// with none on the table.
float NearestShotTarget(float x) {
  float nearest = 3.0e38f;
  const ProjectileRecord* pool = ProjectilePoolView();
  for (int i = 0; i < ProjectilePoolSize; ++i) {
    const ProjectileRecord& s = pool[i];
    if (s.active == 0 || s.hostile == 0) continue;
    const float d = MathAbsF(s.targetX - x);
    if (d < nearest) nearest = d;
  }
  return nearest;
}

// The first candidate no shot is aimed near; when each has one, the one the
// shots leave most room around.
float ParkingAim() {
  const PlayPlaneRect& p = PlayPlane();
  const float x1 = float(p.Plane2Dx1), w = float(p.Plane2Dx2) - x1;
  float best = 0.0f, bestRoom = -1.0f;
  for (int k = 0; k < ParkCandidates; ++k) {
    const float c = k == 0 ? x1 + w * 0.5f : x1 + w * float(k) / float(ParkCandidates);
    const float room = NearestShotTarget(c);
    if (!(room < ShotSafeDistance)) return ToDesign(c);
    if (room > bestRoom) {
      bestRoom = room;
      best = c;
    }
  }
  const float aim = ToDesign(best);
  return aim < 0.0f ? 0.0f : aim > DesignWidth ? DesignWidth : aim;
}

void LaunchAndFire(GameStateBlock& g) {
  for (BallRecord& b : g.BallTable)
    if (b.active != 0 && b.lockTime != 0) {
      b.lockTime = 0;
      BallLaunch(&b, b.lockOffset);
    }
  g.startLockTime = 0;
  if (g.halfWidth <= 0) return;
  if (g.rocketsLeft > 0) {
    g.rocketSalvoTimer = 1;
    SoundPlayAt(SoundRocket, UiSoundX, UiSoundY, 0.0f, 1, 0);
  } else if (g.laserShotsLeft > 0 && g.laserSalvoTimer == 0) {
    g.laserSalvoTimer = 1;
    SoundPlayAt(SoundLaser, UiSoundX, UiSoundY, 0.0f, 1, 0);
  }
}

}  // namespace

const AutopilotState& AutopilotView() { return gPilot; }
AutopilotState& AutopilotStateForTest() { return gPilot; }
void AutopilotAimAt(float x) { gPilot.aim = x; }

void AutopilotTick(uint32_t ms) {
  if (gPilot.period > ms)
    gPilot.period -= ms;
  else
    AutopilotMove();
}
void AutopilotReset() { gPilot = AutopilotState{}; }

void BallRayEnd(float x, float y, float vx, float vy, float* endX, float* endY) {
  const float a = MathAbsF(vy);
  const float k = a > 100.0f ? 50.0f : a > 10.0f ? 500.0f : a > 1.0f ? 5000.0f : a > 0.1f ? 50000.0f : 500000.0f;
  *endX = x + vx * k;
  *endY = y + vy * k;
}

void DefenderPredictBall() {
  GameStateBlock& g = GameState();
  g.defenderAimFlag = 0;
  g.defenderPeriod = g.AITime0 > 0 ? uint32_t(g.AITime0) : 0u;
  const BallRecord& b = TrackedBall();
  if (b.lockTime != 0) {
    if (MathAbsF(g.defenderTargetX - b.x) > float(g.AIMoveStepDX)) {
      g.defenderAimFlag = 1;
      g.defenderTargetX = b.x;
    }
    return;
  }
  float cross = 0.0f;
  if (b.vy > 0.0f) {
    // Falling: stand aside, on the far side from where it will pass.
    if (b.y > g.defenderRowY) return;
    if (CrossesRow(b, g.defenderRowY, &cross)) {
      const PlayPlaneRect& p = PlayPlane();
      const float middle = (float(p.Plane2Dx1) + float(p.Plane2Dx2)) * 0.5f;
      g.defenderTargetX = middle < cross ? float(p.Plane2Dx1) : float(p.Plane2Dx2);
    }
    g.defenderAimFlag = 1;
    return;
  }
  if (CrossesRow(b, g.defenderRowY, &cross)) {
    g.defenderTargetX = cross;
    g.defenderAimFlag = 1;
  }
}

void AutopilotMove() {
  GameStateBlock& g = GameState();
  if (g.screen != GameScreenDemo) return;
  gPilot.aiming = 0;
  gPilot.period = AutopilotPeriodMs;
  if (++gPilot.jitterCounter > JitterRenewAfter) {
    gPilot.jitterCounter = 0;
    gPilot.jitter = RandomFloat(float(g.halfWidth) * JitterK);
  }
  if (g.paddleAppearTime != 0) return;
  const BallRecord& b = TrackedBall();
  if (b.lockTime != 0) {
    LaunchAndFire(g);
    return;
  }
  if (b.vy > 0.0f && b.y > FollowBelowY) {
    float cross = 0.0f;
    if (CrossesRow(b, g.paddleY, &cross)) {
      gPilot.aim = ToDesign(cross);
      gPilot.aiming = 1;
    }
    return;
  }
  gPilot.aim = ParkingAim();
  gPilot.aiming = 1;
}
