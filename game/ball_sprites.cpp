/*
 * Turns the state of the balls into what the renderer draws. Each frame BallUpdateSprites projects
 * the playfield position of a visible ball to the screen, stores the result in the ball record,
 * then places its sprite object, picks a frame by distance and hands over a texture block. It also
 * spawns the trail effects, timed per ball slot by g_lastTrail, which BallViewsReset clears.
 */
#include <cmath>

#include "core/numeric.h"
#include "display/ball_sprite.h"
#include "display/screen.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"
#include "game/balls.h"
#include "game/effects.h"
#include "game/frame_driver.h"
#include "game/projection.h"
#include "game/state.h"

namespace {

constexpr int32_t BallHotspot = -47;
constexpr float BallFrameNear = -375.263f, BallFrameFar = 1624.607f;
constexpr int32_t BallFrameLast = 27;
constexpr uint32_t TrailPeriodMs = 100;
constexpr uint32_t TrailEffectNormal = 18, TrailEffectFireball = 19;
constexpr int32_t BallMapRadiusMargin = 8;

// Adds in 64 bits and clamps, because a projected coordinate can already lie at the edge of the
// int32 range.
int32_t Offset(int32_t a, int32_t b) {
  int64_t v = int64_t(a) + b;
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}
uint32_t g_lastTrail[BallCount];

}  // namespace

void BallViewsReset() {
  for (uint32_t& t : g_lastTrail) t = 0;
}

void BallUpdateSprites() {
  GameStateBlock& g = GameState();
  if (g.screen == GameScreenWaveMenu || g.screen == GameScreenGameOver || ShellFlagsView().noGameRunning) return;
  const BallRecord& b0 = g.BallTable[0];
  float rate = 3.0f * (std::fabs(b0.vx) + std::fabs(b0.vy)) * 0.05f;
  // Written as a negated test so that a NaN speed also ends up as 1. Ball 0 sets the pace for both
  // textures: speeds of 200 and 300 give 3 * 500 * 0.05 = 75.
  if (!(rate >= 1.0f)) rate = 1.0f;
  BallTextureCycle(0, g.gameFrameSeconds * rate);
  BallTextureCycle(1, g.gameFrameSeconds * rate);
  for (int n = 0; n < BallCount; ++n) {
    BallRecord& b = g.BallTable[n];
    SpriteObject* o = SpriteObjectAt(SpriteObjectBalls + n);
    // A ball held on the paddle stays hidden until the paddle has finished appearing.
    if (!b.active || (b.lockTime > 0 && g.paddleAppearTime > 0)) {
      SpriteObjectHide(o);
      continue;
    }
    WorldPoint w = PlayfieldToWorld(b.x, b.y, 0);
    b.worldX = w.x;
    b.worldY = w.y;
    b.worldZ = w.z;
    CameraProjectPoint(w, PlayCameraView(), &b.screenX, &b.screenY, &b.depth);
    SpriteObjectPlace(o, Offset(b.screenX, BallHotspot), Offset(b.screenY, BallHotspot), b.depth);
    // Wide: a far-off ball saturates the step, and the steps below must not
    // overflow on it.
    int64_t f = SaturateToInt32(double((BallFrameNear - w.y) * float(BallFrameLast) / (BallFrameNear - BallFrameFar)));
    // Frames run backwards with distance: at BallFrameNear the step is 0 and the frame 26, at
    // BallFrameFar the step is 27 and the result -1 is raised to 0. Frame 27 is left for balls
    // nearer than BallFrameNear.
    f = BallFrameLast - f;
    f = f - 1;
    if (f < 0) f = 0;
    if (f > BallFrameLast) f = BallFrameLast;
    SpriteObjectSetFrame(o, int32_t(f));
    if (g.clockNowRounded - g_lastTrail[n] > TrailPeriodMs) {
      g_lastTrail[n] = g.clockNowRounded;
      EffectSpawn(b.fireballTime > 0 ? TrailEffectFireball : TrailEffectNormal, b.x, b.y, 0, 0, 0, 0, 0);
    }
    // Works on a copy: the rolled offsets and angle come from the ball, but the slot, radius and
    // centre set here are not written back to it.
    BallMapBlock block = b.ballMap;
    block.textureSlot = b.fireballTime > 0 ? 1 : 0;
    block.radius = Offset(BallSpriteFrameRadius(o ? o->frame : 0), BallMapRadiusMargin);
    block.centreX = ArtScaleValue(47.0) - 1;
    block.centreY = block.centreX;
    SpriteObjectSetBallMap(o, &block);
  }
}
