// A clean unit world for the unit and interpreter tests: game state, seeded
// generator, sprite sets for every unit type (frames only, no pixels), a
// plain camera, the unit table, empty logs, and a level compiled from text.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/random.h"
#include "core/resfile.h"
#include "display/screen.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"
#include "game/effects.h"
#include "game/hud.h"
#include "game/projectiles.h"
#include "game/projection.h"
#include "game/projection_testing.h"
#include "game/script/actions.h"
#include "game/script/level_compiler.h"
#include "game/script/level_compiler_testing.h"
#include "game/script/script_reader.h"
#include "game/state.h"
#include "game/tunables_list.h"
#include "game/units/unit_hits.h"
#include "game/units/unit_motion.h"
#include "game/units/unit_table.h"
#include "game/units/unit_table_testing.h"
#include "game/units/unit_update.h"
#include "support/sound_recorder.h"
#include "display/sprite_set_testing.h"

// A camera that maps a table point (world z 20) to the screen at its world x
// and y: zc = 20 - 1000 = -980 = the focal lengths.
inline CameraRecord PlainCamera() {
  CameraRecord c{};
  std::memcpy(c.magic, "CAMERA", 6);
  c.fx = c.fy = -980.0f;
  c.m[0] = c.m[4] = c.m[8] = 1.0f;
  c.m[11] = -1000.0f;
  c.nearDepth = -10.0f;
  c.farDepth = -2000.0f;
  return c;
}

class UnitWorld : public ::testing::Test {
 protected:
  SoundRecorder sounds;

  void SetUp() override { Build(2); }
  void TearDown() override {
    UnitsReset(1);
    UnitTypesResetTable();
    SpriteSetModuleReset();
    LevelScriptsReset();
  }

  // bytesPerPixel 1 gives an 8-bit screen, 2 a 5:6:5 one, 4 a 32-bit one.
  void Build(int bytesPerPixel) {
    GameStateInit();
    TunableValuesInit();
    RandomReset();
    RandomSetState(12345);
    ScreenStateReset();
    ScreenSetUp(800, 600, bytesPerPixel == 1 ? Indexed8 : bytesPerPixel == 2 ? Rgb565 : Rgb32);
    SpriteSetModuleReset();
    rows_.clear();
    for (int t = 0; t < UnitTypeCount; ++t) {
      const UnitTypeRecord* row = UnitTypeRow(t);
      if (row->spriteSet == UnitTypeEmptySet || row->spriteSet <= 0) continue;
      AddSet(row->spriteSet, row->framesPerRow * row->rows + 8);
    }
    for (int k = 1; k <= 6; ++k) AddSet(240 + k, 16);
    SpriteSetsStateForTest().listRows = rows_.data();
    SpriteSetsStateForTest().listCount = int32_t(rows_.size());
    SpriteObjectsInit();
    UnitTypesResetTable();
    UnitsInit();
    UnitMotionReset();
    UnitUpdateReset();
    PlayCameraStateForTest() = PlainCamera();
    sounds.Clear();
    EffectLogReset();
    ProjectileLogReset();
    HudReset();
    SwitchHitFlagClear();
    PlayPlane() = PlayPlaneRect{0, 0, 1000, 1000};
    GameStateBlock& g = GameState();
    g.screen = GameScreenPlaying;
    g.paddleX = 500;
    g.paddleY = 900;
    g.PongShotTime = 500;
    g.AITime0 = 300;
    g.AIMoveStepDX = 10;
    LevelScriptsReset();
    ASSERT_EQ(SequenceBufferAlloc(), 1);
  }

  void AddSet(int32_t slot, int32_t frames) {
    SpriteSet& set = SpriteSetTable()[slot];
    if (set.frames) return;
    ASSERT_EQ(SpriteSetAllocFrames(&set, frames), 1);
    set.frameCount = frames;
    SpriteListRow r{};
    r.slot = slot;
    r.loaded = 1;
    rows_.push_back(r);
  }

  // Compiles a level file's text into level slot 0 and starts it.
  LevelRecord& Level(const std::string& text, int32_t timeLeft = 500000) {
    LevelScriptTables& t = LevelScriptsStateForTest();
    LevelRecord& rec = t.levelTable[0];
    LevelRecordInit(&rec);
    rec.actions[0].opcode = ActionWaitBallsLow;
    auto* reader = static_cast<ScriptReader*>(MemAlloc(sizeof(ScriptReader)));
    std::memset(reader, 0, sizeof *reader);
    EXPECT_EQ(ScriptReaderOpenMemory(reader, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())), 1);
    LevelFileCompileReader(reader, &rec);
    ScriptReaderClose(reader);
    MemFree(reader);
    rec.valid = 1;
    EXPECT_EQ(LevelStart(0), 1);
    EXPECT_EQ(ActionsReset(0), 1);
    GameState().levelTimeLeft = timeLeft;
    return CurrentLevelForTest();
  }

  // A closed path of the current level: points relative to its origin.
  void Path(int index, const std::vector<std::pair<float, float>>& points, std::vector<int32_t> fire = {}) {
    PathRecord& p = CurrentLevelForTest().paths[index];
    std::memset(&p, 0, sizeof p);
    for (int32_t& f : p.firePoints) f = -1;
    p.count = uint32_t(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      p.points[i][0] = points[i].first;
      p.points[i][1] = points[i].second;
    }
    for (size_t i = 0; i < fire.size(); ++i) p.firePoints[i] = fire[i];
  }

  void Square(int index) { Path(index, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}); }

  // One frame of dt ms: the unit update and the end test, as the game step does.
  int Frame(uint32_t dt = 20) {
    GameStateBlock& g = GameState();
    g.gameFrameWholeMs = dt;
    g.gameFrameSeconds = float(dt) / 1000.0f;
    g.clockNowRounded += dt;
    UnitsUpdate();
    int done = LevelCheckDone();
    UnitsStorePrevPositions();
    return done;
  }
  int Frames(int n, uint32_t dt = 20) {
    int done = 0;
    for (int i = 0; i < n; ++i) done |= Frame(dt);
    return done;
  }

  // Places a unit by hand (no script): live, Idle, at (x, y), home there.
  UnitRecord& Put(int slot, int32_t type, int32_t group, float x, float y) {
    UnitRecord& u = UnitTableStateForTest().units[slot];
    u.active = 1;
    u.state = UnitIdle;
    u.type = type;
    u.typeData = UnitTypeTableView()[type];
    u.group = group;
    u.x = u.homeX = u.previousX = x;
    u.y = u.homeY = u.previousY = y;
    u.energy = u.typeData.baseEnergy;
    u.pathIndex = -1;
    u.overlayIndex = -1;
    u.sequenceSlot = -1;
    SpriteObjectSetSprite(SpriteSetTable() + u.typeData.spriteSet, SpriteObjectAt(u.spriteObject));
    for (int k = 1; type == 60 && k <= 6; ++k)
      SpriteObjectSetSprite(SpriteSetTable() + 240 + k, SpriteObjectAt(u.spriteObject + k));
    return u;
  }

  int LiveCount() {
    int n = 0;
    for (const UnitRecord& u : UnitTableStateForTest().units) n += UnitIsLive(u);
    return n;
  }

  std::vector<SpriteListRow> rows_;
};
