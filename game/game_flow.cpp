/*
 * Moves the game between its screens and missions by rewriting the shared GameStateBlock, the
 * shell flags and the private gFlow. New games, starts at a wave, continued games and the demo all
 * pass through NewGameCommon and then AdvanceMission, which counts one mission further and loads
 * its level. A boss level shown to the player stops there with a briefing, and
 * MissionBriefingDismiss finishes the start. An exhausted level list ends in GameWonOrOver. The
 * continue records and the score file must be saved, reloaded and copied in the order used here,
 * because a demo overwrites the live record and gets it back from the file.
 */
#include "game/game_flow.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "audio/sound_system.h"
#include "core/random.h"
#include "core/tunables.h"
#include "display/image_slots.h"
#include "display/messages.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_objects.h"
#include "display/text_layers.h"
#include "game/autopilot.h"
#include "game/balls.h"
#include "game/capsules.h"
#include "game/frame_driver.h"
#include "game/game_flow_testing.h"
#include "game/game_state_file.h"
#include "game/game_step.h"
#include "game/hud.h"
#include "game/play_links.h"
#include "game/shell.h"
#include "game/sound_ids.h"
#include "game/state.h"
#include "game/script/actions.h"
#include "game/script/level_compiler.h"
#include "game/units/unit_table.h"
#include "platform/input.h"

const char BackgroundTable[BackgroundRows][BackgroundNameSize] = {
    "RES\\TGA\\BCKG_1.JPG", "RES\\TGA\\BCKG_2.JPG", "RES\\TGA\\BCKG_3.JPG",
    "RES\\TGA\\BCKG_4.JPG", "RES\\TGA\\BCKG_5.JPG", "RES\\TGA\\BCKG_6.JPG",
    "RES\\TGA\\BCKG_7.JPG", "RES\\TGA\\BCKG_8.JPG", "RES\\TGA\\BCKG_9.JPG",
};

