#include "game/state.h"

#include <cstring>

#include "display/camera.h"
#include "game/shell.h"

const char* const SkillNames[SkillCount] = {"BEGINNER", "NORMAL", "EXPERT", "HERO", "CRAZY"};

namespace {

struct StateModule {
  GameStateBlock block;
  PlayPlaneRect plane;
};

StateModule& Module() {
  static StateModule module = [] {
    StateModule m;
    std::memset(&m, 0, sizeof m);
    m.block.sizeWord = sizeof(GameStateBlock);
    m.block.skillRows[0].GameSpeedMin = 1.0f;
    return m;
  }();
  return module;
}

}  // namespace

GameStateBlock& GameState() { return Module().block; }

void GameStateInit() {
  StateModule& m = Module();
  std::memset(&m.block, 0, sizeof m.block);
  m.block.sizeWord = sizeof(GameStateBlock);
  m.block.skillRows[0].GameSpeedMin = 1.0f;
  m.plane = PlayPlaneRect{};
  CameraBindScreenXOffset(&m.block.CameraXCFake);
}

PlayPlaneRect& PlayPlane() { return Module().plane; }

SkillLevel CurrentSkill() { return SkillLevel(GameShellOptionSkill()); }

void SetCurrentSkill(SkillLevel skill) { GameShellOptionSetSkill(skill); }

SkillRow& CurrentSkillRow() {
  // A skill word from outside (the options file) may hold anything; an
  // unknown skill plays on the nearest row rather than reading past the rows.
  int32_t s = GameShellOptionSkill();
  if (s < 0) s = 0;
  if (s >= SkillCount) s = SkillCount - 1;
  return Module().block.skillRows[s];
}
