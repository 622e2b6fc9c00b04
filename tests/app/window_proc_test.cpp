#include "app/window_proc.h"

#include "app/app_main.h"
#include "app/commands.h"
#include "app/res/accelerators.h"
#include "display/renderer.h"
#include "game/game_flow_testing.h"
#include "game/shell.h"
#include <cstring>
#include "app/menus.h"
#include "core/memory.h"
#include "display/ball_sprite.h"
#include "display/image_slots.h"
#include "display/sprite_set.h"
#include "shell_fixture.h"

namespace {

TEST_F(ShellTest, MouseReachesGameplayInDesignPixels) {
  const struct {
    int32_t width, height;
    uint32_t x, y;
    int32_t designX, designY;
  } cases[] = {
      {800, 600, 639, 479, 639, 479}, {640, 480, 639, 479, 799, 599}, {640, 480, 0, 0, 0, 0},
      {1024, 768, 1023, 767, 799, 599}, {640, 480, 1, 1, 1, 1},
  };
  InPlay();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    SetScreen(c.width, c.height);
    GameState().mouseX = GameState().mouseY = -1;
    Send(WM_MOUSEMOVE, 0, MakeLParam(c.x, c.y));
    EXPECT_EQ(GameState().mouseX, c.designX);
    EXPECT_EQ(GameState().mouseY, c.designY);
  }
}

TEST_F(ShellTest, EscRulePerScreen) {
  // Esc released, by screen: what happens.
  InPlay();
  Send(WM_KEYUP, VK_ESCAPE);
  EXPECT_TRUE(ShellFlagsView().pauseMenu == 0);  // posted, not yet handled
  Drain();
  EXPECT_EQ(ShellFlagsView().pauseMenu, 1);      // WM_CLOSE in play opens the pause menu

  // Open pause menu, Esc not pressed on it: nothing.
  Send(WM_KEYUP, VK_ESCAPE);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(ShellFlagsView().pauseMenu, 1);

  ShellFlagsSetPauseMenu(0);
  GameState().screen = GameScreenWaveMenu;
  Send(WM_KEYUP, VK_ESCAPE);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0], uint32_t(AppCommandAbandonGame));

  GameState().screen = GameScreenDemo;
  Send(WM_KEYUP, VK_ESCAPE);
  EXPECT_EQ(GameState().screen, GameScreenMainMenu);  // the demo stopped
  EXPECT_TRUE(Drain().empty());  // the demo only ends

  GameState().screen = GameScreenPlaying;
  GameFlowStateForTest().briefingUp = 1;
  Send(WM_KEYUP, VK_ESCAPE);
  EXPECT_EQ(MissionBriefingUp(), 0);
  EXPECT_TRUE(Drain().empty());

  InMainMenu();
  Send(WM_KEYUP, VK_ESCAPE);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(ShellTest, CloseOutcomes) {
  // In play: the pause menu, nothing saved.
  InPlay();
  Send(WM_CLOSE);
  EXPECT_EQ(ShellFlagsView().pauseMenu, 1);
  EXPECT_FALSE(ScoreFileWritten());
  EXPECT_FALSE(Has(Drain(), WM_QUIT));

  // Wave select, main menu, and play while inactive: save and quit, the
  // stored game's lives lowered to the game's.
  const struct {
    GameScreen screen;
    int32_t noGameRunning, active;
  } quits[] = {{GameScreenWaveMenu, 0, 1}, {GameScreenMainMenu, 1, 1}, {GameScreenPlaying, 0, 0}};
  for (const auto& q : quits) {
    SCOPED_TRACE(q.screen);
    std::remove(dir.File("Kestro.SCO").c_str());
    ShellFlagsSetPauseMenu(0);
    ShellFlagsSetNoGameRunning(q.noGameRunning);
    ShellFlagsSetActive(q.active);
    GameState().screen = q.screen;
    LiveContinue() = {};
    LiveContinue().lives = 5;
    LiveContinue().score = 10;
    GameState().lives = 2;
    Send(WM_CLOSE);
    EXPECT_EQ(ShellFlagsView().pauseMenu, 0);
    EXPECT_TRUE(ScoreFileWritten());
    EXPECT_EQ(LiveContinue().lives, 2);
    const std::vector<uint32_t> taken = Drain();
    EXPECT_TRUE(Has(taken, WM_DESTROY));
    EXPECT_TRUE(Has(taken, WM_QUIT));
  }
}

