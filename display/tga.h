// TGA files (tools only): the reader of uncompressed (type 2) and
// run-length coded (type 10) true-colour files of 24 or 32 bits into
// 32-bit pictures, and the writer of 24- and 32-bit pictures as type 2.
#pragma once
#include <cstdint>

struct ImageBuffer;

inline constexpr int32_t TgaHeaderSize = 18;
inline constexpr int32_t TgaFooterSize = 26;

// 1 and a 32-bit picture of (A << 24) | (R << 16) | (G << 8) | B pixels, or 0.
int ImageLoadTga(ImageBuffer* picture, const char* name);
int ImageSaveTga(const ImageBuffer* picture, const char* path);
