/*
 * Brings the game up, runs its message loop and saves on the way out, with most of the steps
 * called through one table of function pointers, m.calls. AppMain installs the devices, connects
 * the hooks once, wraps the clock in a ServingClock and hands over to Run, which goes through the
 * numbered steps and then stays in RunMessageLoop until the run ends. The order of the steps
 * matters, since later ones read what earlier ones left in the options, the screen description and
 * the palette. The small adapters at the top fit module functions to the signatures of the tables
 * and supply fixed arguments.
 */
#include "app/app_main.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "app/app_state.h"
#include "app/menus.h"
#include "app/res/accelerators.h"
#include "app/res/icon.h"
#include "app/score_report.h"
#include "app/res/strings.h"
#include "app/score_file.h"
#include "app/window_proc.h"
#include "audio/sound_system.h"
#include "core/random.h"
#include "core/resfile.h"
#include "core/tunables.h"
#include "display/ball_sprite.h"
#include "display/composer.h"
#include "display/display.h"
#include "display/gdi_surface.h"
#include "display/image_slots.h"
#include "display/text_layers.h"
#include "display/frame_present.h"
#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_set.h"
#include "app/dialogs.h"
#include "app/input_devices.h"
#include "platform/dialogs/dialog_manager.h"
#include "game/frame_driver.h"
#include "game/shell.h"
#include "game/game_flow.h"
#include "game/startup_loader.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

void ModesEnumerate() { DisplayModesEnumerate(); }
void ModeValidate(int32_t* resolution, int32_t* depth) { DisplayModeValidate(resolution, depth); }
int FindRunning() { return InstanceAskRunningToFront(AppInstanceName); }
int MutexCreate() { return InstanceLockAcquire(AppInstanceName); }
// Sets the class icon and reports success in every case, so Run's failure branch for this step is
// taken only with a replaced service. The window procedure is passed later, in
// CreatePlatformWindow.
int RegisterClass() {
  WindowSetClassIcon(AppLoadIcon(AppIconName));
  return 1;
}
int CreatePlatformWindow(const char* title, int32_t width, int32_t height) {
  return WindowCreate(title, width, height, AppWindowProc);
}
int PaletteLoadGame(const char* file) { return PaletteLoadCommon(file); }
int RendererInitReal() { return RendererInit(); }
int ColourCubeAllocateReal() { return ColourCubeAllocate(); }
// Takes its colours from gamePalette, so Run calls it after paletteLoad and after
// colourCubeAllocate has succeeded.
void ColourCubeBuildReal() {
  ColourCubeBuild(PaletteView().gamePalette, PaletteView().colourCubeSaved);
  ColourCubeRestore();
}
void GameResetShell() { GameReset(); }
// The start-up's read of the tunables file says what went wrong with it; the
// reads at each new game stay quiet, the player has been told.
int TunablesLoadReal() {
  const int ok = TunablesLoad();
  const TunablesFileReport& r = TunablesFileView();
  // With damaged set and read null, no tunables file was usable and the built-in values stand. The
  // temporary string behind c_str() lives until fprintf has returned, so it has to stay inside
  // this expression.
  if (r.damaged)
    std::fprintf(stderr, "kestro: the tunables file %s is damaged; %s\n", r.damaged,
                 r.read ? (std::string(r.read) + " is used instead").c_str() : "the built-in values are used");
  if (r.lineTooLong)
    std::fprintf(stderr,
                 "kestro: the tunables file %s has a line longer than %d characters; the lines after it are not used\n",
                 r.read, TunableLineMax);
  return ok;
}
int KeyboardInit() { return KeyboardInputInit(kMainWindow); }
void TimerStartMain() { TimerStart(kMainWindow, AppTimerId, AppTimerPeriodMs); }
int32_t FrameOnIdleReal() { return FrameOnIdle(); }
void SleepReal(uint32_t ms) { PlatformSleep(ms); }
// The null entry ends the list. "/R" makes the new process skip the search for a running copy,
// which could otherwise still find this one on its way out. The list holds no "/0", so safe mode
// is not asked for again here.
int RestartSelf() {
  const char* args[] = {"/R", nullptr};
  return ProcessRestartSelf(args);
}

