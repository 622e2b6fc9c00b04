// The balls: physics on the play plane (a new ball on the paddle, the launch,
// splitting one ball into several, the minimum-speed nudge, and the step of
// one free ball with its walls, safety bumper, loss at the bottom, paddle
// reflection, side push, magnet catch, spin and texture roll), the balls
// against the units (collision in unit_hits.cpp, carrying by moving units),
// the straight ray the predictors cast (autopilot.cpp), and the per-frame
// placement of the ball sprites (ball_sprites.cpp).
//
// The 16 balls themselves live in the BallTable of the GameStateBlock; this
// module owns only the texel sizes of the ball textures (for the roll) and
// the time of each slot's last trail.
// Positions are play-plane units, velocities units per second of game time.
#pragma once
#include <cstdint>

#include "game/state.h"

// Results of BallStep.
enum BallStepResult : int32_t {
  BallStepLost = -1,    // fell out at the bottom; the slot is free now
  BallStepFree = 0,     // moved without touching anything
  BallStepWall = 1,     // touched a wall, the top or the safety bumper
  BallStepPaddle = 2,   // bounced off the paddle
};

inline constexpr int BallTextureSlots = 4;
// How far below the paddle line, in ball radii, a falling ball still counts
// as meeting the paddle.
inline constexpr float BallPaddleZoneRadii = 20.0f;

// A new ball in slot n (n < 16) riding the paddle at a random offset.
void BallResetOnPaddle(uint32_t n);
// Sends the ball up from the paddle; the offset from the paddle centre
// decides how much it leans. Without a paddle the ball goes straight up.
void BallLaunch(BallRecord* ball, float offset);
// Active balls riding the paddle.
int32_t BallCountLocked();
// Up to n new balls from the source in the first free slots; 1 when all n
// were made.
int32_t BallSplit(const BallRecord* source, int32_t n);
// Keeps a ball from moving too flat or too steep; when nothing needed
// pushing, jitters the velocity a little instead. The speed is not read.
void BallEnforceMinSpeed(float speed, float* vx, float* vy);
// One step of dt game seconds for a free ball; a BallStepResult.
int32_t BallStep(BallRecord* ball, float dt);

void BallTextureRollX(BallMapBlock* block, float amount);
void BallTextureRollY(BallMapBlock* block, float amount);
void BallTextureTurn(BallMapBlock* block, float amount);

// The texel size of a loaded ball texture, told by its loader; a slot never
// told is 0 x 0 and its balls do not roll.
void BallTextureSetExtent(uint32_t slot, int32_t width, int32_t height);
// Forgets the texture sizes.
void BallsReset();

// Tests every ball against the units and bounces it off the one it hits.
void BallCollideUnits();
// Moving units push the balls that rest against them.
void BallCarryByUnits();

// The ray's far end from (x, y) along (vx, vy): long enough to leave the
// plane whatever the vertical speed.
void BallRayEnd(float x, float y, float vx, float vy, float* endX, float* endY);

// Places the 16 ball sprites with their perspective frames, trails and ball
// maps (end of the game step).
void BallUpdateSprites();
// Per-slot times of the last trail back to 0.
void BallViewsReset();
