/*
 * Brings the core, display and game layers to their start state, in that order, and records the
 * game state's bytes and one random draw as the baseline. It then changes values in several
 * modules, runs the same three resets and compares against the baseline.
 */
#include "game/world_reset.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/core_reset.h"
#include "core/random.h"
#include "core/tunables.h"
#include "display/display_reset.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "game/effects.h"
#include "game/effects_testing.h"
#include "game/game_flow.h"
#include "game/game_flow_testing.h"
#include "game/state.h"
#include "game/tunables_list.h"
#include "display/screen_testing.h"

namespace {

// Padding bytes are copied too, so a reset must leave the same values there as well.
std::vector<uint8_t> StateBytes() {
  const GameStateBlock& g = GameState();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&g);
  return std::vector<uint8_t>(p, p + sizeof g);
}

// One call per layer brings a played-on world back to the state a fresh
// program starts in.
TEST(WorldReset, OneCallPerLayerGivesTheProgramStartState) {
  CoreReset();
  DisplayReset();
  GameWorldReset();
  const std::vector<uint8_t> fresh = StateBytes();
  const uint32_t firstDraw = uint32_t(RandomInt(1000));

  CoreReset();
  TunablesRegisterAll();
  GameState().score = 123456;
  GameState().lives = 7;
  GameState().BallTable[3].active = 1;
  GameFlowStateForTest().briefingUp = 1;
  EffectPoolStateForTest()[5].active = 1;
  ScreenStateForTest().width = 800;
  RendererRequestFullRedraw();
  (void)RandomInt(1000);

  // The byte comparison sets one reset against another, while the zero checks pin fixed start
  // values.
  CoreReset();
  DisplayReset();
  GameWorldReset();
  EXPECT_EQ(StateBytes(), fresh);
  EXPECT_EQ(GameFlowView().briefingUp, 0u);
  EXPECT_EQ(EffectPoolView()[5].active, 0);
  EXPECT_EQ(ScreenView().width, 0);
  EXPECT_EQ(uint32_t(RandomInt(1000)), firstDraw);
}

}  // namespace
