// libFuzzer harness for the TGA reader: plain and run-length coded rows,
// both depths, both row orders; a loaded picture is written back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "display/image_buffer.h"
#include "display/tga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static const std::string path = "/tmp/fuzz_tga_" + std::to_string(getpid()) + ".tga";
  static const std::string out = path + ".out.tga";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  ImageBuffer p{};
  if (ImageLoadTga(&p, path.c_str())) ImageSaveTga(&p, out.c_str());
  ImageFree(&p);
  return 0;
}
