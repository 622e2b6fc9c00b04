// The game flow through whole screens over small level lists: the level a
// mission counter plays, waves and their extra life, continue, abandon, the
// end of the list, briefings, the music rule, the attract demo leaving the
// score file as it found it, and the pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "display/renderer.h"
#include "display/jpeg_image.h"
#include "display/screen.h"
#include "flow_table.h"
#include "game/game_state_file.h"
#include "display/screen_testing.h"

namespace {

using flow_table::FlowTable;
using flow_table::gShell;
using play_table::gPresents;
using play_table::gSleptMs;

class GameFlowTest : public FlowTable {};

TEST_F(GameFlowTest, TheMissionCounterPicksTheLevelAndRepeatsFromTheHundredTwentyEighth) {
  // Entries 0 to 127 give levels L0 to L127. L0 is filler here: a new game starts with the counter
  // at 1, and none of the cases lands on it.
  std::vector<std::string> e(128, "");
  Levels(e);
  GameNew();
  GameStateBlock& g = GameState();
  EXPECT_EQ(g.missionCounter, 1);
  EXPECT_EQ(LevelName(), "L1");
  // The advance raises the counter before it picks a level, so each row holds one less than the
  // counter played: 126 becomes 127 and plays L127, 127 becomes 128 and is back at L1. 256 gives
  // L1 again and 257 gives L2.
  struct Case { int32_t counterBefore; const char* level; } cases[] = {{126, "L127"}, {127, "L1"}, {255, "L1"}, {256, "L2"}};
  for (const Case& c : cases) {
    g.missionCounter = c.counterBefore;
    GameAdvanceMission(0);
    EXPECT_EQ(LevelName(), c.level) << c.counterBefore;
    EXPECT_EQ(g.screen, GameScreenPlaying);
  }
}

TEST_F(GameFlowTest, ARealNewWaveGivesALifeAndUnlocksItASilentOneDoesNot) {
  // A BACKGROUND line opens a wave. Level 1 opens wave 1 and level 3 opens wave 2, so the step
  // from 1 to 2 stays inside a wave and the step from 2 to 3 crosses into the next.
  Levels({"", "BACKGROUND 0", "", "BACKGROUND 1", ""});
  GameStateBlock& g = GameState();
  GameNew();
  EXPECT_EQ(g.screen, GameScreenPlaying);
  EXPECT_EQ(ShellFlagsView().noGameRunning, 0);
  EXPECT_EQ(g.wave, 1);
  EXPECT_EQ(g.missionInWave, 1);
  EXPECT_EQ(g.lives, 3);
  EXPECT_EQ(LiveContinue().valid, 0u);
  // WaveIsUnlocked counts from 0 while g.wave counts from 1: index 1 is wave 2, still locked until
  // level 3 is reached below.
  EXPECT_EQ(WaveIsUnlocked(1), 0);

  GameAdvanceMission(0);  // level 2, same wave: the "Level complete" speech
  EXPECT_EQ(g.missionInWave, 2);
  EXPECT_EQ(SoundCount(107), 1);
  gSleptMs = 0;
  GameAdvanceMission(0);  // level 3 starts wave 2
  EXPECT_EQ(g.wave, 2);
  EXPECT_EQ(g.missionInWave, 1);
  EXPECT_EQ(g.lives, 4);
  EXPECT_EQ(g.background, 1);
  EXPECT_EQ(gShell.highestWave, 2);
  EXPECT_EQ(WaveIsUnlocked(1), 1);
  EXPECT_EQ(SoundCount(108), 1);
  EXPECT_EQ(gSleptMs, 3000u);

  // The same wave reached silently from the wave menu: no life, no sleep.
  gShell.highestWave = 0;
  gSleptMs = 0;
  // The wave argument also counts from 0, so 1 leads to wave 2 and its first level, L3. The lives
  // are back at the starting 3, not the 4 of the game before, and the stored highest wave stays at
  // the 0 just written.
  ASSERT_EQ(GameStartAtWave(1, 1, 0), 1);
  EXPECT_EQ(g.wave, 2);
  EXPECT_EQ(LevelName(), "L3");
  EXPECT_EQ(g.lives, 3);
  EXPECT_EQ(g.background, 1);
  EXPECT_EQ(gShell.highestWave, 0);
  EXPECT_EQ(gSleptMs, 0u);
  EXPECT_EQ(g.screen, GameScreenPlaying);
}

TEST_F(GameFlowTest, StartAtWaveStopsAtTheAskedMissionOrTheBossAndFallsBackPastTheList) {
  NineWaves();
  GameStateBlock& g = GameState();
  // Wave w, counted from 0, holds levels 2w+1 and 2w+2, the second being the boss. Wave 3
  // therefore starts at L7, and mission 100 runs no further than the boss at L8. Wave -2 and wave
  // 9, one past the last, both fall back to wave 0, where mission 100 stops at its boss, L2.
  struct Case { int32_t wave, mission; const char* level; int32_t waveShown; } cases[] = {
      {3, 1, "L7", 4}, {3, 100, "L8", 4}, {-2, 1, "L1", 1}, {9, 100, "L2", 1}};
  for (const Case& c : cases) {
    ASSERT_EQ(GameStartAtWave(0, c.wave, c.mission), 1) << c.wave;
    EXPECT_EQ(LevelName(), c.level) << c.wave;
    EXPECT_EQ(g.wave, c.waveShown) << c.wave;
    EXPECT_EQ(g.screen, GameScreenPlaying);
  }
  // A list that ends before the wave: back in the menu, nothing running.
  LevelScriptsReset();
  // The same order as in the fixture's set-up: reset the scripts, allocate the sequence buffer,
  // then load a list.
  ASSERT_EQ(SequenceBufferAlloc(), 1);
  Levels({"", "BACKGROUND 0", ""});
  EXPECT_EQ(GameStartAtWave(0, 5, 1), 0);
  EXPECT_EQ(g.screen, GameScreenMainMenu);
  EXPECT_EQ(ShellFlagsView().noGameRunning, 1);
  EXPECT_EQ(GameFlowView().briefingUp, 0u);
}

TEST_F(GameFlowTest, ContinueRestoresScoreAndLivesButNotTheShieldOrBonuses) {
  NineWaves();
  GameStateBlock& g = GameState();
  g.Shield0 = 50.0f;
  // Two records are in play. The loaded one is what the score file delivers and what a continue
  // reads; the live one belongs to the running game and is what the file image stores.
  ContinueRecord& saved = LoadedContinue();
  saved = ContinueRecord{};
  saved.valid = 1;
  saved.score = 12345;
  saved.lives = 7;
  saved.wave = 3;
  saved.missionInWave = 2;
  // Counter 6 agrees with the other fields: wave 3 holds levels 5 and 6, so its second mission is
  // L6.
  saved.missionCounter = 6;
  // Leftovers of an earlier game. The continue has to replace them: the rockets drop to 0 and the
  // shield returns to Shield0, not to 90.
  g.rocketsLeft = 4;
  g.shield = 90.0f;
  GameContinue();
  EXPECT_EQ(g.screen, GameScreenPlaying);
  EXPECT_EQ(g.score, 12345);
  EXPECT_EQ(g.lives, 7);
  EXPECT_EQ(g.wave, 3);
  EXPECT_EQ(g.missionInWave, 2);
  EXPECT_EQ(LevelName(), "L6");
  EXPECT_EQ(g.continuedGame, 1u);
  EXPECT_FLOAT_EQ(g.shield, 50.0f);
  EXPECT_EQ(g.rocketsLeft, 0);
  const ContinueRecord& live = LiveContinue();
  EXPECT_EQ(live.valid, 1u);
  EXPECT_EQ(live.score, 12345);
  EXPECT_EQ(live.missionCounter, 6);
  // The saved record never sets a background. The 2 matches the BACKGROUND line that opens wave 3
  // at level 5.
  EXPECT_EQ(live.background, 2);
}

TEST_F(GameFlowTest, AbandonShowsTheGameOverOnlyFromPlay) {
  NineWaves();
  GameStateBlock& g = GameState();
  struct Case { bool fromWaveMenu; uint32_t sleep, presents; int speech; } cases[] = {
      {true, 0, 0, 0}, {false, 2000, 3, 1}};
  for (const Case& c : cases) {
    sounds.Clear();
    if (c.fromWaveMenu) {
      ASSERT_EQ(GameOnCommand(GameCommandSelectWave, 0), 1);
      EXPECT_EQ(g.screen, GameScreenWaveMenu);
      // The wave menu already counts as a running game, so this flag can't tell the two cases
      // apart; the abandon has to go by whether play had begun.
      EXPECT_EQ(ShellFlagsView().noGameRunning, 0);
    } else {
      GameNew();
      // The live record deliberately disagrees with the game, 5 lives against 1, so the check
      // below can tell which of them reached the file.
      g.lives = 1;
      LiveContinue().lives = 5;
    }
    // Zeroed after the start, so that sleeps and presents made while starting don't count towards
    // the abandon.
    gSleptMs = gPresents = 0;
    const int loadsBefore = gShell.loads;
    ASSERT_EQ(GameOnCommand(GameCommandAbandonGame, 0), 1);
    EXPECT_EQ(g.screen, GameScreenMainMenu);
    EXPECT_EQ(ShellFlagsView().noGameRunning, 1);
    EXPECT_EQ(gSleptMs, c.sleep);
    EXPECT_EQ(gPresents, c.presents);
    EXPECT_EQ(SoundCount(104), c.speech);
    EXPECT_EQ(gShell.loads, loadsBefore + 1);
    if (!c.fromWaveMenu) {
      // The 1 arrives here by three steps in a fixed order: the live record takes the game's
      // lives, the save copies it into the file, and the load copies the file into the loaded
      // record. Loading before saving would leave another value.
      EXPECT_EQ(LoadedContinue().lives, 1);  // saved lowered, then loaded
    }
  }
  EXPECT_EQ(GameOnCommand(999, 0), 0);
}

TEST_F(GameFlowTest, AShortListEndsInAWinWithTheHighScoreEntry) {
  Levels({"", "BACKGROUND 0"});
  GameStateBlock& g = GameState();
  GameNew();
  g.score = 5000;
  // Marked valid so that the win is seen to clear it; a finished game must not be offered for
  // continuing.
  LoadedContinue().valid = 1;
  gSleptMs = 0;
  GameAdvanceMission(0);
  EXPECT_EQ(g.screen, GameScreenMainMenu);
  EXPECT_EQ(ShellFlagsView().noGameRunning, 1);
  EXPECT_EQ(g.lives, 0);
  EXPECT_EQ(g.wave, 2);
  EXPECT_EQ(SoundCount(117), 1);
  EXPECT_EQ(gSleptMs, 2000u);
  // The fake table starts with ten zero scores, so 5000 ranks in row 0. That asks for the name
  // once and, being first place, also brings up the send dialog.
  EXPECT_EQ(gShell.nameDialogs, 1);
  EXPECT_EQ(gShell.sendDialogs, 1);  // a new first place is offered
  EXPECT_EQ(gShell.scores[0], 5000);
  EXPECT_EQ(LiveContinue().valid, 0u);
  EXPECT_EQ(LoadedContinue().valid, 0u);
  EXPECT_EQ(gShell.saves, 1);
}

TEST_F(GameFlowTest, ABossBriefingWaitsAndTheFirstClickOnlyDismissesIt) {
  Levels({"", "BACKGROUND 0", "BOSSLEVEL", ""});
  GameStateBlock& g = GameState();
  GameNew();
  GameAdvanceMission(0);
  EXPECT_EQ(GameFlowView().briefingUp, 1u);
  EXPECT_EQ(GameFlowView().waitingLevel, 2);
  EXPECT_EQ(SoundCount(21), 1);
  const uint32_t timeBefore = g.missionTime;
  Frame();
  EXPECT_EQ(g.missionTime, timeBefore);  // no play behind the briefing

  // Set the same way before both clicks, so that the two presses differ only in whether the
  // briefing is up.
  g.paddleAppearTime = 0;
  InputLeftDown(400, 300);
  EXPECT_EQ(GameFlowView().briefingUp, 0u);
  EXPECT_EQ(g.screen, GameScreenPlaying);
  EXPECT_NE(g.BallTable[0].lockTime, 0u);  // still riding
  EXPECT_EQ(g.fireHeld, 0u);
  g.paddleAppearTime = 0;
  InputLeftDown(400, 300);
  EXPECT_EQ(g.BallTable[0].lockTime, 0u);
  EXPECT_EQ(g.fireHeld, 1u);
}

TEST_F(GameFlowTest, TheMusicRule) {
  // Each row starts with the loops as given and shows which play after the
  // tick: 1 in-game loop 200, 2 menu loop 201.
  GameStateBlock& g = GameState();
  // Before and after are bit masks, so 3 means both loops play. The dialog rows show that the menu
  // loop is neither started nor stopped while a dialog is open: in play, 2 becomes 3, because loop
  // 200 starts and loop 201 is left alone. With the pause menu open, loop 200 isn't started
  // either.
  struct Row {
    int32_t noGame;
    GameScreen screen;
    int32_t pause, dialog, before, after;
  } rows[] = {
      {1, GameScreenMainMenu, 0, 0, 1, 2}, {1, GameScreenMainMenu, 0, 1, 1, 1}, {1, GameScreenMainMenu, 0, 0, 2, 2},
      {0, GameScreenWaveMenu, 0, 0, 3, 2}, {0, GameScreenGameOver, 0, 0, 1, 2}, {0, GameScreenMainMenu, 0, 0, 0, 2},
      {0, GameScreenPlaying, 0, 0, 2, 1},  {0, GameScreenPlaying, 0, 1, 2, 3},  {0, GameScreenPlaying, 1, 0, 2, 2},
      {0, GameScreenPlaying, 1, 1, 0, 0},  {0, GameScreenDemo, 0, 0, 3, 1},
  };
  for (const Row& r : rows) {
    SoundStop(200);
    SoundStop(201);
    if (r.before & 1) SoundPlayAt(200, 510.0f, 500.0f, 0.0f, 1, 1);
    if (r.before & 2) SoundPlayAt(201, 510.0f, 500.0f, 0.0f, 1, 1);
    // Forgets the plays that set up the row, so the restart check below sees those of the timer
    // tick alone.
    sounds.Clear();
    ShellFlagsSetNoGameRunning(r.noGame);
    ShellFlagsSetPauseMenu(r.pause);
    g.screen = r.screen;
    gShell.modal = r.dialog;
    GameOnTimer();
    const int after = SoundIsPlaying(200) + 2 * SoundIsPlaying(201);
    EXPECT_EQ(after, r.after) << r.noGame << " " << r.screen << " " << r.pause << r.dialog << r.before;
    for (const auto& p : sounds.Plays()) EXPECT_EQ(p.restart, 0);  // a playing loop goes on
  }
  SoundStop(200);
  SoundStop(201);
  sounds.Clear();
  ShellFlagsSetStartupPicture(1);
  GameOnTimer();
  EXPECT_EQ(SoundIsPlaying(201), 0);
}

// However the autopilot's game ends, the score file and the saved game are
// as they were before the demo, and no name is asked for.
TEST_F(GameFlowTest, TheDemoLeavesTheScoreFileAsItFoundIt) {
  NineWaves();
  GameStateBlock& g = GameState();
  for (int32_t r = 0; r < ShellScoreRows; ++r) gShell.scores[r] = 1000 - r * 100;
  gShell.highestWave = 3;
  ContinueRecord saved{};
  saved.valid = 1;
  saved.score = 777;
  saved.wave = 2;
  LiveContinue() = LoadedContinue() = saved;
  // Taken after the scores, highest wave and live record are in place, since the image is built
  // from them.
  gShell.file = flow_table::FileImage();
  const std::vector<uint8_t> before = gShell.file;

  enum End { LastLifeLost, ListEnds, Input };
  // The three endings run one after another on the same state, so each must restore everything or
  // the next one starts from a changed table.
  for (End end : {LastLifeLost, ListEnds, Input}) {
    DemoStart();
    ASSERT_EQ(g.screen, GameScreenDemo) << end;
    // Far above the top score of 1000, so a score entry that wrongly ran would change row 0 and
    // the file.
    g.score = 999999;  // the autopilot did well
    if (end == LastLifeLost) {
      g.lives = 0;
      for (BallRecord& b : g.BallTable) b.active = 0;
      for (int i = 0; i < 200 && g.screen != GameScreenMainMenu; ++i) {
        for (BallRecord& b : g.BallTable) b.active = 0;
        Frame();
      }
    } else if (end == ListEnds) {
      // The list has 19 entries, 0 to 18, so the advance asks for level 19 and finds the end.
      g.missionCounter = 18;  // the last level of the list
      GameAdvanceMission(0);
    } else {
      InputKeyDown(65, 0);
    }
    EXPECT_EQ(g.screen, GameScreenMainMenu) << end;
    EXPECT_EQ(ShellFlagsView().noGameRunning, 1) << end;
    EXPECT_EQ(gShell.nameDialogs, 0) << end;
    EXPECT_EQ(gShell.file, before) << end;
    EXPECT_EQ(gShell.scores[0], 1000) << end;
    EXPECT_EQ(gShell.highestWave, 3) << end;
    EXPECT_EQ(LiveContinue().valid, 1u) << end;
    EXPECT_EQ(LiveContinue().score, 777) << end;
    EXPECT_EQ(MainMenuIdleTime(), 0u) << end;
    EXPECT_EQ(DemoStop(), 0);  // nothing left to stop
  }
}

TEST_F(GameFlowTest, ConfigureSetsTheDesignSizeCompositionAndGameStateHooks) {
  // Setting hooks returns the previous ones. The test empties them first, then reads what
  // GameConfigure installed by putting the old ones back.
  const GameStateFileHooks before = GameStateFileSetHooks(GameStateFileHooks{});
  RendererSetComposition(0);
  ScreenSetDesignSize(0, 0);
  GameConfigure();
  EXPECT_EQ(RendererView().compositionOn, 1u);
  EXPECT_EQ(ScreenView().designWidth, 800);
  EXPECT_EQ(ScreenView().designHeight, 600);
  const GameStateFileHooks configured = GameStateFileSetHooks(before);
  EXPECT_EQ(configured.load, &GameStateLoad);
  EXPECT_EQ(configured.save, &GameStateSave);
}

TEST_F(GameFlowTest, APictureIsShownOnlyInTheScreensSizeAndFormat) {
  ScreenDescriptor& s = ScreenStateForTest();
  s.width = 4;
  s.height = 2;
  s.pixelFormat = Rgb565;
  s.bytesPerPixel = 2;
  // A page is 4 x 2 pixels of 2 bytes, 16 in all. The source has 32, enough for the largest case,
  // 4 x 2 at 4 bytes.
  std::vector<uint8_t> background(16, 0), composition(16, 0), pixels(32, 0xAB);
  s.background = background.data();
  s.composition = composition.data();
  RendererSetComposition(1);
  // Rgb555 also takes 2 bytes a pixel, so its row shows that the format itself is compared and not
  // just the size of the data.
  struct Case { int32_t w, h, format; int shown; } cases[] = {
      {4, 2, Rgb565, 1}, {4, 2, Rgb32, 0}, {4, 2, Rgb555, 0}, {4, 3, Rgb565, 0}, {2, 2, Rgb565, 0}};
  for (const Case& c : cases) {
    std::fill(background.begin(), background.end(), 0);
    ImageBuffer p{c.w, c.h, c.format, pixels.data()};
    EXPECT_EQ(ScreenShowImage(p), c.shown) << c.format;
    // Byte 15 is the last of the page, so it changes only if the copy reaches the end.
    EXPECT_EQ(background[15], c.shown ? 0xAB : 0) << c.format;
  }
  EXPECT_EQ(composition[15], 0xAB);
  EXPECT_EQ(ScreenShowImage(ImageBuffer{}), 0);
  // The pages are local vectors; the screen must let go of them before they are destroyed.
  s.background = s.composition = nullptr;
}

TEST_F(GameFlowTest, BackgroundRowsAndTheirPictures) {
  // Rows 0 and 3 as one-colour pictures; the others are missing.
  std::vector<uint8_t> red(8 * 6 * 3), green(8 * 6 * 3);
  for (size_t i = 0; i < red.size(); i += 3) {
    red[i] = 250;
    green[i + 1] = 250;
  }
  std::filesystem::create_directories("RES/TGA");
  // File numbers run one ahead of the rows: BCKG_1 is row 0 and BCKG_4 is row 3.
  ASSERT_EQ(JpegEncodeFile("RES/TGA/BCKG_1.JPG", red.data(), 8, 6, 95), 1);
  ASSERT_EQ(JpegEncodeFile("RES/TGA/BCKG_4.JPG", green.data(), 8, 6, 95), 1);
  ScreenSetUp(8, 6, Rgb32);
  ScreenDescriptor& s = ScreenStateForTest();
  const ImageBuffer& bg = GameFlowView().pictures[GamePictureBackground];
  // Row 3 is green. Rows -1 and 16 lie outside the table and give row 0, the red one. Row 5 has no
  // file, and the failed load also leaves no picture from the load before it.
  struct Case { int32_t n; int loaded; uint32_t channel; } cases[] = {
      {3, 1, 0x00FF00}, {-1, 1, 0xFF0000}, {16, 1, 0xFF0000}, {5, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(BackgroundLoad(c.n), c.loaded) << c.n;
    if (!c.loaded) {
      EXPECT_EQ(bg.pixels, nullptr);
      continue;
    }
    ASSERT_EQ(bg.format, Rgb32);
    uint32_t px = 0;
    std::memcpy(&px, bg.pixels, 4);
    // JPEG is lossy, so the 250 written may come back slightly different; the test asks for more
    // than 0x80 in the channel. For green that is a masked value above 0x8000.
    EXPECT_GT(px & c.channel, (0x80808080u & c.channel)) << c.n;
  }
  // An empty row is replaced by a filled one, drawn at random.
  for (int i = 0; i < 8; ++i) BackgroundLoad(12);

  // The named pictures land in their places; shown at once, presented once
  // (the full redraws that follow carry it to the other page).
  std::vector<uint8_t> background(8 * 6 * 4, 0);
  s.background = background.data();
  ASSERT_EQ(JpegEncodeFile("RES/TGA/MENU.JPG", green.data(), 8, 6, 95), 1);
  gPresents = 0;
  EXPECT_EQ(GamePictureLoad("RES\\TGA\\MENU.JPG", 1), 1);
  EXPECT_NE(GameFlowView().pictures[GamePictureMenu].pixels, nullptr);
  EXPECT_GT(background[1], 0x80);  // green, as B, G, R, 0
  EXPECT_EQ(gPresents, 1u);
  EXPECT_EQ(GamePictureLoad("RES\\TGA\\GAMEOVER.JPG", 0), 0);  // missing
  EXPECT_EQ(GamePictureLoad("RES\\TGA\\OTHER.JPG", 0), 0);
  s.background = nullptr;
  GamePicturesFree();
  EXPECT_EQ(GameFlowView().pictures[GamePictureMenu].pixels, nullptr);
}

}  // namespace
