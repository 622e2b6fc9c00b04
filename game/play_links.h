// Calls that the game flow, the paddle and the input handlers make into
// modules still being built beside them (pictures, image slots, HUD text
// layers, capsules, effects, projectiles). Each entry starts as a stand-in
// that does the least it can (nothing shown, nothing caught) and is pointed
// at the real operation when its module lands; tests point entries at fakes.
#pragma once
#include <cstdint>

struct ScreenDescriptor;

// STAND-IN until the pictures module lands: a full-screen picture (width,
// height, PixelFormat, pixels rows top to bottom, no padding).
struct ImageBuffer { int32_t width, height, format; uint8_t* pixels; };

// The HUD text layers by record: 2 the top line, 3 the full-screen text.
inline constexpr int32_t HudLayerTitle = 2;
inline constexpr int32_t HudLayerFullScreen = 3;

struct PlayLinks {
  // Pictures: decode a JPEG into a 32-bit picture, convert it to the
  // screen's format and size, free it. 1 when done.
  int (*imageLoadJpeg)(ImageBuffer* picture, const char* name);
  int (*imageConvertToScreen)(ImageBuffer* picture, const ScreenDescriptor* screen);
  void (*imageFree)(ImageBuffer* picture);

  // Image slots: place a slot at screen pixels, choose its frame, stamp it
  // into the background; its rectangle (1 when the slot holds a picture).
  void (*imageSlotPlace)(int32_t slot, int32_t x, int32_t y);
  void (*imageSlotSetFrame)(int32_t slot, int32_t frame);
  void (*imageSlotStamp)(int32_t slot);
  int (*imageSlotRect)(int32_t slot, int32_t* x, int32_t* y, int32_t* width, int32_t* height);

  // HUD and text layers.
  void (*hudDrawMissionTitle)();
  void (*hudDrawBriefing)();
  void (*hudDrawWaveLocked)();
  void (*hudLayerClear)(int32_t record);
  void (*hudLayerHide)(int32_t record);
  void (*messagesHideAll)();

  // Capsules: a catch at the paddle (1 when a bonus was caught and takes
  // effect, with its kind and value); clearing with the freeze ended.
  int (*capsuleCatch)(float paddleX, float catchY, float halfWidth, float depth, int32_t* kind, float* value);
  void (*capsulesClearFreeze)(int32_t pop);

  // Effects and projectiles.
  void (*effectsClear)();
  void (*projectilesClear)();
  void (*projectilesDestroyAll)();
  // The projectile pool slot 0..99: 1 when it holds an active hostile shot,
  // with its position and energy; destroying a slot's shot.
  int (*hostileShotAt)(int32_t slot, float* x, float* y, float* energy);
  void (*projectileDestroy)(int32_t slot, int32_t explode);
};

PlayLinks& Links();
// Every entry back to its stand-in.
void PlayLinksReset();
