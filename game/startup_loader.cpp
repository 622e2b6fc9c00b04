/*
 * Runs the start-up sequence through a replaceable table of calls, so each step can be swapped
 * without touching the order. GameStartupLoad passes the outcome of every required step to
 * Required, which clears the overall result on failure; outcomes of the other steps are dropped.
 * The first failure text noted is kept in the module state beside the table, so a step that knows
 * the exact file can note it before its caller adds a general name. The adapters at the top fit
 * the modules' own loaders to the table's signatures.
 */
#include "game/startup_loader.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "core/tunables.h"
#include "display/ball_sprite.h"
#include "display/camera.h"
#include "display/fonts.h"
#include "display/image_slots.h"
#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_load_passes.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"
#include "game/balls.h"
#include "game/capsules.h"
#include "game/effects.h"
#include "game/game_flow.h"
#include "game/projection.h"
#include "game/projectiles.h"
#include "game/state.h"
#include "game/script/level_compiler.h"
#include "game/tunables_list.h"
#include "game/units/unit_table.h"

namespace {

// The slot is compared unsigned, so a negative slot cast by the caller becomes a huge number and
// gives 0 instead of reaching ImageSlotLoad.
int ImageSlotLoadPlain(uint32_t slot, const char* file) {
  return slot < uint32_t(ImageSlotCount) && ImageSlotLoad(int32_t(slot), file, nullptr, 0, 0);
}
int Succeeds() { return 1; }
void Nothing() {}
int BackgroundLoadReal(int32_t index) { return BackgroundLoad(index); }

// Gives 0 without opening the file while the renderer has no colour-map table to fill.
int ColourMapLoadReal(const char* file) {
  uint8_t* table = RendererView().tables.colourMapTable;
  return table && ColourMapLoad(file, table);
}
int CameraLoadReal(const char* file) { return PlayCameraLoad(file); }
int SpriteSetLoadReal(uint32_t set, const char* file) {
  return set < uint32_t(SpriteSetSlotCount) && SpriteSetLoad(&SpriteSetTable()[set], file);
}
// Writes *missing only on failure, and only if some row is not marked loaded. The caller therefore
// starts it at null and falls back to a general name.
int SpriteListLoadReal(const char** missing) {
  const int ok = SpriteStartupListLoad();
  const SpriteListRow* rows = SpriteSetsView().list;
  for (int i = 0; !ok && i < SpriteListRowCount; ++i) {
    if (!rows[i].loaded) {
      *missing = rows[i].name;
      break;
    }
  }
  return ok;
}
// The remap switch is renderer-wide state: it is forced on for this one load and put back on
// success and failure alike, so later sprite loads keep their own setting.
int BallLoadReal(const char* file) {
  const uint32_t remap = RendererView().remapToCommonOnLoad;
  RendererSetRemapOnLoad(1);
  const int ok = SpriteSetLoadComposite(&SpriteSetTable()[0], file, nullptr, nullptr, nullptr);
  RendererSetRemapOnLoad(remap);
  return ok;
}
int UnitsInitReal() { return UnitsInit(); }
void GameResetReal() { GameReset(); }
int SequenceBufferAllocReal() { return SequenceBufferAlloc(); }
// A list that gives the first mission no level leaves nothing to play: a new
// game could only end at once and the demo never start.
int LevelScriptLoadReal() {
  if (!LevelScriptLoad()) return 0;
  if (LevelScriptsView().levelTable[1].valid) return 1;
  // Noted here, ahead of the caller's Required, so this more exact text wins. The temporary string
  // lives until the call ends, and the note copies it.
  StartupNoteMissing((std::string(StartupLevelScripts) + " (it holds no level to play)").c_str());
  return 0;
}
int TunablesRegisterAllReal() { return TunablesRegisterAll(); }

constexpr StartupLoaderCalls kDefaults = {
    Succeeds,           Nothing,          Nothing,         GamePictureLoad,         ImageSlotLoadPlain,
    Succeeds,           Succeeds,         BackgroundLoadReal, TunablesRegisterAllReal, ColourMapLoadReal,
    CameraLoadReal,     SpriteSetLoadReal, SpriteListLoadReal, BallLoadReal,          BallTextureLoad,
    Succeeds,           ProjectilesInit,  EffectsInit,     UnitsInitReal,           CapsulesInit,
    SequenceBufferAllocReal, LevelScriptLoadReal, GameResetReal,
};

struct LoaderModule {
  StartupLoaderCalls calls = kDefaults;
  std::string failure;
};
LoaderModule m;


// One required step: its result joins the conjunction; the first failure
// is named.
int Required(int ok, const char* what, int* all) {
  if (!ok) {
    StartupNoteMissing(what);
    *all = 0;
  }
  return ok;
}

// What the fonts step could not make: the first font whose file did not
// load, else the layers themselves.
const char* TextLayersFailure() {
  for (int32_t id = 0; id < FontCount; ++id)
    if (!FontAt(id)->stripPixels) return FontAt(id)->path;
  return "the text layers";
}

}  // namespace

// Replaces the whole table, so a caller changing one entry starts from a full copy; the returned
// table can be installed again to undo the change.
StartupLoaderCalls StartupLoaderSetHooks(const StartupLoaderCalls& hooks) {
  const StartupLoaderCalls previous = m.calls;
  m.calls = hooks;
  return previous;
}

void StartupLoaderReset() {
  m.calls = kDefaults;
  m.failure.clear();
}

// The pointer looks into the stored string; copy the text if it must outlast the next note, load
// or reset.
const char* StartupLoadFailure() { return m.failure.c_str(); }
void StartupNoteMissing(const char* what) {
  if (m.failure.empty() && what) m.failure = what;
}

int GameStartupLoad() {
  StartupLoaderCalls& c = m.calls;
  m.failure.clear();
  int all = 1;

  c.pictureLoad(StartupTitlePicture, 1);
  c.loadingPictureLoad();
  c.loadingPictureTick();
  c.soundInit();
  c.soundLoadAll();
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
  RendererSetScaleKeyThreshold(3);
  Required(c.ballLoad(StartupBall), StartupBall, &all);
  c.loadingPictureTick();
  // The centre follows the art scale: at 1.0 it is 47 - 1 = 46, at 1.5 it is 70.5 cut to 70, less
  // 1 = 69.
  const int32_t centre = int32_t(std::trunc(47.0 * ScreenView().artScale)) - 1;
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

  const int textLayers = c.textLayersInit();
  // The failure text is looked up only when the step failed; on success Required never reads the
  // null.
  Required(textLayers, textLayers ? nullptr : TextLayersFailure(), &all);
  Required(c.projectilesInit(), "the projectile types", &all);
  Required(c.effectsInit(), "the effect types", &all);
  Required(c.unitsInit(), "the unit types", &all);
  Required(c.capsulesInit(), "the capsule types", &all);
  Required(c.sequenceBufferAlloc(), "the sequence buffer", &all);
  Required(c.levelScriptLoad(), "the level scripts (RES\\Kestro_L.SCC and its level files)", &all);
  c.loadingPictureTick();

  const WaveButton* waves = WaveButtonTableView();
  for (int i = 0; i < WaveButtonCount; ++i) Required(c.imageSlotLoad(uint32_t(waves[i].slot), waves[i].file), waves[i].file, &all);
  WaveButtonsScale(ScreenView().artScale);
  const WaveButton* skills = SkillButtonTable();
  for (int i = 0; i < SkillButtonCount; ++i)
    Required(c.imageSlotLoad(uint32_t(skills[i].slot), skills[i].file), skills[i].file, &all);
  c.gameReset();
  return all;
}
