// The tunables reader on arbitrary text, and on the text of arbitrary
// containers, against a small registry of every kind.
#include <cstdint>

#include "core/cdata.h"
#include "core/memory.h"
#include "core/resfile.h"
#include "core/tunables.h"

namespace {

uint32_t gFlag;
int32_t gInt, gIntTwin;
float gFloat;

int Unknown(const char*, int32_t, float) { return 0; }

void Registry() {
  TunablesReset();
  TunableAddBool("FLAG", &gFlag);
  TunableAddInt("COUNT", &gInt, -5, 10000);
  TunableAddInt("COUNT", &gIntTwin, 1, 10);
  TunableAddFloat("SPEED", &gFloat, 0.001f, 100.0f);
  TunableSetUnknownHook(Unknown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Registry();
  TunablesApplyText(reinterpret_cast<const char*>(data), uint32_t(size));
  if (!(gFloat >= 0.001f && gFloat <= 100.0f) && gFloat != 0.0f) __builtin_trap();
  if (gIntTwin != 0 && (gIntTwin < 1 || gIntTwin > 10)) __builtin_trap();

  // The same bytes as a tunables container: what TunablesLoad does with a
  // file, parsed from memory.
  uint32_t length = 0;
  void* text = CDataParse(data, uint32_t(size), &length);
  if (text) {
    Registry();
    TunablesApplyText(static_cast<const char*>(text), length);
    MemFree(text);
  }
  return 0;
}
