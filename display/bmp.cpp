/*
 * Decodes and encodes 8-bit BMP data, keeping the last palette and the last failure text in one
 * shared state, g_bmp. BmpLoad8 has the file read whole, hands the bytes to BmpParse8 and frees
 * them again, so the format checks live in the parser alone. A failed read leaves through Fail,
 * which records the reason, and a good parse clears it. BmpSave8 stands apart: it reports failure
 * only by returning 0 and does not touch g_bmp.
 */
#include "display/bmp.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "core/resfile.h"

namespace {

BmpState g_bmp;

// Values are built from single bytes because header fields such as the one at 18 are not aligned
// to four bytes; this also makes the result independent of the host's byte order.
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }

uint8_t* Fail(const char* why) {
  g_bmp.error = why;
  return nullptr;
}

}  // namespace

const BmpState& BmpView() { return g_bmp; }

void BmpStateReset() {
  std::memset(g_bmp.palette, 0, sizeof g_bmp.palette);
  g_bmp.error = nullptr;
}

const char* BmpLastError() { return g_bmp.error ? g_bmp.error : ""; }

uint8_t* BmpParse8(const uint8_t* bytes, uint32_t size, int32_t* outWidth, int32_t* outHeight) {
  if (!bytes) return Fail("no file");
  if (size < BmpWrittenPixelOffset) return Fail("shorter than the headers and a 256-colour table");
  // Mended: the signature, the bit count, the compression, the colour count
  // and the size were taken on trust, so a stray file was read as pixels
  // and a large size read past the end of the file.
  if (bytes[0] != 'B' || bytes[1] != 'M') return Fail("not a BMP file");
  const int32_t width = int32_t(Read32(bytes + 18));
  const int32_t height = int32_t(Read32(bytes + 22));
  const uint16_t bits = Read16(bytes + 28);
  const uint32_t compression = Read32(bytes + 30);
  uint32_t colours = Read32(bytes + 46);
  if (bits != 8) return Fail("not 8 bits per pixel");
  if (compression != 0) return Fail("compressed");
  if (colours == 0) colours = 256;
  if (colours > 256) return Fail("more than 256 colours");
  if (width <= 0 || height <= 0) return Fail("no width or height");
  // All 256 entries are read even when the file declares fewer; the size check at the top keeps
  // that inside the buffer. The palette is replaced here, so a later failure returns null but
  // leaves the new colours in place.
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = bytes + BmpHeaderBytes + 4 * i;
    g_bmp.palette[i * 3] = e[2];
    g_bmp.palette[i * 3 + 1] = e[1];
    g_bmp.palette[i * 3 + 2] = e[0];
  }
  // The rows follow the colour table; the file header's offset is not read.
  const uint64_t start = BmpHeaderBytes + 4ull * colours;
  const uint64_t padded = BmpPaddedRow(uint64_t(width));
  // start is at most 54 + 4 * 256 = 1078, the size already required, so the subtraction cannot
  // wrap. A 5 x 3 picture needs 3 rows of 8 bytes, 24 in all.
  if (uint64_t(size) - start < padded * uint64_t(height)) return Fail("pixel rows cut short");
  const uint64_t plain = uint64_t(width) * uint64_t(height);
  if (plain > SIZE_MAX) return Fail("too large");
  auto* out = static_cast<uint8_t*>(MemAlloc(size_t(plain)));
  if (!out) return Fail("out of memory");
  // File row height - 1 - y lands in output row y, which puts the top row first and drops the
  // padding.
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(out + size_t(y) * size_t(width), bytes + start + uint64_t(height - 1 - y) * padded, size_t(width));
  *outWidth = width;
  *outHeight = height;
  g_bmp.error = nullptr;
  return out;
}

uint8_t* BmpLoad8(const char* name, int32_t* outWidth, int32_t* outHeight) {
  uint32_t size = 0;
  auto* file = static_cast<uint8_t*>(ResFileLoadWhole(name, &size));
  if (!file) return Fail("cannot be read");
  uint8_t* pixels = BmpParse8(file, size, outWidth, outHeight);
  MemFree(file);
  return pixels;
}

int BmpSave8(const IndexedImage* image, const uint8_t* palette, const char* name) {
  if (!image || !image->pixels || image->width <= 0 || image->height <= 0 || !palette || !name) return 0;
  const uint64_t padded = BmpPaddedRow(uint64_t(image->width));
  const uint64_t imageBytes = padded * uint64_t(image->height);
  // The header's size fields hold 32 bits.
  if (imageBytes > UINT32_MAX - BmpWrittenPixelOffset) return 0;
  // Opened only after the checks, because "wb" empties an existing file at once.
  FILE* f = std::fopen(name, "wb");
  if (!f) return 0;
  uint8_t head[BmpWrittenPixelOffset] = {};
  head[0] = 'B', head[1] = 'M';
  Put32(head + 2, uint32_t(BmpWrittenPixelOffset + imageBytes));
  Put32(head + 10, BmpWrittenPixelOffset);
  Put32(head + 14, 40);
  Put32(head + 18, uint32_t(image->width));
  Put32(head + 22, uint32_t(image->height));
  Put16(head + 26, 1);
  Put16(head + 28, 8);
  Put32(head + 34, uint32_t(imageBytes));
  for (int i = 0; i < 256; ++i) {
    uint8_t* e = head + BmpHeaderBytes + 4 * i;
    // Six-bit components are scaled to eight bits: 63 becomes 252.
    e[0] = uint8_t(palette[i * 3 + 2] * 4);
    e[1] = uint8_t(palette[i * 3 + 1] * 4);
    e[2] = uint8_t(palette[i * 3] * 4);
  }
  bool ok = std::fwrite(head, 1, sizeof head, f) == sizeof head;
  // Mended: rows went through a fixed 8192-byte padding buffer, which a
  // wider image overran; the row buffer now has the row's own size.
  std::vector<uint8_t> row(size_t(padded), 0);
  for (int32_t y = image->height - 1; ok && y >= 0; --y) {
    std::memcpy(row.data(), image->pixels + size_t(y) * size_t(image->width), size_t(image->width));
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  // fclose runs even after a failed write, and its result counts because buffered bytes may only
  // be written then.
  ok = std::fclose(f) == 0 && ok;
  return ok ? 1 : 0;
}