namespace {

constexpr uint32_t SoundBriefing = 21;
constexpr uint32_t SoundLevelComplete = 107;
constexpr uint32_t SoundMissionComplete = 108;
constexpr uint32_t SoundYouWon = 117;
// The mission counter can run past the level list's numbering; from this value on LevelOfCounter
// wraps it.
constexpr int32_t LevelRepeatFrom = 128;
constexpr int32_t StartAtWaveTries = 256;
// Bounds the random picks in BackgroundLoad, so that a table without a usable row cannot hang the
// game.
constexpr int32_t BackgroundPicks = 256;
constexpr int32_t WaveCount = 9;
constexpr float DesignWidth = 800.0f;

// The wave buttons in design pixels; the live copy is scaled in place at
// start-up (WaveButtonsScale).
constexpr WaveButton WaveButtonsDesign[WaveButtonCount] = {
    {210, "RES\\UI\\WAVE_1.J24", 6, 58},    {211, "RES\\UI\\WAVE_2.J24", 208, 58},
    {212, "RES\\UI\\WAVE_3.J24", 410, 58},  {213, "RES\\UI\\WAVE_4.J24", 612, 58},
    {214, "RES\\UI\\WAVE_5.J24", 6, 220},   {215, "RES\\UI\\WAVE_6.J24", 208, 220},
    {216, "RES\\UI\\WAVE_7.J24", 410, 220}, {217, "RES\\UI\\WAVE_8.J24", 612, 220},
    {218, "RES\\UI\\WAVE_9.J24", 6, 382},
};
// The live copy that drawing reads. It needs WaveButtonsScale before its positions are screen
// pixels.
WaveButton gWaveButtons[WaveButtonCount] = {
    WaveButtonsDesign[0], WaveButtonsDesign[1], WaveButtonsDesign[2], WaveButtonsDesign[3], WaveButtonsDesign[4],
    WaveButtonsDesign[5], WaveButtonsDesign[6], WaveButtonsDesign[7], WaveButtonsDesign[8],
};
constexpr WaveButton SkillButtons[SkillButtonCount] = {
    {230, "RES\\UI\\MMSK_B.J24", 0, 0}, {231, "RES\\UI\\MMSK_N.J24", 0, 0},
    {232, "RES\\UI\\MMSK_E.J24", 0, 0}, {233, "RES\\UI\\MMSK_H.J24", 0, 0},
    {234, "RES\\UI\\MMSK_C.J24", 0, 0},
};

// The flow's whole private state. A running demo is marked twice, by demoUnderWay here and by
// GameScreenDemo in the game state; the flag outlasts the screen value, so a demo that has reached
// game over is still recognised as one.
GameFlowState gFlow{};

void UiSound(uint32_t slot) { SoundPlayAt(slot, UiSoundX, UiSoundY, 0.0f, 1, 0); }
void MusicOn(uint32_t slot, int32_t restart) { SoundPlayAt(slot, UiSoundX, UiSoundY, 0.0f, restart, 1); }

void FullRedraw() { RendererRequestFullRedraw(); }

// Counters below 128 are level numbers themselves; above that they cycle through 1 to 128. So 127
// gives 127, 128 gives 128 % 128 + 1 = 1, and 255 gives 128. Level 0 is never produced from a
// positive counter.
int32_t LevelOfCounter(int32_t counter) {
  return counter < LevelRepeatFrom ? counter : counter % LevelRepeatFrom + 1;
}

// Maps shield percent to a paddle level by 0.07 per point plus 0.99, cut to a whole number and
// limited to the table. Shield 0 gives 0.99, so level 0; shield 1 gives 1.06, so level 1; shield
// 50 gives 4.49, so level 4. The negated test also sends a NaN to 0 before the cast, which would
// be undefined for it.
int32_t LevelFromShield(float shield) {
  double v = double(shield) * 0.01 * 7.0 + 0.99;
  if (!(v > 0.0)) return 0;
  if (v >= PaddleLevelCount - 1) return PaddleLevelCount - 1;
  return int32_t(v);
}

// Steps 2 to 5 of the full reset: shield, paddle, weapons, position.
void ResetPaddleAndShield(GameStateBlock& g) {
  g.shield = g.Shield0;
  g.safetyBumper = 0;
  g.shakeAmplitude = 0.0f;
  g.shakePhase = 0.0f;
  RendererSetShakeY(0);

  g.paddleLevel = LevelFromShield(g.shield);
  g.magnetTime = 0;
  // Seconds to milliseconds, with 1.5 becoming 1500. The limits come before the cast because
  // converting a negative or too large double to uint32_t is undefined; a NaN fails the first test
  // and gives 0.
  double lock = double(g.StartLockTime) * 1000.0;
  g.startLockTime = lock > 0.0 ? (lock < 4294967295.0 ? uint32_t(lock) : UINT32_MAX) : 0;
  g.paddleAppearTime = PaddleAppearMs;
  AutopilotAimAt(DesignWidth * 0.5f);

  g.fireballTime = 0;
  g.reservedTimer = 0;
  g.laserShotsLeft = 0;
  g.rocketsLeft = 0;
  g.laserSalvoTimer = 0;
  g.rocketSalvoTimer = 0;
  g.leftThruster = g.rightThruster = 0;
  g.leftBrakeReserve = g.rightBrakeReserve = 0;
  g.fireHeld = 0;
  g.halfWidth = g.PaddleW21;

  const PlayPlaneRect& p = PlayPlane();
  // The paddle starts midway between the plane's two x edges. Wanted, current and previous x are
  // made equal so that the first step sees no movement left over from the last mission.
  g.wantedPaddleX = (float(p.Plane2Dx1) + float(p.Plane2Dx2)) * 0.5f;
  g.paddleY = float(g.DefPaddleY0);
  g.paddleX = g.previousPaddleX = g.wantedPaddleX;
  g.sidePanelTimer = 0;
  g.sidePanelStep = 0;
}

void ClearTitleAndBriefing() {
  MessagesHideAll();
  TextLayerClear(HudTextLayer(HudLayerTopLine));
  TextLayerClear(HudTextLayer(HudLayerFullScreen));
  TextLayerHide(HudTextLayer(HudLayerFullScreen));
}

// Step 6 of the full reset: the table emptied.
void ResetTable(GameStateBlock& g) {
  // The whole ball table is zeroed before ball 0 is set up again; the other order would wipe the
  // new ball. The callers run ResetPaddleAndShield first, so the paddle already stands at its
  // start position.
  std::memset(static_cast<void*>(g.BallTable), 0, sizeof g.BallTable);
  BallResetOnPaddle(0);
  UnitsReset(0);
  CapsulesClear(0);
  LinkEffectsClear();
  LinkProjectilesDestroyAll();
  ClearTitleAndBriefing();
}

void SkillSpeedAndReflection(GameStateBlock& g) {
  g.ReflectionRect = CurrentSkill() == SkillCrazy ? 0 : 1;
  const SkillRow& row = CurrentSkillRow();
  g.gameSpeed = g.targetSpeed = row.GameSpeedStart;
}

// The option only ever rises here, so replaying an early wave does not lock later ones again.
void RaiseHighestWave(int32_t wave) {
  if (GameShellOptionHighestWave() < wave) GameShellOptionSetHighestWave(wave);
}

// Copies progress but leaves valid and background alone. Callers decide for themselves whether the
// record may be offered as a game to continue.
void LiveRecordFromGame(const GameStateBlock& g, ContinueRecord& c) {
  c.skill = CurrentSkill();
  c.lives = g.lives;
  c.score = g.score;
  c.missionCounter = g.missionCounter;
  c.wave = g.wave;
  c.missionInWave = g.missionInWave;
}

void ShowMenuAndPresent() {
  ScreenShowPicture(GamePictureMenu);
  PresentFramesThenSleep(3, 0);
}

// The end of an attract demo, however it ends (input, time, the autopilot
// losing its last life, the level list running out): the field cleared, the
// main menu, and the score file and the game in progress as they were before
// the demo. The high-score entry never runs for the autopilot.
void DemoFinish() {
  // The score file must be read before live is copied from loaded. DemoStart saved that file
  // before the demo overwrote the live record, so the reload brings back the player's own game.
  GameStateBlock& g = GameState();
  gFlow.demoUnderWay = 0;
  GameClearField();
  ShellFlagsSetNoGameRunning(1);
  GameClearField();
  g.screen = GameScreenMainMenu;
  ShowMenuAndPresent();
  ShellFlagsSetNoGameRunning(1);
  MainMenuIdleClear();
  GameShellScoreFileLoad();
  gFlow.live = gFlow.loaded;
}

// The list ran out: the game is won (or, silently, over). Returns after the
// main menu is up.
void GameWonOrOver(GameStateBlock& g, uint32_t silent) {
  // The demo flag is read before the clean-up, and a demo leaves through DemoFinish with neither
  // the winning screens nor a high score. A silent end shows no picture, since StartFailed puts
  // the menu up for GameStartAtWave.
  if (g.screen != GameScreenGameOver) ++g.missionInWave;
  const bool demo = gFlow.demoUnderWay != 0;
  g.screen = GameScreenGameOver;
  g.lives = 0;
  ShellFlagsSetNoGameRunning(1);
  GameClearField();
  SoundStop(SoundInGameMusic);
  MusicOn(SoundMenuMusic, 1);
  if (demo) {
    DemoFinish();
    return;
  }
  if (silent == 0) {
    ++g.wave;
    RaiseHighestWave(g.wave);
    // Both records are invalidated before the high-score entry, so a game that has been won cannot
    // be continued, even when its score earns no table row.
    gFlow.live.valid = 0;
    gFlow.loaded.valid = 0;
    ScreenShowPicture(GamePictureMissionComplete);
    UiSound(SoundYouWon);
    PresentFramesThenSleep(3, 2000);
    GameEnterHighScore();
    g.screen = GameScreenMainMenu;
    g.background = 0;
    BackgroundLoad(0);
    ScreenShowPicture(GamePictureMenu);
  }
  ShellFlagsSetNoGameRunning(1);
  g.screen = GameScreenMainMenu;
}

void ShowBriefing() {
  ScreenShowPicture(GamePictureBriefing);
  HudDrawBriefing();
}

// Leaves the boss mission loaded but not begun. The level number is kept because the actions are
// reset only on dismissal. The flag is set last, after the GameClearField calls that would clear
// it.
void WaitForBriefing(int32_t level) {
  PresentFramesThenSleep(1, 0);
  gFlow.waitingLevel = level;
  gFlow.briefingUp = 1;
}

// 1 when the mission of the next level started (or waits behind its
// briefing); 0 when the level list has no next level.
int AdvanceMission(uint32_t silent) {
  GameStateBlock& g = GameState();
  g.continuedGame = 0;
  g.missionTime = 0;
  FullRedraw();
  g.freezeTime = 0;
  // Counting comes before loading, which is why GameReset leaves the counter at 0: the first
  // advance makes it 1 and loads level 1. The limit avoids signed overflow.
  if (g.missionCounter < INT32_MAX) ++g.missionCounter;
  const int32_t n = LevelOfCounter(g.missionCounter);
  UnitsReset(0);
  LinkCapsulesClearFreeze(1);
  LinkProjectilesDestroyAll();

  if (!LevelStart(n)) {
    GameWonOrOver(g, silent);
    return 0;
  }
  if (g.missionInWave < INT32_MAX) ++g.missionInWave;
  const LevelRecord& level = CurrentLevelView();
  const bool boss = level.bossLevel != 0;
  // A new wave is recognised by a change of background, not by a wave number in the level. In
  // play, going from background 2 to 3 raises the wave, grants a life and restarts the mission
  // count at 1. A background outside the table's rows never starts a wave.
  if (level.background >= 0 && level.background < BackgroundRows && level.background != g.background) {
    GameClearField();
    if (g.wave < INT32_MAX) ++g.wave;
    if (silent == 0) {
      if (g.lives < INT32_MAX) ++g.lives;
      RaiseHighestWave(g.wave);
    }
    g.missionInWave = 1;
    if (silent == 0) {
      ScreenShowPicture(GamePictureMissionComplete);
      UiSound(SoundMissionComplete);
      PresentFramesThenSleep(1, 3000);
      g.background = level.background;
      BackgroundLoad(g.background);
      if (boss) {
        ShowBriefing();
        WaitForBriefing(n);
        return 1;
      }
      ScreenShowPicture(GamePictureBackground);
    }
    // The title has to be drawn after GameBeginMission, whose table reset clears the title layer.
    GameBeginMission();
    if (silent == 0) HudDrawMissionTitle();
  } else if (boss) {
    GameClearField();
    if (silent != 0) {
      GameBeginMission();
    } else {
      ShowBriefing();
      UiSound(SoundBriefing);
      WaitForBriefing(n);
      return 1;
    }
  } else if (silent == 0) {
    // An ordinary advance within a wave skips GameBeginMission, so paddle, shield, balls and speed
    // carry over from the mission before. The counter test keeps the level-complete sound away
    // from the first mission of a game.
    HudDrawMissionTitle();
    if (g.missionCounter > 1) UiSound(SoundLevelComplete);
  }
  ActionsReset(n);
  return 1;
}

// Steps 1, 2 and 4 of a new game: the game reset for play, the tunables read
// again, the paddle reset once more with the skill's speed.
void NewGameCommon(GameStateBlock& g) {
  g.screen = GameScreenPlaying;
  GameReset();
  int x = 0, y = 0;
  CursorGetPos(&x, &y);
  CursorSetPos(x, y);
  ShellFlagsSetMenusNotLive(0);
  ShellFlagsSetNoGameRunning(0);
  g.gameOverDelay = 0;
  FullRedraw();

  // The first reset ran with the old tunables. Lives, shield and paddle sizes are taken from them,
  // so the reset is repeated once they have been read again.
  TunablesLoad();
  GameReset();

  ResetPaddleAndShield(g);
  ResetTable(g);
  // The skill is brought into range before SkillSpeedAndReflection looks up its row.
  if (CurrentSkill() < SkillBeginner || CurrentSkill() >= SkillCount) SetCurrentSkill(SkillBeginner);
  SkillSpeedAndReflection(g);
}

// Back to the main menu after a start that found no level to play.
void StartFailed() {
  GameStateBlock& g = GameState();
  GameClearField();
  g.screen = GameScreenMainMenu;
  g.lives = 0;
  g.background = 0;
  ShellFlagsSetNoGameRunning(1);
  BackgroundLoad(0);
  ScreenShowPicture(GamePictureMenu);
  MusicOn(SoundMenuMusic, 0);
  SoundStop(SoundInGameMusic);
}

// Rounds to the nearest pixel and keeps the result within int32_t. At an art scale of 1.28, 217
// becomes 277.76, plus 0.5 is 278.26, so 278. A NaN or negative product gives 0.
int32_t ScaledDesign(double v) {
  double s = v * ScreenView().artScale + 0.5;
  if (!(s > 0.0)) return 0;
  return s < 2147483647.0 ? int32_t(s) : INT32_MAX;
}

}  // namespace

