/*
 * Reads and writes small pictures kept as binary records: 8-bit masks, palette-indexed images and
 * 16-bit depth maps with one or several layers. Loaders decode the little-endian header by byte
 * offset, compare the claimed sizes with the bytes left in the file, and only then allocate and
 * read. Each record owns its buffers, which its matching free function releases before the record
 * is cleared. Depth maps are brought to the screen's art scale while loading, whereas masks need a
 * separate rescale call. The paste functions copy a map into a larger one at the origin stored
 * with it, so both must be in the same scale.
 */
#include "display/small_pictures.h"

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "core/rdc.h"
#include "core/resfile.h"
#include "display/screen.h"
#include "display/camera.h"

namespace {

// Assembled in unsigned arithmetic byte by byte, so neither the machine's byte order nor the
// alignment of p matters, and a top byte of 128 or more is not shifted into a signed int's sign
// bit.
int32_t I32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
uint32_t U32(const uint8_t* p) { return uint32_t(I32(p)); }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// The bits are copied with memcpy because reading a uint32_t through a float pointer would break
// the aliasing rules.
float F32(const uint8_t* p) {
  uint32_t u = U32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void PutF(uint8_t* p, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  Put32(p, u);
}

// strncmp also compares the terminating zero when the magic is shorter than the field, so
// "Z-BUFFERS" is not accepted where "Z-BUFFER" is expected. Bytes behind that zero are ignored.
bool MagicIs(const uint8_t* field, size_t fieldSize, const char* magic) {
  return std::strncmp(reinterpret_cast<const char*>(field), magic, fieldSize) == 0;
}

// Holds a resource file open for one scope, so every early return of a loader closes it. A null
// name or a failed open leaves ok false, and Read then fails without touching f; callers need only
// check their first read.
struct Open {
  ResFile f;
  bool ok;
  explicit Open(const char* name) { ok = name && ResFileOpen(name, "rb", &f); }
  ~Open() {
    if (ok) ResFileClose(&f);
  }
  // A short read counts as a failure, though out may already be partly overwritten.
  bool Read(void* out, size_t n) { return ok && ResFileRead(out, 1, n, &f) == n; }
};

void ReadBody(const uint8_t* p, ZCameraBody* body) {
  for (int i = 0; i < 16; ++i) body->values[i] = F32(p + 4 * i);
}

bool Scaled() { return ScreenView().artScaled != 0; }

int32_t ScaleTrunc(int32_t v) { return ArtScaleValue(double(v)); }

// Rescales one map of width x height depths; the smallest of the four
// neighbours (as signed 16-bit values) keeps near things near.
uint16_t* RescaleDepths(const uint16_t* old, int32_t w, int32_t h, int32_t ox, int32_t oy, int32_t nw, int32_t nh,
                        int32_t nox, int32_t noy) {
  // A small map can truncate to nothing on a reduced screen; the null result makes the calling
  // load or rescale fail.
  if (nw < 1 || nh < 1) return nullptr;
  auto* out = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * size_t(nw) * size_t(nh)));
  if (!out) return nullptr;
  double inv = ScreenView().artScaleInverse;
  for (int32_t y = 0; y < nh; ++y)
    for (int32_t x = 0; x < nw; ++x) {
      // The mapping goes through absolute screen positions, so maps with different origins stay
      // aligned with each other. With a scale of 1.28 (inverse 0.78125), ox 100 and nox 128,
      // column x = 10 is screen column 138, which maps to 107.8, truncated to 107, giving source
      // column 7.
      int64_t sx = int64_t(double(int64_t(nox) + x) * inv) - ox;
      int64_t sy = int64_t(double(int64_t(noy) + y) * inv) - oy;
      // Truncating the origin and the size separately can put the result just outside the source,
      // hence the clamp on both sides.
      if (sx < 0) sx = 0;
      if (sy < 0) sy = 0;
      if (sx > w - 1) sx = w - 1;
      if (sy > h - 1) sy = h - 1;
      int16_t best = int16_t(old[sy * w + sx]);
      // k = 1, 2, 3 visits the right, lower and lower-right neighbours: bit 0 is the column step
      // and bit 1 the row step. Neighbours beyond the last column or row are skipped.
      for (int k = 1; k < 4; ++k) {
        int64_t cx = sx + (k & 1), cy = sy + (k >> 1);
        if (cx >= w || cy >= h) continue;
        int16_t v = int16_t(old[cy * w + cx]);
        if (v < best) best = v;
      }
      out[int64_t(y) * nw + x] = uint16_t(best);
    }
  return out;
}

