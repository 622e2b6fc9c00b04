/*
 * Runs the program's start-up from end to end on headless display and sound devices and a virtual
 * clock, and checks what it calls, what it prints and what it leaves in the options and score
 * file. The fixture swaps many of the application's services for wrappers that write their name to
 * one shared log and then forward to the real service, or for fakes whose result a global sets. A
 * test sets those globals after SetUp, calls Run, then reads the log, the kept stderr and the exit
 * status. Two plain tests at either end cover the command-line switches and the choice of screen
 * mode without a run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "app/app_state.h"
#include "app/res/icon.h"
#include "app/score_file.h"
#include "audio/sound_system.h"
#include "display/composer.h"
#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_set.h"
#include "game/game_flow.h"
#include "game/startup_loader.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/headless_sound.h"
#include "platform/system.h"
#include "platform/window.h"
#include "support/temp_dir.h"
#include "app_fixture.h"

namespace {

// Switches count only directly after a slash, and their order matters: "/0R" gives both, while
// "/R0" gives the restart alone because the 0 follows the R. Lower-case r is ignored, "-0 R" has
// no slash and gives nothing, and other text before a slash, as in "x /0 /R", does no harm.
TEST(CommandLine, Switches) {
  const struct {
    const char* text;
    int32_t safe, restarted;
  } cases[] = {
      {"", 0, 0},       {"/0", 1, 0},        {"/R", 0, 1},     {"/0R", 1, 1}, {"/R0", 0, 1},
      {"/r", 0, 0},     {"/0r", 1, 0},       {"x /0 /R", 1, 1}, {"/", 0, 0},  {"-0 R", 0, 0},
      {"//0", 1, 0},    {"/x/R", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting at -1, which no case expects, makes an output the parser leaves unwritten fail the
    // check.
    int32_t safe = -1, restarted = -1;
    AppParseCommandLine(c.text, &safe, &restarted);
    EXPECT_EQ(safe, c.safe);
    EXPECT_EQ(restarted, c.restarted);
  }
}

// ---- Runs of the whole start-up on the headless backends ----

std::vector<std::string> gLog;
// The services the wrappers and some of the fakes forward to. SetUp fills it before any wrapper is
// installed; a table taken afterwards would make a wrapper call itself.
AppServices gReal;
// Runs ahead of the real idle step on each idle call, so a test can act from inside the message
// loop. It may be called many times in a run, so its body has to stand repetition.
std::function<void()> gOnIdle;
// gArchiveFails is the number of archive opens still to be refused; the others are the results
// their fakes give. gLoader is the exception: 1 skips the loader with success, 0 runs the real
// loader on the file fakes below.
int gArchiveFails = 0, gInstallPath = 0, gRunning = 0, gMutex = 1, gSetMode = 1, gLoader = 1;

// Defines one wrapper per service, named after the field with "Logged" added. PARAMS and ARGS
// bring their own parentheses, and since C++ lets a void function return a void call, the same
// body serves both void and int services.
#define LOGGED(field, R, PARAMS, ARGS) \
  R field##Logged PARAMS {             \
    gLog.push_back(#field);            \
    return gReal.field ARGS;           \
  }
LOGGED(displayModesEnumerate, void, (), ())
LOGGED(gameConfigure, void, (), ())
LOGGED(scoreFileLoad, int, (), ())
LOGGED(displayModeValidate, void, (int32_t * r, int32_t* c), (r, c))
LOGGED(registerWindowClass, int, (), ())
LOGGED(windowCreate, int, (const char* t, int32_t w, int32_t h), (t, w, h))
LOGGED(displayInit, int, (), ())
LOGGED(paletteLoad, int, (const char* f), (f))
LOGGED(rendererInit, int, (), ())
LOGGED(gdiSurfaceInit, void, (), ())
LOGGED(colourCubeAllocate, int, (), ())
LOGGED(colourCubeBuild, void, (), ())
LOGGED(tunablesLoad, int, (), ())
LOGGED(gameReset, void, (), ())
LOGGED(loadingPictureTick, void, (), ())
LOGGED(keyboardInputInit, int, (), ())
LOGGED(imageMemoryWarmUp, void, (), ())
LOGGED(loadingPictureShow, void, (), ())
LOGGED(showStartupPicture, void, (), ())
LOGGED(framePresent, void, (), ())
LOGGED(timerStart, void, (), ())
LOGGED(scoreFileSave, int, (), ())
LOGGED(displayShutdown, void, (), ())
#undef LOGGED

int ArchiveOpenFake(const char*) {
  gLog.push_back("archiveOpen");
  // The count drops on each call, before the next one compares it. With 1, the first call compares
  // 1 and fails, the second compares 0 and succeeds; below zero it goes on succeeding.
  return gArchiveFails-- <= 0;
}
int InstallPathFake(char* buffer, size_t size) {
  gLog.push_back("installPathRead");
  // The path is written whatever the result, so only the return value tells the caller whether an
  // install folder was found.
  std::snprintf(buffer, size, "/opt/kestro");
  return gInstallPath;
}
int WorkingFolderFake(const char* path) {
  // Only logs the path; the test process stays in its own working folder.
  gLog.push_back(std::string("workingFolderSet ") + path);
  return 1;
}
int RunningFake() {
  gLog.push_back("findRunningInstance");
  return gRunning;
}
int MutexFake() {
  gLog.push_back("mutexCreate");
  return gMutex;
}
void MutexReleaseFake() { gLog.push_back("mutexRelease"); }
int SetModeFake(int32_t w, int32_t h, int32_t bits) {
  gLog.push_back("displaySetMode " + std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(bits));
  // With gSetMode 0 the real call is skipped altogether, so the refusal comes after the request is
  // logged but before the device is touched.
  return gSetMode && gReal.displaySetMode(w, h, bits);
}
int LoaderFake() {
  gLog.push_back("gameStartupLoad");
  return gLoader ? 1 : gReal.gameStartupLoad();
}
int32_t OnIdle() {
  if (gOnIdle) gOnIdle();
  return gReal.frameOnIdle();
}
// Neither waits nor moves the virtual clock; the log entry carries the length so that tests can
// check it.
void SleepFake(uint32_t ms) { gLog.push_back("sleep " + std::to_string(ms)); }
int RestartFake() {
  gLog.push_back("restartSelf");
  return 1;
}

// The files the loader's fakes refuse: one name at a time.
std::string gMissing;
// A null name counts as present. gMissing is empty by default, which lets every real file name
// through.
int Present(const char* file) { return !(file && gMissing == file); }
int PictureFake(const char* f, int) { return Present(f); }
int SlotFake(uint32_t, const char* f) { return Present(f); }
int FileFake(const char* f) { return Present(f); }
int SetFake(uint32_t, const char* f) { return Present(f); }
int ListFake(const char** missing) {
  // The list loader reports its missing file through the out parameter. A string literal is handed
  // over, so the pointer stays valid after the return.
  if (gMissing == "RES\\ANIM\\PADDLE\\P_WHOLE.IMG") *missing = "RES\\ANIM\\PADDLE\\P_WHOLE.IMG";
  return Present("RES\\ANIM\\PADDLE\\P_WHOLE.IMG");
}
// This call is given no file name, so the fake answers for the level scripts' constant.
int LevelsFake() { return Present(StartupLevelScripts); }
int MenuFake() {
  // The menus name their own missing picture.
  if (Present("RES\\UI\\MMQU.J24")) return 1;
  // The hook returns only success or failure, so the name has to be noted here for the error line
  // to contain it.
  StartupNoteMissing("RES\\UI\\MMQU.J24");
  return 0;
}
int Ok() { return 1; }

// Installs the headless backends and hooks for each test. The clock is declared before the
// platform because the platform keeps its address.
class StartupTest : public ::testing::Test {
 protected:
  VirtualClock clock{0};
  HeadlessPlatform headless{&clock};
  HeadlessDisplay display;
  HeadlessSound sound;
  TempDir dir;

  // Tests also call this in mid-test to begin another run. The folder, a member, is not replaced
  // then, and the clock is not set back.
  void SetUp() override {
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
    gReal = AppSetHooks(AppServices{});
    // Works on a copy, so services that are not replaced below keep their real function.
    AppServices c = gReal;
    c.archiveOpen = ArchiveOpenFake;
    c.installPathRead = InstallPathFake;
    c.workingFolderSet = WorkingFolderFake;
    c.displayModesEnumerate = displayModesEnumerateLogged;
    c.gameConfigure = gameConfigureLogged;
    c.scoreFileLoad = scoreFileLoadLogged;
    c.displayModeValidate = displayModeValidateLogged;
    c.findRunningInstance = RunningFake;
    c.mutexCreate = MutexFake;
    c.mutexRelease = MutexReleaseFake;
    c.registerWindowClass = registerWindowClassLogged;
    c.windowCreate = windowCreateLogged;
    c.displayInit = displayInitLogged;
    c.displaySetMode = SetModeFake;
    c.paletteLoad = paletteLoadLogged;
    c.rendererInit = rendererInitLogged;
    c.gdiSurfaceInit = gdiSurfaceInitLogged;
    c.colourCubeAllocate = colourCubeAllocateLogged;
    c.colourCubeBuild = colourCubeBuildLogged;
    c.gameStartupLoad = LoaderFake;
    c.tunablesLoad = tunablesLoadLogged;
    c.gameReset = gameResetLogged;
    c.loadingPictureTick = loadingPictureTickLogged;
    c.keyboardInputInit = keyboardInputInitLogged;
    c.imageMemoryWarmUp = imageMemoryWarmUpLogged;
    c.loadingPictureShow = loadingPictureShowLogged;
    c.showStartupPicture = showStartupPictureLogged;
    c.framePresent = framePresentLogged;
    c.timerStart = timerStartLogged;
    c.frameOnIdle = OnIdle;
    c.scoreFileSave = scoreFileSaveLogged;
    c.displayShutdown = displayShutdownLogged;
    c.sleep = SleepFake;
    c.restartSelf = RestartFake;
    AppSetHooks(c);

    // These fakes matter only when gLoader is 0, since LoaderFake otherwise returns before the
    // real loader starts.
    StartupLoaderCalls l = StartupLoaderSetHooks(StartupLoaderCalls{});
    l.pictureLoad = PictureFake;
    l.imageSlotLoad = SlotFake;
    l.menuInit = MenuFake;
    l.colourMapLoad = FileFake;
    l.cameraLoad = FileFake;
    l.spriteSetLoad = SetFake;
    l.spriteListLoad = ListFake;
    l.ballLoad = FileFake;
    l.ballTextureLoad = SlotFake;
    l.levelScriptLoad = LevelsFake;
    l.textLayersInit = Ok;
    l.unitsInit = Ok;
    l.sequenceBufferAlloc = Ok;
    StartupLoaderSetHooks(l);

    // Resets the log and every switch, so a second run in the same test inherits nothing from the
    // first. A test must therefore set its globals after SetUp, not before.
    gLog.clear();
    gOnIdle = nullptr;
    gMissing.clear();
    gArchiveFails = 0;
    gInstallPath = 0;
    gRunning = 0;
    gMutex = 1;
    gSetMode = 1;
    gLoader = 1;
  }
  void TearDown() override {
    gOnIdle = nullptr;
    AppReset();
    PlatformReset();
    RendererReset();
    ScreenStateReset();
    // The devices, platform and clock are members of the fixture, so their installed pointers are
    // cleared before the members are destroyed.
    DisplayDeviceInstall(nullptr);
    SoundDeviceInstall(nullptr);
    PlatformBackendInstall(nullptr);
    ClockInstall(nullptr);
  }

  // One whole run, closed by the player at 300 ms; stderr kept.
  int Run(std::vector<const char*> args = {}) {
    // The program name takes the place of argv[0], ahead of the switches. The list is passed by
    // value, so the caller's copy is unchanged.
    args.insert(args.begin(), "kestro");
    // Counted from the present tick, because a second run in one test starts with the clock
    // already advanced.
    headless.ScriptClose(PlatformTickCount() + 300);
    const AppPlatform platform{&headless, &display, &sound};
    testing::internal::CaptureStderr();
    const int status = AppMain(int(args.size()), args.data(), platform);
    err = testing::internal::GetCapturedStderr();
    return status;
  }
  // Matches whole entries, so a call logged with its arguments must be asked for with them, as in
  // "displaySetMode 640x480x8".
  size_t Count(const std::string& what) const {
    size_t n = 0;
    for (const std::string& s : gLog) n += s == what;
    return n;
  }
  std::string err;
};

// The whole log is compared, so an extra, missing or moved call among the logged services fails
// the test.
TEST_F(StartupTest, RunsInItsFixedOrder) {
  ASSERT_EQ(Run(), 0);
  const std::vector<std::string> expected = {
      "archiveOpen", "displayModesEnumerate", "gameConfigure", "scoreFileLoad", "displayModeValidate",
      "findRunningInstance", "mutexCreate", "registerWindowClass", "windowCreate", "displayInit",
      "displaySetMode 800x600x16", "paletteLoad", "rendererInit", "gdiSurfaceInit", "colourCubeAllocate",
      "colourCubeBuild", "gameStartupLoad", "tunablesLoad", "gameReset", "loadingPictureTick",
      "keyboardInputInit", "loadingPictureTick", "loadingPictureTick", "imageMemoryWarmUp", "loadingPictureTick",
      "loadingPictureShow", "showStartupPicture", "framePresent", "timerStart",
      // the player closes: saved by the close, then the shutdown
      "scoreFileSave", "displayShutdown", "mutexRelease", "sleep 500"};
  EXPECT_EQ(gLog, expected);
  EXPECT_TRUE(err.empty()) << err;
  // An assertion rather than an expectation, as the next line reads the first element.
  ASSERT_EQ(headless.timers.size(), 1u);
  EXPECT_EQ(headless.timers[0].period, 50u);
  EXPECT_EQ(headless.title, "Kestro");
  EXPECT_EQ(Options().resolution, 1);  // a stored 1024 x 768 comes down to 800 x 600
  // The window shows the class's icon: a picture with a see-through corner.
  const WindowIcon* icon = AppLoadIcon(AppIconName);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(headless.icon.argb, icon->argb);
  ASSERT_EQ(headless.icon.width, 32);
  ASSERT_EQ(headless.icon.height, 32);
  // The top byte of a pixel is its alpha: 0 in the corner, and 0xFF at index 16 * 32 + 16 = 528,
  // which is row 16, column 16.
  EXPECT_EQ(icon->argb[0] >> 24, 0u);
  EXPECT_EQ(icon->argb[16 * 32 + 16] >> 24, 0xFFu);
}

TEST_F(StartupTest, SwitchesAndRestart) {
  // Safe mode: 640 x 480 in 8-bit palette, stored at exit.
  ASSERT_EQ(Run({"/0"}), 0);
  EXPECT_EQ(Count("displaySetMode 640x480x8"), 1u);
  EXPECT_EQ(Count("findRunningInstance"), 1u);
  EXPECT_EQ(Options().resolution, 0);
  EXPECT_EQ(Options().colourDepth, 0);
  // Loads again from disk, so the next check sees what the exit saved and not just the value left
  // in memory.
  ASSERT_EQ(ScoreFileLoad(), 1);
  EXPECT_EQ(Options().colourDepth, 0);

  // Restarted: no search for a running copy (the lock is still asked), and a
  // restart request starts the program again after 500 + 100 ms.
  SetUp();
  // The safe run stored 640 x 480 and 8-bit colour; with that file still there, the 800 x 600
  // request expected below would not come.
  std::remove("Kestro.SCO");
  gOnIdle = [] { AppSetRestartRequested(1); };
  ASSERT_EQ(Run({"/R0"}), 0);
  EXPECT_EQ(Count("findRunningInstance"), 0u);
  EXPECT_EQ(Count("mutexCreate"), 1u);
  EXPECT_EQ(Count("displaySetMode 800x600x16"), 1u);
  const std::vector<std::string> tail(gLog.end() - 3, gLog.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"sleep 500", "sleep 100", "restartSelf"}));
}

TEST_F(StartupTest, TerminationSignalQuitsThroughTheUsualEnd) {
  // The signal comes while a game is kept with more lives than it has: the
  // run leaves through WM_DESTROY and the loop's end, which lowers and saves.
  SessionSignalsWatch();
  gOnIdle = [] {
    // Waits for the start-up picture, then acts once: lives set to 5 marks the signal as sent, and
    // later idle calls return here.
    if (ShellFlagsView().startupPicture == 0 || LiveContinue().lives == 5) return;
    LiveContinue().lives = 5;
    GameState().lives = 2;
    raise(SIGTERM);
  };
  ASSERT_EQ(Run(), 0);
  SystemReset();
  EXPECT_TRUE(err.empty()) << err;
  const std::vector<std::string> tail(gLog.end() - 4, gLog.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"scoreFileSave", "displayShutdown", "mutexRelease", "sleep 500"}));
  EXPECT_EQ(Count("scoreFileSave"), 1u);  // not the close at 300 ms: it never came
  // The kept game's 5 lives were lowered to the 2 of the game in play.
  EXPECT_EQ(LiveContinue().lives, 2);
  ASSERT_EQ(ScoreFileLoad(), 1);
}

TEST_F(StartupTest, EarlyEnds) {
  // A running copy brought to the front: a quiet, successful end.
  gRunning = 1;
  EXPECT_EQ(Run(), 0);
  // As the last entry, it shows that the run ended before asking for the lock or making a window.
  EXPECT_EQ(gLog.back(), "findRunningInstance");
  EXPECT_NE(err.find("already running"), std::string::npos);

  SetUp();
  gMutex = 0;
  // The restart switch skips the search for a running copy, so here it is the lock that refuses.
  EXPECT_EQ(Run({"/R"}), AppExitStartupFailed);
  EXPECT_EQ(gLog.back(), "mutexCreate");
  EXPECT_NE(err.find("another copy"), std::string::npos);

  // No archive here nor in the install folder.
  SetUp();
  // Enough to refuse a second attempt as well as the first; gInstallPath is 0 here, so no install
  // folder is reported either.
  gArchiveFails = 2;
  EXPECT_EQ(Run(), AppExitStartupFailed);
  EXPECT_NE(err.find("KESTRO.DAT"), std::string::npos);
  EXPECT_EQ(Count("scoreFileLoad"), 0u);

  // Found through the install folder, which becomes the working folder.
  SetUp();
  // The first open fails, the install path is read, and the second open succeeds, hence the count
  // of 2 below.
  gArchiveFails = 1;
  gInstallPath = 1;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Count("archiveOpen"), 2u);
  EXPECT_EQ(Count("workingFolderSet /opt/kestro"), 1u);

  // A mode that cannot be set: named, the display released.
  SetUp();
  gSetMode = 0;
  EXPECT_EQ(Run(), AppExitStartupFailed);
  EXPECT_NE(err.find("16-bit mode"), std::string::npos);
  EXPECT_EQ(gLog.back(), "displayShutdown");
  // A start that fails at this point must leave the stored scores and options alone.
  EXPECT_EQ(Count("scoreFileSave"), 0u);
}

TEST_F(StartupTest, AWorkingFolderThatCannotBeWrittenKeepsTheScoresInTheUsersDataFolder) {
  const std::string kept = dir.path() + "/xdg/kestro/Kestro.SCO";
  ScopedEnv xdg("XDG_DATA_HOME", (dir.path() + "/xdg").c_str());
  UnwritableWorkingFolder proc;
  // Changes an option during the run, so that the save at the close has something to show on the
  // next start.
  gOnIdle = [] { Options().skill = SkillHero; };
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("the score file lives in " + kept), std::string::npos) << err;
  EXPECT_EQ(ReadFile(kept).size(), ScoreFileSize);

  // The next start reads it from there.
  SetUp();
  // SetUp has cleared the idle hook, so this time the test does not set the skill itself. The
  // environment and the unwritable folder stay in force until the test ends, covering both runs.
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Options().skill, SkillHero);
}

// Uses the real loader with one file refused at a time. A required file ends the start with a
// single line naming it and the display shut down; an optional one changes neither the exit status
// nor stderr.
TEST_F(StartupTest, RequiredFilesStopTheStartupOptionalOnesDoNot) {
  const char* required[] = {
      StartupCamera, "RES\\ANIM\\PADDLE\\P_WHOLE.IMG", StartupBall, StartupLevelScripts, "RES\\UI\\MMQU.J24",
      "RES\\UI\\WAVE_5.J24", "RES\\UI\\MMSK_H.J24",
  };
  for (const char* file : required) {
    SCOPED_TRACE(file);
    SetUp();
    // Set after SetUp, which would put the loader back to its fake success and clear the missing
    // name.
    gLoader = 0;
    gMissing = file;
    EXPECT_EQ(Run(), AppExitStartupFailed);
    EXPECT_NE(err.find(file), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(gLog.back(), "displayShutdown");
  }
  const char* optional[] = {
      StartupTitlePicture, StartupFlyerPicture, "RES\\TGA\\MENU.JPG", "RES\\UI\\WAVES.J24",
      "RES\\TABLES\\P_FIELD.MAM", "RES\\ANIM\\DIGIT.IMG", "RES\\TGA\\BALLMAPR.LSC",
  };
  for (const char* file : optional) {
    SCOPED_TRACE(file);
    SetUp();
    gLoader = 0;
    gMissing = file;
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(err.empty()) << err;
  }
}

}  // namespace

namespace {

// Leaves resolution and depth as stored, so the cases below test the choice alone and do not
// depend on which modes a display offers.
void NoValidation(int32_t*, int32_t*) {}

// Resolutions 0, 1 and 2 stand for 640 x 480, 800 x 600 and 1024 x 768. The result is returned and
// also written back to the options: design 800 with stored resolution 2 gives 800 x 600 and stores
// 1, while safe mode overrides both options with 0.
TEST(ScreenMode, OptionRepairAndRequest) {
  const struct {
    int32_t design, resolution, depth, safe;
    int32_t width, height, format, storedResolution, storedDepth;
  } cases[] = {
      {800, 2, 3, 0, 800, 600, 3, 1, 3},    // a stored 1024 x 768 comes down
      {800, 1, 4, 0, 800, 600, 4, 1, 4},    {800, 0, 1, 0, 640, 480, 1, 0, 1},
      {1024, 2, 2, 0, 1024, 768, 2, 2, 2},  // only a larger design keeps it
      {640, 2, 2, 0, 800, 600, 2, 1, 2},    // the first rule has already lowered it
      {800, 2, 4, 1, 640, 480, 0, 0, 0},    // safe mode, stored as such
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.design << " " << c.resolution << " " << c.safe);
    AppReset();
    AppServices calls = AppSetHooks(AppServices{});
    calls.displayModeValidate = NoValidation;
    AppSetHooks(calls);
    Options().resolution = c.resolution;
    Options().colourDepth = c.depth;
    // The format starts at -1 because 0 is a real answer, the one safe mode gives.
    int32_t w = 0, h = 0, f = -1;
    AppChooseScreenMode(c.design, c.safe, &w, &h, &f);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(f, c.format);
    EXPECT_EQ(Options().resolution, c.storedResolution);
    EXPECT_EQ(Options().colourDepth, c.storedDepth);
  }
  AppReset();
}

}  // namespace