const WaveButton* WaveButtonTableView() { return gWaveButtons; }
// Scales from the design table each time rather than from the live copy, so a second call does not
// scale twice. At 1.28 an x of 208 becomes 266.24 and is stored as 266.
void WaveButtonsScale(double artScale) {
  for (int i = 0; i < WaveButtonCount; ++i) {
    gWaveButtons[i] = WaveButtonsDesign[i];
    gWaveButtons[i].x = int32_t(std::trunc(double(WaveButtonsDesign[i].x) * artScale + 0.5));
    gWaveButtons[i].y = int32_t(std::trunc(double(WaveButtonsDesign[i].y) * artScale + 0.5));
  }
}
const WaveButton* SkillButtonTable() { return SkillButtons; }

const GameFlowState& GameFlowView() { return gFlow; }
GameFlowState& GameFlowStateForTest() { return gFlow; }
ContinueRecord& LiveContinue() { return gFlow.live; }
ContinueRecord& LoadedContinue() { return gFlow.loaded; }

uint32_t DemoTimeAdvance(uint32_t ms) { return gFlow.demoTime += ms; }

void GameFlowReset() { gFlow = GameFlowState{}; }

// Zero frames only sleeps and zero milliseconds only presents; callers use both forms to put a
// sound between the picture and the wait.
void PresentFramesThenSleep(int32_t frames, uint32_t sleepMs) {
  for (int32_t i = 0; i < frames; ++i) FrameDriverPresent();
  if (sleepMs > 0) FrameDriverSleep(sleepMs);
}

