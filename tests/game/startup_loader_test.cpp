// The start-up loader's order with every neighbour faked: the sounds are
// decoded whether or not a sound device opened.
#include "game/startup_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core_reset.h"
#include "display/display_reset.h"
#include "game/world_reset.h"

namespace {

// At namespace scope because the fakes are lambdas that capture nothing; each pass clears it
// before loading.
std::vector<std::string> gLog;
int gSoundDevice = 1;

// Appends the call's name, then hands back the result the loader will see, 1 unless the caller
// passes another.
int Logged(const char* what, int result = 1) {
  gLog.push_back(what);
  return result;
}

// Only steps whose order the test checks are logged; the rest just return 1, and logging one of
// them could shift the six opening entries.
StartupLoaderCalls Fakes() {
  StartupLoaderCalls c{};
  c.menuInit = [] { return Logged("menuInit"); };
  c.loadingPictureLoad = [] { Logged("loadingPictureLoad"); };
  c.loadingPictureTick = [] { Logged("tick"); };
  c.pictureLoad = [](const char*, int) { return Logged("pictureLoad"); };
  c.imageSlotLoad = [](uint32_t, const char*) { return 1; };
  // With gSoundDevice 0 both sound calls return 0, yet soundLoadAll must still appear in the log
  // and the load must still return 1.
  c.soundInit = [] { return Logged("soundInit", gSoundDevice); };
  c.soundLoadAll = [] { return Logged("soundLoadAll", gSoundDevice); };
  c.backgroundLoad = [](int32_t) { return 1; };
  c.tunablesRegisterAll = [] { return 1; };
  c.colourMapLoad = [](const char*) { return 1; };
  c.cameraLoad = [](const char*) { return 1; };
  c.spriteSetLoad = [](uint32_t, const char*) { return 1; };
  c.spriteListLoad = [](const char**) { return 1; };
  c.ballLoad = [](const char*) { return 1; };
  c.ballTextureLoad = [](uint32_t, const char*) { return 1; };
  c.textLayersInit = [] { return 1; };
  c.projectilesInit = [] { return 1; };
  c.effectsInit = [] { return 1; };
  c.unitsInit = [] { return 1; };
  c.capsulesInit = [] { return 1; };
  c.sequenceBufferAlloc = [] { return 1; };
  c.levelScriptLoad = [] { return 1; };
  c.gameReset = [] { Logged("gameReset"); };
  return c;
}

TEST(StartupLoader, DecodesTheSoundsWithOrWithoutADevice) {
  for (int device : {1, 0}) {
    SCOPED_TRACE(device);
    CoreReset();
    DisplayReset();
    GameWorldReset();
    gLog.clear();
    // Read when a sound fake runs, not when Fakes() builds the table.
    gSoundDevice = device;
    StartupLoaderSetHooks(Fakes());
    EXPECT_EQ(GameStartupLoad(), 1) << "the sound system is not required";
    // Later ticks and picture loads are left out of the comparison.
    const std::vector<std::string> opening(gLog.begin(), gLog.begin() + 6);
    EXPECT_EQ(opening, (std::vector<std::string>{"pictureLoad", "loadingPictureLoad", "tick", "soundInit",
                                                 "soundLoadAll", "tick"}));
    // Last among the logged calls only; a silent step such as unitsInit could follow unnoticed.
    EXPECT_EQ(gLog.back(), "gameReset");
  }
  StartupLoaderReset();
}

}  // namespace