// Tells whether count maps of w x h 16-bit depths can still be read from left bytes. Passing also
// guarantees that w * h * 2 fits an int32_t, which the callers rely on when they compute byte
// sizes in 32 bits.
bool DepthsFit(int32_t w, int32_t h, int64_t left, int64_t count) {
  // The map's own size first: within 32 bits it can be multiplied safely.
  if (w <= 0 || h <= 0 || int64_t(w) * h * 2 > INT32_MAX) return false;
  return int64_t(w) * h * 2 * count <= left;
}

// Does no bounds checks of its own: PasteFits must have accepted the same size and origin first.
// Depths overwrite what was there, without any nearer-or-farther test.
void CopyRows(uint16_t* dst, int32_t dstW, const uint16_t* src, int32_t w, int32_t h, int32_t ox, int32_t oy) {
  for (int32_t y = 0; y < h; ++y) std::memcpy(dst + int64_t(oy + y) * dstW + ox, src + int64_t(y) * w, size_t(w) * 2);
}

// The sums are made in 64 bits, so a huge origin from a file cannot wrap round and appear to fit.
bool PasteFits(const ZBuffer* big, int32_t w, int32_t h, int32_t ox, int32_t oy) {
  return ox >= 0 && oy >= 0 && int64_t(ox) + w <= big->width && int64_t(oy) + h <= big->height;
}

}  // namespace

void ImageMaskFree(ImageMask* mask) {
  if (!mask) return;
  MemFree(mask->bytes);
  *mask = ImageMask{};
}

// The mask is emptied before anything is read, so after a failure it holds no picture, not the
// previous one. Size and bytes are stored only once the whole data has been read and, if packed,
// unpacked.
int ImageMaskLoad(ImageMask* mask, const char* name) {
  if (!mask) return 0;
  ImageMaskFree(mask);
  Open in(name);
  uint8_t h[ImageMaskHeaderSize];
  if (!in.Read(h, sizeof h)) return 0;
  int32_t width = I32(h + 12), height = I32(h + 16), size = I32(h + 20), packed = I32(h + 24);
  if (!MagicIs(h, 8, "IMMASK") || U32(h + 8) != 1 || (packed != 0 && packed != 1) || width <= 0 || height < 1 ||
      size <= 0)
    return 0;
  int64_t plain = int64_t(width) * height;
  if (plain > INT32_MAX || size > ResFileBytesLeft(&in.f)) return 0;
  // A raw mask whose data size is not width x height cannot be used whole;
  // a packed one cannot unpack to more than its stream's most.
  if (packed == 0 && size != plain) return 0;
  if (packed == 1 && plain > int64_t(size) * RdcMaxExpansion) return 0;
  auto* data = static_cast<uint8_t*>(MemAlloc(size_t(size)));
  if (!data) return 0;
  if (!in.Read(data, size_t(size))) {
    MemFree(data);
    return 0;
  }
  if (packed == 1) {
    auto* bytes = static_cast<uint8_t*>(MemAlloc(size_t(plain)));
    // A failed allocation is turned into RdcFailed, so the one comparison with plain below handles
    // it together with a bad or short stream.
    int32_t got = bytes ? RdcDecompress(data, size, bytes, int32_t(plain)) : RdcFailed;
    MemFree(data);
    if (got != plain) {
      MemFree(bytes);
      return 0;
    }
    data = bytes;
  }
  mask->width = width;
  mask->height = height;
  mask->bytes = data;
  return 1;
}

// Reads width x height bytes without a header from the caller's current file position. The file
// stays open and belongs to the caller; the mask is emptied even when the arguments are then
// refused.
int ImageMaskReadRaw(int32_t width, int32_t height, ImageMask* mask, ResFile* f) {
  if (!mask) return 0;
  ImageMaskFree(mask);
  if (!f || width <= 0 || height <= 0) return 0;
  int64_t plain = int64_t(width) * height;
  if (plain > ResFileBytesLeft(f)) return 0;
  auto* bytes = static_cast<uint8_t*>(MemAlloc(size_t(plain)));
  if (!bytes) return 0;
  if (ResFileRead(bytes, 1, size_t(plain), f) != size_t(plain)) {
    MemFree(bytes);
    return 0;
  }
  mask->width = width;
  mask->height = height;
  mask->bytes = bytes;
  return 1;
}

