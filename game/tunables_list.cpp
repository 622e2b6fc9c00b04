/*
 * Ties named tunables to the variables that the game reads while it runs. TunablesRegisterAll
 * hands over a name, an address and, for numbers, a lower and upper bound for fields of the game
 * state block, the play plane and the hue values kept here in gValues. The sound system registers
 * its own values first, and the skill rows come last, their names built in a loop. MakeInitial
 * supplies the hue values both at program start and on a reset through TunableValuesInit, while
 * readers elsewhere see them through HueTunablesView.
 */
#include "game/tunables_list.h"

#include "core/tunables.h"
#include "game/state.h"

namespace {

struct TunableValues {
  HueTunables hue;
};

// The one source of the built-in hue values, so the start-up state and a later reset cannot drift
// apart. The braces follow the field order of HueTunables: four record words of 20 each, then a
// hit amplitude of 60, a hit speed of 150 and a move speed of 800.
TunableValues MakeInitial() {
  TunableValues v{};
  v.hue = HueTunables{{20.0f, 20.0f, 20.0f, 20.0f}, {60.0f, 150.0f, 800.0f}};
  return v;
}

// Addresses inside this object are passed to the registrations, so it has to stay a single object
// with static lifetime.
TunableValues gValues = MakeInitial();

}  // namespace

// Gives a reference to the live values, not a snapshot. UnitsHueFlash reads hitImpulse through it
// at each flash, so a changed value counts from the next explosion on.
const HueTunables& HueTunablesView() { return gValues.hue; }

// Assigns into the existing gValues, so addresses registered earlier still point at the live
// values. Hue values tuned before this call are lost, so call it before tuning is applied, not
// after.
void TunableValuesInit() {
  gValues = MakeInitial();
  SoundTunablesInit();
}