// The table starts with null pointers, and its users call the entries without testing them, so a
// new field in AppServices needs its own line here.
AppServices Defaults() {
  AppServices s{};
  s.archiveOpen = ArchiveOpen;
  s.installPathRead = InstallFolderRead;
  s.workingFolderSet = WorkingFolderSet;
  s.displayModesEnumerate = ModesEnumerate;
  s.gameConfigure = GameConfigure;
  s.scoreFileLoad = ScoreFileLoad;
  s.displayModeValidate = ModeValidate;
  s.findRunningInstance = FindRunning;
  s.mutexCreate = MutexCreate;
  s.mutexRelease = InstanceLockRelease;
  s.registerWindowClass = RegisterClass;
  s.windowCreate = CreatePlatformWindow;
  s.displayInit = DisplayInit;
  s.displaySetMode = DisplaySetMode;
  s.paletteLoad = PaletteLoadGame;
  s.rendererInit = RendererInitReal;
  s.gdiSurfaceInit = GdiSurfaceInit;
  s.colourCubeAllocate = ColourCubeAllocateReal;
  s.colourCubeBuild = ColourCubeBuildReal;
  s.gameStartupLoad = GameStartupLoad;
  s.tunablesLoad = TunablesLoadReal;
  s.gameReset = GameResetShell;
  s.loadingPictureTick = LoadingPictureTick;
  s.keyboardInputInit = KeyboardInit;
  s.imageMemoryWarmUp = [] { ImageMemoryWarmUp(); };
  s.loadingPictureShow = LoadingPictureShow;
  s.showStartupPicture = ScreenShowStartupPicture;
  s.framePresent = FramePresent;
  s.timerStart = TimerStartMain;
  s.frameOnIdle = FrameOnIdleReal;
  s.scoreFileSave = ScoreFileSave;
  s.displayShutdown = DisplayShutdown;
  s.sleep = SleepReal;
  s.restartSelf = RestartSelf;
  return s;
}


int StartupPictureUp() { return ShellFlagsView().startupPicture; }

// What the game asks of the shell.
int32_t ShellRank(int32_t score) {
  // ShellScoreRows is the answer if ScoreTableRank leaves the row untouched.
  int32_t row = ShellScoreRows;
  ScoreTableRank(score, &row);
  return row;
}
void ShellInsert(int32_t score, const char* tag) { ScoreTableInsert(score, tag, 0, 0); }
// Recall and remember copy the same fixed PlayerNameSize bytes in opposite directions, between the
// name in use and slot 0 of the remembered names.
void ShellNameRecall() { std::memcpy(Names().current, Names().remembered[0], PlayerNameSize); }
void ShellNameRemember() { std::memcpy(Names().remembered[0], Names().current, PlayerNameSize); }
const char* ShellNameCurrent() { return Names().current; }
int32_t ShellTopDialog(int32_t row, int32_t score) { return TopDialogShow(kMainWindow, row, score); }
int32_t ShellSendScoreDialog() { return SendScoreDialogShow(kMainWindow, 0); }
void ShellScoreReport(int32_t score, const char* name) { ScoreReportSend(score, name); }
void ShellSave() { ScoreFileSave(); }
void ShellLoad() { ScoreFileLoad(); }
int32_t ShellHighestWave() { return Options().highestWave; }
void ShellSetHighestWave(int32_t wave) { Options().highestWave = wave; }
int32_t ShellSkill() { return Options().skill; }
void ShellSetSkill(int32_t skill) { Options().skill = skill; }
int32_t ShellDisplayNudge() { return Options().displayNudge; }
int32_t ShellModalDialog() { return AppView().modalDialog; }
SoundOptions SoundOptionsFromScoreFile() {
  const OptionsBlock& o = Options();
  // The fields are filled by position: music comes first in the switches, but the effects level
  // comes before the music level. A swap would compile without complaint.
  return SoundOptions{o.musicOn, o.effectsOn, o.effectsLevel, o.musicLevel};
}

