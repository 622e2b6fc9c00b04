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

// Output i = sum over k of column (position - k) mod 16, row i, times
// D[i + 32 k], the terms summed in k order: 32 outputs at once, so the
// inner loop runs along contiguous rows.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void Window(const float* columns, unsigned position, const float* d, float* pcm, unsigned stride) {
  typedef float V8 __attribute__((vector_size(32)));
  typedef float V8u __attribute__((vector_size(32), aligned(4), may_alias));
#define LOAD8(p) (*reinterpret_cast<const V8u*>(p))
  // Four accumulators of eight outputs, kept in registers over the 16 terms.
  const float* col = columns + 32 * position;
  V8 a0 = LOAD8(col) * LOAD8(d), a1 = LOAD8(col + 8) * LOAD8(d + 8);
  V8 a2 = LOAD8(col + 16) * LOAD8(d + 16), a3 = LOAD8(col + 24) * LOAD8(d + 24);
  for (unsigned k = 1; k < 16; ++k) {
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

// The butterflies of the 32-point transform, written out: each stage splits
// a block into sums and scaled differences (the constants c), and the odd
// outputs of a block are the sums of neighbouring outputs of its second half.
void SynthesisDct32(const float* in, float* out) {
  const float* c = SynthesisCosTable;
  const float t1 = in[0] + in[31];
  const float t2 = (in[0] - in[31]) * c[1];
  const float t3 = in[1] + in[30];
  const float t4 = (in[1] - in[30]) * c[3];
  const float t5 = in[2] + in[29];
  const float t6 = (in[2] - in[29]) * c[5];
  const float t7 = in[3] + in[28];
  const float t8 = (in[3] - in[28]) * c[7];
  const float t9 = in[4] + in[27];
  const float t10 = (in[4] - in[27]) * c[9];
  const float t11 = in[5] + in[26];
  const float t12 = (in[5] - in[26]) * c[11];
  const float t13 = in[6] + in[25];
  const float t14 = (in[6] - in[25]) * c[13];
  const float t15 = in[7] + in[24];
  const float t16 = (in[7] - in[24]) * c[15];
  const float t17 = in[8] + in[23];
  const float t18 = (in[8] - in[23]) * c[17];
  const float t19 = in[9] + in[22];
  const float t20 = (in[9] - in[22]) * c[19];
  const float t21 = in[10] + in[21];
  const float t22 = (in[10] - in[21]) * c[21];
  const float t23 = in[11] + in[20];
  const float t24 = (in[11] - in[20]) * c[23];
  const float t25 = in[12] + in[19];
  const float t26 = (in[12] - in[19]) * c[25];
  const float t27 = in[13] + in[18];
  const float t28 = (in[13] - in[18]) * c[27];
  const float t29 = in[14] + in[17];
  const float t30 = (in[14] - in[17]) * c[29];
  const float t31 = in[15] + in[16];
  const float t32 = (in[15] - in[16]) * c[31];
  const float t33 = t1 + t31;
  const float t34 = (t1 - t31) * c[2];
  const float t35 = t3 + t29;
  const float t36 = (t3 - t29) * c[6];
  const float t37 = t5 + t27;
  const float t38 = (t5 - t27) * c[10];
  const float t39 = t7 + t25;
  const float t40 = (t7 - t25) * c[14];
  const float t41 = t9 + t23;
  const float t42 = (t9 - t23) * c[18];
  const float t43 = t11 + t21;
  const float t44 = (t11 - t21) * c[22];
  const float t45 = t13 + t19;
  const float t46 = (t13 - t19) * c[26];
  const float t47 = t15 + t17;
  const float t48 = (t15 - t17) * c[30];
  const float t49 = t33 + t47;
  const float t50 = (t33 - t47) * c[4];
  const float t51 = t35 + t45;
  const float t52 = (t35 - t45) * c[12];
  const float t53 = t37 + t43;
  const float t54 = (t37 - t43) * c[20];
  const float t55 = t39 + t41;
  const float t56 = (t39 - t41) * c[28];
  const float t57 = t49 + t55;
  const float t58 = (t49 - t55) * c[8];
  const float t59 = t51 + t53;
  const float t60 = (t51 - t53) * c[24];
  const float t61 = t57 + t59;
  const float t62 = (t57 - t59) * c[16];
  const float t63 = t58 + t60;
  const float t64 = (t58 - t60) * c[16];
  const float t65 = t63 + t64;
  const float t66 = t50 + t56;
  const float t67 = (t50 - t56) * c[8];
  const float t68 = t52 + t54;
  const float t69 = (t52 - t54) * c[24];
  const float t70 = t66 + t68;
  const float t71 = (t66 - t68) * c[16];
  const float t72 = t67 + t69;
  const float t73 = (t67 - t69) * c[16];
  const float t74 = t72 + t73;
  const float t75 = t70 + t74;
  const float t76 = t74 + t71;
  const float t77 = t71 + t73;
  const float t78 = t34 + t48;
  const float t79 = (t34 - t48) * c[4];
  const float t80 = t36 + t46;
  const float t81 = (t36 - t46) * c[12];
  const float t82 = t38 + t44;
  const float t83 = (t38 - t44) * c[20];
  const float t84 = t40 + t42;
  const float t85 = (t40 - t42) * c[28];
  const float t86 = t78 + t84;
  const float t87 = (t78 - t84) * c[8];
  const float t88 = t80 + t82;
  const float t89 = (t80 - t82) * c[24];
  const float t90 = t86 + t88;
  const float t91 = (t86 - t88) * c[16];
  const float t92 = t87 + t89;
  const float t93 = (t87 - t89) * c[16];
  const float t94 = t92 + t93;
  const float t95 = t79 + t85;
  const float t96 = (t79 - t85) * c[8];
  const float t97 = t81 + t83;
  const float t98 = (t81 - t83) * c[24];
  const float t99 = t95 + t97;
  const float t100 = (t95 - t97) * c[16];
  const float t101 = t96 + t98;
  const float t102 = (t96 - t98) * c[16];
  const float t103 = t101 + t102;
  const float t104 = t99 + t103;
  const float t105 = t103 + t100;
  const float t106 = t100 + t102;
  const float t107 = t90 + t104;
  const float t108 = t104 + t94;
  const float t109 = t94 + t105;
  const float t110 = t105 + t91;
  const float t111 = t91 + t106;
  const float t112 = t106 + t93;
  const float t113 = t93 + t102;
  const float t114 = t2 + t32;
  const float t115 = (t2 - t32) * c[2];
  const float t116 = t4 + t30;
  const float t117 = (t4 - t30) * c[6];
  const float t118 = t6 + t28;
  const float t119 = (t6 - t28) * c[10];
  const float t120 = t8 + t26;
  const float t121 = (t8 - t26) * c[14];
  const float t122 = t10 + t24;
  const float t123 = (t10 - t24) * c[18];
  const float t124 = t12 + t22;
  const float t125 = (t12 - t22) * c[22];
  const float t126 = t14 + t20;
  const float t127 = (t14 - t20) * c[26];
  const float t128 = t16 + t18;
  const float t129 = (t16 - t18) * c[30];
  const float t130 = t114 + t128;
  const float t131 = (t114 - t128) * c[4];
  const float t132 = t116 + t126;
  const float t133 = (t116 - t126) * c[12];
  const float t134 = t118 + t124;
  const float t135 = (t118 - t124) * c[20];
  const float t136 = t120 + t122;
  const float t137 = (t120 - t122) * c[28];
  const float t138 = t130 + t136;
  const float t139 = (t130 - t136) * c[8];
  const float t140 = t132 + t134;
  const float t141 = (t132 - t134) * c[24];
  const float t142 = t138 + t140;
  const float t143 = (t138 - t140) * c[16];
  const float t144 = t139 + t141;
  const float t145 = (t139 - t141) * c[16];
  const float t146 = t144 + t145;
  const float t147 = t131 + t137;
  const float t148 = (t131 - t137) * c[8];
  const float t149 = t133 + t135;
  const float t150 = (t133 - t135) * c[24];
  const float t151 = t147 + t149;
  const float t152 = (t147 - t149) * c[16];
  const float t153 = t148 + t150;
  const float t154 = (t148 - t150) * c[16];
  const float t155 = t153 + t154;
  const float t156 = t151 + t155;
  const float t157 = t155 + t152;
  const float t158 = t152 + t154;
  const float t159 = t115 + t129;
  const float t160 = (t115 - t129) * c[4];
  const float t161 = t117 + t127;
  const float t162 = (t117 - t127) * c[12];
  const float t163 = t119 + t125;
  const float t164 = (t119 - t125) * c[20];
  const float t165 = t121 + t123;
  const float t166 = (t121 - t123) * c[28];
  const float t167 = t159 + t165;
  const float t168 = (t159 - t165) * c[8];
  const float t169 = t161 + t163;
  const float t170 = (t161 - t163) * c[24];
  const float t171 = t167 + t169;
  const float t172 = (t167 - t169) * c[16];
  const float t173 = t168 + t170;
  const float t174 = (t168 - t170) * c[16];
  const float t175 = t173 + t174;
  const float t176 = t160 + t166;
  const float t177 = (t160 - t166) * c[8];
  const float t178 = t162 + t164;
  const float t179 = (t162 - t164) * c[24];
  const float t180 = t176 + t178;
  const float t181 = (t176 - t178) * c[16];
  const float t182 = t177 + t179;
  const float t183 = (t177 - t179) * c[16];
  const float t184 = t182 + t183;
  const float t185 = t180 + t184;
  const float t186 = t184 + t181;
  const float t187 = t181 + t183;
  const float t188 = t171 + t185;
  const float t189 = t185 + t175;
  const float t190 = t175 + t186;
  const float t191 = t186 + t172;
  const float t192 = t172 + t187;
  const float t193 = t187 + t174;
  const float t194 = t174 + t183;
  const float t195 = t142 + t188;
  const float t196 = t188 + t156;
  const float t197 = t156 + t189;
  const float t198 = t189 + t146;
  const float t199 = t146 + t190;
  const float t200 = t190 + t157;
  const float t201 = t157 + t191;
  const float t202 = t191 + t143;
  const float t203 = t143 + t192;
  const float t204 = t192 + t158;
  const float t205 = t158 + t193;
  const float t206 = t193 + t145;
  const float t207 = t145 + t194;
  const float t208 = t194 + t154;
  const float t209 = t154 + t183;
  out[0] = t61;
  out[1] = t195;
  out[2] = t107;
  out[3] = t196;
  out[4] = t75;
  out[5] = t197;
  out[6] = t108;
  out[7] = t198;
  out[8] = t65;
  out[9] = t199;
  out[10] = t109;
  out[11] = t200;
  out[12] = t76;
  out[13] = t201;
  out[14] = t110;
  out[15] = t202;
  out[16] = t62;
  out[17] = t203;
  out[18] = t111;
  out[19] = t204;
  out[20] = t77;
  out[21] = t205;
  out[22] = t112;
  out[23] = t206;
  out[24] = t64;
  out[25] = t207;
  out[26] = t113;
  out[27] = t208;
  out[28] = t73;
  out[29] = t209;
  out[30] = t102;
  out[31] = t183;
}

namespace {
// The same transform with its outputs placed straight into the two V
// columns of a step (see PolyphaseSynthesis::Matrix).
void DctToColumns(const float* in, float* a, float* b) {
  const float* c = SynthesisCosTable;
  const float t1 = in[0] + in[31];
  const float t2 = (in[0] - in[31]) * c[1];
  const float t3 = in[1] + in[30];
  const float t4 = (in[1] - in[30]) * c[3];
  const float t5 = in[2] + in[29];
  const float t6 = (in[2] - in[29]) * c[5];
  const float t7 = in[3] + in[28];
  const float t8 = (in[3] - in[28]) * c[7];
  const float t9 = in[4] + in[27];
  const float t10 = (in[4] - in[27]) * c[9];
  const float t11 = in[5] + in[26];
  const float t12 = (in[5] - in[26]) * c[11];
  const float t13 = in[6] + in[25];
  const float t14 = (in[6] - in[25]) * c[13];
  const float t15 = in[7] + in[24];
  const float t16 = (in[7] - in[24]) * c[15];
  const float t17 = in[8] + in[23];
  const float t18 = (in[8] - in[23]) * c[17];
  const float t19 = in[9] + in[22];
  const float t20 = (in[9] - in[22]) * c[19];
  const float t21 = in[10] + in[21];
  const float t22 = (in[10] - in[21]) * c[21];
  const float t23 = in[11] + in[20];
  const float t24 = (in[11] - in[20]) * c[23];
  const float t25 = in[12] + in[19];
  const float t26 = (in[12] - in[19]) * c[25];
  const float t27 = in[13] + in[18];
  const float t28 = (in[13] - in[18]) * c[27];
  const float t29 = in[14] + in[17];
  const float t30 = (in[14] - in[17]) * c[29];
  const float t31 = in[15] + in[16];
  const float t32 = (in[15] - in[16]) * c[31];
  const float t33 = t1 + t31;
  const float t34 = (t1 - t31) * c[2];
  const float t35 = t3 + t29;
  const float t36 = (t3 - t29) * c[6];
  const float t37 = t5 + t27;
  const float t38 = (t5 - t27) * c[10];
  const float t39 = t7 + t25;
  const float t40 = (t7 - t25) * c[14];
  const float t41 = t9 + t23;
  const float t42 = (t9 - t23) * c[18];
  const float t43 = t11 + t21;
  const float t44 = (t11 - t21) * c[22];
  const float t45 = t13 + t19;
  const float t46 = (t13 - t19) * c[26];
  const float t47 = t15 + t17;
  const float t48 = (t15 - t17) * c[30];
  const float t49 = t33 + t47;
  const float t50 = (t33 - t47) * c[4];
  const float t51 = t35 + t45;
  const float t52 = (t35 - t45) * c[12];
  const float t53 = t37 + t43;
  const float t54 = (t37 - t43) * c[20];
  const float t55 = t39 + t41;
  const float t56 = (t39 - t41) * c[28];
  const float t57 = t49 + t55;
  const float t58 = (t49 - t55) * c[8];
  const float t59 = t51 + t53;
  const float t60 = (t51 - t53) * c[24];
  const float t61 = t57 + t59;
  const float t62 = (t57 - t59) * c[16];
  const float t63 = t58 + t60;
  const float t64 = (t58 - t60) * c[16];
  const float t65 = t63 + t64;
  const float t66 = t50 + t56;
  const float t67 = (t50 - t56) * c[8];
  const float t68 = t52 + t54;
  const float t69 = (t52 - t54) * c[24];
  const float t70 = t66 + t68;
  const float t71 = (t66 - t68) * c[16];
  const float t72 = t67 + t69;
  const float t73 = (t67 - t69) * c[16];
  const float t74 = t72 + t73;
  const float t75 = t70 + t74;
  const float t76 = t74 + t71;
  const float t77 = t71 + t73;
  const float t78 = t34 + t48;
  const float t79 = (t34 - t48) * c[4];
  const float t80 = t36 + t46;
  const float t81 = (t36 - t46) * c[12];
  const float t82 = t38 + t44;
  const float t83 = (t38 - t44) * c[20];
  const float t84 = t40 + t42;
  const float t85 = (t40 - t42) * c[28];
  const float t86 = t78 + t84;
  const float t87 = (t78 - t84) * c[8];
  const float t88 = t80 + t82;
  const float t89 = (t80 - t82) * c[24];
  const float t90 = t86 + t88;
  const float t91 = (t86 - t88) * c[16];
  const float t92 = t87 + t89;
  const float t93 = (t87 - t89) * c[16];
  const float t94 = t92 + t93;
  const float t95 = t79 + t85;
  const float t96 = (t79 - t85) * c[8];
  const float t97 = t81 + t83;
  const float t98 = (t81 - t83) * c[24];
  const float t99 = t95 + t97;
  const float t100 = (t95 - t97) * c[16];
  const float t101 = t96 + t98;
  const float t102 = (t96 - t98) * c[16];
  const float t103 = t101 + t102;
  const float t104 = t99 + t103;
  const float t105 = t103 + t100;
  const float t106 = t100 + t102;
  const float t107 = t90 + t104;
  const float t108 = t104 + t94;
  const float t109 = t94 + t105;
  const float t110 = t105 + t91;
  const float t111 = t91 + t106;
  const float t112 = t106 + t93;
  const float t113 = t93 + t102;
  const float t114 = t2 + t32;
  const float t115 = (t2 - t32) * c[2];
  const float t116 = t4 + t30;
  const float t117 = (t4 - t30) * c[6];
  const float t118 = t6 + t28;
  const float t119 = (t6 - t28) * c[10];
  const float t120 = t8 + t26;
  const float t121 = (t8 - t26) * c[14];
  const float t122 = t10 + t24;
  const float t123 = (t10 - t24) * c[18];
  const float t124 = t12 + t22;
  const float t125 = (t12 - t22) * c[22];
  const float t126 = t14 + t20;
  const float t127 = (t14 - t20) * c[26];
  const float t128 = t16 + t18;
  const float t129 = (t16 - t18) * c[30];
  const float t130 = t114 + t128;
  const float t131 = (t114 - t128) * c[4];
  const float t132 = t116 + t126;
  const float t133 = (t116 - t126) * c[12];
  const float t134 = t118 + t124;
  const float t135 = (t118 - t124) * c[20];
  const float t136 = t120 + t122;
  const float t137 = (t120 - t122) * c[28];
  const float t138 = t130 + t136;
  const float t139 = (t130 - t136) * c[8];
  const float t140 = t132 + t134;
  const float t141 = (t132 - t134) * c[24];
  const float t142 = t138 + t140;
  const float t143 = (t138 - t140) * c[16];
  const float t144 = t139 + t141;
  const float t145 = (t139 - t141) * c[16];
  const float t146 = t144 + t145;
  const float t147 = t131 + t137;
  const float t148 = (t131 - t137) * c[8];
  const float t149 = t133 + t135;
  const float t150 = (t133 - t135) * c[24];
  const float t151 = t147 + t149;
  const float t152 = (t147 - t149) * c[16];
  const float t153 = t148 + t150;
  const float t154 = (t148 - t150) * c[16];
  const float t155 = t153 + t154;
  const float t156 = t151 + t155;
  const float t157 = t155 + t152;
  const float t158 = t152 + t154;
  const float t159 = t115 + t129;
  const float t160 = (t115 - t129) * c[4];
  const float t161 = t117 + t127;
  const float t162 = (t117 - t127) * c[12];
  const float t163 = t119 + t125;
  const float t164 = (t119 - t125) * c[20];
  const float t165 = t121 + t123;
  const float t166 = (t121 - t123) * c[28];
  const float t167 = t159 + t165;
  const float t168 = (t159 - t165) * c[8];
  const float t169 = t161 + t163;
  const float t170 = (t161 - t163) * c[24];
  const float t171 = t167 + t169;
  const float t172 = (t167 - t169) * c[16];
  const float t173 = t168 + t170;
  const float t174 = (t168 - t170) * c[16];
  const float t175 = t173 + t174;
  const float t176 = t160 + t166;
  const float t177 = (t160 - t166) * c[8];
  const float t178 = t162 + t164;
  const float t179 = (t162 - t164) * c[24];
  const float t180 = t176 + t178;
  const float t181 = (t176 - t178) * c[16];
  const float t182 = t177 + t179;
  const float t183 = (t177 - t179) * c[16];
  const float t184 = t182 + t183;
  const float t185 = t180 + t184;
  const float t186 = t184 + t181;
  const float t187 = t181 + t183;
  const float t188 = t171 + t185;
  const float t189 = t185 + t175;
  const float t190 = t175 + t186;
  const float t191 = t186 + t172;
  const float t192 = t172 + t187;
  const float t193 = t187 + t174;
  const float t194 = t174 + t183;
  const float t195 = t142 + t188;
  const float t196 = t188 + t156;
  const float t197 = t156 + t189;
  const float t198 = t189 + t146;
  const float t199 = t146 + t190;
  const float t200 = t190 + t157;
  const float t201 = t157 + t191;
  const float t202 = t191 + t143;
  const float t203 = t143 + t192;
  const float t204 = t192 + t158;
  const float t205 = t158 + t193;
  const float t206 = t193 + t145;
  const float t207 = t145 + t194;
  const float t208 = t194 + t154;
  const float t209 = t154 + t183;
  b[16] = -t61;
  b[15] = -t195;
  b[17] = -t195;
  b[14] = -t107;
  b[18] = -t107;
  b[13] = -t196;
  b[19] = -t196;
  b[12] = -t75;
  b[20] = -t75;
  b[11] = -t197;
  b[21] = -t197;
  b[10] = -t108;
  b[22] = -t108;
  b[9] = -t198;
  b[23] = -t198;
  b[8] = -t65;
  b[24] = -t65;
  b[7] = -t199;
  b[25] = -t199;
  b[6] = -t109;
  b[26] = -t109;
  b[5] = -t200;
  b[27] = -t200;
  b[4] = -t76;
  b[28] = -t76;
  b[3] = -t201;
  b[29] = -t201;
  b[2] = -t110;
  b[30] = -t110;
  b[1] = -t202;
  b[31] = -t202;
  a[0] = t62;
  b[0] = -t62;
  a[1] = t203;
  a[31] = -t203;
  a[2] = t111;
  a[30] = -t111;
  a[3] = t204;
  a[29] = -t204;
  a[4] = t77;
  a[28] = -t77;
  a[5] = t205;
  a[27] = -t205;
  a[6] = t112;
  a[26] = -t112;
  a[7] = t206;
  a[25] = -t206;
  a[8] = t64;
  a[24] = -t64;
  a[9] = t207;
  a[23] = -t207;
  a[10] = t113;
  a[22] = -t113;
  a[11] = t208;
  a[21] = -t208;
  a[12] = t73;
  a[20] = -t73;
  a[13] = t209;
  a[19] = -t209;
  a[14] = t102;
  a[18] = -t102;
  a[15] = t183;
  a[17] = -t183;
  a[16] = 0.0f;
}
}  // namespace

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

void PolyphaseSynthesis::Matrix(const float* s) {
  // V(0..31) into the current buffer, V(32..63) into the other.
  DctToColumns(s, v_[current_][position_], v_[current_ ^ 1u][position_]);
}

void PolyphaseSynthesis::Step(const float* s, float* pcm) {
  Matrix(s);
  Window(v_[current_][0], position_, kWindow.d, pcm, 1);
  position_ = (position_ + 1) & 15u;
  current_ ^= 1u;
}

void PolyphaseSynthesis::StepInto(const float* s, PcmFrameBuffer* out) {
  float* dest = out->Reserve(channel_, 32);
  if (!dest) {
    alignas(16) float pcm[32];
    Step(s, pcm);
    return;
  }
  Matrix(s);
  Window(v_[current_][0], position_, kWindow.d, dest, out->ChannelCount());
  position_ = (position_ + 1) & 15u;
  current_ ^= 1u;
}

void PolyphaseSynthesis::CalculatePcm(PcmFrameBuffer* out) {
  StepInto(inputs_, out);
  std::memset(inputs_, 0, sizeof inputs_);
}