int TunablesRegisterAll() {
  GameStateBlock& g = GameState();
  PlayPlaneRect& plane = PlayPlane();
  HueTunables& hue = gValues.hue;

  SoundTunablesRegister();
  // The 88 calls from here to the hue values make one registration each, and every skill row adds
  // nine more. Adding or dropping one changes the total that TunableRegistrationCount states in
  // the header.
  TunableAddInt("NumLives0", &g.NumLives0, 1, 50);
  TunableAddInt("MaxBalls0", &g.MaxBalls0, 1, 50);
  TunableAddInt("AITime0", &g.AITime0, 1, 100000);
  TunableAddInt("PongShotTime", &g.PongShotTime, 20, 1000000);
  TunableAddInt("AIMoveStepDX", &g.AIMoveStepDX, 1, 200);
  TunableAddInt("StartLockTime", &g.StartLockTime, 1, 1000);
  TunableAddFloat("Shield0", &g.Shield0, 1.0f, 100.0f);
  TunableAddFloat("NudgeAmpl0", &g.NudgeAmpl0, 0.0f, 100.0f);
  TunableAddFloat("NudgeAmplK", &g.NudgeAmplK, -10.0f, 10.0f);
  TunableAddFloat("NudgePhaseSpeed", &g.NudgePhaseSpeed, 0.0f, 1000.0f);
  // The phase bounds are one full turn in radians in either direction.
  TunableAddFloat("NudgePhase0", &g.NudgePhase0, -6.2831855f, 6.2831855f);
  TunableAddFloat("NudgePhaseAdd", &g.NudgePhaseAdd, -6.2831855f, 6.2831855f);
  TunableAddFloat("NudgeAmplDecay", &g.NudgeAmplDecay, 0.0f, 1000.0f);
  TunableAddFloat("KamikazePower", &g.KamikazePower, 0.0f, 200.0f);
  TunableAddBool("KamikazeSelfExplode", &g.KamikazeSelfExplode);
  TunableAddFloat("KamikazeExplodeDY", &g.KamikazeExplodeDY, -500.0f, 1000000.0f);
  TunableAddFloat("KamikazeSelfExplodeY", &g.KamikazeSelfExplodeY, 0.0f, 1000000.0f);
  TunableAddInt("PaddleW20", &g.PaddleW20, -1, 200);
  TunableAddInt("PaddleW21", &g.PaddleW21, -1, 200);
  TunableAddInt("PaddleW22", &g.PaddleW22, -1, 200);
  TunableAddInt("PaddleW23", &g.PaddleW23, -1, 200);
  TunableAddInt("PaddleW24", &g.PaddleW24, -1, 200);
  TunableAddInt("PaddleW25", &g.PaddleW25, -1, 200);
  TunableAddInt("PaddleW26", &g.PaddleW26, -1, 200);
  TunableAddInt("PaddleWBorder", &g.PaddleWBorder, 0, 100);
  TunableAddBool("ReflectionRect", &g.ReflectionRect);
  // UnitHit multiplies damage by this factor. With bounds of 0.01 and 1 it can weaken a hit but
  // not cancel it, whereas the three factors after it may go down to 0 and then block the damage
  // entirely. The spelling is part of the registered name.
  TunableAddFloat("OneSideEnegyFactor", &g.OneSideEnegyFactor, 0.01f, 1.0f);
  TunableAddFloat("DragonHeadTailAliveEnegyFactor", &g.DragonHeadTailAliveEnegyFactor, 0.0f, 1.0f);
  TunableAddFloat("DragonTailTailAliveEnegyFactor", &g.DragonTailTailAliveEnegyFactor, 0.0f, 1.0f);
  TunableAddFloat("StartLevelEnegyFactor", &g.StartLevelEnegyFactor, 0.0f, 1.0f);
  TunableAddFloat("BombHitEnergy", &g.BombHitEnergy, 0.0f, 1000.0f);
  TunableAddFloat("BombHitRadius", &g.BombHitRadius, 0.01f, 2000.0f);
  TunableAddFloat("BombHitDelayK", &g.BombHitDelayK, 0.0f, 100.0f);
  TunableAddFloat("RocketHitEnergy", &g.RocketHitEnergy, 0.0f, 1000.0f);
  TunableAddFloat("RocketHitRadius", &g.RocketHitRadius, 0.01f, 2000.0f);
  TunableAddFloat("RocketHitDelayK", &g.RocketHitDelayK, 0.0f, 100.0f);
  // An energy of 0 switches the shooter blast off, because UnitsShooterBlast returns at once
  // unless the value is above 0.
  TunableAddFloat("ShooterHitEnergy", &g.ShooterHitEnergy, 0.0f, 1000.0f);
  TunableAddFloat("ShooterHitRadius", &g.ShooterHitRadius, 0.01f, 2000.0f);
  TunableAddFloat("BrickShapeXYK", &g.BrickShapeXYK, 0.001f, 1000.0f);
  TunableAddFloat("BrickCornerRelMin", &g.BrickCornerRelMin, 0.0f, 2.0f);
  TunableAddInt("DefPaddleY0", &g.DefPaddleY0, -5000, 5000);
  TunableAddInt("SafetyY0", &g.SafetyY0, -5000, 5000);
  TunableAddInt("SafetyDY", &g.SafetyDY, -5000, 5000);
  TunableAddInt("SafetyZ", &g.SafetyZ, -5000, 100000);
  TunableAddFloat("CameraXCFake", &g.CameraXCFake, -100.0f, 100.0f);
  TunableAddFloat("PlaneXCFake", &g.PlaneXCFake, -100.0f, 100.0f);
  TunableAddInt("BallLockDY", &g.BallLockDY, -200, 200);
  TunableAddInt("PaddleDX", &g.PaddleDX, -400, 400);
  TunableAddInt("PaddleDY", &g.PaddleDY, -400, 400);
  TunableAddInt("PaddleDZ", &g.PaddleDZ, -10000, 10000);
  TunableAddInt("PaddleAnimDelay", &g.PaddleAnimDelay, 1, 500);
  TunableAddFloat("PaddleSpeed", &g.PaddleSpeed, 5.0f, 100000.0f);
  TunableAddFloat("BallSpeedFakeK", &g.BallSpeedFakeK, 0.0f, 10.0f);
  TunableAddInt("Plane2Dx1", &plane.Plane2Dx1, -5000, 5000);
  TunableAddInt("Plane2Dy1", &plane.Plane2Dy1, -5000, 5000);
  TunableAddInt("Plane2Dx2", &plane.Plane2Dx2, -5000, 5000);
  TunableAddInt("Plane2Dy2", &plane.Plane2Dy2, -5000, 5000);
  TunableAddFloat("MaxBallSpeed", &g.MaxBallSpeed, 1.0f, 100000.0f);
  // Bounds of 1 and up here, and of 1 and down for the minimum, keep MaxBallSpeed inside the speed
  // window of ApplySpeedFactor. With 500, 1.5 and 0.5 the window runs from 250 to 750.
  TunableAddFloat("MaxBallSpeedGrowKMax", &g.MaxBallSpeedGrowKMax, 1.0f, 2.5f);
  TunableAddFloat("MaxBallSpeedGrowKMin", &g.MaxBallSpeedGrowKMin, 0.1f, 1.0f);
  TunableAddFloat("BallRandomReflK", &g.BallRandomReflK, 0.0f, 0.1f);
  TunableAddFloat("PaddleRandomStart", &g.PaddleRandomStart, 0.0f, 0.999f);
  TunableAddFloat("MinBallSpeedX", &g.MinBallSpeedX, 0.0f, 1000.0f);
  TunableAddFloat("MinBallSpeedY", &g.MinBallSpeedY, 0.0f, 1000.0f);
  TunableAddFloat("BallSpeedXAdd", &g.BallSpeedXAdd, 0.0f, 100.0f);
  TunableAddFloat("BallSpeedYAdd", &g.BallSpeedYAdd, 0.0f, 100.0f);
  TunableAddFloat("BallRotSpeedDecay", &g.BallRotSpeedDecay, 0.0f, 1000.0f);
  TunableAddFloat("BallRotSpeedDecayWall", &g.BallRotSpeedDecayWall, 0.0f, 1.0f);
  TunableAddFloat("BallRotSpeedDecayPaddle", &g.BallRotSpeedDecayPaddle, 0.0f, 1.0f);
  TunableAddFloat("BallRotSpeedDecayTarget", &g.BallRotSpeedDecayTarget, 0.0f, 1.0f);
  TunableAddFloat("BallRotSpeedFactorX", &g.BallRotSpeedFactorX, -1000.0f, 1000.0f);
  TunableAddFloat("BallRotSpeedFactorY", &g.BallRotSpeedFactorY, -1000.0f, 1000.0f);
  TunableAddFloat("BallRotSpeedFactorZ", &g.BallRotSpeedFactorZ, -1000.0f, 1000.0f);
  TunableAddFloat("BallDXAdAngleK", &g.BallDXAdAngleK, -10.0f, 10.0f);
  TunableAddFloat("BallDYAdAngleK", &g.BallDYAdAngleK, -10.0f, 10.0f);
  TunableAddFloat("BallDZAdAngleK", &g.BallDZAdAngleK, -10.0f, 10.0f);
  TunableAddFloat("BallSplitRandK", &g.BallSplitRandK, 0.0f, 1.0f);
  TunableAddFloat("BallRadius0", &g.BallRadius0, 0.001f, 100.0f);
  TunableAddFloat("BoundKX", &g.BoundKX, 0.001f, 10.0f);
  TunableAddFloat("BoundKY", &g.BoundKY, 0.001f, 10.0f);
  TunableAddFloat("MinBoundKY", &g.MinBoundKY, 0.001f, 10.0f);
  // The record words are registered in the order 1, 2, 3, 0, which differs from their storage
  // order. The index decides which word a name controls, so keep each pair together.
  TunableAddFloat("DefHueDataSpeedMin", &hue.defaultRecord[1], 0.0f, 1000.0f);
  TunableAddFloat("DefHueDataAmplDecay", &hue.defaultRecord[2], 0.0f, 1000.0f);
  TunableAddFloat("DefHueDataSpeedDecay", &hue.defaultRecord[3], 0.0f, 1000.0f);
  TunableAddFloat("DefHueDataAmplMin", &hue.defaultRecord[0], 0.0f, 1000.0f);
  TunableAddFloat("DefHueHitAmpl", &hue.hitImpulse[0], 0.0f, 1000.0f);
  TunableAddFloat("DefHueHitSpeed", &hue.hitImpulse[1], -1000.0f, 1000.0f);
  TunableAddFloat("DefHueHitMoveSpeed", &hue.hitImpulse[2], 0.0f, 1000.0f);

  // The five skill rows, each under its row's digit, row 0 first.
  static const char* const kRowNames[9] = {
      "GameSpeedMin", "GameSpeedNorm", "GameSpeedMax", "GameSpeedStart", "GameSpeedGrow",
      "GameSpeedGrowFast", "BonusProbMult", "ScoreMult", "HitEnergyMult"};
  // Names, minima, maxima and the pointer array below share the index k, so a new column has to go
  // into the same place in all four.
  static const float kRowMin[9] = {0, 0, 0, 0, 0, 0, 0.001f, 1, 0.001f};
  static const float kRowMax[9] = {100, 100, 100, 100, 1, 10, 10, 10, 2};
  for (int s = 0; s < SkillCount; ++s) {
    SkillRow& row = g.skillRows[s];
    // The null entry at index 7 marks ScoreMult, which is an integer and therefore takes the
    // TunableAddInt branch with its bounds cast from float.
    float* floats[9] = {&row.GameSpeedMin, &row.GameSpeedNorm, &row.GameSpeedMax,
                        &row.GameSpeedStart, &row.GameSpeedGrow, &row.GameSpeedGrowFast,
                        &row.BonusProbMult, nullptr, &row.HitEnergyMult};
    for (int k = 0; k < 9; ++k) {
      // The longest name, GameSpeedGrowFast, has 17 characters, so with digit and terminator it
      // needs 19 of the 32. The buffer lasts for one pass of the loop only.
      char name[32];
      int n = 0;
      for (const char* c = kRowNames[k]; *c; ++c) name[n++] = *c;
      // A single character holds the row number, which works for rows 0 to 9. Row 2 turns
      // GameSpeedMin into GameSpeedMin2.
      name[n++] = char('0' + s);
      name[n] = 0;
      if (floats[k])
        TunableAddFloat(name, floats[k], kRowMin[k], kRowMax[k]);
      else
        TunableAddInt(name, &row.ScoreMult, int32_t(kRowMin[k]), int32_t(kRowMax[k]));
    }
  }
  return 1;
}