void ConnectShell() {
  // The table that ShellSetHooks returns is filled in and installed again at the end, so entries
  // not named here keep the values they came back with. Until then an empty table is installed, so
  // nothing may call through the shell in between.
  GameShell g = ShellSetHooks(GameShell{});
  g.pauseMenuOpen = PauseMenuOpen;
  g.pauseMenuClose = PauseMenuClose;
  g.scoreTableRank = ShellRank;
  g.scoreTableInsert = ShellInsert;
  g.playerNameRecall = ShellNameRecall;
  g.playerNameRemember = ShellNameRemember;
  g.playerNameCurrent = ShellNameCurrent;
  g.topDialogShow = ShellTopDialog;
  g.sendScoreDialogShow = ShellSendScoreDialog;
  g.scoreReportSend = ShellScoreReport;
  g.scoreFileSave = ShellSave;
  g.scoreFileLoad = ShellLoad;
  g.optionHighestWave = ShellHighestWave;
  g.optionSetHighestWave = ShellSetHighestWave;
  g.optionSkill = ShellSkill;
  g.optionSetSkill = ShellSetSkill;
  g.optionDisplayNudge = ShellDisplayNudge;
  g.modalDialogOpen = ShellModalDialog;
  ShellSetHooks(g);
  SoundSetOptionsReader(SoundOptionsFromScoreFile);
  DialogsConnect();
}

// The shell's entries of the loader's table and the display's hooks.
void ConnectNeighbours() {
  ConnectShell();
  // Same pattern as in ConnectShell: take the returned table, set the shell's entries, install the
  // result.
  StartupLoaderCalls loader = StartupLoaderSetHooks(StartupLoaderCalls{});
  loader.menuInit = MenuInit;
  loader.loadingPictureLoad = LoadingPictureLoad;
  loader.loadingPictureTick = LoadingPictureTick;
  loader.textLayersInit = TextLayersInit;
  loader.soundInit = SoundInit;
  loader.soundLoadAll = SoundLoadAll;
  StartupLoaderSetHooks(loader);
  ComposerSetHooks({MenuDrawAll, StartupPictureUp});
  SpriteSetSetLoadingTickHook(LoadingPictureTick);
  SoundSetLoadingTickHook(LoadingPictureTick);
}

struct AppMainModule {
  // Filled with the real modules from the start, so AppMain works without AppSetHooks. Run and
  // AppCreateWindow hold a reference to this table, so a replaced entry counts from its next call.
  AppServices calls = Defaults();
  // Set once the hooks between the modules are in place; a second AppMain in the same process then
  // leaves them and the application flags as they are.
  int connected = 0;
};
AppMainModule m;

// Why the archive of the working folder could not be mounted: a file that is
// there but does not read as an archive is damaged, not missing.
const char* ArchiveFault() {
  FILE* f = PlatformOpenFile(AppArchiveName, "rb");
  // errno is read straight after the failed open; any call in between could overwrite it.
  if (!f) return errno == ENOENT || errno == ENOTDIR ? "missing" : "unreadable";
  std::fclose(f);
  return "damaged";
}

