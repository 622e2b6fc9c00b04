// The score-report reader on arbitrary text: it refuses or gives a report
// that encodes back to the very same letters.
#include <cstdint>
#include <cstring>
#include <string>

#include "app/score_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader takes a C string: what follows a zero byte is not its input.
  const char* chars = reinterpret_cast<const char*>(data);
  const std::string text(chars, strnlen(chars, size));
  uint8_t report[ScoreReportSize];
  if (!ScoreReportDecode(text.c_str(), report)) return 0;
  uint32_t key = 0;
  std::memcpy(&key, report + ScoreReportKey, 4);
  char again[ScoreReportTextSize];
  ScoreReportEncode(report, again, key);
  if (text != again) __builtin_trap();
  return 0;
}
