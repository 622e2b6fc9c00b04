// Renderer set-up: the renderer's global settings and working values with
// their initial values, the screen-sized background and composition buffers,
// the mix and shade tables, and the one-time set-up that allocates them and
// empties the sprite-set and sprite-object tables.
#pragma once
#include <cstdint>

struct RendererRect {
  int32_t left, top, right, bottom;
};

// The renderer's settings and working values, in their fixed order.
struct RendererSettings {
  int32_t fullRedrawCount;         // coming frames that start with a full background copy
  uint32_t remapToCommonOnLoad;    // sprite load settings
  uint32_t forceKeyOnLoad;
  uint32_t remapSystemOnLoad;
  uint32_t compositionOn;          // the composition buffer exists and is kept
  RendererRect screenRect;         // the full screen, inclusive
  RendererRect drawClip;           // what the sprite blitters clip to
  int32_t decodeSlack;             // extra bytes behind every decode buffer
  int32_t circleCentreX, circleCentreY;              // where the ball circle is measured
  int32_t circleCentreScaledX, circleCentreScaledY;  // where it is cut
  int32_t circleRadius;                              // the lens radius
  int32_t spriteScaleKeyThreshold;  // transparent neighbours that make a rescaled pixel transparent
  uint32_t ballCircleOn;            // lets the ball loader measure and cut on scaled screens
  int32_t pageCount;                // pages of the flip chain
  float shadeParams[5];
  uint32_t distortionOn;
  uintptr_t currentEffectSource;    // working value of the effect path (an address)
  int32_t effectDepthOffset;
  int32_t shakeLimitX, shakeLimitY;
};

// Tables the set-up allocates; kept for the whole run.
struct RendererTables {
  uint8_t* shadeWork;       // 65536, zeroed
  uint8_t* distortion[2];   // 65536 each, zeroed
  uint8_t* colourMapTable;  // 65536, zeroed; filled from the colour-mix file
  uint8_t* shade24;         // 256 levels x 256 indices, 24- and 32-bit screens
  uint16_t* shade16;        // 65536, 5:6:5 screens
  uint16_t* shade15;        // 32768, 5:5:5 screens
};

// The settings first, then the tables and the shake.
struct RendererState : RendererSettings {
  RendererTables tables;
  int32_t shakeX, shakeY;
};
const RendererState& RendererView();
// How the layers above change the whole picture: a new background, a
// hand-over or a menu asks for full redraws (the countdown of 3 covers both
// pages and the composition); the table shake moves the frame by an offset.
void RendererRequestFullRedraw();
void RendererSetShake(int32_t x, int32_t y);
void RendererSetShakeY(int32_t y);
// The composer's side of the countdown: a shaken frame redraws every page,
// each full redraw counts one down.
void RendererRequestFullRedrawPages();
void RendererFullRedrawDone();
// Whether the composition buffer is made and kept (the game turns it on).
void RendererSetComposition(uint32_t on);
// Lets the ball loader measure and cut the circle on scaled screens.
void RendererSetBallCircle(uint32_t on);
// Sprite load settings of the renderer.
void RendererSetRemapOnLoad(uint32_t on);
void RendererSetScaleKeyThreshold(int32_t neighbours);
// Set by the mode set.
void RendererSetPageCount(int32_t pages);
// What the sprite blitters clip to (inclusive).
void RendererSetDrawClip(const RendererRect& clip);
// Where the ball circle is measured and where (on the screen) it is cut.
void RendererSetCircle(int32_t x, int32_t y, int32_t scaledX, int32_t scaledY, int32_t radius);
// The effect path's working value for the object being drawn.
void RendererSetEffectSource(uintptr_t source);
// Frees every table and buffer (the screen's background and composition
// among them) and puts the settings back to their initial values.
void RendererReset();

inline constexpr int32_t RendererTableSize = 65536;

int RendererInit();
void RendererResetClip();
// Allocates width x height x bytes-per-pixel bytes, stores and returns the pointer.
uint8_t* ScreenBufferAlloc(uint8_t** out, int32_t width, int32_t height);
int ShadeTablesBuild(const uint8_t* palette, int zero);
// A 32-bit value at byte offset y x width + x of the surface buffer; out of
// the frame nothing is written and 0 read.
void FramePokeDword(int32_t x, int32_t y, uint32_t value);
uint32_t FramePeekDword(int32_t x, int32_t y);
