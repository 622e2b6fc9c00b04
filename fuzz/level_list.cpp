// The level list and a level file it names, read from an archive and compiled
// as at start-up; the first valid levels and the last are then started.
//
// Input: bytes 0-1 the list's length (little-endian), then the list (mounted
// as "RES\Kestro_L.SCC"), then the level file (mounted as
// "RES\LEVELS\L000.LVC", the first file the sample list names). Either may
// be plain text or a CDATA container.
#include <cstdint>

#include "fuzz/fuzz_files.h"
#include "game/script/level_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int ready = SequenceBufferAlloc();
  if (!ready || size < 2 || size > (1u << 18)) return 0;
  const size_t listSize = size_t(data[0]) | size_t(data[1]) << 8;
  if (listSize > size - 2) return 0;
  const uint8_t* list = data + 2;
  const uint8_t* level = list + listSize;
  if (!fuzzfiles::MountEntries({{LevelListFile, list, listSize},
                                {"RES\\LEVELS\\L000.LVC", level, size - 2 - listSize}}))
    return 0;
  if (LevelScriptLoad()) {
    int32_t last = -1, started = 0;
    for (int32_t i = 0; i < LevelCount; ++i) {
      if (!LevelScriptsView().levelTable[i].valid) continue;
      last = i;
      if (started < 4 && LevelStart(i)) ++started;
    }
    if (last >= 0) LevelStart(last);
  }
  SequencesFreeAll();
  ArchiveTableReset();
  return 0;
}
