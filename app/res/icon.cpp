/*
 * Turns a 32 by 32 character drawing into an array of ARGB pixels during compilation and hands it
 * out by name. Each character is looked up in a small colour table, and a static check walks the
 * whole drawing, so a bad row stops the build instead of reaching the window. The result has
 * static storage: callers get a pointer they must not free.
 */
#include "app/res/icon.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kSize = 32;

// One character per pixel; '.' is transparent.
constexpr const char* kArt[kSize] = {
    "....BBBBBBBBBBBBBBBBBBBBBBBb....",
    "...Bnnnnnnnnnnnnnnnnnnnnnnnnb...",
    "..Bnnnnnnnnnnnnnnnnnnnnnnnnnnb..",
    ".Bnnnnnnnnmnnnnnnnnnnmnnnnnnnnb.",
    "Bnnnnnnnnnmnnndddnnnnmnnnnnnnnnb",
    "Bnnnnnynnnmnddaaaddnnmnnnnnnnnnb",
    "Bnnnnnnnnmndwwaaassdnnmnnnnnnnnb",
    "BnnnnnnnnmdwwwaaassSdnmnnynnnnnb",
    "BnnnnnnnndawwaaasssSSdmnnnnnnnnb",
    "BnnnnnnnndaaaaasssSSddmnnnnnnnnb",
    "BnnnnnnnmdaaaassssSSddnmnnnnnnnb",
    "BnnnnnnnmdsasssssSSdddnmnnnnnnnb",
    "BnnnnnnnmdssssssSSSdddnmnnnnnnnb",
    "BnnnnnnnmdssssSSSSddddnmnnnnnnnb",
    "BnnnnynmnndSSSSSdddddnnnmnnnnnnb",
    "BnnnnnnmnnndSSddddddnnnnmnnnnnnb",
    "Bnnnnnnmnnnndddddddnnnnnmnnynnnb",
    "Bnnnnnnmnnnnnndddnnnnnnnmnnnnnnb",
    "Bnnnnnmnnnnnnnnnnnnnnnnnnmnnnnnb",
    "Bnnnnnmnnnnnnnnnnnnnnnnnnmnnnnnb",
    "Bnnmmmmmmmmmmmmmmmmmmmmmmmmmmnnb",
    "Bnnnnnmnnnnnnnnnnnnnnnnnnmnnnnnb",
    "BnnnnmnnGggggggggggggggGnnmnnnnb",
    "BnnnnCCCCCCCCCCCCCCCCCCCCCCnnnnb",
    "Bnnnccccccccccccccccccccccccnnnb",
    "Bnnnnccccccccccccccccccccccnnnnb",
    "BnnnmnnnGGGGGGGGGGGGGGGGnnnmnnnb",
    "bnnnmnnnnnnnnnnnnnnnnnnnnnnmnnnb",
    ".bnnmnnnnnnnnnnnnnnnnnnnnnnmnnb.",
    "..bnnnnnnnnnnnnnnnnnnnnnnnnnnb..",
    "...bnnnnnnnnnnnnnnnnnnnnnnnnb...",
    "....bbbbbbbbbbbbbbbbbbbbbbbb....",
};

struct Ink {
  char key;
  uint32_t argb;
};
// Keys are case-sensitive, so 'b' and 'B' are two colours. A new letter in kArt needs an entry
// here or the build stops.
constexpr Ink kInks[] = {
    {'b', 0xFF2882F0}, {'B', 0xFF78C8FF},  // the frame and its lit edges
    {'n', 0xFF141A2C}, {'m', 0xFF1E2844},  // the table and its grid
    {'w', 0xFFFFFFFF}, {'a', 0xFFD6E2F5}, {'s', 0xFF96ACD6}, {'S', 0xFF6076AA}, {'d', 0xFF34406E},  // the ball
    {'g', 0xFFB0B8C6}, {'G', 0xFF626A7A}, {'c', 0xFF32AAFF}, {'C', 0xFFAAECFF},  // the paddle: body, bar
    {'y', 0xFFFFECA0},  // stars
};

constexpr bool Known(char key) {
  for (const Ink& ink : kInks)
    if (ink.key == key) return true;
  return key == '.';
}

constexpr uint32_t InkOf(char key) {
  for (const Ink& ink : kInks)
    if (ink.key == key) return ink.argb;
  return 0;  // transparent
}

// Counts up to each row's terminator, so 31 or 33 characters fail as surely as an unknown letter.
constexpr bool ArtReads() {
  for (const char* row : kArt) {
    int n = 0;
    for (; row[n]; ++n)
      if (!Known(row[n])) return false;
    if (n != kSize) return false;
  }
  return true;
}
static_assert(ArtReads(), "every row of the icon is kSize known inks");

constexpr std::array<uint32_t, kSize * kSize> Pixels() {
  std::array<uint32_t, kSize * kSize> out{};
  // Rows are stored one after another from the top: x = 3, y = 2 lands at 2 * 32 + 3 = 67 and
  // holds the colour of 'n'.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) out[size_t(y * kSize + x)] = InkOf(kArt[y][x]);
  return out;
}

constexpr std::array<uint32_t, kSize * kSize> kPixels = Pixels();
constexpr WindowIcon kMainIcon{kSize, kSize, kPixels.data()};

}  // namespace

const WindowIcon* AppLoadIcon(const char* name) {
  // The null test must come first, because strcmp may not be given a null pointer.
  return name && std::strcmp(name, AppIconName) == 0 ? &kMainIcon : nullptr;
}
