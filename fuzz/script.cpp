// The script reader and the level-file compiler on arbitrary bytes: the
// input is one level file (plain text or a CDATA container).
#include <cstdint>
#include <cstring>

#include "game/script/level_compiler.h"
#include "game/script/level_compiler_testing.h"
#include "game/script/script_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int ready = SequenceBufferAlloc();
  if (!ready || size > (1u << 20)) return 0;
  static ScriptReader reader;
  if (!ScriptReaderOpenMemory(&reader, data, uint32_t(size))) return 0;
  LevelScriptTables& t = LevelScriptsStateForTest();
  std::memset(&t.notes, 0, sizeof t.notes);
  LevelRecordInit(&t.scratch);
  t.scratch.actions[0].opcode = ActionWaitBallsLow;
  LevelFileCompileReader(&reader, &t.scratch);
  ScriptReaderClose(&reader);
  volatile int32_t estimate = ActionsEstimateDurationOf(&t.scratch);
  (void)estimate;
  SequencesFreeAll();
  return 0;
}
