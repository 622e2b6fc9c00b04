// Text layers: 8-bit text images that the sprite engine shows like any other
// sprite (each layer owns a one-frame set in its slot of the set table and
// the sprite object of the same number), printing into them with a font, and
// the four built-in HUD layers. The timed messages are in display/messages.h.
//
// Text is untrusted (level names, briefings, player names): printing reads
// up to the terminating NUL only, skips codes without a glyph and cuts
// whatever falls outside the layer's image.
#pragma once
#include <cstdint>

#include "display/fonts.h"

struct TextLayer {
  uint32_t slot;    // sprite set slot, below 512
  uint32_t object;  // sprite object, below 1024
  int32_t x, y;     // top-left, design pixels
  int32_t layer;    // the object's draw layer when shown
  int32_t width, height;
  Font* font;
  uint32_t remainingMs;  // 0: no timer
  uint8_t* pixels;       // width x height, 0 transparent; owned by the slot's frame
  int32_t hasText;
  int32_t visible;
};

enum TextAlign : int32_t { TextAlignLeft = 0, TextAlignCentre = 1, TextAlignRight = 2 };

inline constexpr int32_t HudTextLayerCount = 4;
enum HudTextLayerId : int32_t {
  HudLayerLeftPanel = 0,   // skill, wave and mission
  HudLayerRightPanel = 1,  // score and lives
  HudLayerTopLine = 2,     // the mission's title
  HudLayerFullScreen = 3,  // briefing, locked-wave lines
};
inline constexpr int32_t TextLayerTopLayer = 32767;

// The HUD's four records.
TextLayer* HudTextLayers();
inline TextLayer* HudTextLayer(int32_t id) {
  return (id >= 0 && id < HudTextLayerCount) ? HudTextLayers() + id : nullptr;
}

// Puts the HUD and message records back to their built-in values (no image);
// the sets in their slots are left to the sprite-set module. Fonts too.
void TextLayersReset();

// Makes the layer's set and object and shows it empty. 1 or 0.
int TextLayerCreate(TextLayer* layer);
// Clears the image and the timer and repaints.
void TextLayerClear(TextLayer* layer);
void TextLayerHide(TextLayer* layer);
void TextLayerShow(TextLayer* layer);
// (x, y) is the top-left of the first glyph, or for centred and right-aligned
// text the centre or the right end of the line, in the layer's own pixels.
void TextLayerPrint(TextLayer* layer, int32_t x, int32_t y, const char* text, int32_t alignment, int spacing);
// 1 when the layer has an image to print into.
int TextLayerValid(const TextLayer* layer);

// Loads all fonts, picks the HUD fonts by the screen width and creates the
// HUD and message layers; every step runs. 1 when all succeeded.
int TextLayersInit();
