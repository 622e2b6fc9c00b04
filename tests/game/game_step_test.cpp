// The game step on a headless play table: a ball destroying a unit through
// whole frames, a life lost with the last ball, the game over after its
// delay, a mission completing after ENDLEVEL and the end delay, the launch
// timers, the table shake, and who sweeps the enemy shots.
#include <gtest/gtest.h>

#include <cmath>

#include "balls_play_table.h"
#include "display/ball_sprite.h"
#include "display/ball_texture_writer.h"
#include "display/renderer.h"
#include "display/sprite_load_passes.h"
#include "game/autopilot_testing.h"
#include "game/game_flow_testing.h"
#include "game/balls.h"
#include "game/capsules_testing.h"
#include "display/sprite_load_passes_testing.h"
#include "game/game_step.h"
#include "game/projectiles_testing.h"
#include "support/temp_dir.h"

namespace {

using play_table::PlayTable;

class GameStep : public PlayTable {};

TEST_F(GameStep, ABallDestroysAUnitInPlay) {
  GameStateBlock& g = GameState();
  g.wave = 2;
  UnitRecord& u = AddUnit(3, 30, 400.0f, 200.0f, 10.0f);
  AddBall(0, 400.0f, 300.0f, 400.0f, 300.0f, 0.0f, -400.0f);
  int frames = 0;
  while (u.state != UnitRemoved && frames < 50) {
    Frame();
    ++frames;
  }
  ASSERT_EQ(u.state, UnitRemoved);
  EXPECT_LE(frames, 10);
  EXPECT_EQ(g.score, 100 * 2);
  EXPECT_EQ(SoundCount(9), 1);
  EXPECT_GT(g.BallTable[0].vy, 0.0f);  // bounced back down
  EXPECT_GE(HudRefreshCount(), uint32_t(frames));
  // The positions kept for the next frame's sweep.
  EXPECT_FLOAT_EQ(u.previousX, 400.0f);
}

TEST_F(GameStep, ALifeIsLostWhenTheLastBallLeaves) {
  GameStateBlock& g = GameState();
  g.magnetTime = 700;
  g.fireballTime = 300;
  g.leftThruster = 100;
  g.safetyBumper = 0;
  g.gameSpeed = 1.4f;
  g.skillRows[0].GameSpeedStart = 0.8f;
  BallRecord& b = AddBall(0, 400.0f, 555.0f, 400.0f, 550.0f, 0.0f, 400.0f);
  g.halfWidth = 0;  // no paddle to catch it
  CapsuleRecord& falling = CapsuleTableStateForTest()[2];
  falling.active = 1;
  falling.timeLeft = falling.lifetime = 10000;
  Frame();
  EXPECT_EQ(g.lives, 2);
  EXPECT_EQ(b.active, 1);  // a new ball rides the paddle
  EXPECT_EQ(b.lockTime, 3000u);
  EXPECT_EQ(g.startLockTime, 3000u);
  EXPECT_EQ(g.magnetTime, 0u);
  EXPECT_EQ(g.fireballTime, 0u);
  EXPECT_EQ(g.leftThruster, 0);
  EXPECT_FLOAT_EQ(g.gameSpeed, 0.8f);
  EXPECT_FLOAT_EQ(g.targetSpeed, 0.8f);
  EXPECT_FLOAT_EQ(g.shield, 50.0f);
  EXPECT_EQ(g.paddleLevel, 4);  // 50 x 0.07 + 0.99
  EXPECT_EQ(g.paddleAppearTime, 300);
  EXPECT_FLOAT_EQ(AutopilotView().aim, 400.0f);
  EXPECT_EQ(g.shakeAmplitude, 10.0f);
  EXPECT_EQ(falling.active, 0);    // the falling capsules go
  EXPECT_EQ(EffectLogCount(13), 1);  // with a pop
  EXPECT_EQ(EffectLogCount(2), 1);  // the paddle blew up
  const SoundRecorder::Play* s = LastSound(31);
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->x, 400.0f);
  EXPECT_FLOAT_EQ(s->y, 500.0f);
}

int gRanks = 0;
int32_t CountRank(int32_t) {
  ++gRanks;
  return ShellScoreRows;
}

