/*
 * Holds the six fonts in one static table and measures text with them. Compile-time width tables
 * become glyph lists, and static initialisation fills each font with its built-in path, metrics
 * and list. FontLoad then turns the list into a table by character code and loads the strip image.
 * Until that has run for a font, its characters count as missing and FontTextWidth adds up only
 * the blanks.
 */
#include "display/fonts.h"

#include <array>
#include <cstring>

#include "display/frame_packing.h"
#include "display/screen.h"

namespace {

// Widths in strip order of FontTextSet.
constexpr uint8_t kBigWidths[FontTextSetCount] = {
    9, 8, 8, 9, 8, 8, 9, 9, 5, 4, 9, 7, 8, 9, 9, 8, 9, 8, 8, 8, 9, 9, 12, 8, 8, 8,  // A-Z
    7, 8, 7, 8, 7, 5, 8, 8, 4, 4, 7, 4, 11, 8, 8, 8, 8, 5, 7, 5, 8, 7, 10, 7, 7, 6,  // a-z
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8,                                                     // 0-9
    9, 5, 11, 9, 8, 11, 9, 10, 6, 5, 5, 6, 9, 5, 9, 6, 4, 8, 8, 5, 5, 4, 4, 4, 4, 4, 4, 3, 6};
constexpr uint8_t kMsgWidths[FontTextSetCount] = {
    19, 19, 18, 21, 17, 17, 21, 21, 8, 9, 19, 16, 26, 21, 21, 18, 21, 19, 18, 17, 20, 19, 28, 19, 18, 18,
    17, 18, 15, 18, 17, 11, 18, 18, 9, 9, 17, 9, 26, 18, 17, 18, 18, 12, 15, 12, 18, 16, 23, 16, 16, 15,
    17, 17, 17, 17, 17, 17, 17, 17, 17, 17,
    21, 11, 25, 21, 17, 25, 21, 22, 13, 11, 11, 13, 21, 10, 21, 15, 9, 18, 18, 11, 11, 9, 9, 9, 9, 10, 10, 8, 13};
constexpr uint8_t kMsgSmallWidths[FontTextSetCount] = {
    16, 16, 15, 17, 14, 14, 17, 17, 8, 8, 16, 13, 20, 17, 17, 15, 17, 16, 15, 14, 17, 16, 23, 16, 15, 15,
    14, 15, 12, 15, 14, 9, 15, 15, 7, 7, 14, 7, 21, 15, 14, 15, 15, 10, 12, 10, 15, 13, 19, 13, 13, 12,
    14, 14, 14, 14, 14, 14, 14, 14, 14, 14,
    17, 9, 21, 17, 14, 21, 17, 18, 11, 9, 9, 10, 17, 9, 17, 12, 7, 15, 15, 9, 9, 7, 7, 8, 8, 8, 8, 6, 11};
// Widths in strip order of FontDigitSet.
constexpr uint8_t kDig1024Widths[FontDigitSetCount] = {13, 6, 12, 12, 15, 13, 13, 10, 13, 14, 4, 4, 4, 4, 12};
constexpr uint8_t kDig800Widths[FontDigitSetCount] = {10, 6, 10, 10, 12, 10, 10, 9, 11, 10, 4, 4, 4, 4, 10};
constexpr uint8_t kDig640Widths[FontDigitSetCount] = {8, 4, 7, 7, 8, 8, 8, 6, 8, 8, 2, 2, 2, 2, 6};

// sizeof counts the closing zero of each string, hence the + 1. This ties the two count constants
// to the strings they describe.
static_assert(sizeof FontTextSet == FontTextSetCount + 1 && sizeof FontDigitSet == FontDigitSetCount + 1);

// A short initialiser list would leave zero widths at the end.
constexpr bool AllWide(const uint8_t* widths, int32_t count) {
  // Zero would be a missing entry, and 255 is the mark for no glyph, so a real glyph may have
  // neither width.
  for (int32_t i = 0; i < count; ++i)
    if (widths[i] == 0 || widths[i] == FontNoGlyph) return false;
  return true;
}
static_assert(AllWide(kBigWidths, FontTextSetCount) && AllWide(kMsgWidths, FontTextSetCount) &&
              AllWide(kMsgSmallWidths, FontTextSetCount) && AllWide(kDig1024Widths, FontDigitSetCount) &&
              AllWide(kDig800Widths, FontDigitSetCount) && AllWide(kDig640Widths, FontDigitSetCount));

// Room for the longest list and its end entry.
using GlyphList = std::array<FontGlyph, FontTextSetCount + 1>;

// stripX stays 0 here; FontLoad works out the columns. The closing entry with code 0 is what ends
// FontLoad's walk, and a digit list leaves the rest of the array zero.
constexpr GlyphList MakeList(const char* chars, const uint8_t* widths, int32_t count) {
  GlyphList list{};
  for (int32_t i = 0; i < count; ++i) list[size_t(i)] = {uint8_t(chars[i]), widths[i], 0};
  list[size_t(count)] = {0, 0, 0};
  return list;
}

// Indexed by FontId, so the order here, in kGlyphCounts and in kBuiltIn must follow that enum.
constexpr GlyphList kGlyphLists[FontCount] = {
    MakeList(FontTextSet, kBigWidths, FontTextSetCount),
    MakeList(FontTextSet, kMsgWidths, FontTextSetCount),
    MakeList(FontTextSet, kMsgSmallWidths, FontTextSetCount),
    MakeList(FontDigitSet, kDig1024Widths, FontDigitSetCount),
    MakeList(FontDigitSet, kDig800Widths, FontDigitSetCount),
    MakeList(FontDigitSet, kDig640Widths, FontDigitSetCount),
};
constexpr int32_t kGlyphCounts[FontCount] = {FontTextSetCount,  FontTextSetCount,  FontTextSetCount,
                                             FontDigitSetCount, FontDigitSetCount, FontDigitSetCount};

struct FontBuiltIn {
  const char* path;
  int32_t glyphHeight, spaceWidth, letterGap;
};
constexpr FontBuiltIn kBuiltIn[FontCount] = {
    {"RES\\FONT\\FONT_BIG.IMG", 8, 5, 1},  {"RES\\FONT\\MSG_FONT.IMG", 22, 5, 1},
    {"RES\\FONT\\MSG_F_SM.IMG", 18, 4, 1}, {"RES\\FONT\\DIG_1024.IMG", 14, 6, 1},
    {"RES\\FONT\\DIG_800.IMG", 10, 5, 1},  {"RES\\FONT\\DIG_640.IMG", 8, 4, 1},
};

struct FontModule {
  Font fonts[FontCount];
};
FontModule g_fonts;

// Marks every code as having no glyph; a zero width would instead pass for a real glyph and still
// earn the letter gap.
void ResetChars(Font* f) {
  for (int c = 0; c < 256; ++c) f->chars[c] = {0, FontNoGlyph, 0};
}

// Wipes each font without freeing anything, so a loaded strip must be destroyed first, as
// FontsReset does. The wipe also supplies the path's closing zero, since strncpy copies at most
// FontPathSize - 1 characters.
void FillBuiltIn() {
  for (int32_t i = 0; i < FontCount; ++i) {
    Font& f = g_fonts.fonts[i];
    std::memset(&f, 0, sizeof f);
    std::strncpy(f.path, kBuiltIn[i].path, FontPathSize - 1);
    f.glyphHeight = kBuiltIn[i].glyphHeight;
    f.spaceWidth = kBuiltIn[i].spaceWidth;
    f.letterGap = kBuiltIn[i].letterGap;
    f.glyphList = kGlyphLists[i].data();
    ResetChars(&f);
  }
}

struct FontInit {
  FontInit() { FillBuiltIn(); }
} g_fontInit;

// The strip keeps its stored size and skips the colour-table work: text is
// printed from it byte by byte, never drawn as it stands.
struct UnscaledLoad {
  // The member initialisers save both settings before the constructor body sets them to 0, and the
  // destructor puts them back whether or not the load succeeded.
  uint32_t artScaled = ScreenView().artScaled;
  uint32_t highColour = SpriteSetsView().load.highColourScreen;
  UnscaledLoad() {
    ScreenSetArtScaled(0);
    SpriteLoadSetHighColour(0);
  }
  ~UnscaledLoad() {
    ScreenSetArtScaled(artScaled);
    SpriteLoadSetHighColour(highColour);
  }
};

}  // namespace