void GameConfigure() {
  RendererSetComposition(1);
  LfsrSeed();
  ScreenSetDesignSize(DesignWidthDefault, DesignHeightDefault);
  GameStateRegisterHooks();
}

int ScreenShowImage(const ImageBuffer& picture) {
  const ScreenDescriptor& s = ScreenView();
  // A picture of another pixel format would be copied as garbage, or read
  // past its end when its pixels are smaller than the screen's.
  if (s.background == nullptr || picture.pixels == nullptr || picture.width != s.width ||
      picture.height != s.height || picture.format != s.pixelFormat || s.bytesPerPixel <= 0 ||
      PixelFormatBytes(picture.format) != s.bytesPerPixel)
    return 0;
  FullRedraw();
  // Widened to size_t before multiplying so that the product cannot overflow an int. The single
  // copy relies on both buffers having no padding between rows.
  const size_t bytes = size_t(picture.width) * size_t(picture.height) * size_t(s.bytesPerPixel);
  std::memcpy(s.background, picture.pixels, bytes);
  // With composition on, that buffer gets the picture too; otherwise it would still hold the old
  // screen.
  if (RendererView().compositionOn != 0 && s.composition != nullptr) std::memcpy(s.composition, picture.pixels, bytes);
  return 1;
}

int ScreenShowPicture(int32_t picture) {
  if (picture < 0 || picture >= GamePictureCount) return 0;
  return ScreenShowImage(gFlow.pictures[picture]);
}

