// The frame composer: each frame it repairs what the last frames drew on the
// page being drawn by copying those areas back from the clean background,
// draws every visible sprite object in draw order, then the menu layers, and
// presents the page through the display device. A table shake is composed in
// the composition buffer and copied displaced into the page.
#pragma once
#include <cstdint>

#include "display/sprite_objects.h"

struct DrawOrderEntry {
  int32_t index;
  int32_t layer;
};

struct ComposerState {
  uint32_t paletteClearPending;  // the first frame of an 8-bit screen clears it and uploads the palette
  uint32_t windowed;             // the windowed presentation (never set in play)
  // The composition buffer may differ from the background outside every
  // listed rectangle: after a shaken frame drew into it, or after an
  // overflow threw the lists away. The next frame copies it whole.
  uint32_t compositionStale;
  // Frames whose repairs must still copy into the composition buffer: an
  // effect drew into it outside a shake. Otherwise it equals the background
  // wherever the repairs would copy, and they leave it alone.
  int32_t compositionDrawn;
  int32_t repaintCounts[SpriteObjectCount];  // frames a stamped object is still copied to the page
  DrawOrderEntry order[SpriteObjectCount];   // the drawn objects of this frame, sorted
  int32_t orderCount;
  // Neighbours in the layer above: the menus, the start-up picture.
  void (*menuDrawAll)();
  int (*startupPictureUp)();
};
const ComposerState& ComposerView();
// Initial state; the hooks are kept.
void ComposerReset();

// What the layer above draws into every frame; the shell installs it at
// start-up. Null entries draw nothing. Returns the table installed before.
struct ComposerHooks {
  void (*menuDrawAll)();
  int (*startupPictureUp)();  // 1 while the start-up picture covers the screen (no menus then)
};
ComposerHooks ComposerSetHooks(const ComposerHooks& hooks);
// The windowed presentation on (the GDI side made a DIB for the frame) or off.
void ComposerSetWindowed(int on);
// 1 once after a reset: the first frame of an 8-bit screen clears it and
// uploads the palette.
int ComposerTakePaletteClear();

// Composes and presents one frame: 1, or 0 when the page could not be
// locked (nothing drawn, the page does not advance).
int FrameRender();
int FrameRenderFullScreen();
// The windowed presentation: on when the GDI side made a DIB for the frame
// (never in play). The frame is the DIB, there is no lock and no flip; the
// changed areas go to the window through GdiBlitRect.
int FrameWindowed();
int FrameRenderWindowed();
// The whole picture composed again, only the rectangle (inclusive) shown.
void FrameRenderArea(int32_t left, int32_t top, int32_t right, int32_t bottom);

// pass 0 draws every object and records its rectangle; pass 1 only the
// effect objects' effect layer.
void SpriteObjectDraw(SpriteObject* o, int32_t pass);
// Draws the object into the background (and the composition buffer) for good.
void SpriteObjectStamp(SpriteObject* o);
void SpriteObjectRestoreComposition(SpriteObject* o);

// -1 when a is drawn before b, 1 after, 0 only for the same entry. Ascending
// layer, and on one layer descending index.
int DrawOrderCompare(const DrawOrderEntry& a, const DrawOrderEntry& b);
inline bool DrawOrderLess(const DrawOrderEntry& a, const DrawOrderEntry& b) {
  return a.layer != b.layer ? a.layer < b.layer : a.index > b.index;
}
// The objects with a layer above 0, sorted.
void DrawOrderBuild();

void FrameRestoreDirty();
void FrameCopyBackground(uint8_t* frame, const uint8_t* background, int32_t width, int32_t height, int32_t pitch);
// The composition buffer into the frame displaced by the shake offsets
// (clamped to their limits and stored back), uncovered pixels zero.
void FrameCopyShaken(uint8_t* frame, const uint8_t* composition);
// Whole-frame shifts; nothing unless 1 <= n < half the height or width.
void FrameShiftUp(uint8_t* frame, const uint8_t* source, int32_t n);
void FrameClearBottom(uint8_t* frame, int32_t n);
void FrameShiftLeft(uint8_t* frame, const uint8_t* source, int32_t n);
void FrameShiftRight(uint8_t* frame, const uint8_t* source, int32_t n);
