/*
 * Runs the resets of the gameplay modules in one fixed sequence, with the play-state block and the
 * tunables first and the HUD last. The call takes no arguments and gives back no result, so a
 * module that gains state of its own needs its reset added to this list.
 */
#include "game/world_reset.h"

#include "game/autopilot.h"
#include "game/balls.h"
#include "game/capsules.h"
#include "game/clock.h"
#include "game/effects.h"
#include "game/frame_driver.h"
#include "game/game_flow.h"
#include "game/hud.h"
#include "game/paddle.h"
#include "game/play_links.h"
#include "game/projectiles.h"
#include "game/projection.h"
#include "game/script/level_compiler.h"
#include "game/shell.h"
#include "game/startup_loader.h"
#include "game/state.h"
#include "game/tunables_list.h"
#include "game/units/unit_motion.h"
#include "game/units/unit_table.h"
#include "game/units/unit_update.h"

void GameWorldReset() {
  GameStateInit();
  TunableValuesInit();
  ClockReset();
  FrameDriverReset();
  ShellReset();
  PlayLinksReset();
  StartupLoaderReset();
  GameFlowReset();
  UnitsReset(1);
  UnitMotionReset();
  UnitUpdateReset();
  LevelScriptsReset();
  BallsReset();
  BallViewsReset();
  PaddleReset();
  EffectsReset();
  CapsulesReset();
  ProjectilesReset();
  AutopilotReset();
  HudReset();
}
