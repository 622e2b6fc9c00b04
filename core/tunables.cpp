#include "core/tunables.h"

#include <cstdlib>
#include <cstring>

#include "core/numeric.h"
#include "core/text.h"

namespace {

TunableRegistry gRegistry;

// The blanks of the line format: what "%s %f" skips.
bool IsBlank(char c) { return CharIsSpace(c) != 0; }

Tunable* Register(const char* name, TunableKind kind, void* target) {
  if (!name || !name[0] || !target) return nullptr;
  // A name must leave room for its terminator: a full 64-character field
  // would run into the neighbouring fields at every comparison.
  size_t length = std::strlen(name);
  if (length >= size_t(TunableNameSize)) return nullptr;
  for (Tunable& t : gRegistry.entries) {
    if (t.kind != TunableFree) continue;
    t.kind = kind;
    std::memset(t.name, 0, sizeof t.name);
    for (size_t i = 0; i < length; ++i) t.name[i] = CharToUpper(name[i]);
    t.target = target;
    return &t;
  }
  return nullptr;
}

}  // namespace

const TunableRegistry& TunablesView() { return gRegistry; }

void TunablesReset() { std::memset(&gRegistry, 0, sizeof gRegistry); }

void TunableSetUnknownHook(TunableUnknownHook hook) { gRegistry.unknownHook = hook; }

int TunableAddBool(const char* name, uint32_t* target) {
  Tunable* t = Register(name, TunableBool, target);
  if (!t) return 0;
  t->min.i = 0;
  t->max.i = 1;
  return 1;
}

int TunableAddInt(const char* name, int32_t* target, int32_t min, int32_t max) {
  Tunable* t = Register(name, TunableInt, target);
  if (!t) return 0;
  t->min.i = min;
  t->max.i = max;
  return 1;
}

int TunableAddFloat(const char* name, float* target, float min, float max) {
  Tunable* t = Register(name, TunableFloat, target);
  if (!t) return 0;
  t->min.f = min;
  t->max.f = max;
  return 1;
}

int TunableSet(const char* name, float value) {
  if (!name || !name[0]) return 0;
  int set = 0;
  for (Tunable& t : gRegistry.entries) {
    if (t.kind == TunableFree) break;
    if (std::strcmp(t.name, name) != 0) continue;
    switch (t.kind) {
      case TunableBool:
        *static_cast<uint32_t*>(t.target) = value > 0.5f ? 1u : 0u;
        return 1;
      case TunableInt: {
        int32_t v = SaturateToInt32(double(value) + 0.5);
        if (v < t.min.i) v = t.min.i;
        if (v > t.max.i) v = t.max.i;
        *static_cast<int32_t*>(t.target) = v;
        set = 1;
        break;
      }
      case TunableFloat: {
        float v = value;
        if (!(v >= t.min.f)) v = t.min.f;  // NaN takes the minimum too
        if (v > t.max.f) v = t.max.f;
        *static_cast<float*>(t.target) = v;
        set = 1;
        break;
      }
      default:
        break;
    }
  }
  return set;
}

namespace {

// The reader's state from line to line: the word and the number persist, so
// a line without a word repeats the last one that had a word.
struct LineReader {
  char word[TunableLineMax + 1] = {0};
  float number = 0.0f;
  int32_t depth = 0;
  int32_t level = 0;
};

// "%s %f" over one line (up to its first NUL, as the C string it would be).
void ScanLine(LineReader* r, const char* line) {
  const char* p = line;
  while (*p && IsBlank(*p)) ++p;
  if (!*p) return;  // no word: word and number stay
  size_t n = 0;
  while (*p && !IsBlank(*p)) r->word[n++] = *p++;
  r->word[n] = 0;
  while (*p && IsBlank(*p)) ++p;
  if (!*p) return;
  char* end = nullptr;
  float v = std::strtof(p, &end);
  if (end != p) r->number = v;
}

void ApplyLine(LineReader* r, const char* line) {
  ScanLine(r, line);
  for (char* c = r->word; *c; ++c) *c = CharToUpper(*c);
  const char* w = r->word;
  if (w[0] == '/') return;
  if (std::strcmp(w, "COMMENTBEGIN") == 0) {
    ++r->depth;
    return;
  }
  if (std::strcmp(w, "COMMENTEND") == 0) {
    if (r->depth > 0) --r->depth;
    return;
  }
  if (r->depth > 0) return;
  if (std::strcmp(w, "LEVEL") == 0) r->level = SaturateToInt32(double(r->number) + 0.5);
  if (!TunableSet(w, r->number) && gRegistry.unknownHook) gRegistry.unknownHook(w, r->level, r->number);
}

}  // namespace

int TunablesApplyText(const char* text, uint32_t length) {
  if (!text) return 0;
  LineReader reader;
  char line[TunableLineMax + 1];
  uint32_t i = 0;
  while (i < length) {
    while (i < length && (text[i] == '\r' || text[i] == '\n')) ++i;
    if (i >= length) break;
    int n = 0;
    while (i < length && text[i] != '\r' && text[i] != '\n') {
      if (n == TunableLineMax) return 0;
      line[n++] = text[i++];  // a NUL is kept and ends the line's readable text
    }
    line[n] = 0;
    ApplyLine(&reader, line);
  }
  return 1;
}
