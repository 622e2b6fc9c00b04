// Fonts: the six proportional bitmap fonts (a horizontal glyph strip in a
// SPRITE file, plus a built-in list of the characters the strip holds and
// their widths), their loading, and text measuring.
//
// A strip holds its glyphs left to right in the order of the font's glyph
// list, each glyph as wide as the list says and as high as the font's glyph
// height; colour 0 is transparent. display/font_writer.h makes such strips.
#pragma once
#include <cstdint>

#include "display/sprite_set.h"

// One character of a font: width 255 means the font has no glyph for it.
struct FontGlyph {
  uint8_t code;
  uint8_t width;
  int32_t stripX;  // the glyph's first column in the strip
};

inline constexpr uint8_t FontNoGlyph = 255;
inline constexpr int32_t FontPathSize = 64;

struct Font {
  char path[FontPathSize];
  int32_t glyphHeight;
  int32_t spaceWidth;
  int32_t letterGap;          // added after each glyph when the caller asks for spacing
  const FontGlyph* glyphList;  // built-in, strip order, ended by code 0 or 255
  FontGlyph chars[256];        // by character code
  SpriteSet strip;             // the font's own set, not a slot of the set table
  int32_t stripWidth, stripHeight;
  uint8_t* stripPixels;        // frame 0 of the strip, row length stripWidth
  uint8_t palette[768];        // the strip file's colours
};

enum FontId : int32_t {
  FontBig = 0,       // "RES\FONT\FONT_BIG.IMG": the timed messages
  FontMsg = 1,       // "RES\FONT\MSG_FONT.IMG": labels and lines on 800-wide and wider screens
  FontMsgSmall = 2,  // "RES\FONT\MSG_F_SM.IMG": the same on smaller screens
  FontDig1024 = 3,   // "RES\FONT\DIG_1024.IMG": digits
  FontDig800 = 4,    // "RES\FONT\DIG_800.IMG"
  FontDig640 = 5,    // "RES\FONT\DIG_640.IMG"
  FontCount = 6,
};

// Strip order of the two character sets.
inline constexpr char FontTextSet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789~!@#$%^&*()_+-=?/{}[]|\\.,;:'\"";
inline constexpr char FontDigitSet[] = "0123456789.,:;/";
inline constexpr int32_t FontTextSetCount = 91;
inline constexpr int32_t FontDigitSetCount = 15;

// The six fonts, indexed by FontId.
Font* FontTable();
inline Font* FontAt(int32_t id) { return (id >= 0 && id < FontCount) ? FontTable() + id : nullptr; }
// A font's built-in glyph list (strip order, strip x 0) and its length
// without the end entry; null and 0 for an unknown font.
const FontGlyph* FontGlyphList(int32_t id);
int32_t FontGlyphCount(int32_t id);
// Width of the whole strip the list describes: the sum of its widths.
int32_t FontStripWidthFor(int32_t id);

// Frees every strip and puts the built-in values back.
void FontsReset();

// Builds the character table and loads the strip unscaled. 1 or 0.
int FontLoad(Font* font);
// Width in pixels; blanks advance by the space width, characters without a
// glyph by nothing; spacing adds the letter gap after each glyph.
int32_t FontTextWidth(const Font* font, const char* text, int spacing);
