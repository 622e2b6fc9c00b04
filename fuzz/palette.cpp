// The palette module's three readers on arbitrary bytes as a loose file: the
// ".PAL" palette (then the colour cube built from whatever it holds), the
// ".MAM" colour-mix table and a ready colour-cube file.
#include <cstdint>

#include "display/palette.h"
#include "fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  static const int ready = ColourCubeAllocate();
  if (!ready) return 0;
  const std::string path = fuzzfiles::WriteLoose("P_FIELD.PAL", data, size);
  if (path.empty()) return 0;
  static uint8_t palette[768];
  if (PaletteLoad(path.c_str(), palette)) {
    ColourCubeBuild(palette, PaletteView().colourCubeSaved);
    ColourCubeRestore();
    volatile uint8_t sink = ColourCubeLookup(255, 0, 128);
    (void)sink;
  }
  static uint8_t table[65536];
  ColourMapLoad(path.c_str(), table);
  ColourCubeLoad(path.c_str());
  return 0;
}
