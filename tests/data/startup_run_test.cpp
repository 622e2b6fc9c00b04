// The whole start-up on the headless backends, run in a generated game
// folder: it comes up in every screen mode, and it stops naming the file
// when any file that the start-up requires is taken away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "app/app_state.h"
#include "app/commands.h"
#include "app/score_file.h"
#include "core/resfile.h"
#include "audio/sound_system.h"
#include "display/composer.h"
#include "display/image_slots.h"
#include "display/fonts.h"
#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_list.h"
#include "game/game_flow.h"
#include "game/startup_loader.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/headless_sound.h"
#include "platform/input.h"
#include "platform/window.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class StartupRun : public ::testing::Test {
 protected:
  VirtualClock clock{0};
  HeadlessPlatform headless{&clock};
  HeadlessDisplay display;
  HeadlessSound sound;
  TempDir dir;
  std::string err;

  static std::string Folder() { return KESTRO_DATA_LOOSE; }

  void Reset() {
    ClockInstall(&clock);
    PlatformBackendInstall(&headless);
    PlatformReset();
    RendererReset();
    ScreenStateReset();
    PaletteStateReset();
    ComposerReset();
    GameStateInit();
    GameFlowReset();
    AppReset();
    // The single-instance lock is the machine's: tests run side by side.
    AppServices calls = AppSetHooks(AppServices{});
    calls.mutexCreate = [] { return 1; };
    calls.mutexRelease = [] {};
    AppSetHooks(calls);
    ArchiveTableReset();  // a failed start-up leaves its mount behind
  }
  void TearDown() override {
    AppReset();
    PlatformReset();
    RendererReset();
    ScreenStateReset();
    DisplayDeviceInstall(nullptr);
    SoundDeviceInstall(nullptr);
    PlatformBackendInstall(nullptr);
    ClockInstall(nullptr);
  }

  // A copy of the game folder in the test's own folder, as the working folder.
  void Copy() {
    fs::remove_all(dir.path() + "/game");
    fs::copy(Folder(), dir.path() + "/game", fs::copy_options::recursive);
    fs::current_path(dir.path() + "/game");
  }

  int Run(int32_t resolution, int32_t depth, bool withSound = true) {
    fs::current_path(dir.path() + "/game");  // a failed run may have moved to the install folder
    Reset();
    std::remove("Kestro.SCO");
    if (resolution >= 0) {
      Options().resolution = resolution;
      Options().colourDepth = depth;
      EXPECT_EQ(ScoreFileSave(), 1);
      Reset();
    }
    headless.ScriptClose(PlatformTickCount() + 300);
    // Restarted: a copy that failed to start leaves no window to find.
    const char* args[] = {"kestro", "/R"};
    const AppPlatform platform{&headless, &display, withSound ? &sound : nullptr};
    testing::internal::CaptureStderr();
    int status = AppMain(2, args, platform);
    err = testing::internal::GetCapturedStderr();
    return status;
  }
};

// A run as a player makes it: the start-up picture dismissed, then each
// idle pass hands the screen to the step, which acts like the player.
using PlayerStep = void (*)();
PlayerStep gStep;
AppServices gApp;

class PlayedRun : public StartupRun {
 protected:
  int Play(PlayerStep step) {
    fs::current_path(dir.path() + "/game");
    Reset();
    gApp = AppSetHooks(AppServices{});
    AppServices calls = gApp;
    gStep = step;
    calls.frameOnIdle = [] {
      const int32_t r = gApp.frameOnIdle();
      if (!ShellFlagsView().startupPicture) gStep();
      return r;
    };
    AppSetHooks(calls);
    headless.ScriptKeyPress(300, VK_SPACE);
    headless.ScriptClose(60000);  // a step that loses its way still ends
    const char* args[] = {"kestro", "/R"};
    const AppPlatform platform{&headless, &display, nullptr};
    testing::internal::CaptureStderr();
    const int status = AppMain(2, args, platform);
    err = testing::internal::GetCapturedStderr();
    return status;
  }
};

// The skill button the wave-select screen shows pressed, -1 when none.
int32_t SkillShown() {
  int32_t shown = -1;
  for (int32_t i = 0; i < SkillButtonCount; ++i)
    if (ImageSlotsView().slots[SkillButtonTable()[i].slot].currentFrame == 2) shown = i;
  return shown;
}

struct SkillVisit {
  int stage;
  int32_t shownBefore, shownAfter;
};
SkillVisit gVisit;

void Key(uint32_t vk) {
  InputPostKey(vk, 1, 0);
  InputPostKey(vk, 0, 0);
}

// NEW GAME from the main menu, the CRAZY button on the wave-select screen
// (when asked), Esc back to the menu and the window closed there.
template <bool Choose>
void VisitWaveSelect() {
  SkillVisit& v = gVisit;
  const GameScreen screen = GameState().screen;
  if (v.stage == 0 && screen == GameScreenMainMenu) {
    PostMessage(kMainWindow, WM_COMMAND, AppCommandSelectWave, 0);
    v.stage = 1;
  } else if (v.stage == 1 && screen == GameScreenWaveMenu) {
    v.shownBefore = SkillShown();
    if (Choose) {
      const ImageSlot& crazy = ImageSlotsView().slots[SkillButtonTable()[SkillCrazy].slot];
      InputPostButton(MouseButton::Left, 1, crazy.x + crazy.width / 2, crazy.y + crazy.height / 2);
      InputPostButton(MouseButton::Left, 0, crazy.x + crazy.width / 2, crazy.y + crazy.height / 2);
    }
    v.stage = 2;
  } else if (v.stage == 2) {
    v.shownAfter = SkillShown();
    Key(VK_ESCAPE);
    v.stage = 3;
  } else if (v.stage == 3 && screen == GameScreenMainMenu) {
    InputPostClose();
    v.stage = 4;
  }
}

