#include "audio/mpeg/synthesis.h"

#include <cmath>
#include <cstring>

#include "audio/mpeg/decoder.h"

namespace {

float CosConstant(int k) { return float(1.0 / (2.0 * std::cos(double(k) * 3.14159265358979323846 / 64.0))); }

// One half of the prototype low-pass of the filter bank, h[0..256] in units
// of 2^-16; h[256 + m] = h[256 - m].
const int32_t kPrototype[257] = {
    0,      -1,     -1,     -1,     -1,     -1,     -1,     -2,     -2,     -2,     -2,     -3,     -3,     -4,
    -4,     -5,     -5,     -6,     -7,     -7,     -8,     -9,     -10,    -11,    -13,    -14,    -16,    -17,
    -19,    -21,    -24,    -26,    -29,    -31,    -35,    -38,    -41,    -45,    -49,    -53,    -58,    -63,
    -68,    -73,    -79,    -85,    -91,    -97,    -104,   -111,   -117,   -125,   -132,   -139,   -147,   -154,
    -161,   -169,   -176,   -183,   -190,   -196,   -202,   -208,   -213,   -218,   -222,   -225,   -227,   -228,
    -228,   -227,   -224,   -221,   -215,   -208,   -200,   -189,   -177,   -163,   -146,   -127,   -106,   -83,
    -57,    -29,    2,      36,     72,     111,    153,    197,    244,    294,    347,    401,    459,    519,
    581,    645,    711,    779,    848,    919,    991,    1064,   1137,   1210,   1283,   1356,   1428,   1498,
    1567,   1634,   1698,   1759,   1817,   1870,   1919,   1962,   2001,   2032,   2057,   2075,   2085,   2087,
    2080,   2063,   2037,   2000,   1952,   1893,   1822,   1739,   1644,   1535,   1414,   1280,   1131,   970,
    794,    605,    402,    185,    -45,    -288,   -545,   -814,   -1095,  -1388,  -1692,  -2006,  -2330,  -2663,
    -3004,  -3351,  -3705,  -4063,  -4425,  -4788,  -5153,  -5517,  -5879,  -6237,  -6589,  -6935,  -7271,  -7597,
    -7910,  -8209,  -8491,  -8755,  -8998,  -9219,  -9416,  -9585,  -9727,  -9838,  -9916,  -9959,  -9966,  -9935,
    -9863,  -9750,  -9592,  -9389,  -9139,  -8840,  -8492,  -8092,  -7640,  -7134,  -6574,  -5959,  -5288,  -4561,
    -3776,  -2935,  -2037,  -1082,  -70,    998,    2122,   3300,   4533,   5818,   7154,   8540,   9975,   11455,
    12980,  14548,  16155,  17799,  19478,  21189,  22929,  24694,  26482,  28289,  30112,  31947,  33791,  35640,
    37489,  39336,  41176,  43006,  44821,  46617,  48390,  50137,  51853,  53534,  55178,  56778,  58333,  59838,
    61289,  62684,  64019,  65290,  66494,  67629,  68692,  69679,  70590,  71420,  72169,  72835,  73415,  73908,
    74313,  74630,  74856,  74992,  75038,
};
static_assert(sizeof kPrototype / sizeof kPrototype[0] == 257);

struct WindowTable {
  float d[512];
  WindowTable() {
    // The window carries the sign of every other 64-sample block, because
    // the V vectors of successive steps are taken alternately from its two
    // halves.
    for (int n = 0; n < 512; ++n) {
      int32_t h = n <= 256 ? kPrototype[n] : kPrototype[512 - n];
      float v = float(double(h) / 65536.0);
      d[n] = ((n >> 6) & 1) ? -v : v;
    }
  }
};
const WindowTable kWindow;

template <int N>
struct Dct {
  static void Run(const float* x, float* X) {
    float g[N / 2], h[N / 2], G[N / 2], H[N / 2];
    for (int n = 0; n < N / 2; ++n) {
      g[n] = x[n] + x[N - 1 - n];
      h[n] = (x[n] - x[N - 1 - n]) * SynthesisCosTable[(2 * n + 1) * (32 / N)];
    }
    Dct<N / 2>::Run(g, G);
    Dct<N / 2>::Run(h, H);
    for (int k = 0; k < N / 2 - 1; ++k) {
      X[2 * k] = G[k];
      X[2 * k + 1] = H[k] + H[k + 1];
    }
    X[N - 2] = G[N / 2 - 1];
    X[N - 1] = H[N / 2 - 1];
  }
};
template <>
struct Dct<1> {
  static void Run(const float* x, float* X) { X[0] = x[0]; }
};

}  // namespace

// One initialiser per constant, in index order, before the entry point runs.
const float SynthesisCosTable[32] = {
    0.0f,            CosConstant(1),  CosConstant(2),  CosConstant(3),  CosConstant(4),  CosConstant(5),
    CosConstant(6),  CosConstant(7),  CosConstant(8),  CosConstant(9),  CosConstant(10), CosConstant(11),
    CosConstant(12), CosConstant(13), CosConstant(14), CosConstant(15), CosConstant(16), CosConstant(17),
    CosConstant(18), CosConstant(19), CosConstant(20), CosConstant(21), CosConstant(22), CosConstant(23),
    CosConstant(24), CosConstant(25), CosConstant(26), CosConstant(27), CosConstant(28), CosConstant(29),
    CosConstant(30), CosConstant(31),
};

const float* SynthesisWindowTable() { return kWindow.d; }

void SynthesisDct32(const float* in, float* out) { Dct<32>::Run(in, out); }

void PolyphaseSynthesis::Init(unsigned channel, float /*scale*/) {
  channel_ = channel;
  Reset();
}

void PolyphaseSynthesis::Reset() {
  std::memset(v_, 0, sizeof v_);
  std::memset(inputs_, 0, sizeof inputs_);
  current_ = 0;
  position_ = 15;
}

void PolyphaseSynthesis::Step(const float* s, float* pcm) {
  alignas(32) float X[32];
  Dct<32>::Run(s, X);
  float* a = v_[current_][position_];
  float* b = v_[current_ ^ 1u][position_];
  // V(0..31) into the current buffer, V(32..63) into the other.
  for (int m = 0; m < 16; ++m) a[m] = X[16 + m];
  a[16] = 0.0f;
  for (int m = 1; m < 16; ++m) a[16 + m] = -X[32 - m];
  for (int m = 0; m < 16; ++m) b[m] = -X[16 - m];
  for (int m = 0; m < 16; ++m) b[16 + m] = -X[m];

  alignas(32) float acc[32];
  const float* d = kWindow.d;
  const float* col = v_[current_][position_];
  for (int i = 0; i < 32; ++i) acc[i] = col[i] * d[i];
  for (unsigned k = 1; k < 16; ++k) {
    col = v_[current_][(position_ - k) & 15u];
    const float* dk = d + 32 * k;
    for (int i = 0; i < 32; ++i) acc[i] += col[i] * dk[i];
  }
  std::memcpy(pcm, acc, sizeof acc);
  position_ = (position_ + 1) & 15u;
  current_ ^= 1u;
}

void PolyphaseSynthesis::CalculatePcm(PcmFrameBuffer* out) {
  alignas(32) float pcm[32];
  Step(inputs_, pcm);
  std::memset(inputs_, 0, sizeof inputs_);
  out->AppendBlock(channel_, pcm, 32);
}
