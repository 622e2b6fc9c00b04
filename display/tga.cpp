/*
 * Loads uncompressed and run-length true-colour TGA pictures into 32-bit image buffers, and saves
 * 24- or 32-bit buffers as uncompressed TGA. The loader checks the header against the bytes left
 * in the file, decodes into a new buffer and replaces the caller's picture only once every pixel
 * has arrived, so a failed load leaves that picture untouched. Rows are top-down in memory; the
 * saver writes them bottom-up.
 */
#include "display/tga.h"

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "core/resfile.h"
#include "display/image_buffer.h"
#include "display/screen.h"

namespace {

// One pixel of bpp bytes (B, G, R[, A]); false at the end of the file.
bool ReadPixel(ResFile* f, int32_t bpp, uint32_t* out) {
  // Alpha starts at 255, so a 24-bit pixel, which fills only the first three entries, comes out
  // opaque.
  int c[4] = {0, 0, 0, 255};
  for (int32_t i = 0; i < bpp; ++i)
    if ((c[i] = ResFileGetc(f)) == EOF) return false;
  *out = uint32_t(c[3]) << 24 | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[0]);
  return true;
}

}  // namespace

int ImageLoadTga(ImageBuffer* picture, const char* name) {
  if (!picture || !name) return 0;
  ResFile f;
  if (!ResFileOpen(name, "rb", &f)) return 0;
  uint8_t h[TgaHeaderSize];
  int ok = 0;
  uint8_t* pixels = nullptr;
  if (ResFileRead(h, 1, sizeof h, &f) == sizeof h) {
    const int32_t type = h[2], depth = h[16], bpp = depth / 8;
    const int32_t width = h[12] | h[13] << 8, height = h[14] | h[15] << 8;
    const bool topDown = (h[17] & 0x20) != 0;
    const int64_t count = int64_t(width) * height;
    // Every pixel needs bpp bytes of a plain file; a run-length packet gives
    // at most 128 pixels for at least 1 + bpp bytes.
    const int64_t least = type == 2 ? count * bpp : (count + 127) / 128 * (1 + bpp);
    // The seek skips the optional ID field and must precede the size test, which counts from the
    // pixel data. For 300 run-length pixels of 24 bits, least is 3 packets x 4 = 12 bytes.
    if (h[1] == 0 && (type == 2 || type == 10) && (depth == 24 || depth == 32) && count > 0 &&
        ResFileSeek(&f, h[0], SEEK_CUR) == 0 && least <= ResFileBytesLeft(&f))
      pixels = static_cast<uint8_t*>(MemAlloc(size_t(count) * 4));
    if (pixels) {
      // Pixels arrive in file order; a packet may run on into the next row
      // but never past the last pixel.
      int64_t at = 0;
      bool good = true;
      auto put = [&](uint32_t v) {
        const int64_t row = at / width, col = at % width;
        // In a bottom-up file of height 3, file row 0 lands in memory row 2.
        const int64_t y = topDown ? row : height - 1 - row;
        std::memcpy(pixels + size_t(y * width + col) * 4, &v, 4);
        ++at;
      };
      while (good && at < count) {
        uint32_t v;
        if (type == 2) {
          good = ReadPixel(&f, bpp, &v);
          if (good) put(v);
          continue;
        }
        const int p = ResFileGetc(&f);
        if (p == EOF) break;
        // The low seven bits hold the count less one: 0x82 repeats one pixel 3 times, 0x02
        // precedes 3 separate pixels.
        const int64_t n = (p & 0x7F) + 1;
        if (p & 0x80) {
          good = ReadPixel(&f, bpp, &v);
          for (int64_t i = 0; good && i < n && at < count; ++i) put(v);
        } else {
          for (int64_t i = 0; good && i < n && at < count; ++i)
            if ((good = ReadPixel(&f, bpp, &v))) put(v);
        }
      }
      // A file ending at a packet header leaves good true, so the count must be tested too.
      if (good && at == count) {
        ImageFree(picture);
        *picture = ImageBuffer{width, height, Rgb32, pixels};
        // The picture owns the buffer now; clearing the pointer keeps the cleanup below from
        // freeing it.
        pixels = nullptr;
        ok = 1;
      }
    }
  }
  MemFree(pixels);
  ResFileClose(&f);
  return ok;
}

int ImageSaveTga(const ImageBuffer* picture, const char* path) {
  // The header stores each side in 16 bits, hence the 65535 limit.
  if (!picture || !picture->pixels || !path || (picture->format != Rgb24 && picture->format != Rgb32) ||
      picture->width < 1 || picture->height < 1 || picture->width > 65535 || picture->height > 65535)
    return 0;
  FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  const bool wide = picture->format == Rgb32;
  uint8_t h[TgaHeaderSize] = {};
  h[2] = 2;
  h[12] = uint8_t(picture->width), h[13] = uint8_t(picture->width >> 8);
  h[14] = uint8_t(picture->height), h[15] = uint8_t(picture->height >> 8);
  h[16] = wide ? 32 : 24;
  // 8 is the number of alpha bits; the top-down bit 0x20 stays clear, matching the last-row-first
  // loop below.
  h[17] = wide ? 8 : 0;
  bool ok = std::fwrite(h, 1, sizeof h, f) == sizeof h;
  const size_t row = size_t(picture->width) * (wide ? 4 : 3);
  for (int32_t y = picture->height - 1; ok && y >= 0; --y)
    ok = std::fwrite(picture->pixels + size_t(y) * row, 1, row, f) == row;
  static const char footer[TgaFooterSize] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
  ok = ok && std::fwrite(footer, 1, sizeof footer, f) == sizeof footer;
  // Closing comes first in the test so that it happens even after a failed write, and a failed
  // final flush also returns 0.
  return (std::fclose(f) == 0 && ok) ? 1 : 0;
}