namespace {

struct PictureFile {
  const char* file;
  GamePicture picture;
};
constexpr PictureFile PictureFiles[] = {
    {"RES\\TGA\\TITLE.JPG", GamePictureTitle},      {"RES\\TGA\\FLYER.JPG", GamePictureStartup},
    {"RES\\TGA\\MENU.JPG", GamePictureMenu},        {"RES\\TGA\\MISSIONC.JPG", GamePictureMissionComplete},
    {"RES\\TGA\\MISSIONB.JPG", GamePictureBriefing}, {"RES\\TGA\\GAMEOVER.JPG", GamePictureGameOver},
};

}  // namespace

// The name must match a list entry exactly, including case. The old picture is freed before the
// new one is decoded, so a failed load loses it. The result reports loading alone: 1 even if the
// picture could not be shown.
int GamePictureLoad(const char* file, int show) {
  if (file == nullptr) return 0;
  for (const PictureFile& f : PictureFiles) {
    if (std::strcmp(f.file, file) != 0) continue;
    ImageBuffer& kept = gFlow.pictures[f.picture];
    ImageFree(&kept);
    if (!ImageLoadJpeg(&kept, file) || !ImageConvertToScreen(&kept, &ScreenView())) {
      ImageFree(&kept);
      return 0;
    }
    if (show != 0 && ScreenShowImage(kept)) PresentFramesThenSleep(1, 0);
    return 1;
  }
  return 0;
}

void ScreenShowStartupPicture() { ScreenShowPicture(GamePictureStartup); }

void GamePicturesFree() {
  for (ImageBuffer& p : gFlow.pictures) ImageFree(&p);
}

int MissionBriefingUp() { return gFlow.briefingUp != 0 ? 1 : 0; }

// Frees the old picture first, so a failure leaves no earlier background to fall back on. A number
// outside the table becomes 0, and a row without a name is replaced by random rows until a named
// one turns up. The caller's number is not changed by that pick.
int BackgroundLoad(int32_t n) {
  ImageBuffer& bg = gFlow.pictures[GamePictureBackground];
  ImageFree(&bg);
  if (n < 0 || n >= BackgroundRows) n = 0;
  for (int32_t i = 0; i < BackgroundPicks && BackgroundTable[n][0] == '\0'; ++i) n = RandomInt(BackgroundRows);
  if (!ImageLoadJpeg(&bg, BackgroundTable[n])) return 0;
  return ImageConvertToScreen(&bg, &ScreenView());
}

