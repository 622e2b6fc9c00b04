#include <gtest/gtest.h>

#include "display_world.h"
#include "display/palette_testing.h"

TEST(ColourCube, NearestOfTheGameEntriesLowestOnTies) {
  testworld::ResetAll();
  std::vector<uint8_t> pal(768, 0);
  // System entries hold exact colours that must never be chosen.
  for (int i = 0; i < 10; ++i) pal[i * 3] = 255;
  for (int i = 246; i < 256; ++i) pal[i * 3 + 2] = 255, pal[i * 3 + 1] = 255, pal[i * 3] = 255;
  // Entries 10 and 11 both pure red; 12 white; 13 mid grey; the rest black.
  pal[10 * 3] = 255;
  pal[11 * 3] = 255;
  pal[12 * 3] = pal[12 * 3 + 1] = pal[12 * 3 + 2] = 255;
  pal[13 * 3] = pal[13 * 3 + 1] = pal[13 * 3 + 2] = 128;
  std::vector<uint8_t> cube(ColourCubeSize);
  ColourCubeBuild(pal.data(), cube.data());
  int counts[256] = {};
  for (uint8_t v : cube) counts[v]++;
  for (int i = 0; i < 256; ++i)
    if (i < 10 || i > 245) {
      EXPECT_EQ(counts[i], 0) << i;
    }
  EXPECT_EQ(counts[11], 0);  // the tie goes to 10
  EXPECT_EQ(cube[ColourCubeCell(255, 0, 0)], 10);
  EXPECT_EQ(cube[ColourCubeCell(255, 255, 255)], 12);  // cell (31,31,31) at 6-bit 62
  EXPECT_EQ(cube[ColourCubeCell(0, 0, 0)], 14);        // black: the lowest black entry
  EXPECT_EQ(cube[ColourCubeCell(130, 130, 130)], 13);
  // The exact builder agrees on these cells.
  std::vector<uint8_t> exact(ColourCubeSize);
  ColourCubeBuildExactInto(pal.data(), exact.data());
  for (auto c : {ColourCubeCell(255, 0, 0), ColourCubeCell(255, 255, 255), ColourCubeCell(0, 0, 0)})
    EXPECT_EQ(exact[c], cube[c]);
  EXPECT_EQ(PaletteNearestIndex(250, 0, 0, pal.data()), 10);
}

TEST(ColourCube, LookupAndRestore) {
  testworld::ResetAll();
  EXPECT_EQ(ColourCubeLookup(10, 20, 30), 0);  // no cube yet
  EXPECT_EQ(ColourCubeRestore(), 0);
  ASSERT_EQ(ColourCubeAllocate(), 1);
  PaletteState& ps = PaletteStateForTest();
  std::fill(ps.colourCubeSaved, ps.colourCubeSaved + ColourCubeSize, 77);
  std::fill(ps.colourCube, ps.colourCube + ColourCubeSize, 1);
  ps.colourCube[ColourCubeCell(8, 16, 24)] = 42;
  EXPECT_EQ(ColourCubeLookup(15, 23, 31), 42);
  EXPECT_EQ(ColourCubeRestore(), 1);
  EXPECT_EQ(ColourCubeLookup(15, 23, 31), 77);
  testworld::ResetAll();
}

TEST(PaletteFiles, PaletteAndColourMap) {
  testworld::ResetAll();
  std::vector<uint8_t> pal(768);
  for (int i = 0; i < 768; ++i) pal[size_t(i)] = uint8_t(i * 7);
  const std::string palPath = testworld::TempPath("test.pal");
  testworld::WriteFile(palPath, pal);
  uint8_t got[768] = {};
  EXPECT_EQ(PaletteLoad(palPath.c_str(), got), 1);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 768), pal);
  testworld::WriteFile(palPath, std::vector<uint8_t>(pal.begin(), pal.begin() + 700));
  std::fill(got, got + 768, 0);
  EXPECT_EQ(PaletteLoad(palPath.c_str(), got), 0);
  EXPECT_EQ(got[699], pal[699]);  // what was read stays
  EXPECT_EQ(PaletteLoad(testworld::TempPath("missing.pal").c_str(), got), 0);

  std::vector<uint8_t> mam(ColourMapHeaderSize + ColourMapSize, 0);
  std::memcpy(mam.data(), "MAPS", 5);
  for (int i = 0; i < ColourMapSize; ++i) mam[size_t(ColourMapHeaderSize + i)] = uint8_t(i ^ (i >> 8));
  const std::string mamPath = testworld::TempPath("test.mam");
  testworld::WriteFile(mamPath, mam);
  std::vector<uint8_t> table(ColourMapSize, 0);
  EXPECT_EQ(ColourMapLoad(mamPath.c_str(), table.data()), 1);
  EXPECT_EQ(table[0x1234], uint8_t(0x1234 ^ 0x12));
  EXPECT_EQ(ColourMapLoad(mamPath.c_str(), nullptr), 0);

  mam.resize(ColourMapHeaderSize + 60000);
  testworld::WriteFile(mamPath, mam);
  std::fill(table.begin(), table.end(), 0);
  EXPECT_EQ(ColourMapLoad(mamPath.c_str(), table.data()), 0);
  EXPECT_EQ(table[59999], mam[ColourMapHeaderSize + 59999]);  // filled before failing

  std::memcpy(mam.data(), "MAPX", 5);
  mam.resize(ColourMapHeaderSize + ColourMapSize);
  testworld::WriteFile(mamPath, mam);
  EXPECT_EQ(ColourMapLoad(mamPath.c_str(), table.data()), 0);
}

