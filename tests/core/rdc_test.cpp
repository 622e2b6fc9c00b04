#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/rdc.h"
#include "support/temp_dir.h"

namespace {

std::vector<uint8_t> Pack(const std::vector<uint8_t>& in, int32_t* result) {
  std::vector<uint8_t> out(in.size());  // exactly: the packer never needs more
  *result = RdcCompress(in.data(), uint32_t(in.size()), out.data());
  out.resize(size_t(*result < 0 ? -*result : *result));
  return out;
}

std::vector<uint8_t> Unpack(const std::vector<uint8_t>& s, int32_t capacity, int32_t* result) {
  std::vector<uint8_t> out(size_t(capacity) + 1);
  *result = RdcDecompress(s.data(), int32_t(s.size()), out.data(), capacity);
  out.resize(*result < 0 ? 0 : size_t(*result));
  return out;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> out;
  for (int b : v) out.push_back(uint8_t(b));
  return out;
}

std::vector<uint8_t> Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

}  // namespace

TEST(Rdc, ShortInputsComeBackVerbatim) {
  for (size_t n : {0u, 1u, 18u}) {
    std::vector<uint8_t> in(n, 0x41);
    int32_t r;
    auto out = Pack(in, &r);
    EXPECT_EQ(r, -int32_t(n));
    EXPECT_EQ(out, in);
  }
}

TEST(Rdc, KnownStreams) {
  int32_t r;
  // One long run under control word 0x8000.
  EXPECT_EQ(Pack(std::vector<uint8_t>(20, 0x41), &r), Bytes({0x00, 0x80, 0x11, 0x00, 0x41}));

  // abc x 7: three literals and six non-overlapping 3-byte copies at offset 3.
  std::string abc;
  for (int i = 0; i < 7; ++i) abc += "abc";
  auto packed = Pack(std::vector<uint8_t>(abc.begin(), abc.end()), &r);
  ASSERT_EQ(r, 17);
  EXPECT_EQ(packed[0] | packed[1] << 8, 0x3F << 7);  // bits 0,0,0, six 1s, seven 0s
  EXPECT_EQ(std::vector<uint8_t>(packed.begin() + 2, packed.begin() + 5), Bytes({'a', 'b', 'c'}));
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(packed[5 + 2 * i], 0x30);  // count 3, offset low bits 0
    EXPECT_EQ(packed[6 + 2 * i], 0x00);
  }

  // 5000 equal bytes: runs of 4114 and 886 (m = 4095 and 867).
  EXPECT_EQ(Pack(std::vector<uint8_t>(5000, 7), &r),
            Bytes({0x00, 0xC0, 0x1F, 0xFF, 7, 0x10 + (867 & 15), 867 >> 4, 7}));

  // Last group of three items: the 13 low control bits are 0.
  // 16 runs of 6, then three runs of 3 (long enough not to be given up).
  std::vector<uint8_t> in;
  for (int i = 0; i < 19; ++i) in.insert(in.end(), i < 16 ? 6 : 3, uint8_t(i));
  packed = Pack(in, &r);
  ASSERT_GT(r, 0);
  // Group 1: 16 runs of 3 bytes; group 2: three runs.
  size_t second = 2 + 16 * 2;
  EXPECT_EQ((packed[second] | packed[second + 1] << 8) & 0x1FFF, 0);
  EXPECT_EQ(packed[second] | packed[second + 1] << 8, 0xE000);
}

