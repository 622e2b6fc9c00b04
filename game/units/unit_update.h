// The unit side of every game frame: the "Freeze" bonus, the level's ACTIONS
// run, the level time, and for every live unit its hue, queued damage,
// fly-in, motion, projection, animation (with the firing sequence that ends
// in a shot), sprite row and frame, the bosses' own frame rules, and its
// placement. Also the frame step of one animation and the drawn positions
// kept for the next frame's ball sweeps.
#pragma once
#include <cstdint>

#include "game/units/unit_types.h"

struct UnitRecord;

// The module's globals: the frame of the last dragon-head shot (one for all
// such units) and the frame-clock time of the last switch-head shot.
struct UnitUpdateState {
  int32_t lastHeadShotFrame;  // -1 none yet
  uint32_t lastSwitchShotTime;
};
const UnitUpdateState& UnitUpdateView();
void UnitUpdateReset();

inline constexpr uint32_t UnitShotCooldownMs = 250;

void UnitsUpdate();
// previous position = position + fly-in offset for every active unit.
void UnitsStorePrevPositions();
// Steps one animation by dtMs; 1 while it runs, 0 when it has finished (the
// caller then sets the frame).
int AnimStep(int32_t* timer, int32_t* loops, int32_t* frame, int32_t* backwards, const AnimDescriptor& d,
             uint32_t dtMs, int32_t* finished);
// The anim frame from the unit's frame sequence by its path progress.
void UnitSequenceFrame(UnitRecord* u);
// A plain pixel lookup of a palette with channel offsets; 0 without output,
// 1 otherwise (nothing is built on 8-bit screens). The game does not call it.
int PaletteBuildPixelLut(void* out, const uint8_t* palette, int32_t dr, int32_t dg, int32_t db);
