// The start-up loader: everything the game keeps for the whole run, loaded
// once in a fixed order (pictures, sounds, menus, tunables, colour-mix
// table, camera, sprite sets, ball and textures, fonts, object types, level
// scripts, wave-select buttons), then a game reset. Required steps decide
// the result; the others only leave something unseen or unheard.
//
// The loader reaches its neighbours through a table of calls: the shell's
// (menus, loading picture) are filled in by the application at start-up,
// the rest default to the modules that load them. Tests swap entries.
#pragma once
#include <cstdint>

struct StartupLoaderCalls {
  // The shell's.
  int (*menuInit)();
  void (*loadingPictureLoad)();
  void (*loadingPictureTick)();
  // A full-screen picture loaded and converted; show 1 also shows and
  // presents it at once. 1 when loaded.
  int (*pictureLoad)(const char* file, int show);
  int (*imageSlotLoad)(uint32_t slot, const char* file);
  int (*soundInit)();
  int (*soundLoadAll)();
  int (*backgroundLoad)(int32_t index);
  int (*tunablesRegisterAll)();
  int (*colourMapLoad)(const char* file);
  int (*cameraLoad)(const char* file);
  int (*spriteSetLoad)(uint32_t set, const char* file);
  // The sprite list; on failure *missing names the first row not loaded.
  int (*spriteListLoad)(const char** missing);
  // The ball set (sprite set 0), loaded remapped to the common palette.
  int (*ballLoad)(const char* file);
  int (*ballTextureLoad)(uint32_t slot, const char* file);
  int (*textLayersInit)();
  int (*projectilesInit)();
  int (*effectsInit)();
  int (*unitsInit)();
  int (*capsulesInit)();
  int (*sequenceBufferAlloc)();
  int (*levelScriptLoad)();
  void (*gameReset)();
};
// Installs the calls; returns the ones they replace.
StartupLoaderCalls StartupLoaderSetHooks(const StartupLoaderCalls& hooks);
// The calls back to their defaults; the shell's entries do nothing.
void StartupLoaderReset();

inline constexpr char StartupTitlePicture[] = "RES\\TGA\\TITLE.JPG";
inline constexpr char StartupFlyerPicture[] = "RES\\TGA\\FLYER.JPG";
inline constexpr char StartupCamera[] = "RES\\Z\\P_FIELD.ZCA";
inline constexpr char StartupBall[] = "RES\\ANIM\\BALL.IMG";
inline constexpr char StartupLevelScripts[] = "RES\\Kestro_L.SCC";

// 1 when every required step succeeded. Every step runs even after a failure.
int GameStartupLoad();
// What the first failed required step could not load (a file name, or the
// step's name), empty when none failed. Modules that find a missing file of
// a required step of their own may name it first with StartupNoteMissing.
const char* StartupLoadFailure();
void StartupNoteMissing(const char* what);
