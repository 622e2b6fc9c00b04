/*
 * Carries the paddle from shield to screen. The shield gives a target level, PaddleSizeStep walks
 * paddleLevel towards it and sets halfWidth, PaddleMoveStep limits the position by that width, and
 * PaddleHitsAndCatches tests shots, units and capsules against both, which can change the shield
 * again. PaddleUpdate draws the result and runs the salvo timers that fire rockets and lasers.
 * Most state is shared with the game step, which must call size, move and hits in that order.
 */
#include "game/paddle.h"

#include <cmath>
#include <initializer_list>

#include "audio/sound_system.h"
#include "core/random.h"
#include "display/camera.h"
#include "display/screen.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"
#include "game/autopilot.h"
#include "game/balls.h"
#include "game/effects.h"
#include "game/frame_driver.h"
#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/play_links.h"
#include "game/projectiles.h"
#include "game/projection.h"
#include "game/score.h"
#include "game/sound_ids.h"
#include "game/state.h"
#include "game/tunables_list.h"
#include "game/units/unit_hits.h"
#include "game/units/unit_table.h"
#include "platform/input.h"

namespace {

constexpr uint32_t SoundCatchA = 2, SoundCatchB = 3;
constexpr uint32_t SoundPanel = 5;
constexpr uint32_t SoundAlarm = 27;
constexpr uint32_t SoundPaddleHit = 28;
constexpr uint32_t SoundMagnet = 29;
constexpr uint32_t SoundAppear = 34;
constexpr uint32_t EffectBigExplosion = 2;
constexpr uint32_t EffectSmallHit = 16;
// Milliseconds of flame: GameUpdate counts the thrusters down by the frame's time, and Flame picks
// the size from what is left.
constexpr int32_t ThrusterMax = 400;
constexpr uint32_t LevelStepMs = 50;
constexpr uint32_t SalvoDelayMs = 75;
constexpr int32_t ProjectileSlots = 100;
constexpr int32_t UnitSlots = 400;
constexpr int32_t CatchPoints = 50;
constexpr int32_t CapsuleSlots = 16;
constexpr float DesignWidth = 800.0f;

enum PaddleObject : int32_t {
  ObjPanelLeft = 20, ObjPanelRight = 21, ObjPanelCentre = 22, ObjBumper = 23,
  ObjBody = 30, ObjOverlay = 31, ObjPod = 35, ObjCannonLeft = 36, ObjCannonRight = 37,
  ObjFlameLeft = 38, ObjFlameRight = 39,
};

struct PaddleModule {
  uint32_t lastLevelStep;  // rounded clock (real ms) of the last size step
  uint32_t overlayTimer;   // ms
  int32_t overlayFrame;    // 0 or 1
};
PaddleModule gPaddle{};

void UiSound(uint32_t slot) { SoundPlayAt(slot, UiSoundX, UiSoundY, 0.0f, 1, 0); }

SpriteObject* Obj(int32_t i) { return SpriteObjectAt(i); }
SpriteSet* Set(int32_t slot) { return SpriteSetTable() + slot; }
void Show(int32_t obj, int32_t set) { SpriteObjectSetSprite(Set(set), Obj(obj)); }
void Hide(int32_t obj) { SpriteObjectHide(Obj(obj)); }

// Cuts towards zero, as in 7.99 to 7. NaN gives 0 and large values stop at the int32_t limits,
// since the plain cast is undefined for them.
int32_t TruncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

uint32_t SecondsToMs(float value) {
  // The seconds are cut to a whole number first, so 7.9 gives 7000 ms; zero and negative values
  // give 0.
  double ms = double(TruncToInt(value)) * 1000.0;
  if (!(ms > 0.0)) return 0;
  return ms < 4294967295.0 ? uint32_t(ms) : UINT32_MAX;
}

uint32_t AddMs(uint32_t a, uint32_t b) { return a > UINT32_MAX - b ? UINT32_MAX : a + b; }

int32_t HalfWidthOf(const GameStateBlock& g, int32_t level) {
  // Reads the widths as an array that starts at PaddleW20, so the per-level fields must stay
  // adjacent and in level order in GameStateBlock. The level is clamped before it is used as an
  // index.
  const int32_t* w = &g.PaddleW20;
  return w[level < 0 ? 0 : level > PaddleLevelCount - 1 ? PaddleLevelCount - 1 : level];
}

// A skill that never set how hard hits are takes the default of its kind.
float HitEnergyMult() {
  SkillRow& row = CurrentSkillRow();
  if (row.HitEnergyMult <= 0.0f) {
    SkillLevel s = CurrentSkill();
    // Stored in the skill row, so later calls find it set. On the beginner skill a shot of energy
    // 20 then costs 5 shield points.
    row.HitEnergyMult = s == SkillBeginner ? 0.25f : s == SkillNormal ? 0.5f : 1.0f;
  }
  return row.HitEnergyMult;
}

void ShakeStart(GameStateBlock& g) {
  g.shakeAmplitude = g.NudgeAmpl0;
  g.shakePhase = g.NudgePhase0;
}

void LaunchRidingBalls(GameStateBlock& g) {
  for (BallRecord& b : g.BallTable)
    if (b.active != 0 && b.lockTime > 0) {
      b.lockTime = 0;
      BallLaunch(&b, b.lockOffset);
    }
}

void UnitBlowsUp(int32_t slot, const UnitRecord& u) {
  int32_t points = 0;
  if (UnitHit(slot, -1, u.x, u.y, u.energy * 2.0f, nullptr, &points, nullptr)) ScoreAdd(points);
}

void SplitBalls(GameStateBlock& g, int32_t each) {
  // The balls are chosen before the first split, so a ball that a split adds is not split again in
  // the same pass. Balls 20 or more below the paddle line are left out.
  bool chosen[BallCount] = {};
  for (int32_t i = 0; i < BallCount; ++i)
    chosen[i] = g.BallTable[i].active != 0 && g.BallTable[i].y < g.paddleY + 20.0f;
  for (int32_t i = 0; i < BallCount; ++i)
    if (chosen[i]) BallSplit(&g.BallTable[i], each);
}

// The meaning of value depends on kind: seconds for the timed bonuses, shield points for 4, a
// speed change for 7 and 8, a count of shots for 11 and 12.
void ApplyBonus(GameStateBlock& g, int32_t kind, float value) {
  switch (kind) {
    case 0:
      if (g.lives < INT32_MAX) ++g.lives;
      break;
    case 1: SplitBalls(g, 1); break;
    case 2:
      // Replaces the time left, where freeze and magnet add to theirs. Balls riding the paddle get
      // the same time.
      g.fireballTime = SecondsToMs(value);
      for (BallRecord& b : g.BallTable)
        if (b.active != 0 && b.lockTime > 0) b.fireballTime = g.fireballTime;
      break;
    case 3: g.safetyBumper = 1; break;
    case 4: g.shield = g.shield + value > 100.0f ? 100.0f : g.shield + value; break;
    case 5: g.freezeTime = AddMs(g.freezeTime, SecondsToMs(value)); break;
    case 6:
      for (int32_t i = 0; i < UnitSlots; ++i) UnitQueueDamage(i, value, uint32_t(RandomInt(1000)));
      break;
    case 7: g.targetSpeed -= value; break;
    case 8: g.targetSpeed += value; break;
    case 9: SplitBalls(g, 8); break;
    case 10:
      UiSound(SoundMagnet);
      g.magnetTime = AddMs(g.magnetTime, SecondsToMs(value));
      break;
    case 11: g.laserShotsLeft = TruncToInt(double(value) + 0.5); break;
    case 12: g.rocketsLeft = TruncToInt(double(value) + 0.5); break;
    default: break;  // "Time Extend": the sound and the points only
  }
}

// The projectile type for the fifth of the play plane the paddle is in; -1
// beyond the plane's right edge.
int32_t WeaponType(const GameStateBlock& g, int32_t first) {
  const PlayPlaneRect& p = PlayPlane();
  // With a plane from 100 to 700 each fifth is 120 wide, so a paddle at 350 lies in the third and
  // a rocket gets type 10 + 2 = 12.
  const float w = float(p.Plane2Dx2) - float(p.Plane2Dx1);
  const float x = g.paddleX, x1 = float(p.Plane2Dx1);
  if (x < x1 + 0.2f * w) return first;
  if (x < x1 + 0.4f * w) return first + 1;
  if (x < x1 + 0.6f * w) return first + 2;
  if (x < x1 + 0.8f * w) return first + 3;
  if (x <= float(p.Plane2Dx2)) return first + 4;
  return -1;
}

void LaunchRocket(const GameStateBlock& g) {
  int32_t type = WeaponType(g, 10);
  if (type >= 0) ProjectileSpawn(type, g.paddleX, g.paddleY, g.paddleX, float(PlayPlane().Plane2Dy1), 0, 0);
}

void FireLasers(const GameStateBlock& g) {
  int32_t type = WeaponType(g, 15);
  if (type < 0) return;
  const float top = float(PlayPlane().Plane2Dy1);
  ProjectileSpawn(type, g.paddleX - 25.0f, g.paddleY, g.paddleX - 25.0f, top, 0, 0);
  ProjectileSpawn(type, g.paddleX + 25.0f, g.paddleY, g.paddleX + 25.0f, top, 0, 0);
}

// Runs a salvo timer; fires when it passes the delay. The flame frame offset.
int32_t SalvoTick(uint32_t* timer, uint32_t ms, bool* fired) {
  *fired = false;
  if (*timer == 0) return 0;
  *timer = AddMs(*timer, ms);
  if (*timer > SalvoDelayMs) {
    *timer = 0;
    *fired = true;
    return 0;
  }
  // A click sets the timer to 1. In 16 ms frames it then runs 17, 33, 49, 65, which gives offsets
  // 1, 2, 2, 1, and 81 passes the delay and fires.
  return *timer > 50 ? 1 : *timer > 25 ? 2 : 1;
}

void PlaceAt(int32_t obj, int32_t x, int32_t y, int32_t layer) { SpriteObjectPlace(Obj(obj), x, y, layer); }

void ProjectPaddle(GameStateBlock& g) {
  WorldPoint w = PlayfieldToWorld(g.paddleX, g.paddleY, 0.0f);
  CameraProjectPoint(w, PlayCameraView(), &g.paddleScreenX, &g.paddleScreenY, &g.paddleDepth);
}

void Flame(int32_t obj, int32_t thruster, int32_t x, int32_t y, int32_t layer) {
  if (thruster <= 0) {
    Hide(obj);
    return;
  }
  PlaceAt(obj, x, y, layer);
  // More time left gives a bigger flame, flickering with overlayFrame: 250 ms picks frame 5 or 6,
  // 50 ms frame 1 or 2.
  int32_t add = thruster > 300 ? 7 : thruster > 200 ? 5 : thruster > 100 ? 3 : 1;
  SpriteObjectSetFrame(Obj(obj), gPaddle.overlayFrame + add);
}

}  // namespace

