// The 8-bit BMP reader on arbitrary bytes, from memory and through a file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/memory.h"
#include "core/resfile.h"
#include "display/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Keeps the cast to uint32_t below from cutting the length.
  if (size > UINT32_MAX) return 0;
  int32_t w = 0, h = 0;
  uint8_t* p = BmpParse8(data, uint32_t(size), &w, &h);
  if (p) {
    // Touches the last pixel, so a sanitizer reports a buffer shorter than w x h; volatile keeps
    // the read from being optimised away.
    volatile uint8_t sink = p[size_t(w) * size_t(h) - 1];
    (void)sink;
  }
  MemFree(p);
  static const std::string path = "/tmp/kestro-fuzz-bmp-" + std::to_string(getpid()) + ".bmp";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  MemFree(BmpLoad8(path.c_str(), &w, &h));
  return 0;
}