// Returns the exit status so that a caller can write "return Fail(...)". A null detail also drops
// the colon: Fail("out of memory for the colour cube", nullptr) prints "kestro: out of memory for
// the colour cube".
int Fail(const char* what, const char* detail) {
  std::fprintf(stderr, "kestro: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
  return AppExitStartupFailed;
}

// What the end of a run keeps: the stored game no richer in lives than the
// game, and the score file.
void SaveAtExit() {
  ContinueRecord& live = LiveContinue();
  // Lowers the record, but does not raise it: with 3 lives stored and 1 left in the game, 1 is
  // saved; with 1 stored and 3 in the game, 1 stays.
  if (live.lives > GameState().lives) live.lives = GameState().lives;
  m.calls.scoreFileSave();
}

// The window system went away under the running game: no way out through
// the loop is left, but the game is saved all the same.
void LastWords(const char* why) {
  // Saves first and then frees the instance lock, so that a new copy can acquire it. The display
  // is not shut down here, unlike at the normal end of Run.
  SaveAtExit();
  m.calls.mutexRelease();
  std::fprintf(stderr, "kestro: %s; the game was saved\n", why);
}

int RunMessageLoop() {
  AppServices& c = m.calls;
  for (;;) {
    PlatformMessage msg;
    // The queue is emptied before a frame is considered: each handled message goes back to the
    // top, and frameOnIdle runs when nothing is waiting.
    if (PeekMessage(&msg, PM_REMOVE)) {
      // WM_QUIT is not dispatched; its wParam becomes the exit code of the program.
      if (msg.message == WM_QUIT) return int(msg.wParam);
      // A message that the accelerator table has turned into a command is used up and must not be
      // dispatched as a plain key as well.
      if (WindowExists(kMainWindow) && AppView().accelerators && AcceleratorTranslate(AppView().accelerators, msg)) continue;
      DispatchMessage(msg);
      continue;
    }
    // Zero means go on at once with the next pass. Any other value lets the loop block in
    // WaitMessage until something arrives, so an idle game does not spin.
    if (c.frameOnIdle() == 0) continue;
    // Nothing can ever arrive (a headless run whose script ended): the run
    // is over as if the player had quit.
    if (!WaitMessage()) return 0;
  }
}

int Run(int argc, const char* const* argv) {
  AppServices& c = m.calls;
  // A reference, not a copy: safeMode, restarted and windowTitle are read through it further down,
  // after the AppSet calls have changed them.
  const AppState& app = AppView();
  // 1.
  RendererSetComposition(0);
  CommandLineSet(argc, argv);
  // 2.
  if (!c.archiveOpen(AppArchiveName)) {
    // Has to be asked before workingFolderSet, because the archive name is relative and would then
    // point into the other folder.
    const char* here = ArchiveFault();
    char folder[260];
    if (!c.installPathRead(folder, sizeof(folder)))
      return Fail((std::string("the data archive is ") + here).c_str(), AppArchiveName);
    const int entered = c.workingFolderSet(folder);
    if (!entered || !c.archiveOpen(AppArchiveName)) {
      // If the folder could not be entered, the archive was not tried there, and asking
      // ArchiveFault would look in the old folder again. Such a folder counts as "missing".
      const char* there = entered ? ArchiveFault() : "missing";
      if (std::strcmp(here, there) == 0)
        std::fprintf(stderr, "kestro: the data archive is %s: %s (looked here and in %s)\n", here, AppArchiveName,
                     folder);
      else
        std::fprintf(stderr, "kestro: the data archive %s is %s here and %s in %s\n", AppArchiveName, here, there,
                     folder);
      return AppExitStartupFailed;
    }
  }
  // 3.
  int32_t safeMode = app.safeMode, restarted = app.restarted;
  AppParseCommandLine(CommandLineText(), &safeMode, &restarted);
  AppSetCommandLine(safeMode, restarted);
  // 4.
  ScreenSetMode(1024, 768, PixelFormat(2));
  // 5.
  c.displayModesEnumerate();
  c.gameConfigure();
  // Follows step 2, which may have changed the working folder, and precedes the load, so that
  // loading uses the chosen place.
  if (ScoreFileChoosePlace() == ScoreFileInUserDataFolder)
    std::fprintf(stderr, "kestro: the working folder cannot be written; the score file lives in %s\n",
                 ScoreFilePath());
  c.scoreFileLoad();
  // The game continues from its own copy of the loaded record. SaveAtExit later adjusts this live
  // copy.
  LiveContinue() = LoadedContinue();
  // 6 and 7.
  int32_t width = 0, height = 0, format = 0;
  AppChooseScreenMode(ScreenView().designWidth, app.safeMode, &width, &height, &format);
  // 8 and 9.
  if (!app.restarted && c.findRunningInstance()) {
    std::fprintf(stderr, "kestro: already running; that copy was brought to the front\n");
    return 0;
  }
  if (!c.mutexCreate()) return Fail("another copy of the game is running", nullptr);
  // 10.
  char title[sizeof app.windowTitle];
  // The buffer begins as the present title, so it holds a valid text even if AppLoadString should
  // write nothing.
  std::memcpy(title, app.windowTitle, sizeof title);
  AppLoadString(StringGameTitle, title, sizeof title);
  AppSetWindowTitle(title);
  RandomSeedCrt();
  RandomSeed();
  GdiLogPaletteInitHeader();
  AppSetAccelerators(AppLoadAccelerators(AppAcceleratorName));
  // 11.
  if (!c.registerWindowClass()) return Fail("the window class could not be registered", nullptr);
  // 12.
  DisplaySetBackBufferRequest(1);
  ScreenSetUp(width, height, PixelFormat(format));
  // 13.
  const char* failure = nullptr;
  if (!AppCreateWindow(app.windowTitle, &failure)) {
    c.displayShutdown();
    return Fail("the screen could not be set up", failure);
  }
  AppSetWindow(kMainWindow);
  // 14.
  c.paletteLoad(AppPaletteFile);
  SpriteLoadSetCommonPalette(PaletteView().gamePalette);
  // Remapping is asked for with pixel format 0 alone, the one that AppCreateWindow sets up as an
  // 8-bit mode.
  RendererSetRemapOnLoad(ScreenView().pixelFormat == 0 ? 1 : 0);
  // 15.
  c.rendererInit();
  c.gdiSurfaceInit();
  if (!c.colourCubeAllocate()) {
    c.displayShutdown();
    return Fail("out of memory for the colour cube", nullptr);
  }
  c.colourCubeBuild();
  // 16.
  if (!c.gameStartupLoad()) {
    c.displayShutdown();
    return Fail("missing or bad game data", StartupLoadFailure());
  }
  // 17.
  c.tunablesLoad();
  c.gameReset();
  c.loadingPictureTick();
  // 18.
  if (!c.keyboardInputInit()) {
    c.displayShutdown();
    return Fail("the keyboard could not be opened", nullptr);
  }
  // 19.
  c.loadingPictureTick();
  c.loadingPictureTick();
  c.imageMemoryWarmUp();
  c.loadingPictureTick();
  c.loadingPictureShow();
  // 20.
  c.showStartupPicture();
  c.framePresent();
  // 21.
  c.timerStart();

  // A run that loses its window system from here on still saves.
  SessionSetLastWords(LastWords);
  const int exitCode = RunMessageLoop();

  SaveAtExit();
  // Removed after the save, so losing the window system during SaveAtExit still reaches LastWords.
  SessionSetLastWords(nullptr);
  c.displayShutdown();
  c.mutexRelease();
  c.sleep(500);
  // The lock is free and the display is down by now, so the new process can take over both.
  if (app.restartRequested) {
    c.sleep(100);
    c.restartSelf();
  }
  return exitCode;
}

}  // namespace

