// Mounts the fuzz input as an archive (written to a file, as the game reads
// it) and reads every entry every way the loaders do.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/memory.h"
#include "core/resfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/kestro-fuzz-archive-" + std::to_string(getpid()) + ".dat";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  ArchiveTableReset();
  if (ArchiveOpen(path.c_str())) {
    const ArchiveSlot& s = ArchiveTableView().slots[0];
    for (int32_t i = 0; i < s.count && i < 64; ++i) {
      std::string name = s.directory[i].name;
      uint32_t n = 0;
      MemFree(ResFileLoadWhole(name.c_str(), &n));
      ResFile h;
      if (ResFileOpen(name.c_str(), "rb", &h)) {
        uint8_t buf[64];
        ResFileRead(buf, 3, 7, &h);
        ResFileSeek(&h, -2, 2);
        ResFileGetc(&h);
        ResFileReadXor(buf, 1, sizeof buf, &h);
        ResFileStream(&h, 1, 0);
        ResFileClose(&h);
      }
    }
  }
  ArchiveTableReset();
  return 0;
}