// The packer's exact output over inputs of every kind it meets: runs up to
// past the longest, repeats near and beyond the farthest offset, copies up
// to past the longest, noise, and lengths that end inside a word. Sprite
// sets are packed again at every load; a faster packer must write the same
// bytes, which this hash of all outputs pins.
TEST(Rdc, OutputOfAMixedCorpusIsPinned) {
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
  uint64_t h = 1469598103934665603ull;
  auto hash = [&h](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
  };
  for (int k = 0; k < 300; ++k) {
    const size_t size = 19 + next() % (k < 250 ? 3000 : 20000);
    std::vector<uint8_t> in;
    while (in.size() < size) {
      const uint32_t kind = next() % 4, n = 1 + next() % (kind == 0 ? 5000 : 300);
      if (kind == 0) {
        in.insert(in.end(), n, uint8_t(next() % 3));
      } else if (kind == 1 && in.size() > 3) {
        const size_t from = in.size() - 1 - next() % std::min<size_t>(in.size() - 1, 4200);
        for (uint32_t i = 0; i < n; ++i) in.push_back(in[from + i]);
      } else {
        for (uint32_t i = 0; i < n; ++i) in.push_back(uint8_t(next() % (kind == 2 ? 4 : 256)));
      }
    }
    in.resize(size);
    int32_t r = 0;
    const std::vector<uint8_t> packed = Pack(in, &r);
    hash(&r, sizeof r);
    hash(packed.data(), packed.size());
  }
  EXPECT_EQ(h, 998530194121950449ull);
}

TEST(Rdc, IncompressibleDataIsStored) {
  auto in = Random(1000, 1);
  int32_t r;
  auto out = Pack(in, &r);
  EXPECT_EQ(r, -1000);
  EXPECT_EQ(out, in);
}

TEST(Rdc, RoundTripsThroughBothDecoders) {
  std::vector<std::vector<uint8_t>> inputs;
  inputs.push_back(std::vector<uint8_t>(70000, 3));
  std::vector<uint8_t> text;
  for (int i = 0; i < 3000; ++i) text.push_back(uint8_t("the quick brown fox "[i % 20] + (i / 997)));
  inputs.push_back(text);
  // Mostly repetitive with noise: every item kind appears.
  std::mt19937 rng(5);
  std::vector<uint8_t> mixed;
  while (mixed.size() < 50000) {
    int kind = int(rng() % 4);
    if (kind == 0) mixed.insert(mixed.end(), size_t(rng() % 5000), uint8_t(rng()));
    if (kind == 1) mixed.push_back(uint8_t(rng()));
    if (kind == 2 && mixed.size() > 4200) {
      size_t from = mixed.size() - 3 - rng() % 4000, n = 3 + rng() % 300;
      for (size_t i = 0; i < n; ++i) mixed.push_back(mixed[from + i]);
    }
    if (kind == 3) {
      auto r = Random(rng() % 40, uint32_t(rng()));
      mixed.insert(mixed.end(), r.begin(), r.end());
    }
  }
  inputs.push_back(mixed);
  inputs.push_back(Random(19, 9));
  for (const auto& in : inputs) {
    int32_t r;
    auto packed = Pack(in, &r);
    ASSERT_LE(packed.size(), in.size());
    if (r < 0) continue;
    int32_t got;
    EXPECT_EQ(Unpack(packed, int32_t(in.size()), &got), in);
    std::vector<uint8_t> moved(in.size());
    EXPECT_EQ(RdcDecompressMove(packed.data(), r, moved.data(), int32_t(moved.size())), int32_t(in.size()));
    EXPECT_EQ(moved, in);
  }
}