// Replaces the whole table. To swap a single entry, start from a filled table, for instance the
// one returned here, and put that one back afterwards.
AppServices AppSetHooks(const AppServices& hooks) {
  const AppServices previous = m.calls;
  m.calls = hooks;
  return previous;
}

// The modules are reset first and connected last, so that any hook a reset clears is installed
// again. Replaced services are dropped as well.
void AppReset() {
  m.calls = Defaults();
  AppStateReset();
  FrameDriverReset();
  AppStateReset();
  MenusReset();
  ScoreFileReset();
  StartupLoaderReset();
  GamePicturesFree();
  DialogsReset();
  DialogsStateReset();
  InputDevicesReset();
  ConnectNeighbours();
  m.connected = 1;
}

void AppParseCommandLine(const char* text, int32_t* safeMode, int32_t* restarted) {
  *safeMode = 0;
  *restarted = 0;
  if (!text) return;
  for (const char* p = text; *p; ++p) {
    // Looking at p[1] stays inside the text: p is on a slash, so the next character is at worst
    // the terminator, which matches neither switch.
    if (*p != '/') continue;
    if (p[1] == '0') {
      *safeMode = 1;
      ++p;
    }
    // Tested after the "0" has been stepped over, so "/0R" sets both flags: p moves to the 0 and
    // p[1] is the R. With "/R0" only restarted is set, since nothing looks for a 0 after the R.
    if (p[1] == 'R') {
      *restarted = 1;
      ++p;
    }
  }
}

void AppChooseScreenMode(int32_t designWidth, int32_t safeMode, int32_t* width, int32_t* height,
                         int32_t* pixelFormat) {
  OptionsBlock& o = Options();
  if (designWidth < 1024 && o.resolution == 2) o.resolution = 1;
  if (designWidth < 800 && o.resolution >= 2) o.resolution = 0;
  // Gets pointers into the options, so a repaired resolution or depth is stored there, and the
  // lines below work with the repaired values.
  m.calls.displayModeValidate(&o.resolution, &o.colourDepth);
  static constexpr int32_t kWidths[3] = {640, 800, 1024}, kHeights[3] = {480, 600, 768};
  // The unsigned cast sends negative values the same way as too large ones: -1 becomes 4294967295,
  // is above 2, and gives index 1, which is 800 x 600.
  const int32_t r = uint32_t(o.resolution) <= 2 ? o.resolution : 1;
  *width = kWidths[r];
  *height = kHeights[r];
  *pixelFormat = o.colourDepth;
  // Comes last so that it overrides both the stored choice and its repair.
  if (safeMode) {
    o.resolution = 0;
    o.colourDepth = 0;
    *width = 640;
    *height = 480;
    *pixelFormat = 0;
  }
}

