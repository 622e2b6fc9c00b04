#include "game/startup_loader.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "core/resfile.h"
#include "core/tunables.h"
#include "display/ball_sprite.h"
#include "display/camera.h"
#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_load_passes.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"
#include "game/balls.h"
#include "game/game_flow.h"
#include "game/projection.h"
#include "game/state.h"
#include "game/script/level_compiler.h"
#include "game/tunables_list.h"
#include "game/units/unit_table.h"

namespace {

// Stand-ins for loaders whose modules are still being written: they only
// look whether the file is there, so that a missing file still stops (or
// does not stop) the start-up as it will.
int FileOpens(const char* file) {
  ResFile f;
  if (!file || !ResFileOpen(file, "rb", &f)) return 0;
  ResFileClose(&f);
  return 1;
}
int PictureLoadStandIn(const char* file, int) { return FileOpens(file); }
int SlotLoadStandIn(uint32_t, const char* file) { return FileOpens(file); }
int Succeeds() { return 1; }
void Nothing() {}
int BackgroundLoadReal(int32_t index) { return BackgroundLoad(index); }

int ColourMapLoadReal(const char* file) {
  uint8_t* table = RendererStateGet().tables.colourMapTable;
  return table && ColourMapLoad(file, table);
}
int CameraLoadReal(const char* file) { return CameraLoad(file, &PlayCamera()); }
int SpriteSetLoadReal(uint32_t set, const char* file) {
  return set < uint32_t(SpriteSetSlotCount) && SpriteSetLoad(&SpriteSetTable()[set], file);
}
int SpriteListLoadReal(const char** missing) {
  SpriteListRow* rows = SpriteSetModuleGet().list;
  const int ok = SpriteListLoad(rows, SpriteListRowCount);
  for (int i = 0; !ok && i < SpriteListRowCount; ++i) {
    if (!rows[i].loaded) {
      *missing = rows[i].name;
      break;
    }
  }
  return ok;
}
int BallLoadReal(const char* file) {
  const uint32_t remap = Renderer().remapToCommonOnLoad;
  Renderer().remapToCommonOnLoad = 1;
  const int ok = SpriteSetLoadComposite(&SpriteSetTable()[0], file, nullptr, nullptr, nullptr);
  Renderer().remapToCommonOnLoad = remap;
  return ok;
}
int UnitsInitReal() { return UnitsInit(); }
int SequenceBufferAllocReal() { return SequenceBufferAlloc(); }
int LevelScriptLoadReal() { return LevelScriptLoad(); }
int TunablesRegisterAllReal() { return TunablesRegisterAll(); }

constexpr StartupLoaderCalls kDefaults = {
    Succeeds,           Nothing,          Nothing,         PictureLoadStandIn,      SlotLoadStandIn,
    Succeeds,           Succeeds,         BackgroundLoadReal, TunablesRegisterAllReal, ColourMapLoadReal,
    CameraLoadReal,     SpriteSetLoadReal, SpriteListLoadReal, BallLoadReal,          BallTextureLoad,
    Succeeds,           Succeeds,         Succeeds,        UnitsInitReal,           Succeeds,
    SequenceBufferAllocReal, LevelScriptLoadReal, Nothing,
};

constexpr ButtonEntry kWaveButtons[WaveButtonCount] = {
    {210, "RES\\UI\\WAVE_1.J24", 6, 58},    {211, "RES\\UI\\WAVE_2.J24", 208, 58},
    {212, "RES\\UI\\WAVE_3.J24", 410, 58},  {213, "RES\\UI\\WAVE_4.J24", 612, 58},
    {214, "RES\\UI\\WAVE_5.J24", 6, 220},   {215, "RES\\UI\\WAVE_6.J24", 208, 220},
    {216, "RES\\UI\\WAVE_7.J24", 410, 220}, {217, "RES\\UI\\WAVE_8.J24", 612, 220},
    {218, "RES\\UI\\WAVE_9.J24", 6, 382},
};
constexpr ButtonEntry kSkillButtons[SkillButtonCount] = {
    {230, "RES\\UI\\MMSK_B.J24", 0, 0}, {231, "RES\\UI\\MMSK_N.J24", 0, 0}, {232, "RES\\UI\\MMSK_E.J24", 0, 0},
    {233, "RES\\UI\\MMSK_H.J24", 0, 0}, {234, "RES\\UI\\MMSK_C.J24", 0, 0},
};

struct LoaderModule {
  StartupLoaderCalls calls = kDefaults;
  ButtonEntry waves[WaveButtonCount];
  ButtonEntry skills[SkillButtonCount];
  std::string failure;
};
LoaderModule m;

void ResetButtons() {
  for (int i = 0; i < WaveButtonCount; ++i) m.waves[i] = kWaveButtons[i];
  for (int i = 0; i < SkillButtonCount; ++i) m.skills[i] = kSkillButtons[i];
}

// One required step: its result joins the conjunction; the first failure
// is named.
int Required(int ok, const char* what, int* all) {
  if (!ok) {
    StartupNoteMissing(what);
    *all = 0;
  }
  return ok;
}

int32_t ToScreen(int32_t design) {
  return int32_t(std::trunc(double(design) * Screen().artScale + 0.5));
}

}  // namespace

