/*
 * Keeps decoded pictures by file name in one module-wide state and notes what the shell asks for.
 * A picture goes through PictureLoad into the map; showing it copies its pixels over the screen's
 * background, so a show by name does nothing until that name has been loaded. Most other calls
 * only count themselves, store their arguments or report success.
 */
#include "app/pending.h"

#include <cstring>
#include <map>
#include <string>

#include "core/resfile.h"
#include "display/image_buffer.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_set.h"
#include "game/game_flow.h"
#include "game/state.h"
#include "game/startup_loader.h"

namespace pending {
namespace {

struct PendingModule {
  Record record;
  // An entry's pixels are released with ImageFree before it is overwritten or the map is cleared.
  std::map<std::string, ImageBuffer> pictures;
};
PendingModule m;

// What the flow's ScreenShowImage does: the picture becomes the clean
// background, and the next frames copy it whole.
void ShowAsBackground(const ImageBuffer& picture) {
  ScreenDescriptor& screen = Screen();
  // The copy below is one flat block, so size and format must equal the screen's; otherwise the
  // old background stays.
  if (!picture.pixels || picture.width != screen.width || picture.height != screen.height ||
      picture.format != int32_t(screen.pixelFormat) || !screen.background)
    return;
  const size_t bytes = size_t(ImageByteSize(picture.width, picture.height, picture.format));
  std::memcpy(screen.background, picture.pixels, bytes);
  if (screen.composition) std::memcpy(screen.composition, picture.pixels, bytes);
  Renderer().fullRedrawCount = 3;
}

}  // namespace

Record& Recorded() { return m.record; }
void Reset() {
  PicturesFree();
  m.record = {};
}

int PictureLoad(const char* file, int show) {
  ImageBuffer picture{};
  // A failed load leaves an earlier picture of the same name in place.
  if (!ImageLoadJpeg(&picture, file) || !ImageConvertToScreen(&picture, &Screen())) {
    ImageFree(&picture);
    return 0;
  }
  // A new name creates an empty entry here; a repeated one has its old pixels freed before the new
  // ones move in.
  ImageBuffer& kept = m.pictures[file];
  ImageFree(&kept);
  kept = picture;
  if (show) ShowAsBackground(kept);
  return 1;
}

void ScreenShowStartupPicture() {
  ++m.record.startupPictureShown;
  auto it = m.pictures.find(StartupFlyerPicture);
  if (it != m.pictures.end()) ShowAsBackground(it->second);
}

void PicturesFree() {
  for (auto& [name, picture] : m.pictures) ImageFree(&picture);
  m.pictures.clear();
}


void GameConfigure() {
  ScreenStateGet().designWidth = DesignWidthDefault;
  ScreenStateGet().designHeight = DesignHeightDefault;
  Renderer().compositionOn = 1;
}
void GameReset() {}
void ScreenGoMainMenu() {
  ++m.record.mainMenuShown;
  GameState().screen = GameScreenMainMenu;
  // The key must be spelt exactly as it was passed to PictureLoad.
  auto it = m.pictures.find("RES\\TGA\\MENU.JPG");
  if (it != m.pictures.end()) ShowAsBackground(it->second);
}
void GameOnTimer() { ++m.record.timerTicks; }
int GameOnCommand(uint32_t command) {
  // Only the first four commands are stored, but the count goes on: after six commands it is 6.
  if (m.record.commandCount < 4) m.record.commands[m.record.commandCount] = int32_t(command);
  ++m.record.commandCount;
  return command == 101 || command == 111 || command == 122;
}
void GameNew() { ++m.record.gameNew; }
void GameContinue() { ++m.record.gameContinue; }
int MissionBriefingUp() { return m.record.briefingUp; }
void MissionBriefingDismiss() {
  m.record.briefingUp = 0;
  ++m.record.briefingDismissed;
}
int ProjectilesInit() { return 1; }
int EffectsInit() { return 1; }
int CapsulesInit() { return 1; }

static LResult Note(int32_t x, int32_t y) {
  m.record.lastInputX = x;
  m.record.lastInputY = y;
  ++m.record.inputCalls;
  return 0;
}
// A key press has no position, so -1, -1 is noted.
LResult InputKeyDown(WParam, LParam) { return Note(-1, -1); }
LResult InputMouseMove(int32_t x, int32_t y) { return Note(x, y); }
LResult InputLeftDown(int32_t x, int32_t y) { return Note(x, y); }
LResult InputLeftUp(int32_t x, int32_t y) { return Note(x, y); }
LResult InputRightDown(int32_t x, int32_t y) { return Note(x, y); }
LResult InputRightUp(int32_t x, int32_t y) { return Note(x, y); }

int KeyboardInputInit(WindowId) { return 1; }
void KeyboardInputShutdown() {}

}  // namespace pending
