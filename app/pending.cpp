#include "app/pending.h"

#include <cstring>
#include <initializer_list>

#include "app/score_file.h"
#include "core/resfile.h"
#include "display/screen.h"
#include "game/game_flow.h"
#include "game/state.h"
#include "platform/display.h"
#include "platform/sound.h"

namespace pending {
namespace {

struct Slot {
  int32_t loaded, frame;
  SlotRect rect;
};
struct PendingModule {
  Slot slots[256];
  Record record;
};
PendingModule m;

int FileOpens(const char* file) {
  ResFile f;
  if (!file || !ResFileOpen(file, "rb", &f)) return 0;
  ResFileClose(&f);
  return 1;
}

struct ModeSearch {
  int width, height, depth, found;
};

int FindMode(const DisplayModeDesc& mode, void* context) {
  auto* s = static_cast<ModeSearch*>(context);
  if (mode.width == s->width && mode.height == s->height && DisplayModeDepth(mode) == s->depth) s->found = 1;
  return !s->found;
}

int ModeListed(int width, int height, int depth) {
  DisplayDevice* d = DisplayDeviceGet();
  ModeSearch s{width, height, depth, 0};
  if (d && d->Open()) d->EnumerateModes(FindMode, &s);
  return s.found;
}

}  // namespace

Record& Recorded() { return m.record; }
void Reset() { m = {}; }

void DisplayModesEnumerate() {}

void DisplayModeValidate(int32_t* resolution, int32_t* colourDepth) {
  static constexpr int kWidths[3] = {640, 800, 1024}, kHeights[3] = {480, 600, 768};
  static constexpr int kDepths[5] = {8, 15, 16, 24, 32};
  if (uint32_t(*resolution) > 2) *resolution = 1;
  if (uint32_t(*colourDepth) > 4) *colourDepth = 2;
  if (ModeListed(kWidths[*resolution], kHeights[*resolution], kDepths[*colourDepth])) return;
  for (int r : {1, 0})
    for (int c : {2, 4, 1, 3, 0})
      if (ModeListed(kWidths[r], kHeights[r], kDepths[c])) {
        *resolution = r;
        *colourDepth = c;
        return;
      }
}

int DisplayInit() {
  DisplayDevice* d = DisplayDeviceGet();
  return d && d->Open() && d->SetExclusive();
}

int DisplaySetMode(int32_t width, int32_t height, int32_t bits) {
  DisplayDevice* d = DisplayDeviceGet();
  if (!d || !d->SetMode(width, height, bits)) return 0;
  if (!d->CreateFlipChain(1, 1) && !d->CreateFlipChain(1, 0)) return 0;
  DisplayModeDesc f;
  d->GetPixelFormat(&f);
  ScreenDescriptorApplyMode(&Screen(), width, height, int32_t(f.bitCount), f.redMask, f.greenMask, f.blueMask);
  m.record.displayUp = 1;
  return 1;
}

void DisplayShutdown() {
  if (DisplayDevice* d = DisplayDeviceGet()) d->Close();
  m.record.displayUp = 0;
}
void DisplayGdiHandover(int32_t toGdi) { m.record.handedOver = toGdi; }
int DisplayHandedOver() { return m.record.handedOver; }
void DisplayReattachPalette() {}
void GdiSurfaceInit() {}
void GdiSurfaceDestroy() {}

int ImageSlotLoad(uint32_t slot, const char* file) {
  if (slot >= 256) return 0;
  m.slots[slot].loaded = FileOpens(file);
  return m.slots[slot].loaded;
}
int ImageSlotLoaded(uint32_t slot) { return slot < 256 && m.slots[slot].loaded; }
SlotRect ImageSlotGetRect(uint32_t slot) { return slot < 256 ? m.slots[slot].rect : SlotRect{}; }
void ImageSlotPlace(uint32_t slot, SlotRect rect) {
  if (slot < 256) m.slots[slot].rect = rect;
}
void ImageSlotSetFrame(uint32_t slot, int32_t frame) {
  if (slot < 256) m.slots[slot].frame = frame;
}
int32_t ImageSlotFrame(uint32_t slot) { return slot < 256 ? m.slots[slot].frame : 0; }
void ImageSlotDrawOverlay(uint32_t) {}
void ImageSlotStamp(uint32_t) {}
int PictureLoad(const char* file) { return FileOpens(file); }
void ImageMemoryTouch() {}

int SpriteSetLoadComposite(uint32_t, const char* file) { return FileOpens(file); }
int BallTextureLoad(uint32_t, const char* file) { return FileOpens(file); }
int TextLayersInit() { return 1; }
int SoundInit() {
  SoundDevice* d = SoundDeviceGet();
  return d && d->Open();
}
int SoundLoadAll() { return 1; }

void GameConfigure() {}
void GameReset() {}
void ScreenShowStartupPicture() { ++m.record.startupPictureShown; }
void ScreenGoMainMenu() {
  ++m.record.mainMenuShown;
  GameState().screen = GameScreenMainMenu;
}
void GameOnTimer() { ++m.record.timerTicks; }
int GameOnCommand(uint32_t command) {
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
LResult InputKeyDown(WParam, LParam) { return Note(-1, -1); }
LResult InputMouseMove(int32_t x, int32_t y) { return Note(x, y); }
LResult InputLeftDown(int32_t x, int32_t y) { return Note(x, y); }
LResult InputLeftUp(int32_t x, int32_t y) { return Note(x, y); }
LResult InputRightDown(int32_t x, int32_t y) { return Note(x, y); }
LResult InputRightUp(int32_t x, int32_t y) { return Note(x, y); }

int KeyboardInputInit(WindowId) { return 1; }
void KeyboardInputShutdown() {}

}  // namespace pending