TEST_F(GameStep, TheLastLifeEndsTheGameAfterTwoSecondsOfRealTime) {
  GameStateBlock& g = GameState();
  gRanks = 0;
  GameShell shell = ShellSetHooks(GameShell{});
  shell.scoreTableRank = CountRank;
  ShellSetHooks(shell);
  g.lives = 0;
  g.shield = 80.0f;
  g.rocketsLeft = 5;
  LiveContinue().valid = 1;
  LoadedContinue().valid = 1;
  AddBall(0, 400.0f, 565.0f, 400.0f, 565.0f, 0.0f, 100.0f);
  SetFrameMs(33);
  Frame();
  EXPECT_EQ(g.gameOverDelay, 33);
  EXPECT_FLOAT_EQ(g.shield, 0.0f);
  EXPECT_EQ(g.rocketsLeft, 0);
  EXPECT_EQ(SoundCount(31), 1);
  int frames = 1;
  while (g.screen == GameScreenPlaying && frames < 100) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 61);  // 61 x 33 = 2013 is the first delay past 2000
  EXPECT_EQ(SoundCount(31), 1);  // the paddle blew up once
  EXPECT_EQ(g.screen, GameScreenMainMenu);
  EXPECT_EQ(ShellFlagsView().noGameRunning, 1);
  EXPECT_EQ(play_table::gPresents, 3u);
  EXPECT_EQ(play_table::gSleptMs, 2000u);
  EXPECT_EQ(gRanks, 1);  // the high-score entry asked for the row
  EXPECT_EQ(LiveContinue().valid, 0u);
  EXPECT_EQ(LoadedContinue().valid, 0u);
  EXPECT_EQ(g.background, 0);
  EXPECT_EQ(SoundCount(104), 1);
  const SoundRecorder::Play* music = LastSound(201);
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->loop, 1);
  // Out of play the step does nothing more.
  uint32_t refreshes = HudRefreshCount();
  Frame();
  EXPECT_EQ(HudRefreshCount(), refreshes);
}

TEST_F(GameStep, AMissionCompletesAfterEndLevelAndTheEndDelay) {
  GameStateBlock& g = GameState();
  LevelRecord& L = CurrentLevelForTest();
  L.actions[0].opcode = ActionEndLevel;
  L.endDelay = 100;
  g.missionCounter = 4;
  g.lives = 2;
  g.wave = 1;
  g.missionInWave = 3;
  g.background = 5;
  LevelRecord& next = LevelScriptsStateForTest().levelTable[5];
  LevelRecordInit(&next);
  next.valid = 1;
  next.actions[0].opcode = ActionWait;
  next.actions[0].a = 100000000;
  BallResetOnPaddle(0);
  g.startLockTime = 60000;
  int frames = 0;
  while (g.missionCounter == 4 && frames < 50) {
    Frame();
    ++frames;
  }
  // ENDLEVEL runs in the first frame; the end timer passes 100 ms in the
  // sixth frame after it.
  EXPECT_EQ(frames, 7);
  EXPECT_EQ(g.score, 1000);
  const ContinueRecord& c = LiveContinue();
  EXPECT_EQ(c.valid, 1u);
  EXPECT_EQ(c.score, 1000);
  EXPECT_EQ(c.missionCounter, 5);
  EXPECT_EQ(c.lives, 2);
  EXPECT_EQ(c.missionInWave, 4);  // the next mission of the same wave
  EXPECT_EQ(c.background, 5);
  EXPECT_EQ(g.screen, GameScreenPlaying);
  LevelRecordInit(&next);
}

TEST_F(GameStep, ABriefingStopsTheStepAndTheDemoStopsAfterThirtySeconds) {
  GameStateBlock& g = GameState();
  BallResetOnPaddle(0);
  GameFlowStateForTest().briefingUp = 1;
  Frame();
  EXPECT_EQ(g.missionTime, 0u);
  GameFlowStateForTest().briefingUp = 0;

  g.screen = GameScreenDemo;
  GameFlowStateForTest().demoTime = 29990;
  Frame();
  EXPECT_EQ(g.screen, GameScreenMainMenu);
  EXPECT_EQ(ShellFlagsView().noGameRunning, 1);
}

TEST_F(GameStep, MagnetAndStartLockLaunchTheRidingBalls) {
  GameStateBlock& g = GameState();
  BallResetOnPaddle(0);
  BallRecord& b = g.BallTable[0];
  b.lockOffset = 0.0f;
  // The start lock ends while the magnet runs: the ball stays.
  g.startLockTime = 10;
  g.magnetTime = 50;
  Frame();
  EXPECT_EQ(g.startLockTime, 0u);
  EXPECT_EQ(b.lockTime, 3000u);
  EXPECT_EQ(SoundCount(30), 1);
  Frame();
  EXPECT_EQ(b.lockTime, 3000u);
  Frame();  // the magnet runs out: the ball leaves straight up
  EXPECT_EQ(g.magnetTime, 0u);
  EXPECT_EQ(b.lockTime, 0u);
  EXPECT_FLOAT_EQ(b.vy, -400.0f);
  EXPECT_EQ(SoundCount(30), 2);
}

