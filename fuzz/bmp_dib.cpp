// The reader of an 8-bit BMP into a GDI bitmap on arbitrary bytes: the file's
// own size (rows used as they are) or a size of the input's choosing, which
// resamples through the colour cube.
//
// Input: bytes 0 and 1 the bitmap's width and height less one (both 0: the
// file's own size), then the BMP file.
#include <cstdint>

#include "display/gdi_surface.h"
#include "display/palette.h"
#include "display/screen.h"
#include "fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 18)) return 0;
  static const bool ready = [] {
    ScreenSetUp(640, 480, Indexed8);
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i * 7 + (i >> 4));
    if (!ColourCubeAllocate()) return false;
    ColourCubeBuild(palette, PaletteView().colourCubeSaved);
    return ColourCubeRestore() == 1;
  }();
  if (!ready) return 0;
  const uint8_t* file = data + 2;
  const size_t fileSize = size - 2;
  int32_t width = 1 + data[0], height = 1 + data[1];
  if (data[0] == 0 && data[1] == 0 && fileSize >= 26) {
    // The file's own size; the reader refuses one its rows cannot fill.
    auto le = [&](size_t at) { return int32_t(uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 |
                                              uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24); };
    width = le(18), height = le(22);
    if (width < 1 || height < 1 || width > 4096 || height > 4096) return 0;
  }
  const std::string path = fuzzfiles::WriteLoose("PICTURE.BMP", file, fileSize);
  if (path.empty()) return 0;
  GdiDc dc;
  delete BmpLoadToDib(&dc, path.c_str(), width, height);
  return 0;
}