// The full reset: lives, score and counters as well as the table. It leaves demoUnderWay and both
// continue records alone. Mission counter and mission in wave stay at 0 for the next
// AdvanceMission to raise to 1.
int GameReset() {
  GameStateBlock& g = GameState();
  gFlow.briefingUp = 0;
  g.lives = g.NumLives0;
  g.missionCounter = 0;
  g.score = 0;
  g.wave = 1;
  g.missionInWave = 0;
  ResetPaddleAndShield(g);
  ResetTable(g);
  LevelStart(1);
  ActionsReset(1);
  return 1;
}

// The smaller reset. Lives, score, wave and mission counters survive, while shield, paddle,
// weapons, speed and table start fresh. Anything drawn in the title or briefing layers before this
// call is lost.
void GameBeginMission() {
  GameStateBlock& g = GameState();
  gFlow.briefingUp = 0;
  ResetPaddleAndShield(g);
  SkillSpeedAndReflection(g);
  ResetTable(g);
  // A new wave reached in the attract demo starts its mission in the demo:
  // turned into play, the demo would outlive its 30 s and end in a game
  // over with its score offered to the high-score table.
  if (g.screen != GameScreenDemo) g.screen = GameScreenPlaying;
  g.sidePanelTimer = 0;
  g.sidePanelStep = 0;
}

// Takes everything off the field but keeps lives, score and counters, so callers can still read
// them afterwards. It also drops a waiting briefing, which is why a briefing is put up after this
// call.
void GameClearField() {
  GameStateBlock& g = GameState();
  gFlow.briefingUp = 0;
  for (BallRecord& b : g.BallTable) b.active = 0;
  for (int32_t i = 0; i < BallCount; ++i) SpriteObjectHide(SpriteObjectAt(i));
  for (int32_t i : {20, 21, 22, 23, 30, 31, 35, 36, 37, 38, 39}) SpriteObjectHide(SpriteObjectAt(i));
  UnitsReset(1);
  CapsulesClear(0);
  LinkProjectilesClear();
  ClearTitleAndBriefing();
  LinkEffectsClear();
  BallResetOnPaddle(0);
  g.sidePanelStep = 0;
  g.shakeAmplitude = 0.0f;
  g.shakePhase = 0.0f;
  RendererSetShake(0, 0);
  HudRefresh();
}

void GameEnterHighScore() {
  // The game-over path of the step ends a demo here: the autopilot's score
  // must not reach the table, nor its end clear the saved game.
  if (gFlow.demoUnderWay != 0) {
    DemoFinish();
    return;
  }
  const int32_t score = GameState().score;
  const int32_t row = GameShellScoreTableRank(score);
  // A score that earns no row leaves here, before a dialog opens or the score file is written.
  if (row < 0 || row >= ShellScoreRows) return;
  GameShellPlayerNameRecall();
  GameShellTopDialogShow(row, score);
  GameShellPlayerNameRemember();
  GameShellScoreTableInsert(score, "");
  // Cleared before the save, because the score file stores the live record and would otherwise
  // keep a finished game as one to continue.
  gFlow.live.valid = 0;
  gFlow.loaded.valid = 0;
  GameShellScoreFileSave();
  if (row == 0 && score >= 1 && GameShellSendScoreDialogShow() == ShellDialogYes)
    GameShellScoreReportSend(score, GameShellPlayerNameCurrent());
}

void GameAdvanceMission(uint32_t silent) { AdvanceMission(silent); }

void GameNew() {
  GameStateBlock& g = GameState();
  NewGameCommon(g);
  // Set before AdvanceMission, which compares the level's background with this one: a first level
  // on background 0 then counts as mission 1 of wave 1, not as a new wave.
  g.background = 0;
  BackgroundLoad(0);
  ScreenShowPicture(GamePictureBackground);
  // True also when the mission waits behind its briefing. On failure GameWonOrOver has already put
  // the main menu up, so neither screen nor music is touched.
  if (AdvanceMission(0)) {
    g.screen = GameScreenPlaying;
    g.sidePanelTimer = 0;
    g.sidePanelStep = 0;
    SoundStop(SoundMenuMusic);
    MusicOn(SoundInGameMusic, 1);
  }
  LiveRecordFromGame(g, gFlow.live);
  gFlow.live.valid = 0;
}

