#include "display/palette.h"
#include "display/palette_testing.h"

#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "core/resfile.h"

// The cube search has no branches worth exploring, and measuring the
// coverage of its 7.7 million comparisons would make every sprite load of
// the fuzzing build take most of a second.
#if defined(__clang__)
#define KESTRO_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define KESTRO_NO_COVERAGE
#endif

namespace {

PaletteState g_palette;

// The cubes built lately, by the game entries of the palette they came from.
// Sprite files without a colour table of their own ask for the cube of
// their palette on every load, and those palettes are nearly always the
// same few; the search is far dearer than a copy.
constexpr int kMemoRows = 4;
constexpr int kMemoKeyFirst = GameColourFirst * 3;
constexpr int kMemoKeyBytes = (GameColourLast - GameColourFirst + 1) * 3;
struct CubeMemo {
  uint8_t key[kMemoRows][kMemoKeyBytes];
  uint8_t cube[kMemoRows][ColourCubeSize];
  int32_t filled;  // rows in use
  int32_t next;    // the row the next new palette takes
  uint32_t searches;
};
CubeMemo g_memo;

int EnsureBlock(uint8_t** block) {
  if (!*block) *block = static_cast<uint8_t*>(MemAlloc(ColourCubeSize));
  return *block ? 1 : 0;
}

}  // namespace

const PaletteState& PaletteView() { return g_palette; }

PaletteState& PaletteStateForTest() { return g_palette; }

int PaletteLoadCommon(const char* name) { return PaletteLoad(name, g_palette.gamePalette); }

void PaletteStateReset() {
  MemFree(g_palette.colourCube);
  MemFree(g_palette.colourCubeSaved);
  std::memset(&g_palette, 0, sizeof g_palette);
  g_memo.filled = g_memo.next = 0;
  g_memo.searches = 0;
}

int PaletteLoad(const char* name, uint8_t* destination) {
  if (!destination) return 0;
  ResFile f;
  if (!ResFileOpen(name, "rb", &f)) return 0;
  size_t got = ResFileRead(destination, 1, PaletteBytes, &f);
  ResFileClose(&f);
  return got == size_t(PaletteBytes) ? 1 : 0;
}

int ColourCubeAllocate() {
  int a = EnsureBlock(&g_palette.colourCube);
  int b = EnsureBlock(&g_palette.colourCubeSaved);
  return a && b ? 1 : 0;
}

int ColourCubeEnsure() { return EnsureBlock(&g_palette.colourCube); }

namespace {

KESTRO_NO_COVERAGE void ColourCubeSearch(const uint8_t* palette, uint8_t* destination) {
  // Per-channel distances from each grid corner (6-bit units) to each game
  // entry, so that a candidate costs table reads and additions only.
  constexpr int kCount = GameColourLast - GameColourFirst + 1;
  static uint8_t distance[3][32][kCount];
  for (int ch = 0; ch < 3; ++ch)
    for (int c = 0; c < 32; ++c)
      for (int i = 0; i < kCount; ++i)
        distance[ch][c][i] = uint8_t(std::abs((palette[(GameColourFirst + i) * 3 + ch] >> 2) - 2 * c));
  // Per cell: all sums first, then their minimum, then the first entry that
  // has it; the lowest index wins a tie. Each pass is a plain loop the
  // compiler can widen.
  uint8_t rg[kCount];
  uint8_t sums[kCount];
  for (int r = 0; r < 32; ++r) {
    for (int g = 0; g < 32; ++g) {
      for (int i = 0; i < kCount; ++i) rg[i] = uint8_t(distance[0][r][i] + distance[1][g][i]);
      for (int b = 0; b < 32; ++b) {
        const uint8_t* db = distance[2][b];
        // Each distance is at most 63, so a sum fits in a byte.
        for (int i = 0; i < kCount; ++i) sums[i] = uint8_t(rg[i] + db[i]);
        uint8_t least = 255;
        for (int i = 0; i < kCount; ++i) least = sums[i] < least ? sums[i] : least;
        int best = 0;
        while (sums[best] != least) ++best;
        destination[r * 1024 + g * 32 + b] = uint8_t(GameColourFirst + best);
      }
    }
  }
}

}  // namespace

