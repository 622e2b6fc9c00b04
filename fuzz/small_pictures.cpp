// The small picture readers (masks, 8-bit pictures, the camera record and
// both depth-map formats) on arbitrary bytes, each through a file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "display/camera.h"
#include "display/small_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The process id in the name keeps parallel fuzzing processes from overwriting each other's
  // file. The path is built once per process, while the file is rewritten for each input.
  static const std::string path = "/tmp/kestro-fuzz-pictures-" + std::to_string(getpid()) + ".bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const char* name = path.c_str();
  ImageMask mask{};
  ImageMaskLoad(&mask, name);
  ImageMaskFree(&mask);
  IndexedImage picture{};
  uint8_t palette[768];
  IndexedImageLoad(name, palette, &picture);
  IndexedImageFree(&picture);
  // Loaded a second time with no palette buffer, so the caller that wants only pixels is covered
  // too.
  IndexedImageLoad(name, nullptr, &picture);
  IndexedImageFree(&picture);
  CameraRecord camera;
  CameraLoad(name, &camera);
  // The same bytes again straight from memory, without the file in between.
  CameraParse(data, uint32_t(size), &camera);
  ZBuffer z{};
  ZBufferLoad(name, &z);
  ZBufferTouch(&z);
  ZBufferFree(&z);
  ZBufferSave(name, nullptr, &z);
  ZBufferFree(&z);
  ZBuffers layers{};
  ZBuffersLoad(name, &layers);
  ZBuffersTouch(&layers);
  ZBuffersFree(&layers);
  return 0;
}