// The table-driven builder gives what a plain search of 10..245 gives.
TEST(ColourCube, BuilderMatchesAPlainSearch) {
  std::vector<uint8_t> pal(768);
  uint32_t x = 12345;
  for (auto& c : pal) c = uint8_t((x = x * 1103515245u + 12345u) >> 23);
  for (int i = 100; i < 110; ++i) pal[size_t(i * 3)] = pal[size_t(i * 3 + 1)] = pal[size_t(i * 3 + 2)] = 77;  // ties
  std::vector<uint8_t> cube(ColourCubeSize);
  ColourCubeBuild(pal.data(), cube.data());
  for (int cell = 0; cell < ColourCubeSize; cell += 7) {
    const int c[3] = {cell >> 10, (cell >> 5) & 31, cell & 31};
    int best = -1, bestSum = 1 << 30;
    for (int i = 10; i <= 245; ++i) {
      int sum = 0;
      for (int ch = 0; ch < 3; ++ch) sum += std::abs((pal[size_t(i * 3 + ch)] >> 2) - 2 * c[ch]);
      if (sum < bestSum) bestSum = sum, best = i;
    }
    ASSERT_EQ(cube[size_t(cell)], best) << cell;
  }
}

// A palette met again gives its cube by copy, and a cube kept for one
// palette is never handed out for another.
TEST(ColourCube, KeptCubesFollowThePaletteTheyCameFrom) {
  testworld::ResetAll();
  auto palette = [](uint32_t seed) {
    std::vector<uint8_t> p(768);
    for (auto& c : p) c = uint8_t((seed = seed * 1103515245u + 12345u) >> 23);
    return p;
  };
  std::vector<std::vector<uint8_t>> pals = {palette(1), palette(2), palette(3), palette(4), palette(5)};
  std::vector<std::vector<uint8_t>> fresh;
  for (const auto& p : pals) {
    fresh.emplace_back(ColourCubeSize);
    ColourCubeBuild(p.data(), fresh.back().data());
  }
  ASSERT_EQ(ColourCubeSearches(), 5u);
  std::vector<uint8_t> cube(ColourCubeSize);
  // The last four are kept; the first was pushed out and is searched again.
  for (size_t i : {4u, 2u, 1u, 3u}) {
    ColourCubeBuild(pals[i].data(), cube.data());
    EXPECT_EQ(cube, fresh[i]) << i;
  }
  EXPECT_EQ(ColourCubeSearches(), 5u);
  ColourCubeBuild(pals[0].data(), cube.data());
  EXPECT_EQ(cube, fresh[0]);
  EXPECT_EQ(ColourCubeSearches(), 6u);

  // One game entry changed is another palette; a system entry is not
  // searched, so it changes nothing.
  std::vector<uint8_t> changed = pals[0];
  changed[245 * 3 + 2] ^= 0x80;
  ColourCubeBuild(changed.data(), cube.data());
  EXPECT_EQ(ColourCubeSearches(), 7u);
  changed = pals[0];
  changed[3] ^= 0xFF;
  changed[250 * 3] ^= 0xFF;
  ColourCubeBuild(changed.data(), cube.data());
  EXPECT_EQ(cube, fresh[0]);
  EXPECT_EQ(ColourCubeSearches(), 7u);
}