// Walks the level list silently from the start instead of jumping. The wave argument counts from 0
// while g.wave counts from 1, and mission counts from 1. For wave 0 and mission 3, with the first
// levels on background 0, it stops at the third level, or sooner at a boss. A nonzero firstMission
// stops at the first level found in the wave.
int GameStartAtWave(uint32_t firstMission, int32_t wave, int32_t mission) {
  GameStateBlock& g = GameState();
  NewGameCommon(g);
  g.screen = GameScreenPlaying;
  g.sidePanelTimer = 0;
  g.sidePanelStep = 0;
  g.background = 0;
  if (wave < 0 || wave >= WaveCount) wave = 0;
  int32_t remembered = 0;
  for (int32_t i = 0; i < StartAtWaveTries; ++i) {
    // The list may end before the wave is reached; then there is nothing to
    // play, and going on would leave a frozen game behind.
    if (!AdvanceMission(1)) {
      StartFailed();
      return 0;
    }
    if (g.wave != wave + 1) continue;
    if (firstMission != 0) break;
    if (g.missionInWave == 1) remembered = CurrentLevelView().background;
    if (g.missionInWave == mission || CurrentLevelView().bossLevel != 0) break;
  }
  g.background = firstMission != 0 ? CurrentLevelView().background : remembered;
  // The silent walk loads no picture, so the background is decoded once here, and the mission is
  // begun again for the level it stopped at.
  BackgroundLoad(g.background);
  ScreenShowPicture(GamePictureBackground);
  GameBeginMission();
  HudDrawMissionTitle();
  SoundStop(SoundMenuMusic);
  MusicOn(SoundInGameMusic, 1);
  LiveRecordFromGame(g, gFlow.live);
  return 1;
}

void GameContinue() {
  GameStateBlock& g = GameState();
  gFlow.live = gFlow.loaded;
  // The stored wave counts from 1, hence the minus one. Score, lives and continuedGame must be set
  // after this call, since the start resets all three. It does not alter the loaded record, which
  // can therefore still be read below.
  if (!GameStartAtWave(0, gFlow.loaded.wave - 1, gFlow.loaded.missionInWave)) return;
  g.score = gFlow.loaded.score;
  g.lives = gFlow.loaded.lives;
  g.continuedGame = 1;
  ContinueRecord& c = gFlow.live;
  c.lives = g.lives;
  c.score = g.score;
  c.missionCounter = g.missionCounter;
  c.wave = g.wave;
  c.missionInWave = g.missionInWave;
  c.background = g.background;
  // The record becomes valid only with at least one mission and one point, so an empty game is not
  // offered for continuing.
  if (c.missionCounter >= 1 && c.score >= 1) c.valid = 1;
}

// The wave counts from 0 and the option from 1: with a highest wave of 3, waves 0, 1 and 2 are
// open. Wave 0 is open whatever the option holds.
int WaveIsUnlocked(int32_t wave) {
  if (wave == 0) return 1;
  return wave < GameShellOptionHighestWave() ? 1 : 0;
}

// Does the part of AdvanceMission that the briefing held back. The title comes last because
// GameBeginMission clears its layer.
void MissionBriefingDismiss() {
  gFlow.briefingUp = 0;
  ScreenShowPicture(GamePictureBackground);
  GameBeginMission();
  ActionsReset(gFlow.waitingLevel);
  HudDrawMissionTitle();
}

int ScreenGoMainMenu() {
  GameState().screen = GameScreenMainMenu;
  return ScreenShowPicture(GamePictureMenu);
}

// The panel is stamped before the buttons so that they lie on top of it. Its position is scaled
// here, while the wave buttons were scaled in their table; the skill buttons get no position, as
// their table holds zeros. Frame 1 marks a locked wave and frame 2 the current skill.
void WaveMenuShow() {
  ImageSlotSetPosition(WavePanelSlot, ScaledDesign(217.0), ScaledDesign(10.0));
  ImageSlotStamp(WavePanelSlot);
  const WaveButton* waves = WaveButtonTableView();
  for (int32_t i = 0; i < WaveButtonCount; ++i) {
    const WaveButton& b = waves[i];
    if (b.slot < 0 || b.slot >= ImageSlotCount) continue;
    ImageSlotSetPosition(b.slot, b.x, b.y);
    ImageSlotSetFrame(b.slot, WaveIsUnlocked(i) ? 0 : 1);
    ImageSlotStamp(b.slot);
  }
  const WaveButton* skills = SkillButtonTable();
  for (int32_t i = 0; i < SkillButtonCount; ++i) {
    const WaveButton& b = skills[i];
    if (b.slot < 0 || b.slot >= ImageSlotCount) continue;
    ImageSlotSetFrame(b.slot, i == CurrentSkill() ? 2 : 0);
    ImageSlotStamp(b.slot);
  }
}

