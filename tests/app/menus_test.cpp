#include "app/menus.h"

#include "app/commands.h"
#include "game/frame_driver_testing.h"
#include "game/startup_loader.h"
#include "shell_fixture.h"
#include "support/temp_dir.h"

namespace {

class MenuTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    InMainMenu();
    // The items stacked 40 pixels apart, 30 high.
    for (int i = 0; i < 8; ++i) PlaceSlot(MainMenuView().items[i].imageSlot, 300, 100 + 40 * i, 200, 30);
    for (int i = 0; i < 5; ++i) PlaceSlot(PauseMenuView().items[i].imageSlot, 300, 100 + 40 * i, 200, 30);
  }
  static LParam At(int item) { return MakeLParam(350, uint32_t(110 + 40 * item)); }
  void Key(uint32_t vk) {
    Send(WM_KEYDOWN, vk);
    Send(WM_KEYUP, vk);
  }
  void ValidContinue() {
    LoadedContinue().valid = 1;
    LoadedContinue().skill = Options().skill;
  }
};

TEST_F(MenuTest, KeysWrapOverTheItemsOffered) {
  // Without a stored game Continue is not offered: seven items.
  Send(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(MainMenuView().focus, 2);  // focus came to item 1, then moved
  Send(WM_KEYDOWN, VK_UP);
  Send(WM_KEYDOWN, VK_UP);
  EXPECT_EQ(MainMenuView().focus, 7);  // from the first offered item to Quit
  Send(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(MainMenuView().focus, 1);
  Send(WM_KEYDOWN, VK_TAB);
  EXPECT_EQ(MainMenuView().focus, 2);

  // With one of the current skill Continue takes part.
  ValidContinue();
  Send(WM_KEYDOWN, VK_UP);
  Send(WM_KEYDOWN, VK_UP);
  EXPECT_EQ(MainMenuView().focus, 0);
  Send(WM_KEYDOWN, VK_UP);
  EXPECT_EQ(MainMenuView().focus, 7);
  Send(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(MainMenuView().focus, 0);

  // A stored game of another skill is not offered.
  LoadedContinue().skill = Options().skill + 1;
  Send(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(MainMenuView().focus, 2);  // off Continue to item 1, then down
  EXPECT_EQ(MainMenuView().skipFlag, 1);
}

TEST_F(MenuTest, EnterChoosesTheFocusedItem) {
  Send(WM_KEYDOWN, VK_DOWN);  // from the first offered item (new game) to options
  Send(WM_KEYDOWN, VK_UP);    // and back
  Key(VK_RETURN);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0], uint32_t(AppCommandSelectWave));

  // Pressed on one item, released after the mouse moved the focus: nothing.
  Send(WM_KEYDOWN, VK_SPACE);
  Send(WM_LBUTTONDOWN, 0, At(3));
  Send(WM_KEYUP, VK_SPACE);
  EXPECT_EQ(Commands().size(), 1u);
  // A release of another key than the one pressed: nothing.
  Send(WM_KEYDOWN, VK_RETURN);
  Send(WM_KEYUP, VK_SPACE);
  Send(WM_KEYUP, VK_RETURN);
  EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(MenuTest, MouseChoosesOnlyWhereItWasPressed) {
  // Pressed on item 2, moved off, released elsewhere: nothing chosen; the
  // item shows "pressed" over it and "focused" while held outside.
  Send(WM_LBUTTONDOWN, 0, At(2));
  EXPECT_EQ(MenuItemFrame(MainMenuView(), 2), MenuFramePressed);
  Send(WM_MOUSEMOVE, 0, At(5));
  EXPECT_EQ(MainMenuView().hoverItem, 5);
  EXPECT_EQ(MenuItemFrame(MainMenuView(), 2), MenuFrameFocused);
  Send(WM_MOUSEMOVE, 0, At(2));
  EXPECT_EQ(MenuItemFrame(MainMenuView(), 2), MenuFramePressed);
  Send(WM_MOUSEMOVE, 0, At(5));
  Send(WM_LBUTTONUP, 0, At(5));
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(Commands().size(), 0u);
  EXPECT_EQ(MenuItemFrame(MainMenuView(), 5), MenuFrameNormal);  // hover cleared with the release

  // A click: the posted Enter chooses the focused item.
  Send(WM_LBUTTONDOWN, 0, At(3));
  Send(WM_LBUTTONUP, 0, At(3));
  const std::vector<uint32_t> taken = Drain();
  EXPECT_TRUE(Has(taken, WM_KEYDOWN) && Has(taken, WM_KEYUP));
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0], uint32_t(AppCommandHighScores));

  // The hidden Continue item is neither hit nor chosen.
  Send(WM_LBUTTONDOWN, 0, At(0));
  EXPECT_EQ(MainMenuView().pressedItem, -1);
  // Mouse input restarts the main menu's idle time.
  FrameDriverStateForTest().mainMenuIdle = 9000;
  Send(WM_MOUSEMOVE, 0, At(6));
  EXPECT_EQ(MainMenuIdleTime(), 0u);
}

TEST_F(MenuTest, TouchingItemsShareTheirBorder) {
  PlaceSlot(MainMenuView().items[2].imageSlot, 300, 500, 200, 30);
  PlaceSlot(MainMenuView().items[3].imageSlot, 300, 530, 200, 30);
  EXPECT_EQ(MenuHitTest(MainMenuView(), 300, 530), 2);
  EXPECT_EQ(MenuHitTest(MainMenuView(), 500, 531), 3);
  EXPECT_EQ(MenuHitTest(MainMenuView(), 500, 560), 3);
  EXPECT_EQ(MenuHitTest(MainMenuView(), 501, 531), -1);
  EXPECT_EQ(MenuHitTest(MainMenuView(), 299, 520), -1);
}

TEST_F(MenuTest, PauseMenu) {
  InPlay();
  PauseMenuOpen(1);
  EXPECT_EQ(PauseMenuView().focus, 1);
  // The title never takes focus.
  Send(WM_KEYDOWN, VK_UP);
  EXPECT_EQ(PauseMenuView().focus, 4);
  Send(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(PauseMenuView().focus, 1);
  Send(WM_LBUTTONDOWN, 0, At(0));
  EXPECT_EQ(PauseMenuView().focus, 1);

  // Esc released without its press on the menu: the window's Esc rule,
  // which does nothing while the pause menu is open.
  Send(WM_KEYUP, VK_ESCAPE);
  EXPECT_EQ(ShellFlagsView().pauseMenu, 1);
  // Esc pressed and released: back to the game.
  Key(VK_ESCAPE);
  EXPECT_EQ(ShellFlagsView().pauseMenu, 0);
  EXPECT_EQ(ShellFlagsView().resumeCountdown, 10);

  // Choosing "abandon" sends its command to the game flow.
  PauseMenuOpen(1);
  Send(WM_KEYDOWN, VK_DOWN);
  Send(WM_KEYDOWN, VK_DOWN);
  Key(VK_RETURN);
  ASSERT_EQ(Commands().size(), 2u);
  EXPECT_EQ(Commands()[0], uint32_t(AppCommandReturnToGame));  // the Esc above
  EXPECT_EQ(Commands()[1], uint32_t(AppCommandAbandonGame));
}

TEST_F(MenuTest, MenusSeeNothingBeforeTheyAreLiveOrOnGameOver) {
  const int32_t focus = MainMenuView().focus;
  ShellFlagsSetMenusNotLive(1);
  Send(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(MainMenuView().focus, focus);
  ShellFlagsSetMenusNotLive(0);
  GameState().screen = GameScreenGameOver;
  Send(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(MainMenuView().focus, focus);
}

TEST_F(MenuTest, MissingItemPictureFailsTheInit) {
  TempDir data;  // an empty working folder: no item picture can be found
  EXPECT_EQ(MenuInit(), 0);
  EXPECT_STREQ(StartupLoadFailure(), "RES\\UI\\MMCONT.J24");
  // A file that is no picture strip counts as missing.
  WriteFile("RES/UI/MMCONT.J24", std::string("not a strip"));
  StartupLoaderReset();
  EXPECT_EQ(MenuInit(), 0);
  EXPECT_STREQ(StartupLoadFailure(), "RES\\UI\\MMCONT.J24");
}

}  // namespace