int ImageMaskSave(const ImageMask* mask, const char* path, int32_t packed) {
  if (!mask || !mask->bytes || mask->width <= 0 || mask->height <= 0 || !path || (packed != 0 && packed != 1))
    return 0;
  int64_t plain = int64_t(mask->width) * mask->height;
  // Leaves room for the 1024 extra bytes of the packing buffer within the 32-bit range.
  if (plain > INT32_MAX - 1024) return 0;
  uint8_t* packedData = nullptr;
  int32_t size = int32_t(plain);
  const uint8_t* data = mask->bytes;
  if (packed) {
    packedData = static_cast<uint8_t*>(MemAlloc(size_t(plain) + 1024));
    if (!packedData) return 0;
    int32_t n = RdcCompress(mask->bytes, uint32_t(plain), packedData);
    if (n < 0) {
      // Clearing the flag matters as much as keeping the raw data: the header is written from it,
      // and size is still width x height, as the loader demands of a raw mask.
      packed = 0;  // no gain: stored raw
    } else {
      size = n;
      data = packedData;
    }
  }
  uint8_t h[ImageMaskHeaderSize] = {};
  // Only six letters are copied; the zeroed header supplies the terminating zero that MagicIs
  // compares.
  std::memcpy(h, "IMMASK", 6);
  Put32(h + 8, 1);
  Put32(h + 12, uint32_t(mask->width));
  Put32(h + 16, uint32_t(mask->height));
  Put32(h + 20, uint32_t(size));
  Put32(h + 24, uint32_t(packed));
  FILE* out = std::fopen(path, "wb");
  int ok = 0;
  if (out) {
    ok = std::fwrite(h, 1, sizeof h, out) == sizeof h && std::fwrite(data, 1, size_t(size), out) == size_t(size);
    // Buffered bytes may reach the disk only at the close, so a failing close means the file may
    // be incomplete.
    if (std::fclose(out) != 0) ok = 0;
  }
  MemFree(packedData);
  return ok;
}

// Nearest-pixel scaling by the given screen, not the global one. Sizes are rounded here, while
// depth maps truncate theirs: at 1.28 a width of 50 gives 64, and 51 gives 65.28, so 65. The old
// bytes are released only after the new ones are complete, so a failure leaves the mask as it was.
int ImageMaskRescale(ImageMask* mask, const ScreenDescriptor* screen) {
  if (!mask || !screen) return 0;
  if (!screen->artScaled) return 1;
  if (!mask->bytes || mask->width <= 0 || mask->height <= 0) return 0;
  int32_t nw = int32_t(double(mask->width) * screen->artScale + 0.5);
  int32_t nh = int32_t(double(mask->height) * screen->artScale + 0.5);
  if (nw < 1 || nh < 1) return 0;
  auto* out = static_cast<uint8_t*>(MemAlloc(size_t(nw) * size_t(nh)));
  if (!out) return 0;
  for (int32_t y = 0; y < nh; ++y) {
    int64_t sy = int64_t(double(y) * screen->artScaleInverse);
    if (sy > mask->height - 1) sy = mask->height - 1;
    for (int32_t x = 0; x < nw; ++x) {
      int64_t sx = int64_t(double(x) * screen->artScaleInverse);
      if (sx > mask->width - 1) sx = mask->width - 1;
      out[int64_t(y) * nw + x] = mask->bytes[sy * mask->width + sx];
    }
  }
  MemFree(mask->bytes);
  mask->bytes = out;
  mask->width = nw;
  mask->height = nh;
  return 1;
}

void IndexedImageFree(IndexedImage* picture) {
  if (!picture) return;
  MemFree(picture->pixels);
  *picture = IndexedImage{};
}

// Earlier pixels of the record are not released here, so it must be empty or freed beforehand. The
// limit on the product also keeps byteSize within its 32 bits.
int IndexedImageCreate(IndexedImage* picture, int32_t width, int32_t height) {
  if (!picture || width <= 0 || height <= 0 || int64_t(width) * height > INT32_MAX) return 0;
  auto* p = static_cast<uint8_t*>(MemAlloc(size_t(width) * size_t(height)));
  if (!p) return 0;
  picture->width = width;
  picture->height = height;
  picture->byteSize = width * height;
  picture->pixels = p;
  return 1;
}