StartupLoaderCalls& StartupLoader() { return m.calls; }

void StartupLoaderReset() {
  m.calls = kDefaults;
  m.failure.clear();
  ResetButtons();
}

ButtonEntry* WaveButtonTable() {
  if (!m.waves[0].file) ResetButtons();
  return m.waves;
}
ButtonEntry* SkillButtonTable() {
  if (!m.skills[0].file) ResetButtons();
  return m.skills;
}

const char* StartupLoadFailure() { return m.failure.c_str(); }
void StartupNoteMissing(const char* what) {
  if (m.failure.empty() && what) m.failure = what;
}

int GameStartupLoad() {
  StartupLoaderCalls& c = m.calls;
  m.failure.clear();
  WaveButtonTable();
  int all = 1;

  c.pictureLoad(StartupTitlePicture, 1);
  c.loadingPictureLoad();
  c.loadingPictureTick();
  if (c.soundInit()) c.soundLoadAll();
  c.loadingPictureTick();
  c.pictureLoad(StartupFlyerPicture, 0);
  c.loadingPictureTick();
  c.imageSlotLoad(253, "RES\\UI\\WAVES.J24");
  Required(c.menuInit(), "the menu pictures (RES\\UI\\MM*.J24, RES\\UI\\PM*.J24)", &all);
  for (const char* file : {"RES\\TGA\\MISSIONC.JPG", "RES\\TGA\\MENU.JPG", "RES\\TGA\\MISSIONB.JPG",
                           "RES\\TGA\\GAMEOVER.JPG"}) {
    c.pictureLoad(file, 0);
    c.loadingPictureTick();
  }
  GameState().background = 0;
  c.backgroundLoad(0);
  c.loadingPictureTick();
  c.loadingPictureTick();
  Required(c.tunablesRegisterAll(), "the tunables list", &all);
  c.colourMapLoad("RES\\TABLES\\P_FIELD.MAM");
  Required(c.cameraLoad(StartupCamera), StartupCamera, &all);
  c.spriteSetLoad(440, "RES\\ANIM\\DIGIT.IMG");
  const char* missingSet = nullptr;
  const int listOk = c.spriteListLoad(&missingSet);
  Required(listOk, missingSet ? missingSet : "the sprite list", &all);
  c.loadingPictureTick();

  SpriteScaleSetOrigin(0, 0);
  Renderer().spriteScaleKeyThreshold = 3;
  Required(c.ballLoad(StartupBall), StartupBall, &all);
  c.loadingPictureTick();
  const int32_t centre = int32_t(std::trunc(47.0 * Screen().artScale)) - 1;
  SpriteSetMeasureRadii(&SpriteSetTable()[0], centre, centre);
  // The balls roll their textures by the texture's size.
  BallTextureSetExtentReporter(BallTextureSetExtent);
  c.ballTextureLoad(0, "RES\\TGA\\BALLMAP.LSC");
  c.ballTextureLoad(1, "RES\\TGA\\BALLMAPR.LSC");
  for (int32_t i = 0; i < 16; ++i) {
    SpriteObject* o = SpriteObjectAt(i);
    SpriteObjectSetSprite(&SpriteSetTable()[0], o);
    SpriteObjectSetFrame(o, 0);
    SpriteObjectSetEffect(o, 1);
    SpriteObjectPlace(o, -3392, -3218, -15500);
  }

  Required(c.textLayersInit(), "the fonts and text layers", &all);
  Required(c.projectilesInit(), "the projectile types", &all);
  Required(c.effectsInit(), "the effect types", &all);
  Required(c.unitsInit(), "the unit types", &all);
  Required(c.capsulesInit(), "the capsule types", &all);
  Required(c.sequenceBufferAlloc(), "the sequence buffer", &all);
  Required(c.levelScriptLoad(), "the level scripts (RES\\Kestro_L.SCC and its level files)", &all);
  c.loadingPictureTick();

  for (ButtonEntry& b : m.waves) {
    if (b.slot >= 256) continue;
    Required(c.imageSlotLoad(b.slot, b.file), b.file, &all);
    b.x = ToScreen(b.x);
    b.y = ToScreen(b.y);
  }
  for (const ButtonEntry& b : m.skills) {
    if (b.slot < 256) Required(c.imageSlotLoad(b.slot, b.file), b.file, &all);
  }
  c.gameReset();
  return all;
}
