// The paddle on the play table: size from the shield one step per 50 ms,
// the chase of the cursor with its flames, shots and diving units against
// it, the capsules it catches, and the salvos of its pod and cannons.
#include <gtest/gtest.h>

#include <deque>

#include "audio/sound_system_testing.h"
#include "game/paddle.h"
#include "game/tunables_list.h"
#include "flow_table.h"

namespace {

using play_table::PlayTable;

class Paddle : public PlayTable {
 protected:
  void SetUp() override {
    PlayTable::SetUp();
    GameStateBlock& g = GameState();
    int32_t w = 0;
    for (int32_t* p = &g.PaddleW20; p <= &g.PaddleW26; ++p, w += 10) *p = w;  // level n: 10 n
    gCatches.clear();
    gDestroyed.clear();
    gShots.clear();
    PlayLinks links = PlayLinksSetHooks(PlayLinks{});
    links.capsuleCatch = [](float, float, float, float, int32_t* kind, float* value) {
      if (gCatches.empty()) return 0;
      *kind = gCatches.front().first;
      *value = gCatches.front().second;
      gCatches.pop_front();
      return 1;
    };
    links.hostileShotAt = [](int32_t slot, float* x, float* y, float* energy) {
      for (const Shot& s : gShots)
        if (s.slot == slot) {
          *x = s.x;
          *y = s.y;
          *energy = s.energy;
          return 1;
        }
      return 0;
    };
    links.projectileDestroy = [](int32_t slot, int32_t) { gDestroyed.push_back(slot); };
    PlayLinksSetHooks(links);
  }

  struct Shot { int32_t slot; float x, y, energy; };
  static inline std::deque<std::pair<int32_t, float>> gCatches;
  static inline std::vector<int32_t> gDestroyed;
  static inline std::vector<Shot> gShots;

