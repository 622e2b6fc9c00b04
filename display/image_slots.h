// Image slots: the 256 true-colour pictures loaded from SPR24 strips
// (display/spr24.h), rescaled once to the art scale and converted once to
// the screen's pixel format with its transparent key, so that drawing is a
// keyed block copy. A slot is stamped into the background (and refreshed
// once on every page by ImageSlotsRefresh, which the composer calls) or drawn
// as an overlay into the frame being built, leaving a dirty rectangle.
// Also the position-only dither noise that the picture conversions share.
#pragma once
#include <cstdint>

struct ImageMask;
struct DirtyRect;

inline constexpr int32_t ImageSlotCount = 256;
inline constexpr int32_t ImageSlotMaxFrames = 256;

struct ImageSlot {
  int32_t count1, count2;  // from the file, not used
  int32_t width, height;   // on the screen (scaled)
  int32_t x, y;            // screen position (scaled, plus the caller's offset)
  int32_t frameCount;
  int32_t storage;
  uint32_t keyValue;  // 0 (8-bit), 0x7C1E, 0xF81E, or the file's key colour (24/32-bit)
  int32_t currentFrame;
  uint8_t* frames[ImageSlotMaxFrames];  // width x height pixels each, 1, 2 or 4 bytes per pixel; owned
};

struct ImageSlotTable {
  ImageSlot slots[ImageSlotCount];
  int32_t refreshCounts[ImageSlotCount];  // pages still to get the slot copied from the background
};
const ImageSlotTable& ImageSlotsView();
// Frees every slot and clears the counts.
void ImageSlotsReset();

// 1 or 0; the game passes no mask file and offsets 0, 0.
int ImageSlotLoad(int32_t slot, const char* name, const char* maskName, int32_t offsetX, int32_t offsetY);
void ImageSlotFree(int32_t slot);
void ImageSlotSetFrame(int32_t slot, int32_t frame);
// Where the slot's picture is drawn, in screen pixels.
void ImageSlotSetPosition(int32_t slot, int32_t x, int32_t y);
void ImageSlotNextFrame(int32_t slot);
void ImageSlotPrevFrame(int32_t slot);
// Right and bottom one past; all zero for a slot number out of range.
void ImageSlotGetRect(int32_t slot, DirtyRect* out);
void ImageSlotStamp(int32_t slot);
void ImageSlotDrawOverlay(int32_t slot);
void ImageSlotsRefresh();
// Reads one byte every 10 pixels of every frame; returns their sum so that
// the reads stay.
uint32_t ImageSlotsTouch();

// Bytes per pixel of a converted frame on the current screen (3 taken as 4).
int32_t ImageSlotFrameBytes();

// The load steps, for tests and tools.
void ImageSlotApplyMask(uint8_t* rgb, int32_t width, int32_t height, const ImageMask* mask, uint32_t key);
// Bilinear into width x height placed at the scaled (x', y'); source picture
// w x h at design (x, y). Keeps a one-pixel key-coloured rim.
void ImageSlotRescaleRgb(const uint8_t* source, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* destination,
                         int32_t scaledX, int32_t scaledY, int32_t width, int32_t height, const ImageMask* mask,
                         uint32_t key);
// Converts RGB into a frame of the screen's format; sets *keyValue. 1 or 0.
int ImageSlotConvertFrame(const uint8_t* rgb, uint8_t* frame, uint32_t key, int32_t screenX, int32_t screenY,
                          int32_t width, int32_t height, uint32_t* keyValue);

// ((a ^ b) + 1) x 134775813 + 1 with wrap-around, read signed, remainder by 32768.
int32_t DitherNoise(int32_t a, int32_t b);
