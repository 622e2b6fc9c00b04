// Image buffers: full-screen pictures decoded from JPEG files into 32-bit
// pixels and converted once into a screen-sized picture in the screen's
// pixel format (rescaled from the 800 x 600 design size when the screen is
// art-scaled), and the small picture utilities the tools use (pixel access,
// copies, partial conversions, the screen blit). TGA files are in
// display/tga.h, the JPEG glue in display/jpeg_image.h.
#pragma once
#include <cstdint>

struct ScreenDescriptor;

// width x height pixels, rows top to bottom, each row directly after the
// previous. Format 4 (32-bit) holds 0x00RRGGBB per pixel; 3 (24-bit) the
// bytes B, G, R; 1 and 2 u16 pixels; 0 palette indices. All zero: empty.
struct ImageBuffer {
  int32_t width;
  int32_t height;
  int32_t format;   // PixelFormat
  uint8_t* pixels;  // MemAlloc, owned
};

// Bytes of a picture's pixel buffer (64-bit; 0 for an unknown format).
int64_t ImageByteSize(int32_t width, int32_t height, int32_t format);

// 1 and a 32-bit picture, or 0 with the picture left empty.
int ImageLoadJpeg(ImageBuffer* picture, const char* name);
// 1 and a picture of the screen's size and format; 0 leaves it unchanged.
// A picture smaller than the area read is read with its last column and row
// repeated, never outside its pixels.
int ImageConvertToScreen(ImageBuffer* picture, const ScreenDescriptor* screen);
void ImageFree(ImageBuffer* picture);

int ImageCreate(ImageBuffer* picture, int32_t width, int32_t height);
int ImageCopy(ImageBuffer* destination, const ImageBuffer* source);
int ImageSetPixelRgb(ImageBuffer* picture, int32_t x, int32_t y, uint32_t r, uint32_t g, uint32_t b);
int ImageSetPixel(ImageBuffer* picture, int32_t x, int32_t y, uint32_t value);
uint32_t ImageGetPixel(const ImageBuffer* picture, int32_t x, int32_t y);
int ImageSwapRedBlue(ImageBuffer* picture);
// A screen-sized picture in the screen's format drawn at (0, 0) into the
// frame being built; 0 when the sizes or the format differ.
int ImageBlitToScreen(const ImageBuffer* picture);

struct ImageRect {
  int32_t left, top, right, bottom;  // right and bottom one past
};
// Converts the rectangle (destination coordinates; null: the whole source)
// clipped to both pictures into an existing destination in the descriptor's
// format, by the rules of ImageConvertToScreen (resampled when the
// descriptor is art-scaled).
int ImageConvertRect(ImageBuffer* destination, const ImageBuffer* source, const ScreenDescriptor* screen,
                     const ImageRect* rect);
// Converts the source rectangle starting at (sourceX, sourceY) unscaled into
// the destination at the rectangle, in the destination's format with the
// standard channel layouts; clipped to both pictures.
int ImageConvertBlit(ImageBuffer* destination, const ImageBuffer* source, const ImageRect& rect, int32_t sourceX,
                     int32_t sourceY);
