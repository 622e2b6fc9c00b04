// The whole start-up on the sample data set, on the headless backends with a
// virtual clock: it comes up, shows the start-up picture, goes to the main
// menu at the first key, and quits on a close. Pictures of both screens go
// to /tmp for a person to look at; the time each part of the start-up takes
// is printed. Skipped when the sample data has not been built.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/app_main.h"
#include "app/app_state.h"
#include "display/composer.h"
#include "display/display.h"
#include "display/image_slots.h"
#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "game/game_flow.h"
#include "game/startup_loader.h"
#include "game/state.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/headless_sound.h"
#include "platform/headless/png_file.h"
#include "platform/window.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Phase {
  const char* name;
  double ms;
};
// The index is the number the wrappers below pass to Timed, so a new order here would print times
// under the wrong names.
Phase gPhases[] = {{"sounds", 0}, {"pictures", 0}, {"image slots and menus", 0}, {"sprite sets", 0},
                   {"ball", 0},   {"fonts", 0},    {"level scripts", 0}};
// The real calls, kept so that the wrappers can pass on to them. These are globals because the
// wrappers are plain functions that capture nothing.
StartupLoaderCalls gLoader;
AppServices gApp;
HeadlessDisplay* gDisplay;
double gStartupMs;
Clock::time_point gStart;
int gShotStartup, gShotMenu;

// Runs f, adds the time it took to the phase and hands back its result. Adding matters because
// pictures, for one, are loaded by a call per file. It uses the real clock, as the virtual one
// does not measure work.
template <typename F>
auto Timed(int phase, F&& f) {
  const auto t = Clock::now();
  auto r = f();
  gPhases[phase].ms += std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  return r;
}
int Sounds() { return Timed(0, [] { return gLoader.soundLoadAll(); }); }
int Picture(const char* f, int s) { return Timed(1, [&] { return gLoader.pictureLoad(f, s); }); }
int Slot(uint32_t n, const char* f) { return Timed(2, [&] { return gLoader.imageSlotLoad(n, f); }); }
int Menus() { return Timed(2, [] { return gLoader.menuInit(); }); }
int SpriteList(const char** m) { return Timed(3, [&] { return gLoader.spriteListLoad(m); }); }
int Ball(const char* f) { return Timed(4, [&] { return gLoader.ballLoad(f); }); }
int Fonts() { return Timed(5, [] { return gLoader.textLayersInit(); }); }
int Levels() { return Timed(6, [] { return gLoader.levelScriptLoad(); }); }

void Shot(const char* path) {
  const std::vector<uint32_t> px = gDisplay->VisibleXrgb();
  PngWriteXrgb(path, px.data(), gDisplay->Mode().width, gDisplay->Mode().height);
}
// The start of the timer marks the end of the measured start-up; the time is taken before the real
// call runs.
void TimerStarted() {
  gStartupMs = std::chrono::duration<double, std::milli>(Clock::now() - gStart).count();
  gApp.timerStart();
}
// Runs the real frame first, so the shots show what it drew. The start-up picture is taken once,
// on the first idle call that finds it up. The menu is taken on the 50th call after it has gone,
// and the equality keeps that to one shot.
int32_t OnIdle() {
  const int32_t r = gApp.frameOnIdle();
  if (ShellFlagsView().startupPicture && !gShotStartup++) Shot("/tmp/kestro-startup-picture.png");
  if (!ShellFlagsView().startupPicture && ++gShotMenu == 50) Shot("/tmp/kestro-sample-main-menu.png");
  return r;
}

TEST(ShellOnSampleData, StartsShowsTheMenuAndQuits) {
  const std::filesystem::path data = std::filesystem::path(KESTRO_TOOLS_DIR) / ".." / "data";
  // Skips before any hook or device is installed, so there is nothing to undo.
  if (!std::filesystem::exists(data / "KESTRO.DAT")) GTEST_SKIP() << "no sample data in " << data;
  TempDir dir;
  // The links make the data appear in the temporary folder under its usual names, while files the
  // game writes, such as Kestro.SCO, stay out of the sample data.
  std::filesystem::create_symlink(std::filesystem::canonical(data / "KESTRO.DAT"), "KESTRO.DAT");
  std::filesystem::create_symlink(std::filesystem::canonical(data / "Kestro.DAC"), "Kestro.DAC");

  VirtualClock clock{0};
  HeadlessPlatform headless{&clock};
  HeadlessDisplay display;
  HeadlessSound sound;
  gDisplay = &display;
  ClockInstall(&clock);
  PlatformBackendInstall(&headless);
  PlatformReset();
  RendererReset();
  ScreenStateReset();
  PaletteStateReset();
  DisplayStateReset();
  ImageSlotsReset();
  GameStateInit();
  GameFlowReset();
  AppReset();

  // The setter returns the calls in force, so the real ones are read by installing empty ones. The
  // copy with the timing wrappers must then be installed before the start-up runs.
  gLoader = StartupLoaderSetHooks(StartupLoaderCalls{});
  StartupLoaderCalls l = gLoader;
  l.soundLoadAll = Sounds;
  l.pictureLoad = Picture;
  l.imageSlotLoad = Slot;
  l.menuInit = Menus;
  l.spriteListLoad = SpriteList;
  l.ballLoad = Ball;
  l.textLayersInit = Fonts;
  l.levelScriptLoad = Levels;
  StartupLoaderSetHooks(l);
  gApp = AppSetHooks(AppServices{});
  AppServices calls = gApp;
  calls.timerStart = TimerStarted;
  calls.frameOnIdle = OnIdle;
  // No real waiting, and the checks for a second instance always let this one start.
  calls.sleep = [](uint32_t) {};
  calls.mutexCreate = [] { return 1; };
  calls.mutexRelease = [] {};
  calls.findRunningInstance = [] { return 0; };
  AppSetHooks(calls);

  // The key leaves the start-up picture for the menu, and the later close lets AppMain return.
  headless.ScriptKeyPress(300, VK_SPACE);
  headless.ScriptClose(1000);
  const char* argv[] = {"kestro"};
  const AppPlatform platform{&headless, &display, &sound};
  testing::internal::CaptureStderr();
  gStart = Clock::now();
  const int status = AppMain(1, argv, platform);
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(status, 0);
  EXPECT_TRUE(err.empty()) << err;
  EXPECT_EQ(GameState().screen, GameScreenMainMenu);
  EXPECT_GE(gShotMenu, 50);
  EXPECT_TRUE(std::filesystem::exists("Kestro.SCO"));
  double phases = 0;
  std::printf("start-up to the start-up picture: %.0f ms\n", gStartupMs);
  for (const Phase& p : gPhases) {
    std::printf("  %-22s %7.1f ms\n", p.name, p.ms);
    phases += p.ms;
  }
  // What no phase covers: 120 ms in all with 90 ms in phases would leave 30.
  std::printf("  %-22s %7.1f ms\n", "everything else", gStartupMs - phases);

  AppReset();
  ImageSlotsReset();
  PlatformReset();
  RendererReset();
  ScreenStateReset();
  // The devices, platform and clock are locals of this test, so the pointers to them are cleared
  // before they go out of scope.
  DisplayDeviceInstall(nullptr);
  SoundDeviceInstall(nullptr);
  PlatformBackendInstall(nullptr);
  ClockInstall(nullptr);
}

}  // namespace