TEST(Rdc, HandBuiltStreams) {
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    int32_t capacity;
    int32_t result;
    std::vector<uint8_t> output;
  };
  const Case cases[] = {
      {"empty stream", {}, 8, 0, {}},
      {"control word alone", Bytes({0, 0}), 8, 0, {}},
      {"literals", Bytes({0, 0, 'x', 'y'}), 8, 2, Bytes({'x', 'y'})},
      {"short run", Bytes({0, 0x80, 0x02, 9}), 8, 5, Bytes({9, 9, 9, 9, 9})},
      {"overlapping copy repeats", Bytes({0, 0x10, 'a', 'b', 'c', 0x50, 0x00}), 8, 8,
       Bytes({'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b'})},
      {"long copy", Bytes({0, 0x10, 1, 2, 3, 0x20, 0x00, 0x00}), 32, 19,
       Bytes({1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1})},
      {"run past capacity", Bytes({0, 0x80, 0x02, 9}), 4, RdcFailed, {}},
      {"literal past capacity", Bytes({0, 0, 1, 2, 3}), 2, RdcFailed, {}},
      {"copy before the start", Bytes({0, 0x40, 'a', 0x30, 0x00}), 8, RdcFailed, {}},
      {"run cut short", Bytes({0, 0x80, 0x12, 0x00}), 64, RdcFailed, {}},
      {"copy cut short", Bytes({0, 0x40, 'a', 0x30}), 8, RdcFailed, {}},
      {"half a control word", Bytes({0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n',
                                     'o', 'p', 0}),
       64, RdcFailed, {}},
  };
  for (const Case& c : cases) {
    int32_t got;
    auto out = Unpack(c.stream, c.capacity, &got);
    EXPECT_EQ(got, c.result) << c.what;
    if (c.result >= 0) {
      EXPECT_EQ(out, c.output) << c.what;
    }
  }
}

TEST(Rdc, OverDecoderSkipsTheKey) {
  // Literal 254, literal 5, run of 254 x 3, literal 7 over an image of 1s.
  auto s = Bytes({0, 0x20, 254, 5, 0x00, 254, 7});
  std::vector<uint8_t> image(6, 1);
  EXPECT_EQ(RdcDecompressOver254(s.data(), int32_t(s.size()), image.data(), 6), 6);
  EXPECT_EQ(image, Bytes({1, 5, 1, 1, 1, 7}));
  std::fill(image.begin(), image.end(), 1);
  auto k = Bytes({0, 0x20, 3, 5, 0x00, 3, 7});
  EXPECT_EQ(RdcDecompressOver(k.data(), int32_t(k.size()), image.data(), 6, 3), 6);
  EXPECT_EQ(image, Bytes({1, 5, 1, 1, 1, 7}));
}

TEST(Rdc, BlockStreamFilesRoundTrip) {
  std::string plain = ProcessTempPath("rdc_plain.bin"), packed = ProcessTempPath("rdc_packed.bin"),
              back = ProcessTempPath("rdc_back.bin");
  std::vector<uint8_t> data = Random(5000, 3);
  data.insert(data.end(), 30000, 'z');  // one stored block, then packed ones
  FILE* f = std::fopen(plain.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
  ASSERT_EQ(RdcFileCompress(plain.c_str(), packed.c_str()), 1);
  ASSERT_EQ(RdcFileDecompress(packed.c_str(), back.c_str()), 1);
  f = std::fopen(back.c_str(), "rb");
  ASSERT_TRUE(f);
  std::vector<uint8_t> got(data.size() + 10);
  got.resize(std::fread(got.data(), 1, got.size(), f));
  std::fclose(f);
  EXPECT_EQ(got, data);

  // The memory form of the same stream, and its capacity check.
  f = std::fopen(packed.c_str(), "rb");
  std::vector<uint8_t> stream(100000);
  stream.resize(std::fread(stream.data(), 1, stream.size(), f));
  std::fclose(f);
  std::vector<uint8_t> out(data.size());
  EXPECT_EQ(RdcBlocksDecompress(stream.data(), int32_t(stream.size()), out.data(), int32_t(out.size())),
            int32_t(data.size()));
  EXPECT_EQ(out, data);
  EXPECT_EQ(RdcBlocksDecompress(stream.data(), int32_t(stream.size()), out.data(), int32_t(out.size()) - 1), 0);
  EXPECT_EQ(RdcBlocksDecompress(stream.data(), int32_t(stream.size()) - 4, out.data(), int32_t(out.size())), 0);

  // A truncated file is refused.
  f = std::fopen(packed.c_str(), "wb");
  std::fwrite(stream.data(), 1, stream.size() - 6, f);
  std::fclose(f);
  EXPECT_EQ(RdcFileDecompress(packed.c_str(), back.c_str()), 0);
}