TEST_F(GameStep, ARidingBallFollowsThePaddleWithinItsHalfWidth) {
  GameStateBlock& g = GameState();
  BallResetOnPaddle(0);
  g.startLockTime = 60000;
  BallRecord& b = g.BallTable[0];
  b.lockOffset = 70.0f;
  g.paddleX = 300.0f;
  g.PaddleSpeed = 0.0f;  // the paddle stays where it is
  Frame();
  EXPECT_FLOAT_EQ(b.x, 370.0f);
  EXPECT_FLOAT_EQ(b.lockOffset, 50.0f);
  Frame();
  EXPECT_FLOAT_EQ(b.x, 350.0f);
}

TEST_F(GameStep, TheTableShakesOnlyWithTheNudgeOption) {
  GameStateBlock& g = GameState();
  BallResetOnPaddle(0);
  g.startLockTime = 60000;
  g.NudgeAmplDecay = 100.0f;
  g.NudgePhaseSpeed = 10.0f;
  g.NudgeAmplK = 1.0f;
  g.shakeAmplitude = 10.0f;
  g.shakePhase = 0.0f;
  GameShell shell = ShellSetHooks(GameShell{});
  shell.optionDisplayNudge = [] { return int32_t(0); };
  ShellSetHooks(shell);
  RendererSetShakeY(0);
  Frame();
  EXPECT_EQ(g.shakeAmplitude, 10.0f);
  EXPECT_EQ(RendererView().shakeY, 0);

  ShellReset();
  g.NudgePhaseAdd = 1.5707964f;  // sin(0.2 + pi/2) = cos(0.2)
  Frame();
  EXPECT_FLOAT_EQ(g.shakeAmplitude, 8.0f);
  EXPECT_NEAR(g.shakePhase, 0.2f, 1e-6f);
  EXPECT_EQ(RendererView().shakeY, int32_t(std::cos(0.2) * 8.0 + 0.5));
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_LE(g.shakeAmplitude, 1e-6f);
  EXPECT_EQ(RendererView().shakeY, 0);
}

TEST_F(GameStep, OnlyActiveBallsSweepTheEnemyShots) {
  BallResetOnPaddle(0);
  GameState().startLockTime = 60000;
  AddBall(5, 300.0f, 300.0f, 300.0f, 300.0f, 0.0f, -100.0f);
  // Enemy shots beside ball 5 and on the point an empty slot holds.
  const float at[2][2] = {{310.0f, 290.0f}, {0.0f, 0.0f}};
  for (int i = 0; i < 2; ++i) {
    ProjectileRecord& p = ProjectilePoolStateForTest()[i];
    p.active = p.hostile = 1;
    p.endEffect = 3;
    p.x = p.targetX = at[i][0];
    p.y = p.targetY = at[i][1];
  }
  Frame();
  EXPECT_EQ(ProjectilePoolView()[0].active, 0);
  int sparksAtOrigin = 0, sparksAtBall = 0;
  for (uint32_t i = 0; i < EffectLogView().count; ++i) {
    const EffectLogEntry& e = EffectLogView().entries[i];
    sparksAtBall += e.type == 3 && e.x == 310.0f;
    sparksAtOrigin += e.type == 3 && e.x == 0.0f && e.y == 0.0f;
  }
  EXPECT_EQ(sparksAtBall, 1);
  EXPECT_EQ(sparksAtOrigin, 0);
}

TEST_F(GameStep, OnlyBallZeroBouncingAsksThePredictors) {
  // Each predictor arms its period again when asked; the step then counts
  // this frame off it.
  GameStateBlock& g = GameState();
  g.screen = GameScreenDemo;  // the autopilot plays only in the demo
  g.defenderPeriod = 100000;
  AutopilotStateForTest().period = 100000;
  AddBall(1, 105.0f, 300.0f, 105.0f, 300.0f, -300.0f, -100.0f);  // into the left wall
  AddBall(0, 400.0f, 300.0f, 400.0f, 300.0f, 0.0f, -100.0f);
  Frame();
  EXPECT_EQ(g.defenderPeriod, 100000u - 20u);
  EXPECT_EQ(AutopilotView().period, 100000u - 20u);
  AddBall(0, 695.0f, 300.0f, 695.0f, 300.0f, 300.0f, -100.0f);  // into the right wall
  Frame();
  EXPECT_EQ(g.defenderPeriod, uint32_t(g.AITime0) - 20u);
  EXPECT_EQ(AutopilotView().period, AutopilotPeriodMs - 20u);
}

