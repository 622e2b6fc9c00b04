/*
 * Measures the length of each frame and derives from it the real and the game time that other
 * modules read from the GameStateBlock. ClockBeginFrame reads the clock, limits the step and,
 * while a game runs, lets GameSpeedStep adjust the speed before scaling by it. ClockEndFrame then
 * makes this frame's reading the start of the next interval, so the two calls belong in pairs.
 */
#include "game/clock.h"

#include "core/numeric.h"
#include "game/frame_driver.h"
#include "platform/clock.h"

namespace {

struct ClockModule {
  int decided;
  int useTickCount;
  uint64_t frequency;
};

ClockModule gClock = {0, 0, 0};

constexpr double kMinFrameMs = 0.001;
constexpr double kMaxFrameMs = 33.0;

}  // namespace

void ClockReset() { gClock = ClockModule{0, 0, 0}; }

double ClockReadMs() {
  if (!gClock.decided) {
    gClock.decided = 1;
    gClock.frequency = PlatformPerfFrequency();
    gClock.useTickCount = gClock.frequency == 0;
  }
  if (gClock.useTickCount) return double(PlatformTickCount());
  // Converting to double before multiplying avoids an integer overflow; a zero frequency never
  // gets here.
  return double(PlatformPerfCounter()) * 1000.0 / double(gClock.frequency);
}

// The target moves first, so the speed follows this frame's target. Each move stops at its goal
// rather than passing it: 0.99 plus a step of 0.02 towards 1.0 ends at 1.0, not 1.01.
void GameSpeedStep(GameStateBlock* g, const SkillRow& row, float realSeconds) {
  if (g->gameSpeed > row.GameSpeedMax) g->gameSpeed = row.GameSpeedMax;
  if (g->gameSpeed < row.GameSpeedMin) g->gameSpeed = row.GameSpeedMin;
  if (g->targetSpeed > row.GameSpeedMax) g->targetSpeed = row.GameSpeedMax;
  if (g->targetSpeed < row.GameSpeedMin) g->targetSpeed = row.GameSpeedMin;

  const float grow = realSeconds * row.GameSpeedGrow;
  const float fast = realSeconds * row.GameSpeedGrowFast;

  if (g->targetSpeed < row.GameSpeedNorm) {
    g->targetSpeed += grow;
    if (g->targetSpeed > row.GameSpeedNorm) g->targetSpeed = row.GameSpeedNorm;
  } else if (g->targetSpeed > row.GameSpeedNorm) {
    g->targetSpeed -= grow;
    if (g->targetSpeed < row.GameSpeedNorm) g->targetSpeed = row.GameSpeedNorm;
  }

  if (g->gameSpeed < g->targetSpeed) {
    g->gameSpeed += fast;
    if (g->gameSpeed > g->targetSpeed) g->gameSpeed = g->targetSpeed;
  } else if (g->gameSpeed > g->targetSpeed) {
    g->gameSpeed -= fast;
    if (g->gameSpeed < g->targetSpeed) g->gameSpeed = g->targetSpeed;
  }
}

void ClockBeginFrame() {
  GameStateBlock& g = GameState();
  if (g.clockNow < g.clockPrevious) {
    g.clockPrevious = 0.0;
    g.clockPreviousRounded = 0;
  }
  g.clockNow = ClockReadMs();
  g.clockNowRounded = WrapToUint32(g.clockNow + 0.5);

  double dt = g.clockNow - g.clockPrevious;
  // Written as a negation so that a NaN is caught too, along with a clock that ran backwards.
  if (!(dt >= kMinFrameMs)) dt = kMinFrameMs;
  if (dt > kMaxFrameMs) {
    // A stall of any length counts as one longest frame.
    g.clockPrevious = g.clockNow - kMaxFrameMs;
    dt = kMaxFrameMs;
  }
  g.realFrameMs = dt;
  g.realFrameSeconds = float(dt * 0.001);
  g.realFrameWholeMs = SaturateToUint32(dt + 0.5);
  g.gameFrameMs = g.realFrameMs;
  g.gameFrameSeconds = g.realFrameSeconds;
  g.gameFrameWholeMs = g.realFrameWholeMs;
  g.clockPreviousRounded = WrapToUint32(g.clockPrevious + 0.5);

  const ShellFlags& shell = ShellFlagsView();
  // Without a running game, or in the pause menu, game time equals real time rather than zero, and
  // the speed stays as it is.
  if (shell.noGameRunning || shell.pauseMenu) return;
  GameSpeedStep(&g, CurrentSkillRow(), g.realFrameSeconds);
  const double ms = dt * double(g.gameSpeed);
  g.gameFrameMs = ms;
  g.gameFrameSeconds = float(ms * 0.001);
  g.gameFrameWholeMs = SaturateToUint32(ms + 0.5);
}

void ClockEndFrame() {
  GameStateBlock& g = GameState();
  g.clockPrevious = g.clockNow;
}
