// Text through FreeType from the DejaVu faces: coverage masks of a string,
// drawn into pictures for titles, buttons, digits and the bonus letters.
#pragma once
#include <string>
#include <vector>

#include "tools/mkdata/paint.h"

namespace mkdata {

enum class Face { Sans, SansBold, SerifBold, Condensed, CondensedBold, MonoBold };

struct GlyphRun {
  int w = 0, h = 0;       // of the mask
  int ascent = 0;         // baseline row from the top
  std::vector<float> a;   // coverage 0..1
};
// The string rendered at `pixels` em size, unhinted advance kept exact.
GlyphRun RenderText(Face face, int pixels, const std::string& text);
// Advance of one character in whole pixels.
int CharAdvance(Face face, int pixels, char c);

// Draws a run into a picture with its top-left at (x, y): the fill colour
// shaded top to bottom, an optional dark outline and drop shadow.
void DrawText(Picture& p, const GlyphRun& run, int x, int y, Rgb top, Rgb bottom, float outline, float shadow);

}  // namespace mkdata
