// The file side of the tunables, kept apart from the registry so that code
// which only registers and sets tunables does not pull in the container
// reader.
#include "core/cdata.h"
#include "core/memory.h"
#include "core/resfile.h"
#include "core/tunables.h"

int TunablesLoad() {
  uint32_t length = 0;
  void* text = CDataLoad("Kestro.DAC", &length);
  if (!text) text = CDataLoad("RES\\Kestro.DAC", &length);
  if (!text) return 0;
  int result = TunablesApplyText(static_cast<const char*>(text), length);
  MemFree(text);
  return result;
}
