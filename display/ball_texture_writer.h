// The SCREEN picture writer of the art tools and the tests: a 68-byte
// header, the 768-byte palette and the 8-bit pixels, rows top to bottom.
// Fields the reader does not look at are written as zero.
#pragma once
#include <cstdint>
#include <vector>

inline constexpr int32_t ScreenPictureMaxSide = 65535;

// Appends the whole file to *out. A null palette writes 768 zero bytes. 0 for
// a size outside 1..65535 or missing pixels.
int ScreenPictureWrite(int32_t width, int32_t height, const uint8_t* pixels, const uint8_t* palette,
                       std::vector<uint8_t>* out);
int ScreenPictureWriteFile(const char* path, int32_t width, int32_t height, const uint8_t* pixels,
                           const uint8_t* palette);
