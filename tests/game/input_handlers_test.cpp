// The input handlers as a table of screen x event, then the wave-select
// buttons and the choice between rockets and lasers.
#include <gtest/gtest.h>

#include "display/image_slots.h"
#include "display/screen.h"
#include "flow_table.h"
#include "game/frame_driver_testing.h"
#include "platform/messages.h"
#include "display/image_slots_testing.h"
#include "display/screen_testing.h"

namespace {

using flow_table::FlowTable;
using flow_table::gShell;

class InputHandlers : public FlowTable {
 protected:
  void SetUp() override {
    FlowTable::SetUp();
    NineWaves();
    ScreenStateForTest().artScale = 1.0;
  }

  // Puts the flow on a screen the way the player reaches it.
  void Enter(GameScreen screen, bool briefing) {
    GameStateBlock& g = GameState();
    if (screen == GameScreenWaveMenu) {
      GameOnCommand(GameCommandSelectWave, 0);
    } else if (screen == GameScreenDemo) {
      DemoStart();
    } else if (screen == GameScreenPlaying) {
      GameNew();
      if (briefing) GameAdvanceMission(0);  // level 2 is a boss level
    } else {
      ScreenGoMainMenu();
    }
    ASSERT_EQ(g.screen, screen);
    ASSERT_EQ(GameFlowView().briefingUp, briefing ? 1u : 0u);
    g.paddleAppearTime = 0;
    g.rocketsLeft = 1;
    ShellFlagsSetPauseMenu(0);
    gShell.pauseOpens = 0;
    sounds.Clear();
  }
};

enum Event { Left, Right, PauseKey, OtherKey };

TEST_F(InputHandlers, EachScreenAnswersEachEvent) {
  GameStateBlock& g = GameState();
  struct Row {
    GameScreen screen;
    bool briefing;
    Event event;
    GameScreen after;
    int pauseOpens;
    uint32_t fireHeld;  // a click in play went through
  } rows[] = {
      // The demo ends on anything and nothing else happens.
      {GameScreenDemo, false, Left, GameScreenMainMenu, 0, 0},
      {GameScreenDemo, false, Right, GameScreenMainMenu, 0, 0},
      {GameScreenDemo, false, OtherKey, GameScreenMainMenu, 0, 0},
      // A briefing is only dismissed.
      {GameScreenPlaying, true, Left, GameScreenPlaying, 0, 0},
      {GameScreenPlaying, true, Right, GameScreenPlaying, 0, 0},
      {GameScreenPlaying, true, PauseKey, GameScreenPlaying, 0, 0},
      // Play: the click fires, right button and Pause open the pause menu.
      {GameScreenPlaying, false, Left, GameScreenPlaying, 0, 1},
      {GameScreenPlaying, false, Right, GameScreenPlaying, 1, 0},
      {GameScreenPlaying, false, PauseKey, GameScreenPlaying, 1, 0},
      {GameScreenPlaying, false, OtherKey, GameScreenPlaying, 0, 0},
      // Wave select: no pause menu; a click off the buttons is a play click.
      {GameScreenWaveMenu, false, Left, GameScreenWaveMenu, 0, 1},
      {GameScreenWaveMenu, false, Right, GameScreenWaveMenu, 0, 0},
      {GameScreenWaveMenu, false, PauseKey, GameScreenWaveMenu, 0, 0},
  };
  for (const Row& r : rows) {
    Enter(r.screen, r.briefing);
    g.fireHeld = 0;
    switch (r.event) {
      case Left: InputLeftDown(790, 590); break;
      case Right: InputRightDown(790, 590); break;
      case PauseKey: InputKeyDown(int32_t(VK_PAUSE), 0); break;
      case OtherKey: InputKeyDown('A', 0); break;
    }
    const char* what = r.briefing ? "briefing" : "";
    EXPECT_EQ(g.screen, r.after) << r.screen << what << r.event;
    EXPECT_EQ(GameFlowView().briefingUp, 0u) << r.screen << what << r.event;
    EXPECT_EQ(gShell.pauseOpens, r.pauseOpens) << r.screen << what << r.event;
    EXPECT_EQ(g.fireHeld, r.fireHeld) << r.screen << what << r.event;
    EXPECT_EQ(SoundCount(32), int(r.fireHeld)) << r.screen << what << r.event;  // the rocket
    if (r.pauseOpens) {
      EXPECT_EQ(SoundIsPlaying(200), 0);  // the in-game music stops
    }
  }
  InputLeftUp(0, 0);
  EXPECT_EQ(g.fireHeld, 0u);
  FrameDriverStateForTest().mainMenuIdle = 900;
  InputMouseMove(12, 34);
  EXPECT_EQ(MainMenuIdleTime(), 0u);
  EXPECT_EQ(g.mouseX, 12);
}

TEST_F(InputHandlers, TheWaveSelectButtons) {
  GameStateBlock& g = GameState();
  // Every button 150 x 100 screen pixels, the skill buttons in a row at
  // y 520; the ninth thumbnail is missing.
  ImageSlotsReset();
  for (int32_t slot = 210; slot <= 217; ++slot) {
    ImageSlotsStateForTest().slots[slot].width = 150;
    ImageSlotsStateForTest().slots[slot].height = 100;
  }
  for (int32_t k = 0; k < 5; ++k) {
    ImageSlot& s = ImageSlotsStateForTest().slots[230 + k];
    s.width = 150;
    s.height = 100;
    s.x = k * 160;
    s.y = 520;
  }
  gShell.highestWave = 3;  // waves 1..3 unlocked

  struct Case { int32_t x, y; GameScreen after; int32_t wave; int locked; } cases[] = {
      {10, 60, GameScreenPlaying, 1, 0},     // wave 1: a new game
      {420, 60, GameScreenPlaying, 3, 0},    // wave 3 is unlocked
      {620, 60, GameScreenWaveMenu, 1, 1},   // wave 4 is not
      {10, 390, GameScreenWaveMenu, 1, 0},   // no picture, no button
  };
  for (const Case& c : cases) {
    Enter(GameScreenWaveMenu, false);
    g.wave = 1;
    InputLeftDown(c.x, c.y);
    EXPECT_EQ(g.screen, c.after) << c.x << "," << c.y;
    EXPECT_EQ(g.wave, c.wave) << c.x << "," << c.y;
    EXPECT_EQ(SoundCount(24), c.locked) << c.x << "," << c.y;
    EXPECT_EQ(SoundCount(23), c.after == GameScreenPlaying ? 1 : 0) << c.x << "," << c.y;
  }

  // A skill button picks the skill and stays on the screen.
  Enter(GameScreenWaveMenu, false);
  InputLeftDown(3 * 160 + 10, 530);
  EXPECT_EQ(CurrentSkill(), SkillHero);
  EXPECT_EQ(g.screen, GameScreenWaveMenu);
  EXPECT_EQ(SoundCount(23), 1);
  ImageSlotsReset();
}

TEST_F(InputHandlers, AClickFiresARocketBeforeLasersAndLasersDoNotRestart) {
  GameStateBlock& g = GameState();
  Enter(GameScreenPlaying, false);
  g.rocketsLeft = 2;
  g.laserShotsLeft = 4;
  g.rocketSalvoTimer = 40;
  InputLeftDown(400, 300);
  EXPECT_EQ(g.rocketSalvoTimer, 1u);  // restarted
  EXPECT_EQ(g.laserSalvoTimer, 0u);
  g.rocketsLeft = 0;
  InputLeftDown(400, 300);
  EXPECT_EQ(g.laserSalvoTimer, 1u);
  g.laserSalvoTimer = 40;
  InputLeftDown(400, 300);
  EXPECT_EQ(g.laserSalvoTimer, 40u);  // not restarted
  EXPECT_EQ(SoundCount(20), 1);

  // While the paddle materialises the click only cancels the start lock.
  BallResetOnPaddle(0);
  g.startLockTime = 3000;
  g.paddleAppearTime = 100;
  InputLeftDown(400, 300);
  EXPECT_NE(g.BallTable[0].lockTime, 0u);
  EXPECT_EQ(g.startLockTime, 0u);
  // No paddle: nothing fires.
  g.halfWidth = 0;
  g.laserSalvoTimer = 0;
  InputLeftDown(400, 300);
  EXPECT_EQ(g.laserSalvoTimer, 0u);
}

}  // namespace
