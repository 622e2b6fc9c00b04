// Timed messages: sixteen text layers (slots and objects 470 to 485, FONT_BIG)
// for short texts such as the bonus names, shown at a design position for a
// number of milliseconds and counted down every game frame.
#pragma once
#include <cstdint>

#include "display/text_layers.h"

inline constexpr int32_t MessageLayerCount = 16;
inline constexpr int32_t MessageLayerFirst = 470;

TextLayer* MessageLayers();

// Puts the sixteen records back to the template (no image).
void TimedMessagesReset();
// Makes the sixteen layers from the template. 1 when all were made.
int MessagesCreate();
// Uses a free record, or the one with the least time left (the lowest index
// among equals), and shows the text at (x, y) on the draw layer.
void MessageShow(const char* text, int32_t x, int32_t y, int32_t layer, uint32_t timeMs);
// Counts the shown messages down by the elapsed milliseconds; one whose time
// is at most the elapsed time is hidden.
void MessagesTick(uint32_t elapsedMs);
void MessagesHideAll();
