// A headless play table for the ball, hit and game-step tests: a clean game
// state with plain tunables, a stub camera, unit types whose sprite sets
// have frames (so that hiding and re-attaching can be seen), units placed by
// the test, the sound, effect and projectile request logs (no effect, shot or
// capsule type is loaded, so none of them runs), and a frame
// driver whose presents and sleeps are only counted.
#pragma once
#include <gtest/gtest.h>

#include "support/sound_recorder.h"
#include "core/random.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"
#include "game/autopilot.h"
#include "game/balls.h"
#include "game/capsules.h"
#include "game/effects.h"
#include "game/frame_driver.h"
#include "game/game_flow.h"
#include "game/game_step.h"
#include "game/hud.h"
#include "game/projectiles.h"
#include "game/projection.h"
#include "game/projection_testing.h"
#include "game/script/actions.h"
#include "game/script/level_compiler.h"
#include "game/script/level_compiler_testing.h"
#include "game/state.h"
#include "game/units/unit_hits.h"
#include "game/units/unit_table.h"
#include "game/units/unit_table_testing.h"
#include "game/units/unit_types.h"
#include "game/units/unit_update.h"
#include "game/paddle.h"
#include "game/play_links.h"
#include "game/shell.h"
#include "display/screen.h"
#include "platform/input.h"
#include "display/screen_testing.h"
#include "game/units/unit_table_testing.h"

namespace play_table {

inline uint32_t gPresents = 0;
inline uint32_t gSleptMs = 0;
inline void CountPresent() { ++gPresents; }
inline void CountSleep(uint32_t ms) { gSleptMs += ms; }

// Sprite sets the test units use: the ladder types 30..34 (sets 60..64) and
// the sets of the other types placed here.
inline constexpr int32_t kSets[] = {30, 31, 34, 49, 51, 52, 53, 54, 60, 61, 62, 63, 64, 65, 66, 67, 230, 235, 240, 252};

class PlayTable : public ::testing::Test {
 protected:
  void SetUp() override {
    GameStateInit();
    BallsReset();
    RandomSetState(4242);
    sounds.Clear();
    EffectLogReset();
    ProjectileLogReset();
    CapsulesReset();
    EffectsReset();
    ProjectilesReset();
    GameFlowReset();
    AutopilotReset();
    HudReset();
    FrameDriverReset();
    FrameCalls calls = FrameDriverSetHooks(FrameCalls{});
    calls.present = CountPresent;
    calls.sleep = CountSleep;
    FrameDriverSetHooks(calls);
    gPresents = gSleptMs = 0;
    UnitUpdateReset();
    SpriteObjectsInit();
    for (int32_t s : kSets) {
      ASSERT_EQ(SpriteSetAllocFrames(SpriteSetTable() + s, 8), 1);
      SpriteSetTable()[s].frameCount = 8;
    }
    UnitTypesResetTable();
    UnitsInit();
    SwitchHitFlagClear();

    LevelRecordInit(&CurrentLevelForTest());
    ActionsReset(0);
    // A level that waits for ever unless a test ends it.
    CurrentLevelForTest().actions[0].opcode = ActionWait;
    CurrentLevelForTest().actions[0].a = 100000000;
    CurrentLevelForTest().loopSeen = 1;

    // A camera that sees the whole table from above.
    CameraRecord& cam = PlayCameraStateForTest();
    cam = CameraRecord{};
    cam.fx = cam.fy = 0.2f;
    cam.cx = 400.0f;
    cam.cy = 300.0f;
    cam.m[0] = 1.0f;
    cam.m[4] = 1.0f;
    cam.m[8] = 1.0f;
    cam.m[11] = -5000.0f;
    cam.nearDepth = -6000.0f;
    cam.farDepth = -4000.0f;

    PlayPlane() = PlayPlaneRect{100, 50, 700, 560};
    GameStateBlock& g = GameState();
    g.screen = GameScreenPlaying;
    ShellFlagsSetNoGameRunning(0);
    for (SkillRow& row : g.skillRows) {
      row.GameSpeedNorm = 1.0f;
      row.GameSpeedStart = 1.0f;
    }
    SetCurrentSkill(SkillBeginner);
    g.gameSpeed = 1.0f;
    g.wave = 1;
    g.lives = 3;
    g.ReflectionRect = 1;
    g.MaxBallSpeed = 400.0f;
    g.MaxBallSpeedGrowKMin = 0.5f;
    g.MaxBallSpeedGrowKMax = 1.5f;
    g.BoundKX = 0.8f;
    g.BoundKY = 0.6f;
    g.MinBoundKY = 0.5f;
    g.BallRadius0 = 8.0f;
    g.StartLockTime = 3;
    g.BallLockDY = -10;
    g.PaddleW23 = 40;
    g.halfWidth = 50;
    g.paddleLevel = 3;
    g.paddleX = g.previousPaddleX = 400.0f;
    g.paddleY = 500.0f;
    g.SafetyY0 = 530;
    g.Shield0 = 50.0f;
    g.shield = 50.0f;
    g.MinBallSpeedX = 1.0f;
    g.MinBallSpeedY = 1.0f;
    g.BallRotSpeedDecayTarget = 0.5f;
    g.StartLevelEnegyFactor = 1.0f;
    g.OneSideEnegyFactor = 0.1f;
    g.DragonHeadTailAliveEnegyFactor = 0.5f;
    g.NudgeAmpl0 = 10.0f;
    g.NudgePhase0 = 0.5f;
    g.BombHitEnergy = 30.0f;
    g.BombHitRadius = 200.0f;
    g.BombHitDelayK = 2.0f;
    g.AITime0 = 500;
    g.clockNowRounded = 100000;
    SetFrameMs(20);
    // The paddle holds its size and place: every width step is the same,
    // and the cursor sits over the paddle.
    ShellReset();
    PlayLinksReset();
    PaddleReset();
    for (int32_t* w = &g.PaddleW20; w <= &g.PaddleW26; ++w) *w = 50;
    g.PaddleSpeed = 1000.0f;
    ScreenStateForTest().artScaleInverse = 1.0;
    InputReset();
    InputSetScreenSize(800, 600);
    CursorSetPos(400, 300);
  }

