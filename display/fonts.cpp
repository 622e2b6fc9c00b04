/*
 * Keeps the table of six fonts and turns each font's one-frame strip into printable glyphs.
 * Constant width tables are made into glyph lists at compile time, and a static initialiser points
 * every font at its list before any load. FontLoad then derives the strip column of each character
 * from those widths and reads the strip through the sprite loader. FontTextWidth measures with the
 * character table FontLoad fills, so before a load only spaces have width. FontsReset frees the
 * strips and returns the table to its start state.
 */
#include "display/fonts.h"

#include <array>
#include <cstring>

#include "display/frame_packing.h"
#include "display/screen.h"

namespace {

// Widths in strip order of FontTextSet: the advances of the faces the strips
// are drawn from (data/fonts.txt names them), so that printed words sit as
// the face sets them; kestro-mkdata refuses strips for a table that differs.
constexpr uint8_t kBigWidths[FontTextSetCount] = {
    11, 11, 11, 12, 10, 10, 12, 12, 5, 5, 11, 9, 14, 12, 12, 11, 12, 11, 10, 10, 12, 11, 16, 11, 10, 10,
    10, 10, 9, 10, 10, 6, 10, 10, 5, 5, 10, 5, 15, 10, 10, 10, 10, 7, 9, 7, 10, 9, 13, 9, 9, 8,
    10, 10, 10, 10, 10, 10, 10, 10, 10, 10,
    12, 7, 14, 12, 10, 14, 12, 13, 8, 7, 7, 7, 12, 6, 12, 8, 5, 10, 10, 7, 7, 5, 5, 5, 5, 6, 6, 4, 8};
constexpr uint8_t kMsgWidths[FontTextSetCount] = {
    14, 14, 13, 15, 12, 12, 15, 15, 7, 7, 14, 11, 18, 15, 15, 13, 15, 14, 13, 12, 15, 14, 20, 14, 13, 13,
    12, 13, 11, 13, 12, 8, 13, 13, 6, 6, 12, 6, 19, 13, 12, 13, 13, 9, 11, 9, 13, 12, 17, 12, 12, 10,
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    15, 8, 18, 15, 13, 18, 15, 16, 9, 8, 8, 9, 15, 7, 15, 10, 7, 13, 13, 8, 8, 7, 7, 7, 7, 7, 7, 6, 9};
constexpr uint8_t kMsgSmallWidths[FontTextSetCount] = {
    11, 11, 10, 12, 10, 10, 11, 12, 5, 5, 11, 9, 14, 12, 12, 10, 12, 11, 10, 10, 11, 11, 15, 11, 10, 10,
    9, 10, 8, 10, 10, 6, 10, 10, 5, 5, 9, 5, 15, 10, 10, 10, 10, 7, 8, 7, 10, 9, 13, 9, 9, 8,
    10, 10, 10, 10, 10, 10, 10, 10, 10, 10,
    12, 6, 14, 12, 10, 14, 12, 12, 7, 6, 6, 7, 12, 6, 12, 8, 5, 10, 10, 6, 6, 5, 5, 5, 5, 6, 6, 4, 7};
// Widths in strip order of FontDigitSet.
constexpr uint8_t kDig1024Widths[FontDigitSetCount] = {13, 6, 12, 12, 15, 13, 13, 10, 13, 14, 4, 4, 4, 4, 12};
constexpr uint8_t kDig800Widths[FontDigitSetCount] = {10, 6, 10, 10, 12, 10, 10, 9, 11, 10, 4, 4, 4, 4, 10};
constexpr uint8_t kDig640Widths[FontDigitSetCount] = {8, 4, 7, 7, 8, 8, 8, 6, 8, 8, 2, 2, 2, 2, 6};

// The extra 1 is the string's closing zero; this ties the number of characters to the size of the
// width tables.
static_assert(sizeof FontTextSet == FontTextSetCount + 1 && sizeof FontDigitSet == FontDigitSetCount + 1);

// A short initialiser list would leave zero widths at the end.
constexpr bool AllWide(const uint8_t* widths, int32_t count) {
  // FontNoGlyph is refused as a width because the character table uses that value to mark a
  // character the font lacks.
  for (int32_t i = 0; i < count; ++i)
    if (widths[i] == 0 || widths[i] == FontNoGlyph) return false;
  return true;
}
static_assert(AllWide(kBigWidths, FontTextSetCount) && AllWide(kMsgWidths, FontTextSetCount) &&
              AllWide(kMsgSmallWidths, FontTextSetCount) && AllWide(kDig1024Widths, FontDigitSetCount) &&
              AllWide(kDig800Widths, FontDigitSetCount) && AllWide(kDig640Widths, FontDigitSetCount));

// Room for the longest list and its end entry.
using GlyphList = std::array<FontGlyph, FontTextSetCount + 1>;

// The character goes through uint8_t so that a code above 127 stays a valid index into the 256
// entries. The column stays 0 here; FontLoad works it out. The entry after the last glyph has code
// 0, which ends FontLoad's walk, also for the shorter digit lists.
constexpr GlyphList MakeList(const char* chars, const uint8_t* widths, int32_t count) {
  GlyphList list{};
  for (int32_t i = 0; i < count; ++i) list[size_t(i)] = {uint8_t(chars[i]), widths[i], 0};
  list[size_t(count)] = {0, 0, 0};
  return list;
}

// Indexed by font id, in the same order as kGlyphCounts and kBuiltIn; a font added or moved in one
// must be moved in all three.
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
    {"RES\\FONT\\FONT_BIG.IMG", 18, 5, 1},  {"RES\\FONT\\MSG_FONT.IMG", 22, 6, 1},
    {"RES\\FONT\\MSG_F_SM.IMG", 18, 5, 1}, {"RES\\FONT\\DIG_1024.IMG", 14, 6, 1},
    {"RES\\FONT\\DIG_800.IMG", 10, 5, 1},  {"RES\\FONT\\DIG_640.IMG", 8, 4, 1},
};

