// The "SPR24" picture-strip format (".J24" files): its 312-byte header, the
// cell layout of the JPEG strip, the header check and the size rules every
// reader applies, and the writer that tools and tests use to make strips in
// either storage, with or without masks.
//
// Every size the header implies is computed in 64 bits and checked against
// the bytes the file holds before anything is allocated.
#pragma once
#include <cstdint>
#include <cstdio>

inline constexpr int32_t Spr24HeaderSize = 312;
inline constexpr int32_t Spr24MaxFrames = 256;
inline constexpr int32_t Spr24MaxBorder = 16;
inline constexpr int32_t Spr24StorageRaw = 0;
inline constexpr int32_t Spr24StorageJpeg = 1;
inline constexpr int32_t Spr24MaskShared = 1;
inline constexpr int32_t Spr24MaskPerFrame = 2;

struct Spr24Header {
  uint32_t version;  // 1
  uint32_t bitsPerPixel;  // 24
  int32_t count1, count2;  // kept, not used
  int32_t width, height;   // design pixels
  int32_t x, y;            // design position
  int32_t frameCount;      // 1..256
  int32_t storage;         // 0 raw, 1 JPEG strip
  uint32_t keyColour;      // 0x00RRGGBB
  int32_t border;          // 0..16
  int32_t maskMode;        // 1 shared, 2 per frame, else none
};

// Parses the 312 header bytes; 1 only when the magic (inside its 8-byte
// field), version, bits, counts, size, frame count, storage and border are
// all valid.
int Spr24ParseHeader(const uint8_t* bytes, Spr24Header* out);
// The number of masks the mode asks for: 1, the frame count, or 0.
int32_t Spr24MaskCount(const Spr24Header& h);
// Bytes of the masks and, for raw storage, of the pixels (64-bit).
int64_t Spr24MaskBytes(const Spr24Header& h);
int64_t Spr24RawBytes(const Spr24Header& h);
// JPEG cells: w or h plus twice the border, rounded up to a multiple of 8;
// the strip is cell width x frame count wide and cell height high.
int64_t Spr24CellWidth(const Spr24Header& h);
int64_t Spr24CellHeight(const Spr24Header& h);
int64_t Spr24StripWidth(const Spr24Header& h);

// What the writer needs. rgb holds frameCount pictures of width x height x 3
// bytes (R, G, B), one after another; masks one (mode 1) or frameCount
// (mode 2) masks of width x height bytes, 0 marking transparency. The JPEG
// strip fills each cell's margin by repeating the frame's edge pixels.
struct Spr24Picture {
  Spr24Header header;  // version and bits are written as 1 and 24; counts of 0 as 1
  const uint8_t* rgb;
  const uint8_t* masks;
  int32_t quality;  // JPEG strip, 0..100
};
// 1 on success. The stream form writes at the stream's position.
int Spr24WriteStream(FILE* out, const Spr24Picture& picture);
int Spr24Write(const char* path, const Spr24Picture& picture);