// A bad header leaves the picture untouched, while a failure after the checks leaves it empty. The
// palette is optional and read first, so its 768 bytes may already be overwritten when the pixels
// then fail.
int IndexedImageLoad(const char* name, uint8_t* palette, IndexedImage* picture) {
  if (!picture) return 0;
  Open in(name);
  uint8_t h[IndexedImageHeaderSize];
  if (!in.Read(h, sizeof h)) return 0;
  int32_t width = U16(h + 16), height = U16(h + 18);
  uint32_t paletteAt = U32(h + 20), pixelsAt = U32(h + 28), size = U32(h + 32);
  // The magic starts at the second byte, and the seven bytes compared include its terminating
  // zero. Width and height are 16-bit, so their product fits the unsigned 32-bit size it is
  // compared with.
  if (std::memcmp(h + 1, "SCREEN", 7) != 0 || int64_t(size) != int64_t(width) * height || size == 0) return 0;
  // Position plus remainder gives the total length, needed because the header's offsets count from
  // the start of the file.
  const int64_t fileSize = int64_t(ResFileTell(&in.f)) + ResFileBytesLeft(&in.f);
  if (pixelsAt > uint32_t(INT32_MAX) || int64_t(pixelsAt) + size > fileSize) return 0;
  IndexedImageFree(picture);
  auto* pixels = static_cast<uint8_t*>(MemAlloc(size));
  if (!pixels) return 0;
  bool ok = true;
  if (palette) ok = paletteAt <= uint32_t(INT32_MAX) && ResFileSeek(&in.f, int32_t(paletteAt), SEEK_SET) == 0 &&
                    in.Read(palette, 768);
  ok = ok && ResFileSeek(&in.f, int32_t(pixelsAt), SEEK_SET) == 0 && in.Read(pixels, size);
  if (!ok) {
    MemFree(pixels);
    return 0;
  }
  picture->width = width;
  picture->height = height;
  picture->byteSize = int32_t(size);
  picture->pixels = pixels;
  return 1;
}

void ZBufferFree(ZBuffer* record) {
  if (!record) return;
  MemFree(record->depths);
  *record = ZBuffer{};
}

void ZBuffersFree(ZBuffers* record) {
  if (!record) return;
  for (uint16_t*& l : record->layers) MemFree(l);
  *record = ZBuffers{};
}

// Scales size and origin by the same truncating rule. On failure the record keeps its old depths
// and fields; with the art scale off it succeeds and changes nothing.
int ZBufferRescale(ZBuffer* record) {
  if (!record || !record->depths) return 0;
  if (!Scaled()) return 1;
  int32_t nw = ScaleTrunc(record->width), nh = ScaleTrunc(record->height);
  int32_t nox = ScaleTrunc(record->originX), noy = ScaleTrunc(record->originY);
  uint16_t* d = RescaleDepths(record->depths, record->width, record->height, record->originX, record->originY, nw,
                              nh, nox, noy);
  if (!d) return 0;
  MemFree(record->depths);
  record->depths = d;
  record->width = nw;
  record->height = nh;
  record->originX = nox;
  record->originY = noy;
  record->byteSize = nw * nh * 2;
  return 1;
}

int ZBufferLoad(const char* name, ZBuffer* record) {
  if (!record) return 0;
  ZBufferFree(record);
  Open in(name);
  uint8_t h[ZBufferHeaderSize];
  if (!in.Read(h, sizeof h)) return 0;
  int32_t w = I32(h + 16), ht = I32(h + 20);
  if (!MagicIs(h, 16, "Z-BUFFER") || w <= 0 || ht < 1 || !DepthsFit(w, ht, ResFileBytesLeft(&in.f), 1)) return 0;
  record->width = w;
  record->height = ht;
  // The camera's sixteen floats fill bytes 24 to 87, so the next field starts at 88.
  ReadBody(h + 24, &record->camera);
  record->followWord = U32(h + 88);
  record->farDepth = F32(h + 92);
  record->nearDepth = F32(h + 96);
  record->originX = I32(h + 100);
  record->originY = I32(h + 104);
  record->byteSize = w * ht * 2;
  record->depths = static_cast<uint16_t*>(MemAlloc(size_t(record->byteSize)));
  if (!record->depths || !in.Read(record->depths, size_t(record->byteSize))) {
    ZBufferFree(record);
    return 0;
  }
  // Converts the little-endian depths in place: each step reads the two bytes of just the element
  // it then overwrites.
  for (int64_t i = 0; i < int64_t(w) * ht; ++i) record->depths[i] = U16(reinterpret_cast<uint8_t*>(record->depths + i));
  if (!ZBufferRescale(record)) {
    ZBufferFree(record);
    return 0;
  }
  return 1;
}

