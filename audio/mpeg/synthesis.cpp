#include "audio/mpeg/synthesis.h"

#include <cmath>
#include <cstring>
#include <utility>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "audio/mpeg/frame_buffer.h"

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

// Output i = sum over k of column (position - k) mod 16, row i, times
// D[i + 32 k], the terms summed in k order: 32 outputs at once, so the
// inner loop runs along contiguous rows.
// Inlined into SynthStep below, so it is compiled once per target clone.
// The transform's loops run 1 to 8 times; unrolled whole they leave
// straight-line code the register allocator keeps out of memory.
#if defined(__GNUC__)
#define KESTRO_INLINE inline __attribute__((always_inline))
#else
#define KESTRO_INLINE inline
#endif
#if defined(__GNUC__) && !defined(__clang__)
#define KESTRO_UNROLL _Pragma("GCC unroll 16")
#else
#define KESTRO_UNROLL
#endif

KESTRO_INLINE void Window(const float* columns, unsigned position, const float* d, float* pcm, unsigned stride) {
  typedef float V8 __attribute__((vector_size(32)));
  typedef float V8u __attribute__((vector_size(32), aligned(4), may_alias));
#define LOAD8(p) (*reinterpret_cast<const V8u*>(p))
  // Four accumulators of eight outputs, kept in registers over the 16 terms.
  const float* col = columns + 32 * position;
  V8 a0 = LOAD8(col) * LOAD8(d), a1 = LOAD8(col + 8) * LOAD8(d + 8);
  V8 a2 = LOAD8(col + 16) * LOAD8(d + 16), a3 = LOAD8(col + 24) * LOAD8(d + 24);
  KESTRO_UNROLL for (unsigned k = 1; k < 16; ++k) {
    col = columns + 32 * ((position - k) & 15u);
    const float* dk = d + 32 * k;
    a0 += LOAD8(col) * LOAD8(dk);
    a1 += LOAD8(col + 8) * LOAD8(dk + 8);
    a2 += LOAD8(col + 16) * LOAD8(dk + 16);
    a3 += LOAD8(col + 24) * LOAD8(dk + 24);
  }
#undef LOAD8
  float acc[32];
  std::memcpy(acc, &a0, sizeof a0);
  std::memcpy(acc + 8, &a1, sizeof a1);
  std::memcpy(acc + 16, &a2, sizeof a2);
  std::memcpy(acc + 24, &a3, sizeof a3);
  if (stride == 1) {
    std::memcpy(pcm, acc, sizeof acc);
  } else {
    for (int i = 0; i < 32; ++i) pcm[i * stride] = acc[i];
  }
}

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

namespace {

typedef float V4 __attribute__((vector_size(16)));
typedef float V4u __attribute__((vector_size(16), aligned(4), may_alias));

KESTRO_INLINE V4 Rev(V4 v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); }
// (h[k] + h[k + 1]) over a run of vectors, the last followed by zero.
KESTRO_INLINE V4 NextOf(V4 a, V4 b) { return __builtin_shufflevector(a, b, 1, 2, 3, 4); }
KESTRO_INLINE V4 Lo(V4 g, V4 h) { return __builtin_shufflevector(g, h, 0, 4, 1, 5); }
KESTRO_INLINE V4 Hi(V4 g, V4 h) { return __builtin_shufflevector(g, h, 2, 6, 3, 7); }
KESTRO_INLINE V4 Pairs02(V4 a, V4 b) { return __builtin_shufflevector(a, b, 0, 1, 4, 5); }
KESTRO_INLINE V4 Pairs13(V4 a, V4 b) { return __builtin_shufflevector(a, b, 2, 3, 6, 7); }