void PaddleReset() { gPaddle = PaddleModule{}; }

int32_t PaddleShieldLevel(float shield) {
  if (!(shield > 0.1f)) return 0;
  // A shield of 100 gives 7.99 and so level 7, 50 gives 4.49 and level 4, and 1 still gives 1.06
  // and level 1, so the paddle goes only when the shield is almost used up.
  return TruncToInt(double(shield) * 0.01 * 7.0 + 0.99);
}

void PaddleSizeStep() {
  GameStateBlock& g = GameState();
  const int32_t target = PaddleShieldLevel(g.shield);
  if (g.paddleLevel < 0) g.paddleLevel = 0;
  if (g.paddleLevel > PaddleLevelCount - 1) g.paddleLevel = PaddleLevelCount - 1;
  // One level at a time, more than 50 ms apart, so the paddle grows or shrinks in steps after a
  // change in shield.
  if (g.clockNowRounded - gPaddle.lastLevelStep > LevelStepMs) {
    gPaddle.lastLevelStep = g.clockNowRounded;
    if (g.paddleLevel < target)
      ++g.paddleLevel;
    else if (g.paddleLevel > target)
      --g.paddleLevel;
  }
  if (g.paddleLevel > PaddleLevelCount - 1) g.paddleLevel = PaddleLevelCount - 1;
  // With no paddle left there is nothing to ride on, so held balls are let go.
  if (g.paddleLevel == 0) LaunchRidingBalls(g);
  g.halfWidth = HalfWidthOf(g, g.paddleLevel);
}

