#include <gtest/gtest.h>

#include <vector>

#include "core/keys.h"
#include "core/random.h"
#include "core/random_testing.h"
#include "platform/clock.h"

namespace {

struct RandomTest : ::testing::Test {
  void SetUp() override { RandomReset(); }
  void TearDown() override { ClockInstall(nullptr); }
};

}  // namespace

TEST_F(RandomTest, GameGeneratorSequenceFromZero) {
  EXPECT_EQ(RandomNext(), 38u);
  EXPECT_EQ(RandomGetState(), 2531011u);
  EXPECT_EQ(RandomNext(), 7719u);
  EXPECT_EQ(RandomNext(), 21238u);
  // Wraps modulo 2^32 without trouble from any state.
  RandomSetState(0xFFFFFFFFu);
  uint32_t expected = 0xFFFFFFFFu * 214013u + 2531011u;
  EXPECT_EQ(RandomNext(), (expected >> 16) & 0x7FFF);
}

TEST_F(RandomTest, RandomIntSmallRangesDoNotStep) {
  RandomSetState(1234);
  EXPECT_EQ(RandomInt(0), 0);
  EXPECT_EQ(RandomInt(-5), 0);
  EXPECT_EQ(RandomInt(INT32_MIN), 0);
  EXPECT_EQ(RandomGetState(), 1234u);
  EXPECT_EQ(RandomInt(1), 0);
  EXPECT_NE(RandomGetState(), 1234u);
  RandomSetState(0);
  EXPECT_EQ(RandomInt(10), 8);  // 38 % 10
  EXPECT_EQ(RandomInt(INT32_MAX), 7719);
}

TEST_F(RandomTest, FloatAndSymStayInTheirRanges) {
  // The extreme draws: 0 and 32767 land exactly on the ends.
  auto stateFor = [](uint32_t wanted) {
    for (uint32_t s = 0;; ++s) {
      uint32_t n = s * 214013u + 2531011u;
      if (((n >> 16) & 0x7FFF) == wanted) return s;
    }
  };
  uint32_t top = stateFor(32767), bottom = stateFor(0);
  RandomSetState(top);
  EXPECT_EQ(RandomFloat(1.0f), 1.0f);
  RandomSetState(top);
  EXPECT_EQ(RandomSym(3.0f), -3.0f);
  RandomSetState(bottom);
  EXPECT_EQ(RandomFloat(1.0f), 0.0f);
  RandomSetState(bottom);
  EXPECT_EQ(RandomSym(3.0f), 3.0f);

  RandomSetState(99);
  for (int i = 0; i < 20000; ++i) {
    float f = RandomFloat(1.0f);
    ASSERT_GE(f, 0.0f);
    ASSERT_LE(f, 1.0f);
    float n = RandomFloat(-2.0f);
    ASSERT_LE(n, 0.0f);
    ASSERT_GE(n, -2.0f);
    float s = RandomSym(0.5f);
    ASSERT_GE(s, -0.5f);
    ASSERT_LE(s, 0.5f);
    ASSERT_EQ(RandomSym(0.0f), 0.0f);
  }
}

TEST_F(RandomTest, SeedsComeFromTheTickCount) {
  VirtualClock clock(5000 * 1000);
  ClockInstall(&clock);
  EXPECT_EQ(RandomSeed(), 5000u + 0x07955432u);
  EXPECT_EQ(RandomGetState(), 5000u + 0x07955432u);
  EXPECT_EQ(RandomSeedCrt(), 5000u);
  LfsrSeed();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(RandomView().lfsr[i], 5000u ^ keys::LfsrSeedConstant[i]);
  // The tick count wraps: the seed wraps with it.
  clock.AdvanceMilliseconds(uint64_t(0xFFFFFFFFu) - 5000u);
  EXPECT_EQ(RandomSeed(), 0xFFFFFFFFu + 0x07955432u);
}

TEST_F(RandomTest, CrtFillGivesTheSameSequenceAndLeavesTheStateAfterIt) {
  for (uint32_t count : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 23u, 24u, 1000u}) {
    CrtSrand(12345 + count);
    std::vector<int32_t> one(count + 1);
    for (int32_t& v : one) v = CrtRand();
    CrtSrand(12345 + count);
    std::vector<int32_t> filled(count);
    CrtRandFill(filled.data(), count);
    EXPECT_EQ(CrtRand(), one[count]) << count;
    one.pop_back();
    EXPECT_EQ(filled, one) << count;
  }
}

TEST_F(RandomTest, CrtGeneratorIsFifteenBitClassicSequence) {
  CrtSrand(1);
  // The classic sequence from seed 1.
  EXPECT_EQ(CrtRand(), 16838);
  EXPECT_EQ(CrtRand(), 5758);
  EXPECT_EQ(CrtRand(), 10113);
  CrtSrand(7);
  for (int i = 0; i < 10000; ++i) {
    int v = CrtRand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
  EXPECT_EQ(RandomCrtInt(0), 0);
  EXPECT_LT(RandomCrtInt(3), 3);
}

TEST_F(RandomTest, ShiftRegisters) {
  RandomModule& m = RandomStateForTest();
  // R0: feedback at bit 31 from taps 31, 6, 4, 2, 1, 0.
  m.lfsr[0] = 0x00000001u;
  EXPECT_EQ(LfsrNextBit(), 0);
  EXPECT_EQ(m.lfsr[0], 0x80000000u);
  m.lfsr[0] = 0x00000041u;  // taps 6 and 0 cancel
  LfsrNextBit();
  EXPECT_EQ(m.lfsr[0], 0x00000020u);

  // The first bit produced lands in bit 0.
  m.lfsr[0] = 0x00000002u;  // first step: new value 0x80000001 -> bit 1
  uint32_t v = LfsrNext15();
  EXPECT_EQ(v & 1u, 1u);
  EXPECT_LE(v, 32767u);

  // The combined bit picks R2 where R1's low bit is 1, else R3.
  m.lfsr[1] = 0x00000003u;  // after its step the low bit is 1
  m.lfsr[2] = 0x00000002u;  // -> 0x00000001, low bit 1
  m.lfsr[3] = 0x00000000u;
  EXPECT_EQ(LfsrCombinedBit(), 1);
  EXPECT_EQ(m.lfsr[2], 0x00000001u);
  m.lfsr[1] = 0x00000000u;  // low bit 0: R3 decides
  m.lfsr[2] = 0x00000002u;
  m.lfsr[3] = 0x10000000u;  // bit 28 feeds back: new = (1 << 28) | 0x08000000
  EXPECT_EQ(LfsrCombinedBit(), 0);
  EXPECT_EQ(m.lfsr[3], 0x18000000u);
  m.lfsr[2] = 0x40000000u;  // 31-bit register: bit 30 feeds back into bit 30
  m.lfsr[1] = 0;
  LfsrCombinedBit();
  EXPECT_EQ(m.lfsr[2], 0x60000000u);

  EXPECT_EQ(LfsrInt(0), 0);
  float f = LfsrFloat(2.0f), s = LfsrSym(2.0f);
  EXPECT_GE(f, 0.0f);
  EXPECT_LE(f, 2.0f);
  EXPECT_GE(s, -2.0f);
  EXPECT_LE(s, 2.0f);
}
