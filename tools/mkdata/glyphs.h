// Text for the art: DejaVu faces through the FreeType front end, strings
// set with the faces' advances and kerning as coverage masks, drawn into
// pictures for titles, buttons, digits and the bonus letters.
#pragma once
#include <string>
#include <vector>

#include "tools/glyphs/glyph_face.h"
#include "tools/mkdata/paint.h"

namespace mkdata {

enum class Face { Sans, SansBold, SerifBold, Condensed, CondensedBold, MonoBold };

// A DejaVu face by its file name ("DejaVuSans-Bold.ttf"), opened once; a
// face that is not installed stops the tool.
GlyphFace& DejaVu(const std::string& file);

struct GlyphRun {
  int w = 0, h = 0;       // of the mask
  int ascent = 0;         // baseline row from the top
  std::vector<float> a;   // coverage 0..1
};
// The string rendered at `pixels` em size, kerned.
GlyphRun RenderText(Face face, int pixels, const std::string& text);

// Draws a run into a picture with its top-left at (x, y): the fill colour
// shaded top to bottom, an optional dark outline and drop shadow.
void DrawText(Picture& p, const GlyphRun& run, int x, int y, Rgb top, Rgb bottom, float outline, float shadow);

}  // namespace mkdata