  void TearDown() override {
    for (int32_t s : kSets) SpriteSetDestroy(SpriteSetTable() + s);
    UnitTypesResetTable();
    FrameDriverReset();
  }

  void SetFrameMs(uint32_t ms) {
    GameStateBlock& g = GameState();
    g.gameFrameWholeMs = g.realFrameWholeMs = ms;
    g.gameFrameMs = g.realFrameMs = ms;
    g.gameFrameSeconds = g.realFrameSeconds = float(ms) * 0.001f;
  }

  // One frame of the game step with the clock moved on.
  void Frame() {
    GameState().clockNowRounded += GameState().gameFrameWholeMs;
    GameUpdate();
  }

  // Moves the frame clock past the per-ball hit interval.
  void Later() { GameState().clockNowRounded += 1000; }

  UnitRecord& AddUnit(int32_t slot, int32_t type, float x, float y, float energy) {
    UnitRecord& u = UnitTableStateForTest().units[slot];
    u.active = 1;
    u.state = UnitIdle;
    u.type = type;
    u.typeData = *UnitTypeRow(type);
    u.energy = energy;
    u.x = u.previousX = x;
    u.y = u.previousY = y;
    u.bonus = -1;
    u.spriteObject = SpriteObjectUnits + slot;
    SpriteObject* o = SpriteObjectAt(u.spriteObject);
    SpriteObjectSetSprite(SpriteSetTable() + u.typeData.spriteSet, o);
    SpriteObjectSetLayer(o, 5);
    return u;
  }

  BallRecord& AddBall(int32_t slot, float x, float y, float px, float py, float vx, float vy) {
    BallRecord& b = GameState().BallTable[slot];
    b = BallRecord{};
    b.active = 1;
    b.radius = 8.0f;
    b.x = x;
    b.y = y;
    b.previousX = px;
    b.previousY = py;
    b.vx = vx;
    b.vy = vy;
    b.ballMap.textureSlot = 4;
    return b;
  }

  int SoundCount(uint32_t slot) { return sounds.Count(slot); }
  // The last play of a slot, or null.
  const SoundRecorder::Play* LastSound(uint32_t slot) { return sounds.Last(slot); }

  SoundRecorder sounds;
};

}  // namespace play_table
