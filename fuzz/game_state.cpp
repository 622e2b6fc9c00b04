// The game-state loader on arbitrary bytes, from memory and through a file.
// An image it accepts must save back to the very same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/game_state_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameStateInit();
  const int accepted = GameStateLoadBytes(data, size);
  if (size > 0) {
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (f) {
      if (GameStateLoad(f) != accepted) __builtin_trap();
      std::fclose(f);
    }
  }
  if (!accepted) return 0;
  GameState() = GameStateSideCopyView();
  char* again = nullptr;
  size_t length = 0;
  std::FILE* out = open_memstream(&again, &length);
  if (!out) return 0;
  const int saved = GameStateSave(out);
  std::fclose(out);
  const bool same = saved == 1 && length == GameStateImageSize && std::memcmp(again, data, GameStateImageSize) == 0;
  std::free(again);
  if (!same) __builtin_trap();
  return 0;
}