int GameOnCommand(uint16_t command, uint32_t) {
  GameStateBlock& g = GameState();
  switch (command) {
    case GameCommandSelectWave:
      g.screen = GameScreenWaveMenu;
      ScreenShowPicture(GamePictureMenu);
      WaveMenuShow();
      ShellFlagsSetNoGameRunning(0);
      return 1;
    case GameCommandAbandonGame:
      GameShellPauseMenuClose();
      GameClearField();
      // Leaving the wave menu abandons no mission, so the game-over picture, speech and two-second
      // wait are skipped.
      if (g.screen != GameScreenWaveMenu) {
        g.screen = GameScreenGameOver;
        ShellFlagsSetNoGameRunning(1);
        GameClearField();
        ScreenShowPicture(GamePictureGameOver);
        PresentFramesThenSleep(3, 0);
        UiSound(SoundGameOverSpeech);
        PresentFramesThenSleep(0, 2000);
      }
      g.screen = GameScreenMainMenu;
      ScreenShowPicture(GamePictureMenu);
      ShellFlagsSetNoGameRunning(1);
      // Lives in the record are only lowered: with 3 recorded and 2 left it becomes 2, so
      // abandoning a game does not win back a lost life. Saving and then loading brings the loaded
      // record into line with the live one.
      if (gFlow.live.lives > g.lives) gFlow.live.lives = g.lives;
      GameShellScoreFileSave();
      GameShellScoreFileLoad();
      return 1;
    case GameCommandCycleSkill: {
      // Steps to the next skill and wraps from the last one to the beginner.
      int32_t s = CurrentSkill() + 1;
      SetCurrentSkill(s > SkillCrazy || s < SkillBeginner ? SkillBeginner : SkillLevel(s));
      FullRedraw();
      return 1;
    }
    default:
      return 0;
  }
}

// Music is chosen anew on each tick from the current state, so screen changes need not get it
// exactly right. Restart is 0 because the same request repeats constantly. An open dialog in the
// menus, or the pause menu in play, leaves the music as it is.
void GameOnTimer() {
  const ShellFlags& shell = ShellFlagsView();
  if (shell.startupPicture != 0) return;
  const GameScreen screen = GameState().screen;
  const bool dialog = GameShellModalDialogOpen() != 0;
  if (shell.noGameRunning != 0 || screen == GameScreenMainMenu || screen == GameScreenWaveMenu ||
      screen == GameScreenGameOver) {
    if (!dialog) {
      MusicOn(SoundMenuMusic, 0);
      SoundStop(SoundInGameMusic);
    }
    return;
  }
  if (shell.pauseMenu == 0) {
    MusicOn(SoundInGameMusic, 0);
    if (!dialog) SoundStop(SoundMenuMusic);
  }
}

// Saves first, because the start overwrites the live record and both ways out reload it from the
// file. Waves count from 0 here. A mission of 100 is meant to be out of reach, so that the walk
// stops at the wave's boss level. Draws without a case of their own, such as 0 or 17, keep wave 7
// and mission 100.
void DemoStart() {
  GameShellScoreFileSave();
  gFlow.demoTime = 0;
  int32_t w = 7, m = 100;
  switch (RandomInt(18)) {
    case 1: case 13: case 14: w = 6; break;
    case 2: case 15: case 16: w = 3; break;
    case 3:
      w = RandomInt(9);
      if (w == 4) w = 7;
      break;
    case 4: w = 1; m = 8; break;
    case 5: w = 2; m = 7; break;
    case 6: w = 3; m = 6; break;
    case 7: w = 4; m = 7; break;
    case 8: w = 5; m = 1; break;
    case 9: w = 6; m = 4; break;
    case 10: w = 7; m = 7; break;
    default: break;
  }
  if (!GameStartAtWave(0, w, m)) {
    // Nothing to show: undo what the start touched.
    MainMenuIdleClear();
    GameShellScoreFileLoad();
    gFlow.live = gFlow.loaded;
    return;
  }
  // Set only after the start succeeded, since GameStartAtWave sets the screen to playing and a
  // failed start must not count as a demo.
  gFlow.demoUnderWay = 1;
  GameState().screen = GameScreenDemo;
}

// Tests the screen, not demoUnderWay: a demo already in its game-over screen returns 0 here and is
// finished by GameEnterHighScore instead.
int DemoStop() {
  if (GameState().screen != GameScreenDemo) return 0;
  DemoFinish();
  return 1;
}

int GameHighScoresAllowed() { return 1; }

void GameNop() {}
void GameOverlayStub() {}

int32_t OptionsDisplayNudge() { return GameShellOptionDisplayNudge(); }
