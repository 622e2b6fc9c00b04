/*
 * Runs one frame of play as a fixed chain of calls that share GameStateBlock. GameUpdate leaves
 * early when no play is on, settles the paddle's size and place before testing hits against them,
 * moves balls and units, and then counts the timers down. The number of active balls found near
 * the end decides whether a life is lost or the game-over wait runs. The helpers change that
 * shared state directly, so the order of the calls matters.
 */
#include "game/game_step.h"

#include "audio/sound_system.h"
#include "core/float_math.h"
#include "core/numeric.h"
#include "display/messages.h"
#include "display/renderer.h"
#include "game/autopilot.h"
#include "game/balls.h"
#include "game/capsules.h"
#include "game/effects.h"
#include "game/frame_driver.h"
#include "game/game_flow.h"
#include "game/hud.h"
#include "game/paddle.h"
#include "game/projectiles.h"
#include "game/projection.h"
#include "game/score.h"
#include "game/script/actions.h"
#include "game/sound_ids.h"
#include "game/state.h"
#include "game/units/unit_hits.h"
#include "game/units/unit_table.h"
#include "game/units/unit_update.h"

namespace {

constexpr uint32_t SoundLaunch = 30;
constexpr uint32_t SoundLifeLost = 31;
constexpr uint32_t EffectBigExplosion = 2;
constexpr float DesignWidth = 800.0f;
constexpr uint32_t GameOverSleepMs = 2000;
constexpr int GameOverPresents = 3;
constexpr float ShakeAlive = 0.000001f;

void UiSound(uint32_t slot) { SoundPlayAt(slot, UiSoundX, UiSoundY, 0.0f, 1, 0); }

// A timer that expires when no more than this frame's time is left.
void CountDown(uint32_t* t, uint32_t ms) { *t = *t > ms ? *t - ms : 0; }

// Values of zero or below stay as they are. The subtraction is done in 64 bits because ms is
// unsigned and may exceed what an int32_t holds: 400 less 16 gives 384, and 10 less 16 gives 0.
void CountDownSigned(int32_t* t, uint32_t ms) {
  if (*t <= 0) return;
  int64_t left = int64_t(*t) - int64_t(ms);
  *t = left > 0 ? int32_t(left) : 0;
}

void TableShake(GameStateBlock& g) {
  if (OptionsDisplayNudge() == 0 || !(g.shakeAmplitude > ShakeAlive)) return;
  const float s = g.gameFrameSeconds;
  // The swing dies down linearly. Once the amplitude drops below zero, the phase and the
  // renderer's offset are zeroed too, so the table comes to rest level and the test above skips
  // the work until ShakeStart sets a new amplitude.
  g.shakeAmplitude -= g.NudgeAmplDecay * s;
  if (g.shakeAmplitude < 0.0f) {
    g.shakeAmplitude = 0.0f;
    g.shakePhase = 0.0f;
    RendererSetShakeY(0);
    return;
  }
  g.shakePhase += g.NudgePhaseSpeed * s;
  AngleWrap(&g.shakePhase);
  float y = MathSinF(g.shakePhase + g.NudgePhaseAdd) * g.shakeAmplitude * g.NudgeAmplK + 0.5f;
  RendererSetShakeY(SaturateToInt32(y));
}

void ShakeStart(GameStateBlock& g) {
  g.shakeAmplitude = g.NudgeAmpl0;
  g.shakePhase = g.NudgePhase0;
}

void MissionComplete(GameStateBlock& g) {
  // Scored before the advance and the copy below, so the continue record includes these points;
  // the mission it holds is the one in force after the advance.
  ScoreAdd(MissionCompletePoints);
  ActionDeleteDefendersCommand(ActionRecord{});
  GameAdvanceMission(0);
  if (g.screen == GameScreenDemo || g.screen == GameScreenGameOver || g.screen == GameScreenMainMenu) return;
  ContinueRecord& c = LiveContinue();
  c.lives = g.lives;
  c.score = g.score;
  c.missionCounter = g.missionCounter;
  c.wave = g.wave;
  c.missionInWave = g.missionInWave;
  c.background = g.background;
  if (c.missionCounter > 0 && c.score > 0) c.valid = 1;
}

void LaunchRidingBalls(GameStateBlock& g) {
  for (BallRecord& b : g.BallTable)
    if (b.active != 0 && b.lockTime > 0) {
      // A lockTime above zero marks a riding ball, so clearing it hands the ball back to BallStep.
      b.lockTime = 0;
      BallLaunch(&b, b.lockOffset);
    }
}

// The bonus states a lost paddle takes with it.
void ClearBonusTimers(GameStateBlock& g) {
  g.magnetTime = 0;
  g.startLockTime = 0;
  g.fireballTime = 0;
  g.reservedTimer = 0;
  g.laserShotsLeft = 0;
  g.rocketsLeft = 0;
  g.laserSalvoTimer = 0;
  g.rocketSalvoTimer = 0;
  g.leftThruster = g.rightThruster = 0;
  g.leftBrakeReserve = g.rightBrakeReserve = 0;
}

void PaddleBlowsUp(GameStateBlock& g) {
  if (g.paddleLevel > 0) EffectSpawn(EffectBigExplosion, g.paddleX, g.paddleY, 0.0f, 0, 0, -1, 0);
  SoundPlayAt(SoundLifeLost, g.paddleX, g.paddleY, 0.0f, 1, 0);
  CapsulesClear(1);
}

void LoseLife(GameStateBlock& g) {
  --g.lives;
  // Must come before the level is worked out again below, because the explosion is shown only
  // while paddleLevel is above zero.
  PaddleBlowsUp(g);
  ShakeStart(g);
  BallResetOnPaddle(0);
  const SkillRow& row = CurrentSkillRow();
  g.gameSpeed = g.targetSpeed = row.GameSpeedStart;
  g.shield = g.Shield0;
  g.safetyBumper = 0;
  int32_t level = SaturateToInt32(double(g.shield) * 0.01 * 7.0 + 0.99);
  g.paddleLevel = level < 0 ? 0 : level > PaddleLevelCount - 1 ? PaddleLevelCount - 1 : level;
  ClearBonusTimers(g);
  // Set after ClearBonusTimers, which zeroes it. A StartLockTime of 2.5 seconds gives 2500 ms.
  g.startLockTime = SaturateToUint32(double(g.StartLockTime) * 1000.0);
  g.paddleAppearTime = PaddleAppearMs;
  AutopilotAimAt(DesignWidth * 0.5f);
}

// Returns true when the game ended in this frame (the step ends).
bool GameOverFrame(GameStateBlock& g) {
  // A zero delay marks the first frame of the ending, where the explosion and the shake start;
  // later frames just add real time. With 16 ms frames the total is 2000 on the 125th and the game
  // ends on the 126th, at 2016, since the limit must be exceeded.
  if (g.gameOverDelay == 0) {
    PaddleBlowsUp(g);
    g.safetyBumper = 0;
    ShakeStart(g);
    g.paddleAppearTime = 0;
    g.shield = 0.0f;  // the paddle shrinks away
    ClearBonusTimers(g);
  }
  int64_t delay = int64_t(g.gameOverDelay) + int64_t(g.realFrameWholeMs);
  g.gameOverDelay = delay > INT32_MAX ? INT32_MAX : int32_t(delay);
  if (g.gameOverDelay <= GameOverDelayMs) return false;

  g.screen = GameScreenGameOver;
  ShellFlagsSetNoGameRunning(1);
  GameClearField();
  ScreenShowPicture(GamePictureGameOver);
  SoundStop(SoundInGameMusic);
  SoundPlayAt(SoundMenuMusic, UiSoundX, UiSoundY, 0.0f, 1, 1);
  UiSound(SoundGameOverSpeech);
  for (int i = 0; i < GameOverPresents; ++i) FrameDriverPresent();
  // Both copies of the continue record are struck out, so neither still offers the game that has
  // just ended.
  LiveContinue().valid = 0;
  LoadedContinue().valid = 0;
  FrameDriverSleep(GameOverSleepMs);
  GameEnterHighScore();
  g.screen = GameScreenMainMenu;
  g.background = 0;
  BackgroundLoad(0);
  ScreenShowPicture(GamePictureMenu);
  g.screen = GameScreenMainMenu;
  ShellFlagsSetNoGameRunning(1);
  return true;
}

}  // namespace

