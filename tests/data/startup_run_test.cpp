// The whole start-up on the headless backends, run in a generated game
// folder: it comes up in every screen mode, and it stops naming the file
// when any file that the start-up requires is taken away.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "app/app_state.h"
#include "app/score_file.h"
#include "core/resfile.h"
#include "audio/sound_system.h"
#include "display/composer.h"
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
  // The fonts are named by the step that loads them.
  const bool named = err.find(name) != std::string::npos ||
                     (name.find("\\FONT\\") != std::string::npos && err.find("fonts") != std::string::npos);
  EXPECT_TRUE(named) << err;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string n = std::to_string(info.index) + "_";
  for (char c : info.param) n += std::isalnum(uint8_t(c)) ? c : '_';
  return n;
}
INSTANTIATE_TEST_SUITE_P(All, RequiredFile, ::testing::ValuesIn(RequiredFiles()), TestName);

}  // namespace
