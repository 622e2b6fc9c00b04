// Sprite sets through the file layer on the screens of fuzz_sprite: the set
// loader on a loose file and on an archive entry (its whole-file read, the
// failure paths that put the common cube back), then the composite ball
// loader with the file as its main set and, as the input chooses, as its
// first layer (nearest sampling, shade levels) and second layer (the lens
// table); every loaded frame is read as the warm-up does.
//
// Input: byte 0 the screen and settings as for fuzz_sprite, bit 6 the first
// layer, bit 7 the second; then the SPRITE file.
#include <cstdint>

#include "display/ball_sprite.h"
#include "display/sprite_set.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_screens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  fuzzscreens::CommonPaletteOnce();
  fuzzscreens::ChooseSpriteScreen(data[0]);
  const std::string path = fuzzfiles::WriteLoose("SET.IMG", data + 1, size - 1);
  if (path.empty()) return 0;
  SpriteSet* table = SpriteSetTable();
  SpriteSetLoad(&table[1], path.c_str());
  if (fuzzfiles::MountEntries({{"RES\\ANIM\\SET.IMG", data + 1, size - 1}})) SpriteSetLoad(&table[2], "RES\\ANIM\\SET.IMG");
  ArchiveTableReset();
  const char* layer1 = (data[0] & 0x40) ? path.c_str() : nullptr;
  const char* layer2 = (data[0] & 0x80) ? path.c_str() : nullptr;
  SpriteSetLoadComposite(&table[0], path.c_str(), layer1, layer2, nullptr);
  SpriteSetsTouch();
  for (int32_t slot = 0; slot < 3; ++slot) SpriteSetDestroy(&table[slot]);
  return 0;
}
