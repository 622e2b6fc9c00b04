// The two ball predictors. DefenderPredictBall tells the defender units
// where to stand (the level script moves them): in front of a rising ball,
// out of the way of a falling one, above a ball riding the paddle.
// AutopilotMove plays the paddle in the attract demo: it launches the ball
// and fires the weapons, steers to where a falling ball will cross the
// paddle line, and otherwise parks the paddle where no enemy shot is aimed.
//
// Both follow the first active ball (slot 0's last values when none is
// active) and cast its straight path as a long segment against a thin
// horizontal box across the table. The defender values live in the game
// state block; the autopilot's own state is here.
#pragma once
#include <cstdint>

inline constexpr uint32_t AutopilotPeriodMs = 100;

struct AutopilotState {
  float aim;         // design pixels; the demo's paddle steers towards it
  int32_t aiming;    // 1 when the last move chose a new aim
  uint32_t period;   // ms until the next move
  float jitter;      // design pixels added to the aim, renewed every fourth move
  uint32_t jitterCounter;
};
const AutopilotState& AutopilotView();
// Program start: everything 0.
void AutopilotReset();
// The demo paddle's aim set from outside (centred at a new game or mission).
void AutopilotAimAt(float x);
// Counts the move period down by a frame of ms; when it has run out, the
// next move is made.
void AutopilotTick(uint32_t ms);

void DefenderPredictBall();
// Outside the demo this returns at once without arming its period.
void AutopilotMove();

