/*
 * Draws pseudo-random numbers from two linear congruential generators and a set of shift
 * registers, all kept in the one gModule. Each draw advances its own source, so the number and
 * order of calls decide every later value from it. The integer and float forms take one 15-bit
 * draw and reduce it by remainder or by scaling. Seeding reads the platform tick count, and
 * RandomReset restores the starting values.
 */
#include "core/random.h"

#include "core/keys.h"
#include "core/random_testing.h"
#include "platform/clock.h"

namespace {

RandomModule gModule = {0, 1, {0, 0, 0, 0}};

// The single-precision value of 1/32767.
constexpr float kUnit = 1.0f / 32767.0f;

// The products run in extended precision and round once to single.
float ScaleUnit(uint32_t v, float a) {
  return float((long double)v * (long double)a * (long double)kUnit);
}

// The result falls as v grows: 0 gives a, and 32767 gives about -a.
float SymUnit(uint32_t v, float a) {
  float t = a + a;
  return float((long double)a - (long double)v * (long double)t * (long double)kUnit);
}

uint32_t StepWide(uint32_t s) {
  // The parity of bits 0, 1, 2, 4, 6 and 31 enters at the top as the register shifts right, so 1
  // becomes 0x80000000. A register of zero stays zero.
  uint32_t f = ((s >> 31) ^ (s >> 6) ^ (s >> 4) ^ (s >> 2) ^ (s >> 1) ^ s) & 1u;
  return (f << 31) | (s >> 1);
}

}  // namespace

const RandomModule& RandomView() { return gModule; }

RandomModule& RandomStateForTest() { return gModule; }

void RandomReset() { gModule = RandomModule{0, 1, {0, 0, 0, 0}}; }

uint32_t RandomSeed() {
  gModule.state = PlatformTickCount() + 0x07955432u;
  return gModule.state;
}

uint32_t RandomGetState() { return gModule.state; }

uint32_t RandomSetState(uint32_t s) {
  gModule.state = s;
  return s;
}

uint32_t RandomNext() {
  // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. State 0 becomes 2531011,
  // whose bits 16 to 30 give 38.
  gModule.state = gModule.state * 214013u + 2531011u;
  return (gModule.state >> 16) & 0x7FFFu;
}

int32_t RandomInt(int32_t n) {
  if (n < 1) return 0;
  // A draw has 15 bits, so an n above 32768 still never gives more than 32767.
  return int32_t(RandomNext() % uint32_t(n));
}

float RandomFloat(float a) { return ScaleUnit(RandomNext(), a); }

float RandomSym(float a) { return SymUnit(RandomNext(), a); }

void CrtSrand(uint32_t seed) { gModule.crtState = seed; }

int32_t CrtRand() {
  gModule.crtState = gModule.crtState * 1103515245u + 12345u;
  return int32_t((gModule.crtState >> 16) & 0x7FFFu);
}

// The lanes below want the vectoriser at full strength, which -O2 lacks.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("O3")
#endif
void CrtRandFill(int32_t* out, uint32_t count) {
  // Eight interleaved copies of the sequence, each stepping eight places at
  // once (the step's multiplier and increment composed eight times), so the
  // loop is not one long chain of dependent multiplications.
  constexpr uint32_t kA = 1103515245u, kC = 12345u;
  uint32_t state = gModule.crtState;
  uint32_t i = 0;
  if (count >= 16) {
    uint32_t lane[8];
    uint32_t a8 = 1, c8 = 0;
    // Loads the lanes with the next eight states while composing the eight-place step: a8 ends as
    // kA to the eighth power and c8 as the matching increment.
    for (int k = 0; k < 8; ++k) {
      state = state * kA + kC;
      lane[k] = state;
      c8 = c8 * kA + kC;
      a8 *= kA;
    }
    for (; i + 8 <= count; i += 8) {
      // Must be read before the lanes advance, or the tail loop and the stored state would skip
      // eight values. With count 20, two blocks fill 16 entries and the tail goes on from here for
      // four more.
      state = lane[7];  // the state of the last value of this block
      for (int k = 0; k < 8; ++k) {
        out[i + k] = int32_t((lane[k] >> 16) & 0x7FFFu);
        lane[k] = lane[k] * a8 + c8;
      }
    }
  }
  for (; i < count; ++i) {
    state = state * kA + kC;
    out[i] = int32_t((state >> 16) & 0x7FFFu);
  }
  gModule.crtState = state;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

uint32_t RandomSeedCrt() {
  uint32_t t = PlatformTickCount();
  CrtSrand(t);
  return t;
}

int32_t RandomCrtInt(int32_t n) {
  if (n < 1) return 0;
  return CrtRand() % n;
}

void LfsrSeed() {
  // The differing constants keep the registers apart even when every read returns the same tick.
  for (int i = 0; i < 4; ++i) gModule.lfsr[i] = PlatformTickCount() ^ keys::LfsrSeedConstant[i];
}

int32_t LfsrNextBit() {
  gModule.lfsr[0] = StepWide(gModule.lfsr[0]);
  return int32_t(gModule.lfsr[0] & 1u);
}

// Steps registers 1 to 3 on every call; the low bit of register 1 then picks whether the bit comes
// from register 2 or 3. Register 0 is left alone.
int32_t LfsrCombinedBit() {
  uint32_t* r = gModule.lfsr;
  r[1] = StepWide(r[1]);
  uint32_t s = r[2];
  r[2] = ((((s >> 30) ^ (s >> 2)) & 1u) << 30) | (s >> 1);
  s = r[3];
  r[3] = ((((s >> 28) ^ (s >> 1)) & 1u) << 28) | (s >> 1);
  return int32_t((r[1] & 1u) ? (r[2] & 1u) : (r[3] & 1u));
}

uint32_t LfsrNext15() {
  uint32_t v = 0;
  // The first bit drawn becomes the lowest.
  for (int i = 0; i < 15; ++i) v |= uint32_t(LfsrNextBit()) << i;
  return v;
}

int32_t LfsrInt(int32_t n) {
  if (n < 1) return 0;
  return int32_t(LfsrNext15() % uint32_t(n));
}

float LfsrFloat(float a) { return ScaleUnit(LfsrNext15(), a); }

float LfsrSym(float a) { return SymUnit(LfsrNext15(), a); }