void PaddleMoveStep() {
  GameStateBlock& g = GameState();
  const bool demo = g.screen == GameScreenDemo;
  int cx = 0, cy = 0;
  CursorGetPos(&cx, &cy);
  const double inverse = ScreenView().artScaleInverse;
  g.mouseX = TruncToInt(double(cx) * inverse + 0.5);
  g.mouseY = TruncToInt(double(cy) * inverse + 0.5);
  // The autopilot takes the place of the mouse here, so the demo runs through the same limits and
  // thrusters as a player, at a quarter of the speed.
  if (demo) g.mouseX = TruncToInt(double(AutopilotView().aim) + double(AutopilotView().jitter) + 0.5);

  g.previousPaddleX = g.paddleX;
  const PlayPlaneRect& p = PlayPlane();
  const float x1 = float(p.Plane2Dx1), x2 = float(p.Plane2Dx2);
  g.cursorFraction = float(g.mouseX) / DesignWidth;
  float wanted = x1 + (x2 - x1) * g.cursorFraction;
  const float hw = float(g.halfWidth), border = float(g.PaddleWBorder);
  // The border lets the paddle's ends pass the plane's edge: with x1 100, half width 50 and border
  // 10 the centre stops at 140. The last two limits keep the centre itself on the plane.
  if (wanted < x1 + hw - border) wanted = x1 + hw - border;
  if (wanted > x2 - hw + border) wanted = x2 - hw + border;
  if (wanted < x1) wanted = x1;
  if (wanted > x2) wanted = x2;
  g.wantedPaddleX = wanted;

  // Real time, so the paddle's speed does not follow the game speed.
  float step = g.PaddleSpeed * g.realFrameSeconds;
  if (demo) step *= 0.25f;
  const float distance = std::fabs(g.paddleX - wanted);
  if (distance < step) {
    // The paddle arrives this frame, so the braking saved up on the way is spent once on the
    // opposite thruster. It waits until the driving flame is below the reserve: after a full run
    // right and a 16 ms countdown, the left one is at 384, below 400, and the right one fires.
    if (g.rightBrakeReserve > 0 && g.leftThruster < g.rightBrakeReserve) {
      int32_t t = g.rightThruster + g.rightBrakeReserve;
      g.rightThruster = t > ThrusterMax ? ThrusterMax : t;
      g.rightBrakeReserve = 0;
    }
    if (g.leftBrakeReserve > 0 && g.rightThruster < g.leftBrakeReserve) {
      int32_t t = g.leftThruster + g.leftBrakeReserve;
      g.leftThruster = t > ThrusterMax ? ThrusterMax : t;
      g.leftBrakeReserve = 0;
    }
    // A small move adds 100 ms of flame and the same braking; a move of a hundredth of a step or
    // less adds neither.
    if (distance > step * 0.01f) {
      if (g.paddleX < wanted) {
        if (g.leftThruster < 300) {
          g.leftThruster += 100;
          g.rightBrakeReserve += 100;
        }
      } else if (g.rightThruster < 300) {
        g.rightThruster += 100;
        g.leftBrakeReserve += 100;
      }
    }
    g.paddleX = wanted;
  } else if (g.paddleX < wanted) {
    g.paddleX = g.paddleX + step > wanted ? wanted : g.paddleX + step;
    g.leftThruster = ThrusterMax;
    g.rightBrakeReserve = ThrusterMax;
  } else {
    g.paddleX = g.paddleX - step < wanted ? wanted : g.paddleX - step;
    g.rightThruster = ThrusterMax;
    g.leftBrakeReserve = ThrusterMax;
  }
}

