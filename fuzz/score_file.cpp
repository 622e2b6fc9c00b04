// The score-file reader on arbitrary bytes: whatever it reads, the options
// it leaves are in range, every live name is terminated inside its field and
// a game in progress is either empty or genuine.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/score_file.h"
#include "game/game_flow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  ScoreFileRead(f);
  const OptionsBlock& o = Options();
  if (o.resolution < 0 || o.resolution > 2 || o.colourDepth < 0 || o.colourDepth > 4 || o.skill < 0 || o.skill > 4 ||
      o.effectsLevel < 0 || o.effectsLevel > 10 || o.musicLevel < 0 || o.musicLevel > 10)
    __builtin_trap();
  if (strnlen(Names().current, PlayerNameSize) == PlayerNameSize) __builtin_trap();
  for (const char* n : Names().remembered)
    if (strnlen(n, PlayerNameSize) == PlayerNameSize) __builtin_trap();
  for (const ScoreRecord& r : Scores().rows) {
    if (!ScoreRecordValidate(r)) __builtin_trap();
  }
  const ContinueRecord& c = LoadedContinue();
  if (c.score != 0 && (c.version != ContinueRecordVersion || c.wave <= 0 || c.missionInWave <= 0)) __builtin_trap();
  return 0;
}
