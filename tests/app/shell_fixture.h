// The shell on the headless backend with a virtual clock: a clean platform,
// every shell module at program start, an 800 x 600 screen, the main window
// on the shell's procedure, and the score file in a temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "app/app_main.h"
#include "app/app_state.h"
#include "app/score_file.h"
#include "app/window_proc.h"
#include "app_fixture.h"
#include "audio/sound_system.h"
#include "display/image_slots.h"
#include "display/screen.h"
#include "game/game_flow.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/headless/headless_platform.h"
#include "platform/window.h"
#include "display/image_slots_testing.h"

class ShellTest : public ::testing::Test {
 protected:
  VirtualClock clock{1000000};
  HeadlessPlatform headless{&clock};
  TempFolder dir;

  void SetUp() override {
    ClockInstall(&clock);
    PlatformBackendInstall(&headless);
    PlatformReset();
    GameStateInit();
    GameFlowReset();
    AppReset();
    ScoreFilePathSet(dir.File("Kestro.SCO").c_str());
    SetScreen(800, 600);
    Commands().clear();
    ASSERT_EQ(WindowCreate("Test", 800, 600, RecordingProc), 1);
    Drain();  // the first activation
  }
  void TearDown() override {
    AppReset();
    ImageSlotsReset();
    PlatformReset();
    PlatformBackendInstall(nullptr);
    ClockInstall(nullptr);
  }

  // The command ids the main window received, in order, before the shell
  // handled them.
  static std::vector<uint32_t>& Commands() {
    static std::vector<uint32_t> commands;
    return commands;
  }
  static LResult RecordingProc(WindowId window, uint32_t message, WParam w, LParam l) {
    if (message == WM_COMMAND) Commands().push_back(LoWord(w));
    return AppWindowProc(window, message, w, l);
  }

  // Where a slot's picture is drawn (what its strip would give).
  static void PlaceSlot(uint32_t slot, int32_t x, int32_t y, int32_t width, int32_t height) {
    ImageSlot& s = ImageSlotsStateForTest().slots[slot];
    s.x = x;
    s.y = y;
    s.width = width;
    s.height = height;
  }
  static void SetScreen(int32_t width, int32_t height) {
    ScreenSetUp(width, height, PixelFormat(2));
  }

  // The state of a game in play: start-up picture down, menus live.
  static void InPlay() {
    ShellFlagsSetStartupPicture(0);
    ShellFlagsSetMenusNotLive(0);
    ShellFlagsSetNoGameRunning(0);
    GameState().screen = GameScreenPlaying;
  }
  static void InMainMenu() {
    ShellFlagsSetStartupPicture(0);
    ShellFlagsSetMenusNotLive(0);
    ShellFlagsSetNoGameRunning(1);
    GameState().screen = GameScreenMainMenu;
  }

  // Dispatches everything waiting now; the messages taken, WM_QUIT last
  // when it came.
  std::vector<uint32_t> Drain() {
    std::vector<uint32_t> taken;
    PlatformMessage m;
    while (PeekMessage(&m, PM_REMOVE)) {
      taken.push_back(m.message);
      if (m.message == WM_QUIT) break;
      DispatchMessage(m);
    }
    return taken;
  }
  static bool Has(const std::vector<uint32_t>& v, uint32_t message) {
    for (uint32_t x : v)
      if (x == message) return true;
    return false;
  }
  LResult Send(uint32_t message, WParam w = 0, LParam l = 0) { return SendMessage(kMainWindow, message, w, l); }
  bool ScoreFileWritten() const { return !ReadBytes(dir.File("Kestro.SCO")).empty(); }
};