Font* FontTable() { return g_fonts.fonts; }

const FontGlyph* FontGlyphList(int32_t id) { return (id >= 0 && id < FontCount) ? kGlyphLists[id].data() : nullptr; }
int32_t FontGlyphCount(int32_t id) { return (id >= 0 && id < FontCount) ? kGlyphCounts[id] : 0; }

// For FontDig640 the widths add up to 86. An unknown id has a count of 0, so the list is not
// indexed and the sum is 0.
int32_t FontStripWidthFor(int32_t id) {
  int32_t sum = 0;
  for (int32_t i = 0; i < FontGlyphCount(id); ++i) sum += kGlyphLists[id][size_t(i)].width;
  return sum;
}

// The strips go first because FillBuiltIn clears the pointers to them. Every font needs FontLoad
// again afterwards.
void FontsReset() {
  for (Font& f : g_fonts.fonts) SpriteSetDestroy(&f.strip);
  FillBuiltIn();
}

// Builds the character table before touching the file, so widths can still be measured after a
// failed load; a null stripPixels shows that there is nothing to print from.
int FontLoad(Font* font) {
  if (!font || !font->glyphList) return 0;
  ResetChars(font);
  int32_t x = 0;
  // Each glyph starts where the widths before it end: in FontDig640, '0' is at column 0, '1' at 8
  // and '2' at 12.
  for (const FontGlyph* g = font->glyphList; g->code != 0 && g->code != FontNoGlyph; ++g) {
    font->chars[g->code] = {g->code, g->width, x};
    x += g->width;
  }
  // Cleared before the load so that a failure leaves no pointer into an earlier strip.
  font->stripPixels = nullptr;
  font->stripWidth = font->stripHeight = 0;
  font->path[FontPathSize - 1] = '\0';
  int ok;
  {
    // The inner block ends right after the load, so the screen and loader settings are back before
    // any of the returns below.
    UnscaledLoad unscaled;
    ok = SpriteSetLoad(&font->strip, font->path);
  }
  if (!ok) return 0;
  // A packed strip is kept packed by the loader; printing reads plain rows.
  if (font->strip.packing != FramePackingNone && !SpriteSetUnpack(&font->strip)) return 0;
  const SpriteSet& s = font->strip;
  if (s.frameCount < 1 || !s.frames) return 0;
  const SpriteFrame& f = s.frames[0];
  // Printing relies on width x height readable bytes, so a frame storing fewer is refused. The
  // product is taken in 64 bits to avoid overflow.
  if (!f.pixels || f.width < 1 || f.height < 1 || int64_t(f.storedSize) < int64_t(f.width) * f.height) return 0;
  // Copied into the font so that its colours do not depend on what the loader's palette holds
  // later.
  std::memcpy(font->palette, SpriteLoadPalette(), sizeof font->palette);
  font->stripWidth = f.width;
  font->stripHeight = f.height;
  // Borrowed from the font's own strip, not a separate allocation: it is valid only while that
  // frame keeps its pixels.
  font->stripPixels = f.pixels;
  return 1;
}

int32_t FontTextWidth(const Font* font, const char* text, int spacing) {
  if (!font || !font->glyphList || !text) return 0;
  // Held wide: a text long enough to pass the 32-bit range pins the width.
  int64_t width = 0;
  // Read as unsigned char so that codes above 127 index the upper half of the table and not a
  // negative position.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && width < INT32_MAX; ++p) {
    if (*p == ' ') {
      width += font->spaceWidth;
    } else if (font->chars[*p].width != FontNoGlyph) {
      width += font->chars[*p].width;
      // The gap follows the last glyph too, but not blanks: "10" in FontDig640 with spacing is 4 +
      // 1 + 8 + 1 = 14.
      if (spacing) width += font->letterGap;
    }
  }
  return width < INT32_MAX ? int32_t(width) : INT32_MAX;
}
