// The paddle: its size following the shield, its movement towards the
// cursor with the exhaust flames, enemy shots and diving units against it,
// the capsules it catches and their bonuses, the rocket pod and the laser
// cannons, and its sprite objects (side panels 20..22, safety bumper 23,
// body 30, overlay 31, pod 35, cannons 36 and 37, flames 38 and 39).
//
// The paddle's state lives in the GameStateBlock; this module owns only the
// time of the last size step and the overlay animation.
#pragma once
#include <cstdint>

// Sprite-set slots of the paddle's parts.
enum PaddleSpriteSet : int32_t {
  PaddleSetPanelLeft = 10,
  PaddleSetPanelRight = 11,
  PaddleSetPanelCentre = 12,
  PaddleSetBumper = 13,
  PaddleSetWhole = 15,
  PaddleSetGreen = 16,
  PaddleSetBlue = 17,
  PaddleSetOrange = 18,
  PaddleSetRocket = 20,
  PaddleSetCannonLeft = 21,
  PaddleSetCannonRight = 22,
  PaddleSetFlameLeft = 23,
  PaddleSetFlameRight = 24,
  PaddleSetAppear = 25,
};

// The module's own timers back to 0.
void PaddleReset();

// The shield's paddle level: 0 at 0.1 or less, else shield x 0.07 + 0.99
// truncated (7 at 100).
int32_t PaddleShieldLevel(float shield);

// Slides in the side panels, draws the paddle and its parts, lets a new
// paddle materialise and fires the rocket and laser salvos. Called by the
// frame driver after the game step.
void PaddleUpdate();

// The paddle's three places in the game step: its size (level and half
// width), its movement towards the cursor, and, while it exists, enemy shots
// and diving units against it and the capsules it catches; without a paddle,
// only the units diving past it blow up by themselves.
void PaddleSizeStep();
void PaddleMoveStep();
void PaddleHitsAndCatches();
void PaddleAbsentSelfExplode();
