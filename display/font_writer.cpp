/*
 * Turns one bitmap per glyph into a font strip, in three layers that each call the one before:
 * pixels, SPRITE bytes in memory, file on disk. The cell positions come from the built-in glyph
 * list, so a strip written here matches the columns FontLoad works out. Arguments are checked in
 * the pixel step, and a failure there stops the later ones before anything is written.
 */
#include "display/font_writer.h"

#include <cstdio>
#include <cstring>

#include "display/fonts.h"
#include "display/sprite_writer.h"
#include "platform/files.h"

void FontWriterRampPalette(uint8_t palette[768], uint8_t r, uint8_t g, uint8_t b, int32_t rampFirst,
                           int32_t rampLevels) {
  std::memset(palette, 0, 768);
  for (int32_t i = 0; i < rampLevels; ++i) {
    const int32_t index = rampFirst + i;
    // An index outside 1..255 is dropped but still uses up its level, so the brightness of the
    // other entries does not shift.
    if (index < 1 || index > 255) continue;
    const int32_t level = i + 1;
    // Integer scaling that reaches the full colour at the last level: with r 255 and 236 levels,
    // level 1 gives 1, level 118 gives 127 and level 236 gives 255.
    palette[index * 3] = uint8_t(r * level / rampLevels);
    palette[index * 3 + 1] = uint8_t(g * level / rampLevels);
    palette[index * 3 + 2] = uint8_t(b * level / rampLevels);
  }
}

int FontWriteStripPixels(int32_t font, const FontWriterGlyph* glyphs, int32_t count,
                         const FontWriterOptions& options, std::vector<uint8_t>* pixels) {
  const FontGlyph* list = FontGlyphList(font);
  const Font* f = FontAt(font);
  if (!list || !f || !pixels || count != FontGlyphCount(font) || (count > 0 && !glyphs)) return 0;
  // The ramp may not include index 0, which is transparent. The default ramp ends at 10 + 236 - 1
  // = 245.
  if (options.coverage &&
      (options.rampFirst < 1 || options.rampLevels < 1 || options.rampFirst + options.rampLevels - 1 > 255))
    return 0;
  const int32_t stripWidth = FontStripWidthFor(font);
  const int32_t height = f->glyphHeight;
  std::vector<uint8_t> strip(size_t(stripWidth) * size_t(height), 0);
  int32_t cellX = 0;
  for (int32_t i = 0; i < count; ++i) {
    const FontWriterGlyph& g = glyphs[i];
    const int32_t cellW = list[i].width;
    if (g.pixels) {
      if (g.width < 0 || g.height < 0) return 0;
      for (int32_t row = 0; row < g.height; ++row) {
        const int32_t y = g.y + row;
        if (y < 0 || y >= height) continue;
        for (int32_t col = 0; col < g.width; ++col) {
          const int32_t x = g.x + col;
          if (x < 0 || x >= cellW) continue;
          uint8_t v = g.pixels[size_t(row) * size_t(g.width) + size_t(col)];
          // With the default ramp, coverage 1 gives 10 + 235 / 255 = 10, 128 gives 128 and 255
          // gives 245. Zero is left alone so that it stays transparent.
          if (options.coverage && v) v = uint8_t(options.rampFirst + (v * options.rampLevels - 1) / 255);
          strip[size_t(y) * size_t(stripWidth) + size_t(cellX + x)] = v;
        }
      }
    }
    cellX += cellW;
  }
  *pixels = std::move(strip);
  return 1;
}

int FontWriteStrip(int32_t font, const FontWriterGlyph* glyphs, int32_t count, const FontWriterOptions& options,
                   std::vector<uint8_t>* out) {
  std::vector<uint8_t> pixels;
  if (!out || !FontWriteStripPixels(font, glyphs, count, options, &pixels)) return 0;
  uint8_t palette[768];
  if (options.palette)
    std::memcpy(palette, options.palette, sizeof palette);
  else
    FontWriterRampPalette(palette, 255, 255, 255, options.rampFirst, options.rampLevels);
  SpriteWriterFrame frame{};
  frame.width = FontStripWidthFor(font);
  // FontAt cannot be null here, because the pixel step has already refused unknown fonts.
  frame.height = FontAt(font)->glyphHeight;
  frame.keyIndex = 0;
  frame.pixels = pixels.data();
  SpriteWriterOptions o;
  o.packing = 0;
  o.palettes = palette;
  o.paletteCount = 1;
  return SpriteWrite(&frame, 1, o, out);
}

int FontWriteStripFile(const char* path, int32_t font, const FontWriterGlyph* glyphs, int32_t count,
                       const FontWriterOptions& options) {
  std::vector<uint8_t> bytes;
  if (!path || !FontWriteStrip(font, glyphs, count, options, &bytes)) return 0;
  FILE* file = PlatformOpenFile(path, "wb");
  if (!file) return 0;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed even after a short write, and a failed close also counts as failure, since
  // buffered bytes may only reach the disk then.
  return (std::fclose(file) == 0 && ok) ? 1 : 0;
}