TEST_F(ShellTest, EndOfTheSessionQuitsFromAnyScreenAskingNothing) {
  // Whatever the screen, the way out is the usual one (WM_DESTROY, then the
  // loop's end saves); play gets no pause menu, the demo gives its state back.
  const struct {
    GameScreen screen;
    int32_t noGameRunning, pauseMenu;
  } screens[] = {{GameScreenPlaying, 0, 0},
                 {GameScreenPlaying, 0, 1},
                 {GameScreenMainMenu, 1, 0},
                 {GameScreenWaveMenu, 0, 0},
                 {GameScreenDemo, 0, 0}};
  for (const auto& c : screens) {
    SCOPED_TRACE(c.screen);
    InPlay();
    ShellFlagsSetNoGameRunning(c.noGameRunning);
    ShellFlagsSetPauseMenu(c.pauseMenu);
    GameState().screen = c.screen;
    for (SessionEnd reason : {SessionEnd::Asked, SessionEnd::WindowLost}) {
      testing::internal::CaptureStderr();
      PostMessage(kMainWindow, WM_ENDSESSION, 1, LParam(reason));
      const std::vector<uint32_t> taken = Drain();
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_TRUE(Has(taken, WM_DESTROY));
      EXPECT_TRUE(Has(taken, WM_QUIT));
      EXPECT_EQ(ShellFlagsView().pauseMenu, c.pauseMenu);
      EXPECT_NE(GameState().screen, GameScreenDemo);
      // The player's own ending goes without a word; a window taken away says so.
      EXPECT_EQ(err.empty(), reason == SessionEnd::Asked) << err;
    }
  }
}

TEST_F(ShellTest, PageThatCannotOpenLeavesTheGameInFront) {
  InMainMenu();
  // No opener at all: not even minimised.
  headless.urlOpenerReady = 0;
  testing::internal::CaptureStderr();
  Send(WM_COMMAND, AppCommandHelp);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(headless.pagesOpened.empty());
  EXPECT_TRUE(headless.shows.empty());
  EXPECT_EQ(err, "kestro: the help page could not be opened: no opener (headless)\n");

  // The opener failed: minimised for the attempt, then back and drawn whole.
  headless.urlOpenerReady = 1;
  headless.urlResult = 0;
  Drain();
  testing::internal::CaptureStderr();
  Send(WM_COMMAND, AppCommandMoreGames);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(headless.pagesOpened, std::vector<std::string>{PageAddress(WebPage::MoreGames, nullptr)});
  EXPECT_EQ(headless.shows, (std::vector<WindowShowCommand>{WindowShowCommand::Minimize, WindowShowCommand::Restore}));
  EXPECT_EQ(WindowIsMinimized(kMainWindow), 0);
  EXPECT_EQ(RendererView().fullRedrawCount, 3);
  EXPECT_TRUE(Has(Drain(), WM_PAINT));
  EXPECT_EQ(err, "kestro: the more-games page could not be opened: the opener failed (headless)\n");
}

TEST_F(ShellTest, StartupPictureDismissal) {
  ASSERT_EQ(ShellFlagsView().startupPicture, 1);
  GameState().screen = GameScreenGameOver;  // anything but the main menu
  GameState().mouseX = -1;
  // A key before the first tick only asks; its release is ignored.
  Send(WM_KEYDOWN, 'A');
  Send(WM_KEYUP, VK_ESCAPE);
  EXPECT_EQ(ShellFlagsView().startupPicture, 1);
  EXPECT_EQ(GameState().screen, GameScreenGameOver);
  // A tick while inactive changes nothing.
  ShellFlagsSetActive(0);
  Send(WM_TIMER, AppTimerId);
  EXPECT_EQ(ShellFlagsView().startupPicture, 1);
  // The first active tick carries the request out.
  ShellFlagsSetActive(1);
  Send(WM_TIMER, AppTimerId);
  EXPECT_EQ(ShellFlagsView().startupPicture, 0);
  EXPECT_EQ(GameState().screen, GameScreenMainMenu);

  // Once allowed, a button dismisses at once.
  AppStateReset();
  GameState().screen = GameScreenGameOver;
  AppSetDismissAllowed(1);
  Send(WM_RBUTTONDOWN, 0, MakeLParam(5, 5));
  EXPECT_EQ(ShellFlagsView().startupPicture, 0);
  EXPECT_EQ(GameState().screen, GameScreenMainMenu);
  EXPECT_EQ(GameState().mouseX, -1);  // the click went no further
}

