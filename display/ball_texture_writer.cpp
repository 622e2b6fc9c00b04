/*
 * Builds a SCREEN picture in memory and can save it to disk. ScreenPictureWrite checks its
 * arguments, grows the vector once and fills it at fixed offsets; ScreenPictureWriteFile runs it
 * on an empty vector and opens the file only after that succeeds, so bad arguments never truncate
 * an existing file.
 */
#include "display/ball_texture_writer.h"

#include <cstdio>
#include <cstring>

#include "display/small_pictures.h"

namespace {
void PutU16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}
void PutU32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  PutU16(v, at, x & 0xFFFF);
  PutU16(v, at + 2, x >> 16);
}
}  // namespace

int ScreenPictureWrite(int32_t width, int32_t height, const uint8_t* pixels, const uint8_t* palette,
                       std::vector<uint8_t>* out) {
  if (!out || !pixels || width < 1 || height < 1 || width > ScreenPictureMaxSide || height > ScreenPictureMaxSide)
    return 0;
  // The largest size, 65535 x 65535 = 4294836225, still fits 32 bits.
  const uint32_t size = uint32_t(width) * uint32_t(height);
  const size_t start = out->size();
  // The zero fill supplies byte 0, the unset header fields and a missing palette.
  out->resize(start + size_t(IndexedImageHeaderSize) + 768 + size, 0);
  std::memcpy(out->data() + start + 1, "SCREEN", 7);
  PutU16(*out, start + 16, uint32_t(width));
  PutU16(*out, start + 18, uint32_t(height));
  PutU32(*out, start + 20, uint32_t(IndexedImageHeaderSize));
  PutU32(*out, start + 28, uint32_t(IndexedImageHeaderSize) + 768);
  PutU32(*out, start + 32, size);
  if (palette) std::memcpy(out->data() + start + IndexedImageHeaderSize, palette, 768);
  std::memcpy(out->data() + start + IndexedImageHeaderSize + 768, pixels, size);
  return 1;
}

int ScreenPictureWriteFile(const char* path, int32_t width, int32_t height, const uint8_t* pixels,
                           const uint8_t* palette) {
  std::vector<uint8_t> bytes;
  if (!path || !ScreenPictureWrite(width, height, pixels, palette, &bytes)) return 0;
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that a short write still closes the file; a failed final flush also
  // returns 0.
  return std::fclose(f) == 0 && ok ? 1 : 0;
}
