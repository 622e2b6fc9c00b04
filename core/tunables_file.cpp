// The file side of the tunables, kept apart from the registry so that code
// which only registers and sets tunables does not pull in the container
// reader.
#include "core/cdata.h"
#include "core/memory.h"
#include "core/resfile.h"
#include "core/tunables.h"

namespace {

constexpr const char* kNames[] = {"Kestro.DAC", "RES\\Kestro.DAC"};

TunablesFileReport gReport{};

}  // namespace

const TunablesFileReport& TunablesFileView() { return gReport; }

int TunablesLoad() {
  gReport = TunablesFileReport{};
  for (const char* name : kNames) {
    uint32_t length = 0;
    void* text = CDataLoad(name, &length);
    if (!text) {
      // Only the caller can tell the player; a file that is there but does
      // not read must not pass for a missing one.
      if (!gReport.damaged && ResFileExists(name)) gReport.damaged = name;
      continue;
    }
    gReport.read = name;
    const int result = TunablesApplyText(static_cast<const char*>(text), length);
    MemFree(text);
    gReport.lineTooLong = result == 0;
    return result;
  }
  return 0;
}