TEST_F(ShellTest, TimerKeepsTheCursorAliveAndSystemKeysAreSwallowed) {
  InMainMenu();
  CursorSetPos(100, 200);
  headless.warps.clear();
  for (int i = 0; i < 500; ++i) Send(WM_TIMER, AppTimerId);
  EXPECT_TRUE(headless.warps.empty());
  Send(WM_TIMER, AppTimerId);
  ASSERT_EQ(headless.warps.size(), 1u);
  EXPECT_EQ(headless.warps[0], std::make_pair(100, 200));

  // Alt alone and the move command do nothing; closing still closes.
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_KEYMENU), 0);
  EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MOVE | 2), 0);
  EXPECT_TRUE(Drain().empty());
  Send(WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_TRUE(Has(Drain(), WM_QUIT));
}

// The warm-up after start-up and on reactivation reads the sprite frames as
// well as the pictures, twice.
TEST_F(ShellTest, MemoryWarmUpReadsTheSpriteFramesAndThePictures) {
  SpriteSet* set = &SpriteSetTable()[7];
  ASSERT_EQ(SpriteSetAllocFrames(set, 1), 1);
  set->frameCount = 1;
  SpriteFrame& f = set->frames[0];
  f.width = 4, f.height = 2, f.plainSize = f.storedSize = 8;
  f.pixels = static_cast<uint8_t*>(MemAlloc(8));
  for (int i = 0; i < 8; ++i) f.pixels[i] = uint8_t(10 + i);
  const uint32_t sprites = SpriteSetsTouch(), pictures = ImageSlotsTouch();
  ASSERT_EQ(sprites, 108u);
  EXPECT_EQ(ImageMemoryWarmUp(), 2 * (sprites + pictures));
  SpriteSetDestroy(set);
}

TEST_F(ShellTest, CursorHiddenOnlyInPlay) {
  InPlay();
  EXPECT_EQ(Send(WM_SETCURSOR), 1);
  EXPECT_EQ(CursorCurrent(), CursorShape::None);
  GameState().screen = GameScreenWaveMenu;
  EXPECT_EQ(Send(WM_SETCURSOR), 0);
  EXPECT_EQ(CursorCurrent(), CursorShape::Arrow);
}

