// libFuzzer harness for a font's glyph strip and the text printed with it:
// the strip file goes through FontLoad against one of the built-in glyph
// tables, then the rest of the input is printed into a small text layer and
// measured, at a place and alignment the input chooses.
//
// Input: byte 0 font and screen, bytes 1-2 the strip file's length
// (little-endian), bytes 3-10 layer size, position, alignment and spacing,
// then the strip file, then the text.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/fonts.h"
#include "display/screen.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"
#include "display/text_layers.h"
#include "display/screen_testing.h"
#include "fuzz/fuzz_screens.h"

namespace {

char g_folder[] = "/tmp/kestro-fuzz-font-XXXXXX";
std::string g_strip;

void RemoveFolder() {
  std::remove(g_strip.c_str());
  rmdir(g_folder);
}

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  // The strip is written as a loose file in a folder of the run's own, named
  // by its full path: the fuzzer's own corpus paths are relative to the
  // working folder, which must stay where it is.
  if (!mkdtemp(g_folder)) std::abort();
  g_strip = std::string(g_folder) + "/F.IMG";
  std::atexit(RemoveFolder);
  SpriteObjectsInit();
}

void UseScreen(int choice) {
  static const struct {
    int32_t w, h;
    PixelFormat f;
  } kScreens[4] = {{800, 600, Indexed8}, {640, 480, Rgb565}, {1024, 768, Rgb24}, {800, 600, Rgb32}};
  const auto& c = kScreens[choice & 3];
  fuzzscreens::SetScreen(c.w, c.h, c.f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 11 || size > (1u << 20)) return 0;
  SetUpOnce();
  UseScreen(data[0] >> 4);
  const size_t stripSize = size_t(data[1]) | size_t(data[2]) << 8;
  if (stripSize > size - 11) return 0;
  FILE* f = std::fopen(g_strip.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 11, 1, stripSize, f);
  std::fclose(f);

  Font* font = FontAt((data[0] & 15) % FontCount);
  std::snprintf(font->path, sizeof font->path, "%s", g_strip.c_str());
  const std::string text(reinterpret_cast<const char*>(data + 11 + stripSize), size - 11 - stripSize);
  if (FontLoad(font)) {
    TextLayer t{};
    t.slot = t.object = 300;
    t.width = 1 + data[3] % 64;
    t.height = 1 + data[4] % 32;
    t.layer = 5;
    t.font = font;
    if (TextLayerCreate(&t)) {
      TextLayerPrint(&t, int8_t(data[5]) * 4, int8_t(data[6]), text.c_str(), data[7] % 3, data[8] & 1);
      TextLayerPrint(&t, int32_t(uint32_t(data[9]) << 24), 0, text.c_str(), data[10] % 3, 1);
      TextLayerClear(&t);
    }
    FontTextWidth(font, text.c_str(), data[8] & 2);
  }
  SpriteSetDestroy(&SpriteSetTable()[300]);
  FontsReset();
  return 0;
}