// Works on a local record and hands it over at the end, so the caller sees either every layer or
// an empty record. One stored-size buffer is reused for reading each layer in turn.
int ZBuffersLoad(const char* name, ZBuffers* record) {
  if (!record) return 0;
  ZBuffersFree(record);
  Open in(name);
  uint8_t h[ZBuffersHeaderSize];
  if (!in.Read(h, sizeof h)) return 0;
  int32_t w = I32(h + 16), ht = I32(h + 20), count = I32(h + 24);
  if (!MagicIs(h, 16, "Z-BUFFERS") || w < 1 || ht < 1 || count < 1 || count > ZBuffersMaxLayers ||
      !DepthsFit(w, ht, ResFileBytesLeft(&in.f), count))
    return 0;
  ZBuffers r{};
  r.width = w;
  r.height = ht;
  r.layerCount = count;
  // The layer count takes one more word than in the single-map header, so every field from here on
  // lies 4 bytes later.
  ReadBody(h + 28, &r.camera);
  r.followWord = U32(h + 92);
  r.farDepth = F32(h + 96);
  r.nearDepth = F32(h + 100);
  r.originX = I32(h + 104);
  r.originY = I32(h + 108);
  r.layerBytes = w * ht * 2;
  int32_t nw = w, nh = ht, nox = r.originX, noy = r.originY;
  if (Scaled()) {
    nw = ScaleTrunc(w);
    nh = ScaleTrunc(ht);
    nox = ScaleTrunc(r.originX);
    noy = ScaleTrunc(r.originY);
  }
  auto* layer = static_cast<uint16_t*>(MemAlloc(size_t(r.layerBytes)));
  bool ok = layer != nullptr;
  for (int32_t k = 0; ok && k < count; ++k) {
    ok = in.Read(layer, size_t(r.layerBytes));
    if (!ok) break;
    for (int64_t i = 0; i < int64_t(w) * ht; ++i) layer[i] = U16(reinterpret_cast<uint8_t*>(layer + i));
    if (Scaled()) {
      // r still holds the stored origin here, which RescaleDepths needs beside the scaled one;
      // that is why r's size and origin are replaced only after the loop.
      r.layers[k] = RescaleDepths(layer, w, ht, r.originX, r.originY, nw, nh, nox, noy);
    } else {
      r.layers[k] = static_cast<uint16_t*>(MemAlloc(size_t(r.layerBytes)));
      if (r.layers[k]) std::memcpy(r.layers[k], layer, size_t(r.layerBytes));
    }
    ok = r.layers[k] != nullptr;
  }
  MemFree(layer);
  if (!ok) {
    // Layers not reached are still null from the zeroed record, so this releases just those
    // already made.
    ZBuffersFree(&r);
    return 0;
  }
  r.width = nw;
  r.height = nh;
  r.originX = nox;
  r.originY = noy;
  r.layerBytes = nw * nh * 2;
  *record = r;
  return 1;
}