  void Cursor(int x) { CursorSetPos(x, 300); }
  void Move() { PaddleMoveStep(); }
};

TEST_F(Paddle, TheShieldSetsTheLevelOneStepPerFiftyMilliseconds) {
  struct Case { float shield; int32_t level; } cases[] = {
      {100.0f, 7}, {50.0f, 4}, {14.3f, 1}, {0.2f, 1}, {0.1f, 0}, {0.0f, 0}, {-3.0f, 0}};
  for (const Case& c : cases) EXPECT_EQ(PaddleShieldLevel(c.shield), c.level) << c.shield;

  GameStateBlock& g = GameState();
  g.shield = 100.0f;
  g.paddleLevel = 1;
  int steps = 0;
  for (int i = 0; i < 60; ++i) {  // 20 ms frames: a step every third frame
    g.clockNowRounded += 20;
    const int32_t before = g.paddleLevel;
    PaddleSizeStep();
    steps += g.paddleLevel != before;
  }
  EXPECT_EQ(g.paddleLevel, 6);  // level 7 is held at 6
  EXPECT_EQ(g.halfWidth, 60);
  EXPECT_EQ(steps, 5);

  // No shield: the paddle shrinks away and lets go of its ball.
  BallResetOnPaddle(0);
  ASSERT_NE(g.BallTable[0].lockTime, 0u);
  g.shield = 0.05f;
  for (int i = 0; i < 6; ++i) {
    g.clockNowRounded += 51;
    PaddleSizeStep();
  }
  EXPECT_EQ(g.paddleLevel, 0);
  EXPECT_EQ(g.halfWidth, 0);
  EXPECT_EQ(g.BallTable[0].lockTime, 0u);
}

TEST_F(Paddle, ItChasesTheCursorInsideThePlaneWithItsFlames) {
  GameStateBlock& g = GameState();
  g.PaddleSpeed = 1000.0f;  // 20 units in a 20 ms frame
  g.paddleX = 100.0f;
  Cursor(800);
  Move();
  EXPECT_FLOAT_EQ(g.paddleX, 120.0f);
  EXPECT_FLOAT_EQ(g.wantedPaddleX, 650.0f);  // 700 less the half width
  EXPECT_EQ(g.leftThruster, 400);
  EXPECT_EQ(g.rightBrakeReserve, 400);

  // A nudge smaller than a step snaps and only adds 100 ms of flame; the
  // brake reserve goes to the other side once the pushing flame is below it.
  g.paddleX = 395.0f;
  g.leftThruster = 50;
  g.rightThruster = 0;
  g.rightBrakeReserve = 0;
  Cursor(400);
  Move();
  EXPECT_FLOAT_EQ(g.paddleX, 400.0f);
  EXPECT_EQ(g.leftThruster, 150);
  EXPECT_EQ(g.rightBrakeReserve, 100);
  g.leftThruster = 20;
  Move();
  EXPECT_EQ(g.rightThruster, 100);
  EXPECT_EQ(g.rightBrakeReserve, 0);

  // A paddle wider than the plane still wants a place on it.
  g.halfWidth = 1000;
  for (int x : {0, 400, 800}) {
    Cursor(x);
    Move();
    EXPECT_GE(g.wantedPaddleX, 100.0f) << x;
    EXPECT_LE(g.wantedPaddleX, 700.0f) << x;
  }
}

TEST_F(Paddle, EnemyShotsDrainTheShield) {
  GameStateBlock& g = GameState();
  SoundTunablesStateForTest().fieldHeight = 480;
  struct Case { float shield, energy; uint32_t effect; bool alarm; float after; } cases[] = {
      {15.0f, 10.0f, 16, true, 12.5f}, {100.0f, 10.0f, 16, false, 97.5f}, {5.0f, 40.0f, 2, true, 0.0f}};
  for (const Case& c : cases) {
    sounds.Clear();
    EffectLogReset();
    gDestroyed.clear();
    CurrentSkillRow().HitEnergyMult = 0.0f;  // BEGINNER falls back to 0.25
    g.shield = c.shield;
    g.shakeAmplitude = 0.0f;
    gShots = {{7, 420.0f, 530.0f, c.energy}, {8, 400.0f, 480.0f, c.energy}, {9, 480.0f, 520.0f, c.energy}};
    PaddleHitsAndCatches();
    EXPECT_EQ(gDestroyed, std::vector<int32_t>{7}) << c.shield;  // above the paddle, or too far aside
    EXPECT_EQ(EffectLogCount(c.effect), 1) << c.shield;
    EXPECT_FLOAT_EQ(g.shield, c.after) << c.shield;
    EXPECT_EQ(SoundCount(28), 1);
    EXPECT_EQ(SoundCount(27), c.alarm ? 1 : 0) << c.shield;
    EXPECT_FLOAT_EQ(g.shakeAmplitude, g.NudgeAmpl0);
  }
  EXPECT_FLOAT_EQ(CurrentSkillRow().HitEnergyMult, 0.25f);
  gShots.clear();
}

TEST_F(Paddle, ADivingUnitCrashesIntoItOrBlowsUpPastIt) {
  GameStateBlock& g = GameState();
  g.KamikazePower = 20.0f;
  g.KamikazeExplodeDY = -10.0f;
  g.KamikazeSelfExplode = 1;
  g.KamikazeSelfExplodeY = 590.0f;
  CurrentSkillRow().HitEnergyMult = 1.0f;
  g.shield = 40.0f;
  UnitRecord& diver = AddUnit(3, 30, 410.0f, 540.0f, 5.0f);
  UnitRecord& past = AddUnit(4, 30, 200.0f, 595.0f, 5.0f);
  UnitRecord& far = AddUnit(5, 30, 200.0f, 300.0f, 5.0f);
  PaddleHitsAndCatches();
  EXPECT_EQ(diver.state, UnitRemoved);
  EXPECT_EQ(past.state, UnitRemoved);
  EXPECT_NE(far.state, UnitRemoved);
  EXPECT_FLOAT_EQ(g.shield, 20.0f);  // only the crash drains it
  EXPECT_EQ(SoundCount(28), 1);
  EXPECT_EQ(SoundCount(27), 1);  // below 30
  EXPECT_GT(g.score, 0);

  // Without a paddle only the self-destruction remains.
  UnitRecord& later = AddUnit(6, 30, 400.0f, 595.0f, 5.0f);
  g.halfWidth = 0;
  PaddleAbsentSelfExplode();
  EXPECT_EQ(later.state, UnitRemoved);
}

TEST_F(Paddle, EveryCatchInAFrameTakesEffectWithItsSoundAndPoints) {
  GameStateBlock& g = GameState();
  g.lives = 2;
  g.shield = 95.0f;
  g.targetSpeed = 1.0f;
  BallResetOnPaddle(0);
  gCatches = {{0, 1.0f}, {4, 10.0f}, {11, 2.6f}, {12, 3.4f}, {2, 5.9f}, {10, 2.0f}, {5, 1.5f}, {8, 0.25f}};
  PaddleHitsAndCatches();
  EXPECT_TRUE(gCatches.empty());
  EXPECT_EQ(g.lives, 3);
  EXPECT_FLOAT_EQ(g.shield, 100.0f);
  EXPECT_EQ(g.laserShotsLeft, 3);
  EXPECT_EQ(g.rocketsLeft, 3);
  EXPECT_EQ(g.fireballTime, 5000u);
  EXPECT_EQ(g.BallTable[0].fireballTime, 5000u);  // the riding ball takes it now
  EXPECT_EQ(g.magnetTime, 2000u);
  EXPECT_EQ(g.freezeTime, 1000u);
  EXPECT_FLOAT_EQ(g.targetSpeed, 1.25f);
  EXPECT_EQ(SoundCount(2) + SoundCount(3), 8);
  EXPECT_EQ(SoundCount(29), 1);
  EXPECT_EQ(g.score, 8 * 50);

  // "Multi Ball" splits the balls still above the paddle line + 20 only.
  for (BallRecord& b : g.BallTable) b = BallRecord{};
  AddBall(0, 300.0f, 510.0f, 300.0f, 510.0f, 0.0f, -100.0f);
  AddBall(1, 300.0f, 525.0f, 300.0f, 525.0f, 0.0f, 100.0f);
  gCatches = {{1, 0.0f}};
  PaddleHitsAndCatches();
  int active = 0;
  for (const BallRecord& b : g.BallTable) active += b.active;
  EXPECT_EQ(active, 3);
}

TEST_F(Paddle, EachSalvoFiresSeventyFiveMillisecondsAfterTheClick) {
  GameStateBlock& g = GameState();
  g.paddleX = 400.0f;  // third fifth of 100..700
  g.paddleAppearTime = 0;
  g.rocketsLeft = 2;
  g.rocketSalvoTimer = 1;
  g.laserShotsLeft = 5;
  g.laserSalvoTimer = 1;
  SetFrameMs(20);
  for (int i = 0; i < 3; ++i) PaddleUpdate();
  EXPECT_EQ(ProjectileLogView().count, 0u);
  PaddleUpdate();  // 81 ms
  ASSERT_EQ(ProjectileLogView().count, 3u);
  const ProjectileLogEntry* e = ProjectileLogView().entries;
  EXPECT_EQ(e[0].type, 12);
  EXPECT_FLOAT_EQ(e[0].targetY, 50.0f);
  EXPECT_EQ(e[1].type, 17);
  EXPECT_FLOAT_EQ(e[1].x, 375.0f);
  EXPECT_FLOAT_EQ(e[2].x, 425.0f);
  EXPECT_EQ(g.rocketsLeft, 1);
  EXPECT_EQ(g.laserShotsLeft, 4);
  EXPECT_EQ(g.rocketSalvoTimer, 0u);

  // Beyond the plane the shot is used up but nothing flies.
  ProjectileLogReset();
  g.paddleX = 701.0f;
  g.rocketSalvoTimer = 76;
  PaddleUpdate();
  EXPECT_EQ(g.rocketsLeft, 0);
  EXPECT_EQ(ProjectileLogView().count, 0u);
}

TEST_F(Paddle, ANewPaddleMaterialisesThenStartsSmall) {
  GameStateBlock& g = GameState();
  g.paddleLevel = 4;
  g.paddleAppearTime = 300;
  g.sidePanelStep = 0;
  g.sidePanelTimer = 0;
  SetFrameMs(40);
  int frames = 0;
  while (g.paddleAppearTime > 0 && frames < 20) {
    PaddleUpdate();
    ++frames;
  }
  EXPECT_EQ(frames, 8);  // 300 ms in 40 ms frames
  EXPECT_EQ(g.paddleLevel, 1);
  EXPECT_EQ(SoundCount(34), 1);
  EXPECT_EQ(SoundCount(5), 1);  // the side panels slid in
  EXPECT_EQ(g.sidePanelStep, 4);

  // Outside play nothing is drawn or counted.
  g.screen = GameScreenWaveMenu;
  g.sidePanelStep = 0;
  PaddleUpdate();
  EXPECT_EQ(g.sidePanelTimer, 0u);
}

}  // namespace