void PaddleHitsAndCatches() {
  GameStateBlock& g = GameState();
  if (g.halfWidth <= 0) return;
  const float hw = float(g.halfWidth);

  for (int32_t i = 0; i < ProjectileSlots; ++i) {
    float x = 0.0f, y = 0.0f, energy = 0.0f;
    if (!LinkHostileShotAt(i, &x, &y, &energy)) continue;
    // y grows downwards, so the box runs from the paddle line to 60 below it and 20 past each end.
    if (y < g.paddleY || y > g.paddleY + 60.0f || x < g.paddleX - hw - 20.0f || x > g.paddleX + hw + 20.0f)
      continue;
    // The level that the shot's full energy would leave, before the skill's multiplier, picks the
    // effect and the alarm: shield 50 less 20 gives 3.09, so a small effect with the alarm.
    const int32_t predicted = TruncToInt((double(g.shield) - double(energy)) * 0.01 * 7.0 + 0.99);
    EffectSpawn(predicted <= 0 ? EffectBigExplosion : EffectSmallHit, x, y, 0.0f, 0, 0, -1, 0);
    LinkProjectileDestroy(i, 0);
    g.shield -= energy * HitEnergyMult();
    UiSound(SoundPaddleHit);
    if (predicted <= 3) SoundPlayAt(SoundAlarm, UiSoundX, float(SoundTunablesView().fieldHeight), 0.0f, 1, 0);
    ShakeStart(g);
    if (g.shield <= 0.0f) g.shield = 0.0f;
  }

  const UnitRecord* units = UnitTableView().units;
  const float r = g.BallRadius0;
  for (int32_t i = 0; i < UnitSlots; ++i) {
    const UnitRecord& u = units[i];
    if (u.active == 0 || u.state == UnitRemoved) continue;
    const float ux = u.x + u.flyInX, uy = u.y + u.flyInY;
    if (g.paddleY + g.KamikazeExplodeDY <= uy && uy <= g.paddleY + 10.0f * r && g.paddleX - hw - r <= ux &&
        ux <= g.paddleX + hw + r) {
      UnitBlowsUp(i, u);
      g.shield -= g.KamikazePower * HitEnergyMult();
      UiSound(SoundPaddleHit);
      if (g.shield < 30.0f) UiSound(SoundAlarm);
      ShakeStart(g);
      if (g.shield <= 0.0f) g.shield = 0.0f;
    } else if (g.KamikazeSelfExplode != 0 && uy > g.KamikazeSelfExplodeY) {
      // Past the line the unit goes off without touching the shield.
      UnitBlowsUp(i, u);
    }
  }

  const float catchY = g.paddleLevel > 3 ? g.paddleY - r : g.paddleY;
  int32_t kind = 0;
  float value = 0.0f;
  // Each catch takes one of the 16 capsules, so no more catches can follow.
  for (int32_t n = 0; n < CapsuleSlots && LinkCapsuleCatch(g.paddleX, catchY, hw, 10.0f * r, &kind, &value); ++n) {
    UiSound(RandomInt(2) == 0 ? SoundCatchA : SoundCatchB);
    ScoreAdd(CatchPoints);
    // A bonus may change the shield, but hw stays as it was for this frame; the width follows in
    // PaddleSizeStep.
    ApplyBonus(g, kind, value);
  }
}

