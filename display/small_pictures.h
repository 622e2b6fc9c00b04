// Small picture formats: "IMMASK" 8-bit masks (raw or RDC-packed), "SCREEN"
// 8-bit pictures with an optional palette, and the "Z-BUFFER" and
// "Z-BUFFERS" depth maps with their converters and copy routines (tools; the
// game reads only masks and pictures). The camera record is in
// display/camera.h.
#pragma once
#include <cstdint>

struct ResFile;
struct ScreenDescriptor;
struct CameraRecord;

inline constexpr int32_t ImageMaskHeaderSize = 44;
inline constexpr int32_t IndexedImageHeaderSize = 68;
inline constexpr int32_t ZBufferHeaderSize = 108;
inline constexpr int32_t ZBuffersHeaderSize = 128;
inline constexpr int32_t ZBuffersMaxLayers = 64;

// 0 marks a masked-out (transparent) pixel. All zero: an empty mask.
struct ImageMask {
  int32_t width;
  int32_t height;
  uint8_t* bytes;  // width x height, MemAlloc
};

struct IndexedImage {
  int32_t width;
  int32_t height;
  int32_t byteSize;
  uint8_t* pixels;  // MemAlloc
};

// fx, fy, cx, cy and the 12 matrix values, as in the camera record.
struct ZCameraBody {
  float values[16];
};

struct ZBuffer {
  uint16_t* depths;
  int32_t byteSize;
  int32_t width, height;
  ZCameraBody camera;
  uint32_t followWord;  // the header word after the matrix
  float farDepth, nearDepth;
  int32_t originX, originY;
};

struct ZBuffers {
  int32_t layerBytes;
  int32_t width, height;
  int32_t layerCount;
  ZCameraBody camera;
  uint32_t followWord;
  float farDepth, nearDepth;
  int32_t originX, originY;
  uint16_t* layers[ZBuffersMaxLayers];
};

int ImageMaskLoad(ImageMask* mask, const char* name);
int ImageMaskReadRaw(int32_t width, int32_t height, ImageMask* mask, ResFile* f);
int ImageMaskSave(const ImageMask* mask, const char* path, int32_t packed);
int ImageMaskRescale(ImageMask* mask, const ScreenDescriptor* screen);
void ImageMaskFree(ImageMask* mask);

int IndexedImageLoad(const char* name, uint8_t* palette, IndexedImage* picture);
int IndexedImageCreate(IndexedImage* picture, int32_t width, int32_t height);
void IndexedImageFree(IndexedImage* picture);

int ZBufferLoad(const char* name, ZBuffer* record);
int ZBuffersLoad(const char* name, ZBuffers* record);
int ZBufferRescale(ZBuffer* record);
// Reads a map of 32-bit float depths (Z-BUFFER header and floats), converts
// it to the 16-bit form in the record and, with an output path, writes it as
// a Z-BUFFER file.
int ZBufferSave(const char* name, const char* outputPath, ZBuffer* record);
void ZBufferFree(ZBuffer* record);
void ZBuffersFree(ZBuffers* record);
int ZBufferPaste(ZBuffer* screenMap, const ZBuffer* map);
int ZBuffersPasteLayer(ZBuffer* screenMap, const ZBuffers* layered, int32_t layer);
void ZBufferProjectPoint(const float point[3], const CameraRecord& camera, int32_t* x, int32_t* y, int32_t* depth);
uint32_t ZBufferTouch(const ZBuffer* record);
uint32_t ZBuffersTouch(const ZBuffers* record);
