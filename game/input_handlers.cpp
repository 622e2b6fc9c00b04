/*
 * Turns mouse and key events into changes of game state that other code acts on. Presses first go
 * to the demo or the briefing, which use them up; a left press on the wave menu is then tested
 * against the buttons, and what is left goes to PlayClick. That releases balls at once but only
 * arms the salvo timers, and PaddleUpdate fires the shots when their delay has passed.
 */
#include "game/input_handlers.h"

#include "audio/sound_system.h"
#include "display/image_slots.h"
#include "display/screen.h"
#include "display/text_layers.h"
#include "game/autopilot.h"
#include "game/balls.h"
#include "game/frame_driver.h"
#include "game/game_flow.h"
#include "game/hud.h"
#include "game/shell.h"
#include "game/sound_ids.h"
#include "game/state.h"
#include "platform/input.h"
#include "platform/messages.h"

namespace {

constexpr uint32_t SoundSelect = 23;
constexpr uint32_t SoundLocked = 24;

void UiSound(uint32_t slot) { SoundPlayAt(slot, 510.0f, 500.0f, 0.0f, 1, 0); }

int32_t ToScreen(int32_t v) {
  // Design pixels to screen pixels, rounded: 100 at a scale of 1.28 gives 128. The limits are
  // tested before the cast, because converting an out-of-range double to int is undefined; the
  // negated test also sends a NaN to INT32_MIN.
  double s = double(v) * ScreenView().artScale + 0.5;
  if (!(s > -2147483648.0)) return INT32_MIN;
  return s < 2147483647.0 ? int32_t(s) : INT32_MAX;
}

bool Inside(int32_t px, int32_t py, int32_t x, int32_t y, int32_t w, int32_t h) {
  // The right and bottom edges lie outside: x 10 with width 5 takes 10 to 14. The sums are 64-bit
  // so that a large x plus w cannot overflow.
  return x <= px && int64_t(px) < int64_t(x) + w && y <= py && int64_t(py) < int64_t(y) + h;
}

// The demo ends on any button or key, and a briefing is dismissed; either
// way the event has done its work.
bool DemoOrBriefingTakes() {
  if (DemoStop()) return true;
  if (GameFlowView().briefingUp != 0) {
    MissionBriefingDismiss();
    return true;
  }
  return false;
}

// 1 when a wave button took the click.
bool WaveMenuClick(int32_t sx, int32_t sy) {
  const ImageSlot* slots = ImageSlotsView().slots;
  const WaveButton* waves = WaveButtonTableView();
  for (int32_t i = 0; i < WaveButtonCount; ++i) {
    const WaveButton& b = waves[i];
    if (b.slot < 0 || b.slot >= ImageSlotCount) continue;
    if (!Inside(sx, sy, b.x, b.y, slots[b.slot].width, slots[b.slot].height)) continue;
    // The first button starts a new game with no unlock test.
    if (i == 0) {
      UiSound(SoundSelect);
      GameState().screen = GameScreenPlaying;
      GameNew();
    } else if (WaveIsUnlocked(i)) {
      UiSound(SoundSelect);
      GameState().screen = GameScreenPlaying;
      GameStartAtWave(1, i, 0);
    } else {
      HudDrawWaveLocked();
      UiSound(SoundLocked);
    }
    // A locked wave also counts as taken, which keeps its message from being cleared below.
    return true;
  }
  const WaveButton* skills = SkillButtonTable();
  for (int32_t i = 0; i < SkillButtonCount; ++i) {
    if (skills[i].slot < 0 || skills[i].slot >= ImageSlotCount) continue;
    const ImageSlot& s = slots[skills[i].slot];
    if (!Inside(sx, sy, s.x, s.y, s.width, s.height)) continue;
    UiSound(SoundSelect);
    SetCurrentSkill(SkillLevel(i));
    ScreenShowPicture(GamePictureMenu);
    WaveMenuShow();
  }
  TextLayerClear(HudTextLayer(HudLayerFullScreen));
  TextLayerHide(HudTextLayer(HudLayerFullScreen));
  return false;
}

void PlayClick(int32_t x, int32_t y) {
  GameStateBlock& g = GameState();
  g.fireHeld = 1;
  g.mouseX = x;
  g.mouseY = y;
  // While a new paddle is still appearing, a click leaves the balls on it.
  if (g.paddleAppearTime == 0) {
    for (int32_t i = 0; i < BallCount; ++i) {
      BallRecord& b = g.BallTable[i];
      if (b.active == 0 || b.lockTime == 0) continue;
      b.lockTime = 0;
      BallLaunch(&b, b.lockOffset);
      if (i == 0) DefenderPredictBall();
    }
  }
  // Ends the start lock here, so GameUpdate does not later run the sound and release tied to its
  // expiry.
  g.startLockTime = 0;
  if (g.halfWidth < 1) return;
  // Rockets go first; lasers wait until they are used up. The value 1 starts SalvoTick counting,
  // since 0 means idle. A laser salvo already under way is not restarted.
  if (g.rocketsLeft >= 1) {
    g.rocketSalvoTimer = 1;
    UiSound(SoundRocket);
  } else if (g.laserShotsLeft >= 1 && g.laserSalvoTimer == 0) {
    g.laserSalvoTimer = 1;
    UiSound(SoundLaser);
  }
}

bool PauseAllowed() {
  const GameScreen s = GameState().screen;
  const ShellFlags& shell = ShellFlagsView();
  return shell.noGameRunning == 0 && s != GameScreenWaveMenu && s != GameScreenGameOver && shell.pauseMenu == 0;
}

void OpenPause() {
  SoundStop(SoundInGameMusic);
  GameShellPauseMenuOpen(1);
}

}  // namespace

int InputLeftDown(int32_t x, int32_t y) {
  if (DemoOrBriefingTakes()) return 0;
  if (GameState().screen == GameScreenWaveMenu && WaveMenuClick(ToScreen(x), ToScreen(y))) return 0;
  PlayClick(x, y);
  return 0;
}

int InputLeftUp(int32_t, int32_t) {
  GameState().fireHeld = 0;
  return 0;
}

int InputRightDown(int32_t x, int32_t y) {
  if (DemoOrBriefingTakes()) return 0;
  if (PauseAllowed()) OpenPause();
  GameState().mouseX = x;
  GameState().mouseY = y;
  return 0;
}

int InputRightUp(int32_t, int32_t) { return 0; }

int InputMouseMove(int32_t x, int32_t y) {
  GameState().mouseX = x;
  GameState().mouseY = y;
  MainMenuIdleClear();
  return 0;
}

int InputKeyDown(int32_t key, uint32_t) {
  if (DemoOrBriefingTakes()) return 0;
  if (key == int32_t(VK_PAUSE) && PauseAllowed()) OpenPause();
  return 0;
}

int InputIsCtrlHeld() { return KeyIsDown(VK_CONTROL) ? 1 : 0; }
