// The CDATA reader on arbitrary bytes, from memory and through a file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/cdata.h"
#include "core/memory.h"
#include "core/resfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t n = 0;
  MemFree(CDataParse(data, uint32_t(size), &n));
  static const std::string path = "/tmp/kestro-fuzz-cdata-" + std::to_string(getpid()) + ".dac";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  MemFree(CDataLoad(path.c_str(), &n));
  return 0;
}