struct FontModule {
  Font fonts[FontCount];
};
FontModule g_fonts;

// The width, not the code, says that a character is missing.
void ResetChars(Font* f) {
  for (int c = 0; c < 256; ++c) f->chars[c] = {0, FontNoGlyph, 0};
}

// Overwrites the strip without freeing it, so a loaded strip must be destroyed first, as
// FontsReset does. The cleared path and the copy limit of FontPathSize - 1 keep the last byte
// zero.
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
  // Both initialisers run before the constructor's body, so they save the settings before these
  // are switched off.
  uint32_t artScaled = ScreenView().artScaled;
  uint32_t highColour = SpriteSetsView().load.highColourScreen;
  UnscaledLoad() {
    ScreenSetArtScaled(0);
    SpriteLoadSetHighColour(0);
  }
  // Puts the shared settings back on a failed load too, so later sprite loads are not affected.
  ~UnscaledLoad() {
    ScreenSetArtScaled(artScaled);
    SpriteLoadSetHighColour(highColour);
  }
};

}  // namespace

Font* FontTable() { return g_fonts.fonts; }

const FontGlyph* FontGlyphList(int32_t id) { return (id >= 0 && id < FontCount) ? kGlyphLists[id].data() : nullptr; }
int32_t FontGlyphCount(int32_t id) { return (id >= 0 && id < FontCount) ? kGlyphCounts[id] : 0; }

// The 640 digit strip adds up to 86 columns; an unknown id has no glyphs and gives 0.
int32_t FontStripWidthFor(int32_t id) {
  int32_t sum = 0;
  for (int32_t i = 0; i < FontGlyphCount(id); ++i) sum += kGlyphLists[id][size_t(i)].width;
  return sum;
}

void FontsReset() {
  for (Font& f : g_fonts.fonts) SpriteSetDestroy(&f.strip);
  FillBuiltIn();
}

// Returns 1 only when the strip can be printed from. After a failed load stripPixels is null and
// the strip sizes are 0, but the character widths are already filled in.
int FontLoad(Font* font) {
  if (!font || !font->glyphList) return 0;
  ResetChars(font);
  int32_t x = 0;
  // Each column is the sum of the widths before it: in the 640 digit font the widths 8, 4, 7 start
  // at columns 0, 8 and 12.
  for (const FontGlyph* g = font->glyphList; g->code != 0 && g->code != FontNoGlyph; ++g) {
    font->chars[g->code] = {g->code, g->width, x};
    x += g->width;
  }
  font->stripPixels = nullptr;
  font->stripWidth = font->stripHeight = 0;
  // Callers can write the path through FontTable, so its end is made sure of before it is read as
  // a string.
  font->path[FontPathSize - 1] = '\0';
  int ok;
  {
    // The inner block ends the override right after the load, before any of the returns below.
    UnscaledLoad unscaled;
    ok = SpriteSetLoad(&font->strip, font->path);
  }
  if (!ok) return 0;
  // A packed strip is kept packed by the loader; printing reads plain rows.
  if (font->strip.packing != FramePackingNone && !SpriteSetUnpack(&font->strip)) return 0;
  const SpriteSet& s = font->strip;
  if (s.frameCount < 1 || !s.frames) return 0;
  const SpriteFrame& f = s.frames[0];
  // The product is taken in 64 bits so that large sizes cannot wrap. An 86 by 8 strip needs at
  // least 688 stored bytes.
  if (!f.pixels || f.width < 1 || f.height < 1 || int64_t(f.storedSize) < int64_t(f.width) * f.height) return 0;
  std::memcpy(font->palette, SpriteLoadPalette(), sizeof font->palette);
  font->stripWidth = f.width;
  font->stripHeight = f.height;
  // Borrowed from the strip's frame, not copied: it is valid only as long as font->strip keeps
  // that frame.
  font->stripPixels = f.pixels;
  return 1;
}

// With spacing, the letter gap follows every glyph, the last included, but not a space. In the 640
// digit font, glyphs of 8 and 4 with a space between give 8 + 1 + 4 + 4 + 1 = 18. Characters
// without a glyph add nothing.
int32_t FontTextWidth(const Font* font, const char* text, int spacing) {
  if (!font || !font->glyphList || !text) return 0;
  // Held wide: a text long enough to pass the 32-bit range pins the width.
  int64_t width = 0;
  // Read as unsigned so that codes above 127 do not index before the table.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && width < INT32_MAX; ++p) {
    if (*p == ' ') {
      width += font->spaceWidth;
    } else if (font->chars[*p].width != FontNoGlyph) {
      width += font->chars[*p].width;
      if (spacing) width += font->letterGap;
    }
  }
  return width < INT32_MAX ? int32_t(width) : INT32_MAX;
}
