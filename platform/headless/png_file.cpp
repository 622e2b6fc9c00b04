/*
 * Writes pictures as 8-bit RGB PNG files through libpng. Both entry points check their arguments
 * and end in WriteRows, which takes one pointer per row; the 32-bit form first packs its pixels
 * into a temporary RGB buffer.
 */
#include "platform/headless/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

// libpng reports errors by longjmp back into the writer; warnings are
// dropped so that a tool's output stays its own.
void OnWarning(png_structp, png_const_charp) {}

int WriteRows(const char* path, int width, int height, const std::vector<const uint8_t*>& rows) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (png && info) {
    // A libpng error below jumps back here with a nonzero value and skips the block. ok changes
    // only after the last call in it, so a jump leaves it false.
    if (setjmp(png_jmpbuf(png)) == 0) {
      png_init_io(png, f);
      png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      png_write_info(png, info);
      for (const uint8_t* row : rows) png_write_row(png, row);
      png_write_end(png, nullptr);
      ok = true;
    }
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // Closing flushes buffered data, so a full disk may show up only now.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) std::remove(path);
  return ok ? 1 : 0;
}

}  // namespace

int PngWriteRgb(const char* path, const uint8_t* rgb, int width, int height, int pitch) {
  if (!path || !rgb || width <= 0 || height <= 0 || pitch < width * 3) return 0;
  std::vector<const uint8_t*> rows(static_cast<size_t>(height));
  // Rows start pitch bytes apart: with width 2 and pitch 8, 6 bytes are used and 2 skipped.
  for (int y = 0; y < height; ++y) rows[size_t(y)] = rgb + size_t(y) * size_t(pitch);
  return WriteRows(path, width, height, rows);
}

int PngWriteXrgb(const char* path, const uint32_t* pixels, int width, int height) {
  if (!path || !pixels || width <= 0 || height <= 0) return 0;
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
    uint32_t p = pixels[i];
    rgb[3 * i] = uint8_t(p >> 16);
    rgb[3 * i + 1] = uint8_t(p >> 8);
    rgb[3 * i + 2] = uint8_t(p);
  }
  return PngWriteRgb(path, rgb.data(), width, height, width * 3);
}