void GameUpdate() {
  GameStateBlock& g = GameState();
  const ShellFlags& shell = ShellFlagsView();
  const GameFlowState& flow = GameFlowView();
  if (g.screen == GameScreenWaveMenu || g.screen == GameScreenGameOver || shell.noGameRunning != 0 ||
      flow.briefingUp != 0)
    return;
  const uint32_t ms = g.gameFrameWholeMs;
  g.missionTime += g.realFrameWholeMs;

  TableShake(g);

  if (LevelCheckDone()) {
    MissionComplete(g);
    // The advance may have put up a briefing; the rest of the step then waits until it is
    // dismissed.
    if (flow.briefingUp != 0) return;
  }

  // Sets halfWidth, which the move uses for its limits and the hit tests for their box.
  PaddleSizeStep();
  if (g.screen == GameScreenDemo) {
    if (DemoTimeAdvance(ms) > DemoLengthMs) {
      DemoStop();
      return;
    }
  }
  PaddleMoveStep();
  if (g.halfWidth > 0)
    PaddleHitsAndCatches();
  else
    PaddleAbsentSelfExplode();

  // Balls wipe out the enemy shots they touch; an empty slot touches nothing.
  for (const BallRecord& b : g.BallTable)
    if (b.active != 0) ProjectilesHitPoint(b.x, b.y);
  ProjectilesHitUnits();

  for (int32_t i = 0; i < BallCount; ++i) {
    BallRecord& b = g.BallTable[i];
    if (b.lockTime > 0) {
      // A riding ball takes its x from the paddle instead of stepping. The offset is then held
      // within the half width for the next frame: after a shrink to 30, an offset of 40 becomes
      // 30.
      b.x = g.paddleX + b.lockOffset;
      float hw = float(g.halfWidth);
      if (MathAbsF(b.lockOffset) > hw) b.lockOffset = b.lockOffset > 0.0f ? hw : -hw;
      continue;
    }
    int32_t r = BallStep(&b, g.gameFrameSeconds);
    if (i == 0 && r >= BallStepWall) {
      DefenderPredictBall();
      AutopilotMove();
    }
  }
  BallCollideUnits();

  if (shell.noGameRunning == 0) {
    EffectsUpdate();
    ProjectilesMove();
    UnitsUpdate();
    CapsulesUpdate();
  }
  BallCarryByUnits();
  // Tested a second time, because the units have been updated since the first test.
  BallCollideUnits();
  MessagesTick(ms);

  if (g.defenderPeriod > ms)
    g.defenderPeriod -= ms;
  else
    DefenderPredictBall();
  AutopilotTick(ms);

  if (g.magnetTime > 0) {
    if (g.magnetTime > ms) {
      g.magnetTime -= ms;
    } else {
      g.magnetTime = 0;
      UiSound(SoundLaunch);
      LaunchRidingBalls(g);
    }
  }
  if (g.startLockTime > 0) {
    if (g.startLockTime > ms) {
      g.startLockTime -= ms;
    } else {
      g.startLockTime = 0;
      UiSound(SoundLaunch);
      // The magnet still holds the balls while its own timer runs: with 500 ms of magnet left, the
      // end of the start lock plays the sound but releases nothing.
      if (g.magnetTime == 0) LaunchRidingBalls(g);
    }
  }
  CountDownSigned(&g.leftThruster, ms);
  CountDownSigned(&g.rightThruster, ms);
  CountDown(&g.fireballTime, ms);
  int32_t active = 0;
  for (BallRecord& b : g.BallTable) {
    CountDown(&b.fireballTime, ms);
    if (b.active != 0) ++active;
  }

  if (active == 0) {
    // lives counts the spares: with one left, losing the last ball brings it to 0 and play goes
    // on, and the next loss starts the game-over wait.
    if (g.lives > 0)
      LoseLife(g);
    else if (GameOverFrame(g))
      return;
  }

  BallUpdateSprites();
  HudRefresh();
  UnitsStorePrevPositions();
}
