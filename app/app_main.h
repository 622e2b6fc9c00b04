// The program's start-up, message loop and shutdown, the same on every
// backend: AppMain brings the system up in its fixed order (archive, command
// line, options and screen mode, single-instance test, window, display,
// renderer, the start-up loader, keyboard device, start-up picture), runs
// the message loop with one frame per idle pass, then shuts down, saves the
// score file and starts the program again when a new video mode asked.
//
// Every start-up failure ends with a non-zero status and one line on stderr
// naming what failed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/sound.h"

// The backends a run uses; the caller keeps them.
struct AppPlatform {
  PlatformBackend* backend;
  // The display device: it lists its modes before the window exists.
  DisplayDevice* display;
  SoundDevice* sound;
};

// The run: the status AppMain returns. 0 after a normal run (the code of
// the quit message) and when a running copy was brought to the front.
int AppMain(int argc, const char* const* argv, const AppPlatform& platform);

inline constexpr int AppExitStartupFailed = 2;
inline constexpr int AppExitException = 1;
inline constexpr char AppArchiveName[] = "KESTRO.DAT";
inline constexpr char AppInstanceName[] = "KestroGameMtx";
inline constexpr char AppPaletteFile[] = "RES\\TABLES\\P_FIELD.PAL";

// The operations AppMain calls in its fixed order. They default to the real
// modules; tests swap them to watch the order and to make steps fail.
struct AppServices {
  int (*archiveOpen)(const char* path);
  int (*installPathRead)(char* buffer, size_t size);
  int (*workingFolderSet)(const char* path);
  void (*displayModesEnumerate)();
  void (*gameConfigure)();
  int (*scoreFileLoad)();
  void (*displayModeValidate)(int32_t* resolution, int32_t* colourDepth);
  int (*findRunningInstance)();  // 1: one runs and now is in front
  int (*mutexCreate)();          // 0: another copy holds it
  void (*mutexRelease)();
  int (*registerWindowClass)();
  int (*windowCreate)(const char* title, int32_t width, int32_t height);
  int (*displayInit)();
  int (*displaySetMode)(int32_t width, int32_t height, int32_t bits);
  int (*paletteLoad)(const char* file);
  int (*rendererInit)();
  void (*gdiSurfaceInit)();
  int (*colourCubeAllocate)();
  void (*colourCubeBuild)();
  int (*gameStartupLoad)();
  int (*tunablesLoad)();
  void (*gameReset)();
  void (*loadingPictureTick)();
  int (*keyboardInputInit)();
  void (*imageMemoryWarmUp)();
  void (*loadingPictureShow)();
  void (*showStartupPicture)();
  void (*framePresent)();
  void (*timerStart)();
  int32_t (*frameOnIdle)();
  int (*scoreFileSave)();
  void (*displayShutdown)();
  void (*sleep)(uint32_t milliseconds);
  int (*restartSelf)();
};
// Installs the services; returns the ones they replace.
AppServices AppSetHooks(const AppServices& hooks);
// Every module of the shell back to program start, the calls to the real
// modules.
void AppReset();

// The switches: "/0" safe mode, "/R" restarted (also right after "/0");
// case-sensitive, only the character right after the slash counts.
void AppParseCommandLine(const char* text, int32_t* safeMode, int32_t* restarted);
// Steps 6 and 7 of the start-up: the options repaired for the design width
// and the listed modes, and the screen request made from them (safe mode:
// 640 x 480, 8-bit palette, stored in the options).
void AppChooseScreenMode(int32_t designWidth, int32_t safeMode, int32_t* width, int32_t* height,
                         int32_t* pixelFormat);
// The window with its display: 1, or 0 with *failure naming what failed.
int AppCreateWindow(const char* title, const char** failure);
// A clock whose sleeps keep the window system served: a sleep longer than
// one slice is taken in slices of at most 20 ms with the queue pumped in
// between (the game flow sleeps for seconds around its screen changes).
class ServingClock final : public PlatformClock {
 public:
  explicit ServingClock(PlatformClock* inner) : inner_(inner) {}
  uint32_t TickCount() override { return inner_->TickCount(); }
  uint64_t PerfCounter() override { return inner_->PerfCounter(); }
  uint64_t PerfFrequency() override { return inner_->PerfFrequency(); }
  void Sleep(uint32_t milliseconds) override;

 private:
  PlatformClock* inner_;
};

// The queue is served (pumped into the queue, a running copy's front
// request answered) without handling anything: for the long start-up load
// and the game flow's blocking sleeps.
void AppServeWindowSystem();
