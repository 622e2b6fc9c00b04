// PNG files of frames, for looking at what the game shows: screenshots of
// the headless run, contact sheets of generated art, pictures a test wants
// a person to review. Rows are 8-bit RGB or 32-bit 0x00RRGGBB pixels.
#pragma once
#include <cstdint>

// 1 when the file was written whole; a failed write leaves no file.
int PngWriteRgb(const char* path, const uint8_t* rgb, int width, int height, int pitch);
int PngWriteXrgb(const char* path, const uint32_t* pixels, int width, int height);
