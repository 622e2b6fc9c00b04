/*
 * Loads characters from one FreeType face and hands back bitmaps and 26.6 metrics. Open builds the
 * library and face pair, SetSize must succeed before anything is measured or drawn, and
 * SetWidthScale then alters the transform that later loads apply. The const methods still share
 * the face's single glyph slot, which each load overwrites, so results are copied out at once.
 */
#include "tools/glyphs/glyph_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

struct GlyphFace::State {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

namespace {

FT_Int32 LoadFlags(GlyphHinting hinting) {
  return hinting == GlyphHinting::Light ? FT_LOAD_TARGET_LIGHT : FT_LOAD_DEFAULT;
}

}  // namespace

std::unique_ptr<GlyphFace> GlyphFace::Open(const std::string& path, std::string* why) {
  auto s = std::make_unique<State>();
  if (FT_Init_FreeType(&s->library) != 0) {
    if (why) *why = "FreeType does not start";
    return nullptr;
  }
  if (FT_New_Face(s->library, path.c_str(), 0, &s->face) != 0) {
    FT_Done_FreeType(s->library);
    if (why) *why = "cannot open the font";
    return nullptr;
  }
  return std::unique_ptr<GlyphFace>(new GlyphFace(std::move(s)));
}

GlyphFace::GlyphFace(std::unique_ptr<State> state) : s_(std::move(state)) {}

GlyphFace::~GlyphFace() {
  // The face goes first: FT_Done_FreeType also destroys the faces its library owns, so the reverse
  // order would hand FT_Done_Face a dead pointer.
  FT_Done_Face(s_->face);
  FT_Done_FreeType(s_->library);
}

bool GlyphFace::SetSize(double pixels) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(pixels > 0 && pixels < 1000)) return false;
  // At 72 dots per inch a point is a pixel, so the 26.6 char size is the
  // em in pixels, fractions kept (FT_Set_Pixel_Sizes takes whole pixels).
  if (FT_Set_Char_Size(s_->face, 0, FT_F26Dot6(std::lround(pixels * 64.0)), 72, 72) != 0) return false;
  SetWidthScale(1.0);
  return true;
}

void GlyphFace::SetWidthScale(double scale) {
  // FreeType matrices are 16.16, so 0.5 becomes 32768 in the horizontal term while 0x10000 leaves
  // heights unchanged.
  FT_Matrix m{FT_Fixed(std::lround(scale * 65536.0)), 0, 0, 0x10000};
  FT_Set_Transform(s_->face, scale == 1.0 ? nullptr : &m, nullptr);
}

bool GlyphFace::Render(uint32_t code, GlyphHinting hinting, GlyphImage* out) const {
  *out = GlyphImage{};
  if (FT_Load_Char(s_->face, FT_ULong(code), FT_LOAD_RENDER | LoadFlags(hinting)) != 0) return false;
  const FT_GlyphSlot g = s_->face->glyph;
  const FT_Bitmap& b = g->bitmap;
  out->width = int(b.width);
  out->height = int(b.rows);
  out->left = g->bitmap_left;
  out->top = g->bitmap_top;
  out->advance64 = int32_t(g->advance.x);
  out->coverage.resize(size_t(out->width) * size_t(out->height));
  // Rows in FreeType's buffer are pitch bytes apart, which can exceed the width; the copy closes
  // the gap so coverage is tightly packed.
  for (int y = 0; y < out->height; ++y)
    for (int x = 0; x < out->width; ++x)
      out->coverage[size_t(y) * size_t(out->width) + size_t(x)] = b.buffer[y * b.pitch + x];
  return true;
}

int32_t GlyphFace::Advance64(uint32_t code, GlyphHinting hinting) const {
  if (FT_Load_Char(s_->face, FT_ULong(code), LoadFlags(hinting)) != 0) return 0;
  return int32_t(s_->face->glyph->advance.x);
}

int32_t GlyphFace::Kerning64(uint32_t left, uint32_t right) const {
  if (!FT_HAS_KERNING(s_->face)) return 0;
  FT_Vector k{0, 0};
  const FT_UInt a = FT_Get_Char_Index(s_->face, FT_ULong(left)), b = FT_Get_Char_Index(s_->face, FT_ULong(right));
  if (FT_Get_Kerning(s_->face, a, b, FT_KERNING_DEFAULT, &k) != 0) return 0;
  return int32_t(k.x);
}

int32_t GlyphFace::Ascender64() const { return int32_t(s_->face->size->metrics.ascender); }
// FreeType counts a descender below the baseline as negative, so -192 comes back as 192, three
// pixels.
int32_t GlyphFace::Descender64() const { return int32_t(-s_->face->size->metrics.descender); }