// The same steps on two transforms at once, one per 128-bit half (the two
// channels of a step): every shuffle stays within its half, so each half
// computes exactly what the four-lane form does.
typedef float V8 __attribute__((vector_size(32)));
// Always inlined, so no call ever passes these by value: the note on the
// eight-lane calling convention outside the AVX clone does not apply.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
KESTRO_INLINE V8 Rev(V8 v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0, 7, 6, 5, 4); }
KESTRO_INLINE V8 NextOf(V8 a, V8 b) { return __builtin_shufflevector(a, b, 1, 2, 3, 8, 5, 6, 7, 12); }
KESTRO_INLINE V8 Lo(V8 g, V8 h) { return __builtin_shufflevector(g, h, 0, 8, 1, 9, 4, 12, 5, 13); }
KESTRO_INLINE V8 Hi(V8 g, V8 h) { return __builtin_shufflevector(g, h, 2, 10, 3, 11, 6, 14, 7, 15); }
KESTRO_INLINE V8 Pairs02(V8 a, V8 b) { return __builtin_shufflevector(a, b, 0, 1, 8, 9, 4, 5, 12, 13); }
KESTRO_INLINE V8 Pairs13(V8 a, V8 b) { return __builtin_shufflevector(a, b, 2, 3, 10, 11, 6, 7, 14, 15); }
KESTRO_INLINE V8 Both(V4 a, V4 b) { return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7); }
KESTRO_INLINE V4 LowHalf(V8 v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
KESTRO_INLINE V4 HighHalf(V8 v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }

struct DctConstants {
  V4 s1[4], s2[2], s3;
  float c8, c24, c16;
  DctConstants() {
    const float* c = SynthesisCosTable;
    for (int j = 0; j < 4; ++j) s1[j] = V4{c[8 * j + 1], c[8 * j + 3], c[8 * j + 5], c[8 * j + 7]};
    for (int j = 0; j < 2; ++j) s2[j] = V4{c[16 * j + 2], c[16 * j + 6], c[16 * j + 10], c[16 * j + 14]};
    s3 = V4{c[4], c[12], c[20], c[28]};
    c8 = c[8];
    c24 = c[24];
    c16 = c[16];
  }
};

const DctConstants kDct;

// The constants repeated in both halves, for the two-channel form.
struct DctConstants2 {
  V8 s1[4], s2[2], s3;
  float c8, c24, c16;
  DctConstants2() {
    for (int j = 0; j < 4; ++j) s1[j] = Both(kDct.s1[j], kDct.s1[j]);
    for (int j = 0; j < 2; ++j) s2[j] = Both(kDct.s2[j], kDct.s2[j]);
    s3 = Both(kDct.s3, kDct.s3);
    c8 = kDct.c8;
    c24 = kDct.c24;
    c16 = kDct.c16;
  }
};

const DctConstants2 kDct2;

// Recombines a block from the transforms G and H of its halves (n vectors
// each): X(2k) = G(k), X(2k + 1) = H(k) + H(k + 1), H past the end 0.
template <class V>
KESTRO_INLINE void Recombine(const V* G, const V* H, int n, V* X) {
  const V zero = {};
  KESTRO_UNROLL for (int j = 0; j < n; ++j) {
    V h = H[j] + NextOf(H[j], j + 1 < n ? H[j + 1] : zero);
    X[2 * j] = Lo(G[j], h);
    X[2 * j + 1] = Hi(G[j], h);
  }
}

// The 32-point transform, four lanes wide: three splitting stages on the
// vectors, the blocks of four lane-wise after a transpose, then the
// recombinations back up to 32.
template <class V, class K>
KESTRO_INLINE void Dct32On(const V* x, V* out, const K& k) {
  V g[4], h[4];
  KESTRO_UNROLL for (int j = 0; j < 4; ++j) {
    V r = Rev(x[7 - j]);
    g[j] = x[j] + r;
    h[j] = (x[j] - r) * k.s1[j];
  }
  V q[8];
  KESTRO_UNROLL for (int j = 0; j < 2; ++j) {
    V rg = Rev(g[3 - j]), rh = Rev(h[3 - j]);
    q[j] = g[j] + rg;
    q[2 + j] = (g[j] - rg) * k.s2[j];
    q[4 + j] = h[j] + rh;
    q[6 + j] = (h[j] - rh) * k.s2[j];
  }
  V b[8];
  KESTRO_UNROLL for (int m = 0; m < 4; ++m) {
    V r = Rev(q[2 * m + 1]);
    b[2 * m] = q[2 * m] + r;
    b[2 * m + 1] = (q[2 * m] - r) * k.s3;
  }
  V d4[8];
  KESTRO_UNROLL for (int half = 0; half < 2; ++half) {
    V b0 = b[4 * half], b1 = b[4 * half + 1], b2 = b[4 * half + 2], b3 = b[4 * half + 3];
    V t01l = Lo(b0, b1), t01h = Hi(b0, b1), t23l = Lo(b2, b3), t23h = Hi(b2, b3);
    V e0 = Pairs02(t01l, t23l), e1 = Pairs13(t01l, t23l);
    V e2 = Pairs02(t01h, t23h), e3 = Pairs13(t01h, t23h);
    V a0 = e0 + e3, a1 = e1 + e2;
    V c0 = (e0 - e3) * k.c8, c1 = (e1 - e2) * k.c24;
    V o0 = a0 + a1, o2 = (a0 - a1) * k.c16;
    V h0 = c0 + c1, o3 = (c0 - c1) * k.c16;
    V o1 = h0 + o3;
    V u01l = Lo(o0, o1), u01h = Hi(o0, o1), u23l = Lo(o2, o3), u23h = Hi(o2, o3);
    d4[4 * half] = Pairs02(u01l, u23l);
    d4[4 * half + 1] = Pairs13(u01l, u23l);
    d4[4 * half + 2] = Pairs02(u01h, u23h);
    d4[4 * half + 3] = Pairs13(u01h, u23h);
  }
  V d8[8], d16[8];
  KESTRO_UNROLL for (int m = 0; m < 4; ++m) Recombine(&d4[2 * m], &d4[2 * m + 1], 1, &d8[2 * m]);
  KESTRO_UNROLL for (int m = 0; m < 2; ++m) Recombine(&d8[4 * m], &d8[4 * m + 2], 2, &d16[4 * m]);
  Recombine(&d16[0], &d16[4], 4, out);
}

KESTRO_INLINE void Dct32Vec(const float* in, V4* out) {
  V4 x[8];
  KESTRO_UNROLL for (int j = 0; j < 8; ++j) x[j] = *reinterpret_cast<const V4u*>(in + 4 * j);
  Dct32On(x, out, kDct);
}

}  // namespace

