// The tunables registry (256 named bool, int and float variables that
// gameplay registers at start-up) and the reader of the tunables file, a
// CDATA container of "NAME value" text lines that overwrites them.
#pragma once
#include <cstdint>

enum TunableKind : uint32_t {
  TunableFree = 0,
  TunableBool = 1,
  TunableInt = 2,
  TunableFloat = 3,
};

inline constexpr int TunableCount = 256;
inline constexpr int TunableNameSize = 64;  // 63 characters and the NUL
inline constexpr int TunableLineMax = 250;

union TunableBound {
  int32_t i;
  float f;
};

struct Tunable {
  TunableKind kind;
  char name[TunableNameSize];  // upper-cased, NUL-padded
  void* target;                // int32_t/uint32_t for Bool and Int, float for Float
  TunableBound min;
  TunableBound max;
};

// Called for a file line whose name matches no entry; the game installs none.
using TunableUnknownHook = int (*)(const char* name, int32_t level, float value);

struct TunableRegistry {
  Tunable entries[TunableCount];
  TunableUnknownHook unknownHook;
};
// Read-only: entries change through the Add functions and the file reader.
const TunableRegistry& TunablesView();
// Frees every entry and removes the hook (tests start from a clean table).
void TunablesReset();
void TunableSetUnknownHook(TunableUnknownHook hook);

// Each returns 1, or 0 for a null or empty name, a name longer than 63
// characters, a null target or a full table. The target's current value is
// kept as is; only values from the file are clamped.
int TunableAddBool(const char* name, uint32_t* target);
int TunableAddInt(const char* name, int32_t* target, int32_t min, int32_t max);
int TunableAddFloat(const char* name, float* target, float min, float max);

// Sets every entry of the (already upper-case) name; 1 when one was set.
int TunableSet(const char* name, float value);

// Applies the lines of a plain text. 1 when the text was read to its end, 0
// when a line was longer than TunableLineMax (earlier lines stay applied).
int TunablesApplyText(const char* text, uint32_t length);

// Reads "Kestro.DAC" (archive, then disk), else "RES\Kestro.DAC", and applies
// it. 0 when neither loads or a line is too long.
int TunablesLoad();
// What the last TunablesLoad met: the file it applied (null when none), a file
// that is there but failed the container's checks (null when none), and
// whether the applied file stopped at a line longer than TunableLineMax.
struct TunablesFileReport {
  const char* read;
  const char* damaged;
  int lineTooLong;
};
const TunablesFileReport& TunablesFileView();