void ColourCubeBuild(const uint8_t* palette, uint8_t* destination) {
  const uint8_t* key = palette + kMemoKeyFirst;
  for (int32_t row = 0; row < g_memo.filled; ++row) {
    if (std::memcmp(g_memo.key[row], key, kMemoKeyBytes) == 0) {
      std::memcpy(destination, g_memo.cube[row], ColourCubeSize);
      return;
    }
  }
  ColourCubeSearch(palette, destination);
  ++g_memo.searches;
  const int32_t row = g_memo.next;
  std::memcpy(g_memo.key[row], key, kMemoKeyBytes);
  std::memcpy(g_memo.cube[row], destination, ColourCubeSize);
  g_memo.next = (row + 1) % kMemoRows;
  if (g_memo.filled < kMemoRows) ++g_memo.filled;
}

uint32_t ColourCubeSearches() { return g_memo.searches; }

int ColourCubeRestore() {
  if (!g_palette.colourCube || !g_palette.colourCubeSaved) return 0;
  std::memcpy(g_palette.colourCube, g_palette.colourCubeSaved, ColourCubeSize);
  return 1;
}

uint8_t ColourCubeLookup(uint32_t r, uint32_t g, uint32_t b) {
  if (!g_palette.colourCube) return 0;
  return g_palette.colourCube[ColourCubeCell(r, g, b)];
}

int ColourMapLoad(const char* name, uint8_t* table) {
  if (!table) return 0;
  ResFile f;
  if (!ResFileOpen(name, "rb", &f)) return 0;
  char header[ColourMapHeaderSize];
  int ok = 0;
  if (ResFileRead(header, 1, sizeof header, &f) == sizeof header) {
    header[sizeof header - 1] = '\0';
    if (std::strcmp(header, "MAPS") == 0)
      ok = ResFileRead(table, 1, ColourMapSize, &f) == size_t(ColourMapSize) ? 1 : 0;
  }
  ResFileClose(&f);
  return ok;
}

int32_t PaletteNearestIndex(int32_t r, int32_t g, int32_t b, const uint8_t* palette) {
  int32_t best = GameColourFirst;
  int32_t bestSum = INT32_MAX;
  for (int32_t i = GameColourFirst; i <= GameColourLast; ++i) {
    const uint8_t* e = palette + i * 3;
    int32_t sum = std::abs(e[0] - r) + std::abs(e[1] - g) + std::abs(e[2] - b);
    if (sum < bestSum) {
      bestSum = sum;
      best = i;
      if (sum == 0) break;
    }
  }
  return best;
}

void ColourCubeBuildExactInto(const uint8_t* palette, uint8_t* destination) {
  for (int r = 0; r < 32; ++r)
    for (int g = 0; g < 32; ++g)
      for (int b = 0; b < 32; ++b)
        destination[r * 1024 + g * 32 + b] = uint8_t(PaletteNearestIndex(8 * r, 8 * g, 8 * b, palette));
}

int ColourCubeBuildExact(const uint8_t* palette) {
  if (!ColourCubeEnsure()) return 0;
  ColourCubeBuildExactInto(palette, g_palette.colourCube);
  return 1;
}

int ColourCubeLoad(const char* name) {
  if (!ColourCubeEnsure()) return 0;
  ResFile f;
  if (!ResFileOpen(name, "rb", &f)) return 0;
  size_t got = ResFileRead(g_palette.colourCube, 1, ColourCubeSize, &f);
  ResFileClose(&f);
  return got == size_t(ColourCubeSize) ? 1 : 0;
}
