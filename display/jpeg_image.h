// The glue between the program and the JPEG library: one job record per
// request, reading a picture's size, decoding it to packed RGB rows, and
// writing packed RGB rows as a JPEG (the tools and tests write pictures; the
// game only reads them).
//
// The library's fatal errors never end the program: each operation installs
// an error manager that jumps back into the operation, which then destroys
// its library object and reports failed = 1. Warnings (a truncated file, for
// one) go to the standard error stream and the picture still decodes.
//
// A picture must fit the bytes it comes in: a complete Huffman-coded file
// spends at least one bit on every 8 x 8 block of a component it codes, and
// a block covers at most 32 x 32 pixels (sampling 1 against 4), so no such
// file holds more than JpegMaxPixelsPerByte pixels per byte. A header that
// claims more is a cut or forged file, which the library would fill out to
// the claimed size; it is refused before anything of that size is made.
// Arithmetic coding has no such bound (a few hundred bytes can describe any
// size), so those files are refused too; the encoder here writes Huffman
// tables only.
//
// Decoding always asks the library for RGB output, whatever the file holds:
// a grayscale picture arrives as three equal channels, and a picture the
// library cannot turn into RGB (CMYK) is a failed decode. So components is
// always 3 after a successful read, and a buffer of width x height x 3 bytes
// holds the whole picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

inline constexpr uint64_t JpegMaxPixelsPerByte = 8192;

struct JpegJob {
  uint8_t* pixels;  // packed rows, 3 bytes R, G, B per pixel
  int32_t width;    // filled by decoding, given for encoding
  int32_t height;
  FILE* output;  // encoding
  FILE* input;   // decoding, positioned at the JPEG's first byte
  int32_t smoothing;  // encoding: the library's smoothing factor 0..100
  int32_t quality;    // encoding: 0..100
  // After each row, when a window is set: send(window, message, rows done, height).
  void* progressWindow;
  uint32_t progressMessage;
  void (*progressSend)(void* window, uint32_t message, int32_t rowsDone, int32_t height);
  int32_t failed;      // 1 when the library reported a fatal error (or the job was unusable)
  int32_t components;  // filled by decoding (3); for encoding 3 (0 is taken as 3)
  // Decoding: the bytes pixels can take. A picture larger than that is
  // refused before a row is written.
  size_t pixelBytes;
  // Header reads and decoding: the bytes the JPEG may take from the input's
  // position (an archive entry ends before its archive does); 0 measures the
  // stream to its end.
  uint64_t inputBytes;
};

// Fills width, height and components from the header. 1 on success; on any
// error 0 and failed = 1.
int JpegReadInfo(JpegJob* job);
// Decodes the whole picture into job->pixels (width x 3 bytes per row).
int JpegDecode(JpegJob* job);
// Writes job->pixels (width x height, 3 bytes per pixel) to job->output.
int JpegEncode(JpegJob* job);

// Conveniences for tools and tests: encode packed RGB into a file, or
// decode a whole file into a MemAlloc block of width x height x 3 bytes.
int JpegEncodeFile(const char* path, const uint8_t* rgb, int32_t width, int32_t height, int32_t quality);
uint8_t* JpegDecodeFile(const char* path, int32_t* width, int32_t* height);
