// The one FreeType front end: a face file opened at an em size in pixels,
// its glyphs as coverage bitmaps placed against the pen and the baseline,
// their advances, the face's pair kerning and line metrics. Only build-time
// programs use it (the dialog font generator, kestro-mkdata): the game
// itself draws from the bitmaps they make and never links FreeType.
//
// Lengths in 26.6 fixed point (pixels x 64) are FreeType's own, so callers
// round them as their format needs.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class GlyphHinting {
  Light,   // vertical hinting only: crisp baselines and x-heights, true shapes
  Normal,  // the face's full hinting
};

struct GlyphImage {
  std::vector<uint8_t> coverage;  // width x height bytes, 0 none .. 255 full
  int width = 0, height = 0;
  int left = 0;       // the bitmap's first column, from the pen
  int top = 0;        // rows of the bitmap above the baseline
  int32_t advance64 = 0;
};

class GlyphFace {
 public:
  // Null, with the reason in *why, when the file does not open as a face.
  static std::unique_ptr<GlyphFace> Open(const std::string& path, std::string* why);
  ~GlyphFace();
  GlyphFace(const GlyphFace&) = delete;
  GlyphFace& operator=(const GlyphFace&) = delete;

  // The em size in pixels (fractions allowed). False when the face refuses it.
  bool SetSize(double pixels);
  // Glyphs drawn narrower (below 1) or wider than the face draws them;
  // advances scale with them. 1 after SetSize.
  void SetWidthScale(double scale);

  // The glyph of a character code, rendered; false when the face cannot
  // load it (a character the face lacks renders as its empty glyph).
  bool Render(uint32_t code, GlyphHinting hinting, GlyphImage* out) const;
  // The pen advance alone, without rendering; 0 when the glyph does not load.
  int32_t Advance64(uint32_t code, GlyphHinting hinting) const;
  // The pair adjustment of the face's kerning table (usually negative).
  int32_t Kerning64(uint32_t left, uint32_t right) const;

  int32_t Ascender64() const;   // above the baseline
  int32_t Descender64() const;  // below it, as a positive length

 private:
  struct State;
  explicit GlyphFace(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};