void SynthesisDct32(const float* in, float* out) {
  V4 X[8];
  Dct32Vec(in, X);
  std::memcpy(out, X, sizeof X);
}

namespace {
// The transform's outputs placed into the two V columns of a step.
KESTRO_INLINE void ToColumns(const V4* X, float* a, float* b) {
  // a = X(16..31), 0, -X(31..17); b = -X(16..1), -X(0..15). The shifted
  // runs are put together in registers: stored to the stack and read back
  // at an offset they would stall on every step (no store forwarding).
  std::memcpy(a, &X[4], 16);
  std::memcpy(a + 4, &X[5], 16);
  std::memcpy(a + 8, &X[6], 16);
  std::memcpy(a + 12, &X[7], 16);
  const V4 zero = {0, 0, 0, 0};
  V4 n7 = -Rev(X[7]), n6 = -Rev(X[6]), n5 = -Rev(X[5]), n4 = -Rev(X[4]);
  V4 n3 = -Rev(X[3]), n2 = -Rev(X[2]), n1 = -Rev(X[1]), n0 = -Rev(X[0]);
  // Each run of four from the last lane of one vector and the first three
  // of the next.
  V4 a4 = __builtin_shufflevector(zero, n7, 0, 4, 5, 6);  // 0 -X31 -X30 -X29
  V4 a5 = __builtin_shufflevector(n7, n6, 3, 4, 5, 6);    // -X28 .. -X25
  V4 a6 = __builtin_shufflevector(n6, n5, 3, 4, 5, 6);    // -X24 .. -X21
  V4 a7 = __builtin_shufflevector(n5, n4, 3, 4, 5, 6);    // -X20 .. -X17
  std::memcpy(a + 16, &a4, 16);
  std::memcpy(a + 20, &a5, 16);
  std::memcpy(a + 24, &a6, 16);
  std::memcpy(a + 28, &a7, 16);
  V4 b0 = __builtin_shufflevector(n4, n3, 3, 4, 5, 6);  // -X16 .. -X13
  V4 b1 = __builtin_shufflevector(n3, n2, 3, 4, 5, 6);  // -X12 .. -X9
  V4 b2 = __builtin_shufflevector(n2, n1, 3, 4, 5, 6);  // -X8 .. -X5
  V4 b3 = __builtin_shufflevector(n1, n0, 3, 4, 5, 6);  // -X4 .. -X1
  std::memcpy(b, &b0, 16);
  std::memcpy(b + 4, &b1, 16);
  std::memcpy(b + 8, &b2, 16);
  std::memcpy(b + 12, &b3, 16);
  V4 m0 = -X[0], m1 = -X[1], m2 = -X[2], m3 = -X[3];
  std::memcpy(b + 16, &m0, 16);
  std::memcpy(b + 20, &m1, 16);
  std::memcpy(b + 24, &m2, 16);
  std::memcpy(b + 28, &m3, 16);
}
KESTRO_INLINE void DctToColumns(const float* in, float* a, float* b) {
  V4 X[8];
  Dct32Vec(in, X);
  ToColumns(X, a, b);
}
// One whole step, transform and window, as one function so that both are
// compiled for each target: the three-operand AVX forms drop most of the
// register copies the transform's shuffles need under SSE2, and the window
// runs eight outputs wide. The clones are picked at load time, so the binary
// still runs on any x86-64.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define KESTRO_WINDOW_FMA 1
// The window as fused multiply-adds: half the arithmetic instructions of
// the eight-wide loop, on the processors that have them (checked once).
__attribute__((target("avx2,fma"))) void WindowFma(const float* columns, unsigned position, const float* d,
                                                   float* pcm) {
  const float* col = columns + 32 * position;
  __m256 a0 = _mm256_mul_ps(_mm256_loadu_ps(col), _mm256_loadu_ps(d));
  __m256 a1 = _mm256_mul_ps(_mm256_loadu_ps(col + 8), _mm256_loadu_ps(d + 8));
  __m256 a2 = _mm256_mul_ps(_mm256_loadu_ps(col + 16), _mm256_loadu_ps(d + 16));
  __m256 a3 = _mm256_mul_ps(_mm256_loadu_ps(col + 24), _mm256_loadu_ps(d + 24));
  KESTRO_UNROLL for (unsigned k = 1; k < 16; ++k) {
    col = columns + 32 * ((position - k) & 15u);
    const float* dk = d + 32 * k;
    a0 = _mm256_fmadd_ps(_mm256_loadu_ps(col), _mm256_loadu_ps(dk), a0);
    a1 = _mm256_fmadd_ps(_mm256_loadu_ps(col + 8), _mm256_loadu_ps(dk + 8), a1);
    a2 = _mm256_fmadd_ps(_mm256_loadu_ps(col + 16), _mm256_loadu_ps(dk + 16), a2);
    a3 = _mm256_fmadd_ps(_mm256_loadu_ps(col + 24), _mm256_loadu_ps(dk + 24), a3);
  }
  _mm256_storeu_ps(pcm, a0);
  _mm256_storeu_ps(pcm + 8, a1);
  _mm256_storeu_ps(pcm + 16, a2);
  _mm256_storeu_ps(pcm + 24, a3);
}
// The windows of two filters at the same place: the same coefficients for
// both, each loaded once (the loads, not the arithmetic, bound the window).
// Each output is summed exactly as WindowFma sums it; the two channels'
// outputs are stored interleaved, a's first.
__attribute__((target("avx2,fma"))) void WindowFmaPair(const float* columnsA, const float* columnsB, unsigned position,
                                                       const float* d, float* lr) {
  __m256 d0 = _mm256_loadu_ps(d), d1 = _mm256_loadu_ps(d + 8);
  __m256 d2 = _mm256_loadu_ps(d + 16), d3 = _mm256_loadu_ps(d + 24);
  const float* ca = columnsA + 32 * position;
  const float* cb = columnsB + 32 * position;
  __m256 a0 = _mm256_mul_ps(_mm256_loadu_ps(ca), d0), a1 = _mm256_mul_ps(_mm256_loadu_ps(ca + 8), d1);
  __m256 a2 = _mm256_mul_ps(_mm256_loadu_ps(ca + 16), d2), a3 = _mm256_mul_ps(_mm256_loadu_ps(ca + 24), d3);
  __m256 b0 = _mm256_mul_ps(_mm256_loadu_ps(cb), d0), b1 = _mm256_mul_ps(_mm256_loadu_ps(cb + 8), d1);
  __m256 b2 = _mm256_mul_ps(_mm256_loadu_ps(cb + 16), d2), b3 = _mm256_mul_ps(_mm256_loadu_ps(cb + 24), d3);
  KESTRO_UNROLL for (unsigned k = 1; k < 16; ++k) {
    const unsigned c = 32 * ((position - k) & 15u);
    ca = columnsA + c;
    cb = columnsB + c;
    const float* dk = d + 32 * k;
    d0 = _mm256_loadu_ps(dk);
    d1 = _mm256_loadu_ps(dk + 8);
    d2 = _mm256_loadu_ps(dk + 16);
    d3 = _mm256_loadu_ps(dk + 24);
    a0 = _mm256_fmadd_ps(_mm256_loadu_ps(ca), d0, a0);
    a1 = _mm256_fmadd_ps(_mm256_loadu_ps(ca + 8), d1, a1);
    a2 = _mm256_fmadd_ps(_mm256_loadu_ps(ca + 16), d2, a2);
    a3 = _mm256_fmadd_ps(_mm256_loadu_ps(ca + 24), d3, a3);
    b0 = _mm256_fmadd_ps(_mm256_loadu_ps(cb), d0, b0);
    b1 = _mm256_fmadd_ps(_mm256_loadu_ps(cb + 8), d1, b1);
    b2 = _mm256_fmadd_ps(_mm256_loadu_ps(cb + 16), d2, b2);
    b3 = _mm256_fmadd_ps(_mm256_loadu_ps(cb + 24), d3, b3);
  }
  // Within each 128-bit half the unpacks pair a's and b's outputs; the
  // permutes put the halves back in order.
  const __m256 a[4] = {a0, a1, a2, a3}, b[4] = {b0, b1, b2, b3};
  KESTRO_UNROLL for (int j = 0; j < 4; ++j) {
    const __m256 lo = _mm256_unpacklo_ps(a[j], b[j]), hi = _mm256_unpackhi_ps(a[j], b[j]);
    _mm256_storeu_ps(lr + 16 * j, _mm256_permute2f128_ps(lo, hi, 0x20));
    _mm256_storeu_ps(lr + 16 * j + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
  }
}
const bool kHaveFma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
__attribute__((target_clones("avx2", "default")))
#endif
void SynthStep(float (*v)[16][32], unsigned current, unsigned position, const float* s, float* pcm) {
  // V(0..31) into the current buffer, V(32..63) into the other.
  DctToColumns(s, v[current][position], v[current ^ 1u][position]);
#ifdef KESTRO_WINDOW_FMA
  if (kHaveFma) {
    WindowFma(v[current][0], position, kWindow.d, pcm);
    return;
  }
#endif
  Window(v[current][0], position, kWindow.d, pcm, 1);
}

// The steps of two filters at the same place, the two transforms side by
// side in the halves of eight-lane vectors (one shuffle sequence for both);
// the outputs interleaved into lr, a's first.
#ifdef KESTRO_WINDOW_FMA
__attribute__((target_clones("avx2", "default")))
#endif
void SynthStepPair(float (*va)[16][32], float (*vb)[16][32], unsigned current, unsigned position, const float* sa,
                   const float* sb, float* lr) {
  V8 x[8], X[8];
  KESTRO_UNROLL for (int j = 0; j < 8; ++j) {
    x[j] = Both(*reinterpret_cast<const V4u*>(sa + 4 * j), *reinterpret_cast<const V4u*>(sb + 4 * j));
  }
  Dct32On(x, X, kDct2);
  V4 XA[8], XB[8];
  KESTRO_UNROLL for (int j = 0; j < 8; ++j) {
    XA[j] = LowHalf(X[j]);
    XB[j] = HighHalf(X[j]);
  }
  ToColumns(XA, va[current][position], va[current ^ 1u][position]);
  ToColumns(XB, vb[current][position], vb[current ^ 1u][position]);
#ifdef KESTRO_WINDOW_FMA
  if (kHaveFma) {
    WindowFmaPair(va[current][0], vb[current][0], position, kWindow.d, lr);
    return;
  }
#endif
  Window(va[current][0], position, kWindow.d, lr, 2);
  Window(vb[current][0], position, kWindow.d, lr + 1, 2);
}

// Two successive steps of one filter: their transforms depend only on their
// inputs, so they run side by side; the columns of the second go in only
// after the first step's window has read the history they replace.
#ifdef KESTRO_WINDOW_FMA
__attribute__((target_clones("avx2", "default")))
#endif
void SynthStepTwo(float (*v)[16][32], unsigned current, unsigned position, const float* s0, const float* s1,
                  float* p0, float* p1) {
  V8 x[8], X[8];
  KESTRO_UNROLL for (int j = 0; j < 8; ++j) {
    x[j] = Both(*reinterpret_cast<const V4u*>(s0 + 4 * j), *reinterpret_cast<const V4u*>(s1 + 4 * j));
  }
  Dct32On(x, X, kDct2);
  V4 XA[8], XB[8];
  KESTRO_UNROLL for (int j = 0; j < 8; ++j) {
    XA[j] = LowHalf(X[j]);
    XB[j] = HighHalf(X[j]);
  }
  unsigned next = (position + 1) & 15u;
  ToColumns(XA, v[current][position], v[current ^ 1u][position]);
#ifdef KESTRO_WINDOW_FMA
  if (kHaveFma) {
    WindowFma(v[current][0], position, kWindow.d, p0);
    ToColumns(XB, v[current ^ 1u][next], v[current][next]);
    WindowFma(v[current ^ 1u][0], next, kWindow.d, p1);
    return;
  }
#endif
  Window(v[current][0], position, kWindow.d, p0, 1);
  ToColumns(XB, v[current ^ 1u][next], v[current][next]);
  Window(v[current ^ 1u][0], next, kWindow.d, p1, 1);
}
}  // namespace

void PolyphaseSynthesis::StepTwoInto(const float* s0, const float* s1, PcmFrameBuffer* out) {
  float* dest = out->Stride() == 1 ? out->Reserve(channel_, 64) : nullptr;
  if (!dest) {
    StepInto(s0, out);
    StepInto(s1, out);
    return;
  }
  SynthStepTwo(v_, current_, position_, s0, s1, dest, dest + 32);
  position_ = (position_ + 2) & 15u;
}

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
  SynthStep(v_, current_, position_, s, pcm);
  position_ = (position_ + 1) & 15u;
  current_ ^= 1u;
}