TEST_F(PlayedRun, TheSkillChosenIsShownSavedAndTheOneOfTheNextStart) {
  Copy();
  std::remove("Kestro.SCO");
  gVisit = {};
  ASSERT_EQ(Play(VisitWaveSelect<true>), 0) << err;
  ASSERT_EQ(gVisit.stage, 4);
  EXPECT_EQ(gVisit.shownBefore, SkillNormal) << "a new score file's skill";
  EXPECT_EQ(gVisit.shownAfter, SkillCrazy);
  const std::vector<uint8_t> file = ReadFile("Kestro.SCO");
  ASSERT_GE(file.size(), 52u);
  EXPECT_EQ(file[20 + 7 * 4], SkillCrazy) << "the options' skill word";

  gVisit = {};
  ASSERT_EQ(Play(VisitWaveSelect<false>), 0) << err;
  EXPECT_EQ(gVisit.shownBefore, SkillCrazy);
  EXPECT_EQ(CurrentSkill(), SkillCrazy);
}

TEST_F(StartupRun, ADamagedFileIsNamedForWhatItIs) {
  std::string font = FontAt(FontMsg)->path;
  for (char& c : font)
    if (c == '\\') c = '/';
  const struct {
    std::string file, said;
    int status;
  } cases[] = {
      {font, FontAt(FontMsg)->path, AppExitStartupFailed},
      {"KESTRO.DAT", "KESTRO.DAT is damaged here", AppExitStartupFailed},
      {"Kestro.DAC", "the tunables file Kestro.DAC is damaged; the built-in values are used", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Copy();
    WriteFile(c.file, std::string(4096, 'x'));
    EXPECT_EQ(Run(-1, 0, false), c.status);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
  }
}

TEST_F(StartupRun, ALevelListWithNoLevelToPlayStopsTheStartupByName) {
  // Nothing at all, and only the list's first slot (which no mission plays).
  for (const char* list : {"", "LEVEL RES\\LEVELS\\L000.LVC\nNAME \"Proving Ground\"\n"}) {
    SCOPED_TRACE(list);
    Copy();
    WriteFile("RES/Kestro_L.SCC", std::string(list));
    EXPECT_EQ(Run(-1, 0, false), AppExitStartupFailed);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("RES\\Kestro_L.SCC"), std::string::npos) << err;
  }
}

// One mode per test: each comes up in a process of its own, side by side.
class EveryMode : public StartupRun, public ::testing::WithParamInterface<int> {};

TEST_P(EveryMode, ComesUp) {
  const int32_t resolution = GetParam() / 5, depth = GetParam() % 5;
  Copy();
  EXPECT_EQ(Run(resolution, depth), 0);
  EXPECT_TRUE(err.empty()) << err;
}
INSTANTIATE_TEST_SUITE_P(ResolutionTimesDepth, EveryMode, ::testing::Range(0, 15));

std::vector<std::string> RequiredFiles() {
  std::vector<std::string> required = {StartupCamera, StartupBall, StartupLevelScripts};
  for (const SpriteListEntry& e : SpriteListTable) required.push_back(e.name);
  for (const char* f : {"MMCONT", "MMNEW", "MMOPT", "MMHSC", "MMHE", "MMAB", "MMMORE", "MMQU", "PMTIT", "PMRET", "PMOPT",
                        "PMQM", "PMQW", "WAVE_1", "WAVE_2", "WAVE_3", "WAVE_4", "WAVE_5", "WAVE_6", "WAVE_7", "WAVE_8",
                        "WAVE_9", "MMSK_B", "MMSK_N", "MMSK_E", "MMSK_H", "MMSK_C"})
    required.push_back(std::string("RES\\UI\\") + f + ".J24");
  for (int f = 0; f < FontCount; ++f) required.push_back(FontAt(f)->path);
  return required;
}

class RequiredFile : public StartupRun, public ::testing::WithParamInterface<std::string> {};

TEST_P(RequiredFile, TakenAwayStopsTheStartupByName) {
  const std::string& name = GetParam();
  Copy();
  std::string path = dir.path() + "/game/" + name;
  for (char& c : path)
    if (c == '\\') c = '/';
  ASSERT_TRUE(fs::remove(path));
  EXPECT_EQ(Run(-1, 0, false), AppExitStartupFailed);  // silent: the sounds are not the point
  EXPECT_NE(err.find(name), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string n = std::to_string(info.index) + "_";
  for (char c : info.param) n += std::isalnum(uint8_t(c)) ? c : '_';
  return n;
}
INSTANTIATE_TEST_SUITE_P(All, RequiredFile, ::testing::ValuesIn(RequiredFiles()), TestName);

}  // namespace
