// The play table with the art of the effects, capsules and shots in place:
// every effect, capsule and shot set the start-up list names gets frames (as
// many as its type uses), the list marks them loaded, and the three modules
// are set up from it, so spawns really start.
#pragma once
#include <vector>

#include "balls_play_table.h"
#include "game/hue_wobble.h"
#include "display/sprite_set_testing.h"

namespace effects_table {

struct SetFrames {
  int32_t slot, frames;
};
// Explosions 6 x 16 (6 x 15 for 152, 153), sparkles 7, FL_FLIP1 15, capsules
// 8, enemy shots 100 perspective frames, rockets and lasers 10.
inline constexpr SetFrames kArt[] = {
    {150, 96}, {151, 96}, {152, 90}, {153, 90}, {154, 96}, {160, 7}, {161, 7}, {162, 7}, {163, 7}, {164, 7},
    {165, 7},  {166, 15}, {200, 8},  {201, 8},  {202, 8},  {203, 8}, {204, 8}, {205, 8}, {206, 8}, {207, 8},
    {208, 8},  {209, 8},  {210, 8},  {211, 8},  {212, 8},  {214, 8}, {110, 100}, {111, 100}, {112, 100},
    {113, 100}, {114, 100}, {120, 10}, {121, 10}, {122, 10}, {123, 10}, {124, 10}, {125, 10}, {126, 10},
    {127, 10}, {128, 10}, {129, 10},
};

class EffectsTable : public play_table::PlayTable {
 protected:
  void SetUp() override {
    PlayTable::SetUp();
    rows_.clear();
    for (const SetFrames& a : kArt) {
      SpriteSet& set = SpriteSetTable()[a.slot];
      ASSERT_EQ(SpriteSetAllocFrames(&set, a.frames), 1);
      set.frameCount = a.frames;
      SpriteListRow r{};
      r.slot = a.slot;
      r.loaded = 1;
      rows_.push_back(r);
    }
    SpriteSetsStateForTest().listRows = rows_.data();
    SpriteSetsStateForTest().listCount = int32_t(rows_.size());
    ASSERT_EQ(EffectsInit(), 1);
    ASSERT_EQ(CapsulesInit(), 1);
    ASSERT_EQ(ProjectilesInit(), 1);
    GameState().MaxBalls0 = 16;
  }

  void TearDown() override {
    SpriteSetsStateForTest().listRows = nullptr;
    SpriteSetsStateForTest().listCount = 0;
    for (const SetFrames& a : kArt) SpriteSetDestroy(SpriteSetTable() + a.slot);
    EffectsReset();
    CapsulesReset();
    ProjectilesReset();
    PlayTable::TearDown();
  }

  // n frames of the effects, shots and capsules alone, dt ms each.
  void Run(int n, uint32_t dt) {
    SetFrameMs(dt);
    for (int i = 0; i < n; ++i) {
      EffectsUpdate();
      ProjectilesMove();
      CapsulesUpdate();
    }
  }

  int ActiveEffects() {
    int n = 0;
    for (int i = 0; i < EffectPoolSize; ++i) n += EffectPool()[i].active != 0;
    return n;
  }
  int ActiveShots() {
    int n = 0;
    for (int i = 0; i < ProjectilePoolSize; ++i) n += ProjectilePool()[i].active != 0;
    return n;
  }

  // The play-plane y at which an effect stands at world y w.
  static float PlaneYAtWorld(float w) {
    const float sy = (-566.636f - 3034.822f) / (1261.0f + 669.0f);
    return (w - 3034.822f) / sy - 669.0f;
  }

  std::vector<SpriteListRow> rows_;
};

}  // namespace effects_table