void PolyphaseSynthesis::StepInto(const float* s, PcmFrameBuffer* out) {
  float* dest = out->Reserve(channel_, 32);
  const uint32_t stride = out->Stride();
  if (!dest || stride != 1) {
    // A full frame's further steps go nowhere; one channel of two goes to
    // every other place.
    alignas(16) float pcm[32];
    Step(s, pcm);
    if (dest)
      for (int i = 0; i < 32; ++i) dest[i * stride] = pcm[i];
    return;
  }
  SynthStep(v_, current_, position_, s, dest);
  position_ = (position_ + 1) & 15u;
  current_ ^= 1u;
}

void PolyphaseSynthesis::StepPairInto(PolyphaseSynthesis* a, const float* sa, PolyphaseSynthesis* b, const float* sb,
                                      PcmFrameBuffer* out) {
  if (a->current_ != b->current_ || a->position_ != b->position_ || a->channel_ == b->channel_) {
    a->StepInto(sa, out);
    b->StepInto(sb, out);
    return;
  }
  if (a->channel_ != 0) {
    std::swap(a, b);
    std::swap(sa, sb);
  }
  float* lr = out->ReservePair(32);
  alignas(16) float spare[64];  // a full frame's further steps go nowhere, as StepInto's do
  SynthStepPair(a->v_, b->v_, a->current_, a->position_, sa, sb, lr ? lr : spare);
  if (!lr) {
    // The channels' outputs apart (not at one place in the frame).
    float* da = out->Reserve(a->channel_, 32);
    float* db = out->Reserve(b->channel_, 32);
    const uint32_t stride = out->Stride();
    for (int i = 0; i < 32; ++i) {
      if (da) da[i * stride] = spare[2 * i];
      if (db) db[i * stride] = spare[2 * i + 1];
    }
  }
  a->position_ = b->position_ = (a->position_ + 1) & 15u;
  a->current_ = b->current_ = a->current_ ^ 1u;
}

void PolyphaseSynthesis::CalculatePcm(PcmFrameBuffer* out) {
  StepInto(inputs_, out);
  std::memset(inputs_, 0, sizeof inputs_);
}