TEST_F(ShellTest, Commands) {
  InMainMenu();
  // Continue needs a valid stored game.
  LoadedContinue().score = 55;
  Send(WM_COMMAND, AppCommandContinue);
  EXPECT_EQ(LiveContinue().score, 0);
  LoadedContinue().valid = 1;
  Send(WM_COMMAND, AppCommandContinue);
  EXPECT_EQ(LiveContinue().score, 55);  // the stored game taken up

  // A new game takes the game's values into the live record.
  Options().skill = 3;
  GameState().lives = 4;
  GameState().score = 77;
  GameState().wave = 2;
  LiveContinue().valid = 1;
  Send(WM_COMMAND, AppCommandNewGame);
  // (the new game has set its own start values by then)
  EXPECT_EQ(LiveContinue().skill, 3);
  EXPECT_EQ(LiveContinue().lives, GameState().lives);
  EXPECT_EQ(LiveContinue().score, GameState().score);
  EXPECT_EQ(LiveContinue().wave, GameState().wave);
  EXPECT_EQ(LiveContinue().valid, 0u);

  // Help: minimised first, then only the game's own page.
  Send(WM_COMMAND, AppCommandHelp);
  ASSERT_EQ(headless.pagesOpened.size(), 1u);
  EXPECT_EQ(headless.pagesOpened[0], PageAddress(WebPage::Help, nullptr));
  EXPECT_EQ(headless.pagesOpened[0].rfind("https://", 0), 0u);
  ASSERT_FALSE(headless.shows.empty());
  EXPECT_EQ(headless.shows.back(), WindowShowCommand::Minimize);
  Send(WM_COMMAND, AppCommandMoreGames);
  EXPECT_EQ(headless.pagesOpened.back(), PageAddress(WebPage::MoreGames, nullptr));

  // The accelerator's F1 is the Help command.
  PlatformMessage f1{kMainWindow, WM_KEYDOWN, VK_F1, 0, 0};
  EXPECT_EQ(AcceleratorTranslate(AppLoadAccelerators("ACCELERATORS_1"), f1), 1);
  EXPECT_EQ(headless.pagesOpened.size(), 3u);

  // Pause quit: out of the game, saved, closing.
  InPlay();
  ShellFlagsSetPauseMenu(1);
  Send(WM_COMMAND, AppCommandPauseQuit);
  EXPECT_EQ(ShellFlagsView().noGameRunning, 1);
  EXPECT_EQ(ShellFlagsView().pauseMenu, 0);
  EXPECT_EQ(ShellFlagsView().resumeCountdown, 10);
  EXPECT_TRUE(ScoreFileWritten());
  EXPECT_TRUE(Has(Drain(), WM_QUIT));
}

TEST_F(ShellTest, NewScoreEntersTheTable) {
  std::strcpy(Names().remembered[0], "Eve");
  Send(WM_COMMAND, AppCommandNewScore, 4321);
  EXPECT_EQ(Scores().rows[0].score, 4321);
  EXPECT_STREQ(Scores().rows[0].name, "Eve");
  EXPECT_TRUE(ScoreFileWritten());
  Send(WM_COMMAND, AppCommandNewScore, 0);  // below every row that counts
  EXPECT_EQ(Scores().rows[1].score, 0);
}

}  // namespace

namespace {

TEST_F(ShellTest, GameReachesTheShellThroughItsTable) {
  std::strcpy(Names().remembered[0], "Kim");
  GameShellPlayerNameRecall();
  EXPECT_STREQ(GameShellPlayerNameCurrent(), "Kim");
  EXPECT_EQ(GameShellScoreTableRank(10), 0);
  GameShellScoreTableInsert(10, "");
  EXPECT_EQ(GameShellScoreTableRank(10), 1);
  EXPECT_EQ(GameShellScoreTableRank(0), ShellScoreRows);
  GameShellOptionSetHighestWave(4);
  GameShellScoreFileSave();
  Options().highestWave = 0;
  GameShellScoreFileLoad();
  EXPECT_EQ(GameShellOptionHighestWave(), 4);
  EXPECT_EQ(Scores().rows[0].score, 10);
  EXPECT_STREQ(Scores().rows[0].name, "Kim");
  EXPECT_EQ(GameShellTopDialogShow(0, 10), -1);  // nothing answers the dialog: its loop runs dry, -1 (Cancel)
  GameShellPauseMenuOpen(1);
  EXPECT_EQ(ShellFlagsView().pauseMenu, 1);
  GameShellPauseMenuClose();
  EXPECT_EQ(ShellFlagsView().pauseMenu, 0);
}

}  // namespace

namespace {

TEST_F(ShellTest, LongSleepsKeepTheWindowSystemServed) {
  ServingClock serving(&clock);
  const uint64_t start = clock.NowMicroseconds();
  headless.ScriptKeyPress(PlatformTickCount() + 50, 'K');
  serving.Sleep(2000);
  EXPECT_EQ(clock.NowMicroseconds() - start, 2000000u);
  EXPECT_EQ(headless.ScriptPending(), 0u);  // taken from the window system during the sleep
  const std::vector<uint32_t> taken = Drain();  // and waiting in the queue
  EXPECT_TRUE(Has(taken, WM_KEYDOWN) && Has(taken, WM_KEYUP));
}

}  // namespace
