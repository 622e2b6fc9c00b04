// libFuzzer harness for the headless run's scripted-input reader: any text
// reads or is refused with the line at fault; what reads holds only events
// the run can post.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/headless/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptEvent> events;
  int line = -1;
  if (!InputScriptParse(text, &events, &line)) {
    if (line < 1) std::abort();
    return 0;
  }
  if (line != 0) std::abort();
  for (const ScriptEvent& e : events)
    if (e.x < 0 || e.y < 0 || e.x > 100000 || e.y > 100000 || e.code > 0xFFFF) std::abort();
  return 0;
}