// Turns a map stored as 32-bit floats into 16-bit depths, and also writes it to a file if
// outputPath is given. The record is filled before the writing starts, so a failed write returns 0
// with the new map in place. The record keeps the stored size: no art scale is applied.
int ZBufferSave(const char* name, const char* outputPath, ZBuffer* record) {
  if (!record) return 0;
  Open in(name);
  uint8_t h[ZBufferHeaderSize];
  if (!in.Read(h, sizeof h)) return 0;
  int32_t w = I32(h + 16), ht = I32(h + 20);
  // Floats take twice the room of 16-bit depths, hence the count of 2.
  if (!MagicIs(h, 16, "Z-BUFFER") || w <= 0 || ht < 1 || !DepthsFit(w, ht, ResFileBytesLeft(&in.f), 2)) return 0;
  int64_t n = int64_t(w) * ht;
  auto* floats = static_cast<uint8_t*>(MemAlloc(size_t(n) * 4));
  auto* depths = static_cast<uint16_t*>(MemAlloc(size_t(n) * 2));
  if (!floats || !depths || !in.Read(floats, size_t(n) * 4)) {
    MemFree(floats);
    MemFree(depths);
    return 0;
  }
  float smallest = 0;
  bool any = false;
  for (int64_t i = 0; i < n; ++i) {
    float v = F32(floats + 4 * i);
    // Values of magnitude 1e29 or more do not count towards the range; NaN fails both comparisons
    // and drops out as well.
    if (v > -1e29f && v < 1e29f && (!any || v < smallest)) {
      smallest = v;
      any = true;
    }
  }
  // The near end is -10000 or lower and the far end 0, so the divisor below is at least 10000.
  float nearDepth = any && smallest < -10000.0f ? smallest : -10000.0f;
  float farDepth = 0;
  for (int64_t i = 0; i < n; ++i) {
    float v = F32(floats + 4 * i);
    if (v > -1e29f && v < 1e29f) {
      // Maps the near end to 0 and the far end to 16384, rounded. With near at -10000, a value of
      // -5000 gives 8192; 30000 would give 65536 and is held at 65535.
      double d = double(v - nearDepth) * 16384.0 / double(farDepth - nearDepth) + 0.5;
      depths[i] = d <= 0 ? 0 : d >= 65535.0 ? 65535 : uint16_t(d);
    } else {
      depths[i] = 32768;
    }
  }
  MemFree(floats);
  ZBufferFree(record);
  record->depths = depths;
  record->width = w;
  record->height = ht;
  record->byteSize = int32_t(n * 2);
  ReadBody(h + 24, &record->camera);
  record->followWord = U32(h + 88);
  record->farDepth = farDepth;
  record->nearDepth = nearDepth;
  record->originX = I32(h + 100);
  record->originY = I32(h + 104);
  if (!outputPath) return 1;
  // The rest of the header goes out as it was read; only the two range ends are replaced to match
  // the new depths.
  PutF(h + 92, farDepth);
  PutF(h + 96, nearDepth);
  FILE* out = std::fopen(outputPath, "wb");
  if (!out) return 0;
  bool ok = std::fwrite(h, 1, sizeof h, out) == sizeof h;
  for (int64_t i = 0; ok && i < n; ++i) {
    uint8_t b[2] = {uint8_t(depths[i]), uint8_t(depths[i] >> 8)};
    ok = std::fwrite(b, 1, 2, out) == 2;
  }
  if (std::fclose(out) != 0) ok = false;
  return ok ? 1 : 0;
}

int ZBufferPaste(ZBuffer* screenMap, const ZBuffer* map) {
  if (!screenMap || !map || !screenMap->depths || !map->depths) return 0;
  if (!PasteFits(screenMap, map->width, map->height, map->originX, map->originY)) return 0;
  CopyRows(screenMap->depths, screenMap->width, map->depths, map->width, map->height, map->originX, map->originY);
  return 1;
}

// The layer is checked against the array's size as well as layerCount, so a wrong count in the
// record cannot lead past the array.
int ZBuffersPasteLayer(ZBuffer* screenMap, const ZBuffers* layered, int32_t layer) {
  if (!screenMap || !layered || !screenMap->depths || layer < 0 || layer >= layered->layerCount ||
      layer >= ZBuffersMaxLayers || !layered->layers[layer])
    return 0;
  if (!PasteFits(screenMap, layered->width, layered->height, layered->originX, layered->originY)) return 0;
  CopyRows(screenMap->depths, screenMap->width, layered->layers[layer], layered->width, layered->height,
           layered->originX, layered->originY);
  return 1;
}

void ZBufferProjectPoint(const float point[3], const CameraRecord& camera, int32_t* x, int32_t* y, int32_t* depth) {
  CameraProjectTwin(WorldPoint{point[0], point[1], point[2]}, camera, x, y, depth);
}

// Reads every depth once and returns the sum modulo 2^32; a null or empty record gives 0.
uint32_t ZBufferTouch(const ZBuffer* record) {
  uint32_t sum = 0;
  if (record && record->depths)
    for (int64_t i = 0; i < int64_t(record->width) * record->height; ++i) sum += record->depths[i];
  return sum;
}

uint32_t ZBuffersTouch(const ZBuffers* record) {
  uint32_t sum = 0;
  if (!record) return 0;
  for (int32_t k = 0; k < record->layerCount && k < ZBuffersMaxLayers; ++k)
    if (record->layers[k])
      for (int64_t i = 0; i < int64_t(record->width) * record->height; ++i) sum += record->layers[k][i];
  return sum;
}