void PaddleAbsentSelfExplode() {
  GameStateBlock& g = GameState();
  if (g.KamikazeSelfExplode == 0) return;
  const UnitRecord* units = UnitTableView().units;
  for (int32_t i = 0; i < UnitSlots; ++i) {
    const UnitRecord& u = units[i];
    if (u.active == 0 || u.state == UnitRemoved) continue;
    if (u.y + u.flyInY > g.KamikazeSelfExplodeY) UnitBlowsUp(i, u);
  }
}

// Besides drawing, this advances the panels, the appear time and the salvo timers. Salvos stand
// still while the paddle is gone or still appearing, because the function returns before reaching
// them.
void PaddleUpdate() {
  GameStateBlock& g = GameState();
  if (g.screen == GameScreenWaveMenu || g.screen == GameScreenGameOver || ShellFlagsView().noGameRunning != 0 ||
      GameFlowView().briefingUp != 0)
    return;
  const uint32_t ms = g.gameFrameWholeMs;

  Show(ObjPanelLeft, PaddleSetPanelLeft);
  Show(ObjPanelRight, PaddleSetPanelRight);
  Show(ObjPanelCentre, PaddleSetPanelCentre);
  PlaceAt(ObjPanelLeft, 0, 0, 1);
  PlaceAt(ObjPanelRight, int32_t(DesignWidth) - 143, 0, 1);
  PlaceAt(ObjPanelCentre, 0, 0, 32766);
  SpriteObjectSetFrame(Obj(ObjPanelLeft), g.sidePanelStep);
  SpriteObjectSetFrame(Obj(ObjPanelRight), g.sidePanelStep);

  Show(ObjBumper, PaddleSetBumper);
  if (g.safetyBumper != 0) {
    PlaceAt(ObjBumper, 0, g.SafetyDY, g.SafetyZ);
    SpriteObjectSetFrame(Obj(ObjBumper), int32_t((g.clockNowRounded / 30) % 3));
  } else {
    Hide(ObjBumper);
  }

  // The panels slide in over four steps of just over 50 ms; the HUD prints its panel text once
  // step 4 is reached.
  if (g.sidePanelStep < 4) {
    g.sidePanelTimer = AddMs(g.sidePanelTimer, ms);
    if (g.sidePanelTimer > 50) {
      g.sidePanelTimer = 0;
      ++g.sidePanelStep;
      if (g.sidePanelStep == 1) UiSound(SoundPanel);
    }
  }

  auto hideParts = [] {
    for (int32_t o : {ObjOverlay, ObjPod, ObjCannonLeft, ObjCannonRight, ObjFlameLeft, ObjFlameRight}) Hide(o);
  };
  if (g.paddleLevel <= 0) {
    Hide(ObjBody);
    hideParts();
    return;
  }
  if (g.paddleAppearTime > 0) {
    if (uint32_t(g.paddleAppearTime) > ms) {
      g.paddleAppearTime -= int32_t(ms);
    } else {
      g.paddleAppearTime = 0;
      // The new paddle starts at the smallest size and grows to its shield's level through
      // PaddleSizeStep.
      g.paddleLevel = 1;
      SoundPlayAt(SoundAppear, g.paddleX, g.paddleY, 0.0f, 1, 0);
    }
  }
  if (g.paddleAppearTime > 0) {
    Show(ObjBody, PaddleSetAppear);
    // Multiplied before dividing to keep the integer steps: 300 ms left gives frame 0, 150 gives
    // 6, 1 gives 11.
    SpriteObjectSetFrame(Obj(ObjBody), (PaddleAppearMs - g.paddleAppearTime) * 12 / PaddleAppearMs);
    hideParts();
    ProjectPaddle(g);
    PlaceAt(ObjBody, g.paddleScreenX + g.PaddleDX, g.paddleScreenY + g.PaddleDY, g.paddleDepth + g.PaddleDZ);
    return;
  }

  Show(ObjBody, PaddleSetWhole);
  SpriteObjectSetFrame(Obj(ObjBody), 0);
  Show(ObjOverlay, g.fireballTime > 0                            ? PaddleSetOrange
                   : g.magnetTime > 0 || g.startLockTime > 0 ? PaddleSetBlue
                                                             : PaddleSetGreen);
  ProjectPaddle(g);
  const int32_t sx = g.paddleScreenX + g.PaddleDX, sy = g.paddleScreenY + g.PaddleDY;
  const int32_t layer = g.paddleDepth + g.PaddleDZ;
  PlaceAt(ObjBody, sx, sy, layer);
  PlaceAt(ObjOverlay, sx + 10, sy, layer + 1);

  gPaddle.overlayTimer = AddMs(gPaddle.overlayTimer, ms);
  if (int64_t(gPaddle.overlayTimer) > int64_t(g.PaddleAnimDelay)) {
    gPaddle.overlayTimer = 0;
    gPaddle.overlayFrame ^= 1;
  }
  // Two frames per level: level 3 uses 5 and 6, level 7 uses 13 and 14.
  SpriteObjectSetFrame(Obj(ObjOverlay), (g.paddleLevel - 1) * 2 + gPaddle.overlayFrame + 1);

  Show(ObjFlameLeft, PaddleSetFlameLeft);
  Show(ObjFlameRight, PaddleSetFlameRight);
  Flame(ObjFlameLeft, g.leftThruster, sx + 52, sy + 54, layer + 1);
  Flame(ObjFlameRight, g.rightThruster, sx + 137, sy + 54, layer + 1);

  if (g.rocketsLeft > 0) {
    const int32_t n = g.rocketsLeft;
    bool fired = false;
    int32_t f = SalvoTick(&g.rocketSalvoTimer, ms, &fired);
    if (fired) {
      --g.rocketsLeft;
      LaunchRocket(g);
    }
    Show(ObjPod, PaddleSetRocket);
    PlaceAt(ObjPod, sx + 90, sy + 38, layer + 1);
    // Each load has a block of four frame numbers, to which SalvoTick's 0 to 2 is added; six
    // rockets or more look alike.
    const int32_t base = n >= 6 ? 1 : n == 5 ? 5 : n == 4 ? 9 : n == 3 ? 13 : n == 2 ? 17 : 21;
    SpriteObjectSetFrame(Obj(ObjPod), f + base);
  } else {
    Hide(ObjPod);
  }

  if (g.laserShotsLeft > 0) {
    bool fired = false;
    int32_t f = SalvoTick(&g.laserSalvoTimer, ms, &fired);
    if (fired) {
      --g.laserShotsLeft;
      FireLasers(g);
    }
    Show(ObjCannonLeft, PaddleSetCannonLeft);
    Show(ObjCannonRight, PaddleSetCannonRight);
    PlaceAt(ObjCannonLeft, sx + 76, sy + 42, layer + 1);
    PlaceAt(ObjCannonRight, sx + 125, sy + 42, layer + 1);
    // Frame 3 at rest, 4 and 5 while the salvo runs.
    SpriteObjectSetFrame(Obj(ObjCannonLeft), f + 3);
    SpriteObjectSetFrame(Obj(ObjCannonRight), f + 3);
  } else {
    Hide(ObjCannonLeft);
    Hide(ObjCannonRight);
  }
}
