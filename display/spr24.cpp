/*
 * Checks and decodes the fixed-size SPR24 header, derives mask, pixel and strip sizes from it, and
 * writes complete pictures. The writer builds its header bytes first and runs them through the
 * parser, so a header it emits is one the parser accepts. Masks follow the header, then either the
 * raw frames or one JPEG with the frames side by side in padded cells. Nothing here keeps state
 * between calls.
 */
#include "display/spr24.h"

#include <cstring>
#include <vector>

#include "display/jpeg_image.h"

namespace {

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
int32_t I32(const uint8_t* p) { return int32_t(U32(p)); }
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Adding 7 and clearing the low three bits rounds up: 33 gives 40, and 40 stays 40.
int64_t RoundUp8(int64_t v) { return (v + 7) & ~int64_t(7); }

}  // namespace

int Spr24ParseHeader(const uint8_t* b, Spr24Header* out) {
  if (!b || !out) return 0;
  // "SPR24" as a NUL-terminated string inside the 8-byte field.
  if (std::memcmp(b, "SPR24", 6) != 0) return 0;
  // Decoding into a local leaves the caller's header untouched when a check fails.
  Spr24Header h;
  h.version = U32(b + 8);
  h.bitsPerPixel = U32(b + 12);
  h.count1 = I32(b + 16);
  h.count2 = I32(b + 20);
  h.width = I32(b + 24);
  h.height = I32(b + 28);
  h.x = I32(b + 32);
  h.y = I32(b + 36);
  h.frameCount = I32(b + 40);
  h.storage = I32(b + 44);
  h.keyColour = U32(b + 48);
  h.border = I32(b + 52);
  h.maskMode = I32(b + 56);
  // The mask mode is not checked here; an unknown one counts as no masks in Spr24MaskCount.
  if (h.version != 1 || h.bitsPerPixel != 24 || (h.storage != Spr24StorageRaw && h.storage != Spr24StorageJpeg) ||
      h.count1 < 1 || h.count2 < 1 || h.width < 1 || h.height < 1 || h.frameCount < 1 ||
      h.frameCount > Spr24MaxFrames || h.border < 0 || h.border > Spr24MaxBorder)
    return 0;
  *out = h;
  return 1;
}

int32_t Spr24MaskCount(const Spr24Header& h) {
  return h.maskMode == Spr24MaskShared ? 1 : h.maskMode == Spr24MaskPerFrame ? h.frameCount : 0;
}
int64_t Spr24MaskBytes(const Spr24Header& h) { return int64_t(Spr24MaskCount(h)) * h.width * h.height; }
int64_t Spr24RawBytes(const Spr24Header& h) { return int64_t(h.frameCount) * h.width * h.height * 3; }
// Width 100 with border 3 gives 106, rounded up to 112.
int64_t Spr24CellWidth(const Spr24Header& h) { return RoundUp8(int64_t(h.width) + 2 * int64_t(h.border)); }
int64_t Spr24CellHeight(const Spr24Header& h) { return RoundUp8(int64_t(h.height) + 2 * int64_t(h.border)); }
int64_t Spr24StripWidth(const Spr24Header& h) { return Spr24CellWidth(h) * h.frameCount; }

int Spr24WriteStream(FILE* out, const Spr24Picture& picture) {
  Spr24Header h = picture.header;
  h.version = 1;
  h.bitsPerPixel = 24;
  if (h.count1 == 0) h.count1 = 1;
  if (h.count2 == 0) h.count2 = 1;
  uint8_t b[Spr24HeaderSize] = {};
  std::memcpy(b, "SPR24", 5);
  Put32(b + 8, h.version);
  Put32(b + 12, h.bitsPerPixel);
  Put32(b + 16, uint32_t(h.count1));
  Put32(b + 20, uint32_t(h.count2));
  Put32(b + 24, uint32_t(h.width));
  Put32(b + 28, uint32_t(h.height));
  Put32(b + 32, uint32_t(h.x));
  Put32(b + 36, uint32_t(h.y));
  Put32(b + 40, uint32_t(h.frameCount));
  Put32(b + 44, uint32_t(h.storage));
  Put32(b + 48, h.keyColour);
  Put32(b + 52, uint32_t(h.border));
  Put32(b + 56, uint32_t(h.maskMode));
  // Only the parser's verdict matters; check itself is not read. It comes before the size
  // calculations and the first write.
  Spr24Header check;
  if (!out || !picture.rgb || !Spr24ParseHeader(b, &check)) return 0;
  const int64_t maskBytes = Spr24MaskBytes(h);
  if (maskBytes > 0 && !picture.masks) return 0;
  if (std::fwrite(b, 1, sizeof b, out) != sizeof b) return 0;
  if (maskBytes > 0 && std::fwrite(picture.masks, 1, size_t(maskBytes), out) != size_t(maskBytes)) return 0;
  if (h.storage == Spr24StorageRaw) {
    const size_t n = size_t(Spr24RawBytes(h));
    return std::fwrite(picture.rgb, 1, n, out) == n ? 1 : 0;
  }
  const int64_t cw = Spr24CellWidth(h), ch = Spr24CellHeight(h), sw = Spr24StripWidth(h);
  // Bounding both sides first keeps the strip size well within int64_t. The header and masks are
  // already in the stream when this fails.
  if (sw > 65500 || ch > 65500) return 0;
  std::vector<uint8_t> strip(size_t(sw * ch * 3));
  const size_t frameBytes = size_t(h.width) * size_t(h.height) * 3;
  for (int32_t f = 0; f < h.frameCount; ++f) {
    const uint8_t* src = picture.rgb + frameBytes * size_t(f);
    for (int64_t y = 0; y < ch; ++y) {
      int64_t sy = y - h.border;
      // Rows outside the frame clamp to its nearest edge. With height 10 and border 2, rows 0 and
      // 1 repeat source row 0, and rows 12 to 15 repeat row 9.
      sy = sy < 0 ? 0 : sy >= h.height ? h.height - 1 : sy;
      for (int64_t x = 0; x < cw; ++x) {
        int64_t sx = x - h.border;
        sx = sx < 0 ? 0 : sx >= h.width ? h.width - 1 : sx;
        std::memcpy(&strip[size_t((y * sw + cw * f + x) * 3)], src + size_t((sy * h.width + sx) * 3), 3);
      }
    }
  }
  JpegJob job{};
  job.pixels = strip.data();
  job.width = int32_t(sw);
  job.height = int32_t(ch);
  job.output = out;
  job.quality = picture.quality;
  job.components = 3;
  return JpegEncode(&job);
}

int Spr24Write(const char* path, const Spr24Picture& picture) {
  if (!path) return 0;
  FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  const int ok = Spr24WriteStream(f, picture);
  // The file is closed even after a failed write, and a failed close counts too, since buffered
  // bytes may only be written then.
  return (std::fclose(f) == 0 && ok) ? 1 : 0;
}