// Works from the screen description, so ScreenSetUp must have run. The order is window, show,
// device, mode. The switch names its failure before the result is known, and the end sets *failure
// back to null on success.
int AppCreateWindow(const char* title, const char** failure) {
  AppServices& c = m.calls;
  const ScreenDescriptor& screen = ScreenView();
  if (!c.windowCreate(title, screen.width, screen.height)) {
    *failure = "the window could not be made";
    return 0;
  }
  WindowShow(kMainWindow, WindowShowCommand::Normal);
  if (!c.displayInit()) {
    *failure = "no display device";
    return 0;
  }
  int ok = 1;
  switch (screen.pixelFormat) {
    case 4:
      ok = c.displaySetMode(screen.width, screen.height, 32);
      *failure = "the 32-bit mode could not be set";
      break;
    case 3:
      ok = c.displaySetMode(screen.width, screen.height, 24);
      *failure = "the 24-bit mode could not be set";
      break;
    case 2:
      ok = c.displaySetMode(screen.width, screen.height, 16);
      *failure = "the 16-bit mode could not be set";
      break;
    case 1:
      // Tries 15 bits first and asks for 16 only if that is refused; one of the two is enough.
      ok = c.displaySetMode(screen.width, screen.height, 15) || c.displaySetMode(screen.width, screen.height, 16);
      *failure = "neither the 15-bit nor the 16-bit mode could be set";
      break;
    case 0:
      ok = c.displaySetMode(screen.width, screen.height, 8);
      *failure = "the 8-bit mode could not be set";
      break;
    default:
      // No mode is set for another format, and ok stays 1, so this counts as success.
      break;
  }
  if (!ok) return 0;
  *failure = nullptr;
  return 1;
}

// Example: 50 ms is slept as 20, 20 and 10, with the window system served after each of the first
// two. A sleep of 20 ms or less goes to the inner clock in one piece.
void ServingClock::Sleep(uint32_t milliseconds) {
  constexpr uint32_t kSlice = 20;
  while (milliseconds > kSlice) {
    inner_->Sleep(kSlice);
    milliseconds -= kSlice;
    AppServeWindowSystem();
  }
  inner_->Sleep(milliseconds);
}

void AppServeWindowSystem() {
  Backend().Pump();
  InstanceServicePoll();
}

int AppMain(int argc, const char* const* argv, const AppPlatform& platform) {
  // What is not given stays as installed (the SDL backend installs itself).
  if (platform.backend) PlatformBackendInstall(platform.backend);
  if (platform.display) DisplayDeviceInstall(platform.display);
  if (platform.sound) SoundDeviceInstall(platform.sound);
  // Skipped after AppReset, which has already connected everything.
  if (!m.connected) {
    AppStateReset();
    MenusReset();
    ConnectNeighbours();
    m.connected = 1;
  }
  PlatformClock* clock = &Clock();
  // Lives on this stack frame, so it must be uninstalled before AppMain returns; Restore does
  // that.
  ServingClock serving(clock);
  ClockInstall(&serving);
  // The full-screen pictures are the flow's for the whole run; a run that
  // ends, however it ends, gives them back (a test may start the next one).
  struct Restore {
    PlatformClock* clock;
    // Declared after serving, so it is destroyed before it, and the old clock is back before the
    // wrapper is gone. Being outside the try block, it also runs after a caught exception, once
    // the message is printed.
    ~Restore() {
      SessionSetLastWords(nullptr);
      GamePicturesFree();
      ClockInstall(clock);
    }
  } restore{clock};
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestro: stopped by an error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "kestro: stopped by an error\n");
  }
  return AppExitException;
}