TEST_F(GameStep, FarOffBallsShowTheLastPerspectiveFrames) {
  SpriteSet* set = SpriteSetTable();
  ASSERT_EQ(SpriteSetAllocFrames(set, 28), 1);
  set->frameCount = 28;
  struct Case {
    float y;
    int32_t frame;
  } cases[] = {{1e30f, 27}, {-1e30f, 0}};
  for (int n = 0; n < 2; ++n) {
    SpriteObjectSetSprite(set, SpriteObjectAt(n));
    AddBall(n, 400.0f, cases[n].y, 400.0f, cases[n].y, 0.0f, 0.0f);
  }
  BallUpdateSprites();
  for (int n = 0; n < 2; ++n) EXPECT_EQ(SpriteObjectAt(n)->frame, cases[n].frame) << cases[n].y;
  SpriteSetDestroy(set);
}

TEST_F(GameStep, MovingUnitsCarryTheBallsRestingAgainstThem) {
  UnitRecord& u = AddUnit(0, 0, 410.0f, 205.0f, 100.0f);
  u.previousX = 400.0f;
  u.previousY = 200.0f;
  UnitRecord& v = AddUnit(1, 0, 300.0f, 300.0f, 100.0f);  // did not move
  (void)v;
  BallRecord& b = AddBall(0, 420.0f, 210.0f, 420.0f, 210.0f, 0.0f, 0.0f);
  BallRecord& riding = AddBall(1, 420.0f, 210.0f, 420.0f, 210.0f, 0.0f, 0.0f);
  riding.lockTime = 100;
  BallCarryByUnits();
  EXPECT_FLOAT_EQ(b.x, 430.0f);
  EXPECT_FLOAT_EQ(b.y, 215.0f);
  EXPECT_FLOAT_EQ(b.previousX, 430.0f);
  EXPECT_FLOAT_EQ(riding.x, 420.0f);
}

// The texture loader tells the balls its size, as the start-up loader
// connects them: a spinning ball in play then rolls the texture its sprite
// object is painted with, frame after frame, at the measured radius.
TEST_F(GameStep, SpinningBallsRollTheirTextureOnScreen) {
  const std::string path = ProcessTempPath("roll_texture.lsc");
  const std::vector<uint8_t> texels(64 * 32, 120);
  ASSERT_EQ(ScreenPictureWriteFile(path.c_str(), 64, 32, texels.data(), nullptr), 1);
  SpriteSet* set = SpriteSetTable();
  ASSERT_EQ(SpriteSetAllocFrames(set, 28), 1);
  set->frameCount = 28;
  SpriteObjectSetSprite(set, SpriteObjectAt(0));
  for (int32_t& r : SpritePassStateForTest().ballFrameRadii) r = 20;
  GameState().BallRotSpeedDecay = 0.0f;

  std::vector<float> seen[2];
  for (int connected = 0; connected < 2; ++connected) {
    BallsReset();
    BallTexturesReset();
    BallTextureSetExtentReporter(connected ? BallTextureSetExtent : nullptr);
    ASSERT_EQ(BallTextureLoad(0, path.c_str()), 1);
    BallRecord& b = AddBall(0, 400.0f, 300.0f, 400.0f, 300.0f, 0.0f, -50.0f);
    b.ballMap.textureSlot = 0;
    b.spinX = 0.5f;
    for (int frame = 0; frame < 3; ++frame) {
      Frame();
      const BallMapBlock& m = SpriteObjectAt(0)->ballMap;
      seen[connected].push_back(m.v);
      EXPECT_EQ(m.radius, 20 + 8);
      EXPECT_EQ(m.textureSlot, 0);
    }
  }
  EXPECT_EQ(seen[0], (std::vector<float>{0.0f, 0.0f, 0.0f})) << "without the size nothing rolls";
  EXPECT_NE(seen[1][0], seen[1][1]);
  EXPECT_NE(seen[1][1], seen[1][2]);
  BallTextureSetExtentReporter(nullptr);
  BallTexturesReset();
  SpritePassStateReset();
  SpriteSetDestroy(set);
}

}  // namespace
