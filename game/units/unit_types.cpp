/*
 * Builds the fixed rows of the type table from two constant tables and a run of single overrides,
 * then adds what depends on the loaded sprites and the screen. The rows are built on first access,
 * so readers need no start-up call for them. The palettes and hue lookups come from
 * UnitTypesComplete, which has to run again when the screen format or the sprite sets change,
 * since both are baked into its results. Each row owns its lookups, and they are freed before
 * every rebuild.
 */
#include "game/units/unit_types.h"

#include <cstring>

#include "core/colour_space.h"
#include "core/memory.h"
#include "core/resfile.h"
#include "display/screen.h"
#include "display/sprite_set.h"

namespace {

UnitTypeRecord g_types[UnitTypeCount];
bool g_built;

// Holds only the columns that differ from type to type; BuildTable writes the values shared by the
// defined rows itself.
struct Row {
  int32_t type, set, fpr, rows;
  float energy;
  int32_t score, projectile, shotMode, explKind, explCount, sound;
};

// The 47 defined rows; the ranges of the table are written out.
constexpr Row kRows[] = {
    {0, 30, 6, 18, 10, 100, 0, 1, 1, 1, 6},
    {1, 31, 5, 18, 10, 100, 1, 2, 1, 1, 8},
    {2, 32, 4, 18, 10, 100, 2, 3, 0, 1, 9},
    {3, 33, 5, 18, 10, 100, 3, 3, 0, 1, 9},
    {4, 34, 4, 18, 10, 100, 3, 0, 0, 1, 6},
    {10, 40, 3, 18, 10, 100, 3, 1, 0, 1, 85},
    {11, 41, 3, 18, 10, 100, 3, 1, 0, 1, 85},
    {12, 42, 3, 18, 10, 100, 3, 1, 0, 1, 85},
    {13, 43, 3, 18, 10, 100, 3, 1, 0, 1, 85},
    {14, 44, 3, 18, 10, 100, 3, 1, 0, 1, 85},
    {15, 45, 3, 18, 10, 100, 3, 1, 0, 1, 85},
    {16, 46, 3, 18, 10, 100, 3, 1, 0, 1, 85},
    {17, 47, 3, 18, 10, 100, 3, 1, 0, 1, 85},
    {19, 49, 3, 18, 200, 100, 0, 0, 1, 0, 8},
    {20, 40, 3, 18, 1e31f, 100, 0, 0, -1, 0, 8},
    {21, 51, 2, 18, 10, 100, 3, 0, 0, 1, 8},
    {22, 52, 2, 18, 10, 100, 3, 0, 0, 1, 8},
    {23, 53, 2, 18, 10, 100, 3, 0, 0, 1, 8},
    {24, 54, 2, 18, 10, 100, 3, 0, 0, 1, 8},
    {25, 55, 3, 18, 200, 100, 3, 0, 0, 1, 8},
    {26, 56, 3, 18, 200, 100, 3, 0, 0, 1, 8},
    {27, 57, 3, 18, 200, 100, 3, 0, 0, 1, 8},
    {28, 58, 3, 18, 200, 100, 3, 0, 0, 1, 8},
    {30, 60, 1, 18, 10, 100, 3, 0, 0, 1, 9},
    {31, 61, 1, 18, 20, 100, 3, 0, 0, 1, 9},
    {32, 62, 1, 18, 30, 100, 3, 0, 0, 1, 9},
    {33, 63, 1, 18, 40, 100, 3, 0, 0, 1, 9},
    {34, 64, 1, 18, 50, 100, 3, 0, 0, 1, 85},
    {35, 65, 6, 18, 10, 100, 3, 0, 0, 1, 8},
    {36, 66, 6, 18, 10, 100, 3, 0, 0, 1, 9},
    {37, 67, 8, 18, 10, 100, 3, 0, 0, 1, 8},
    {38, 68, 8, 18, 10, 1000, 3, 0, 3, 1, 9},
    {50, 230, 30, 1, 250, 100, 5, 2, 1, 6, 26},
    {51, 231, 40, 1, 200, 10000, 4, 2, 0, 6, 25},
    {52, 232, 46, 1, 250, 10000, 4, 2, 1, 6, 26},
    {53, 233, 48, 1, 250, 10000, 5, 2, 0, 6, 25},
    {54, 234, 33, 1, 250, 10000, 5, 2, 1, 6, 26},
    {55, 235, 12, 18, 10, 1000, 5, 0, 1, 1, 25},
    {56, 236, 20, 1, 500, 10000, 2, 2, 1, 1, 26},
    {57, 237, 12, 1, 10, 10000, 2, 1, 1, 10, 25},
    {60, 240, 16, 1, 10, 10000, 2, 1, 1, 20, 26},
    {70, 250, 61, 1, 250, 10000, 5, 2, 1, 6, 26},
    {71, 251, 40, 1, 250, 10000, 5, 2, 1, 6, 26},
    {72, 252, 40, 1, 250, 10000, 5, 2, 1, 6, 26},
    {73, 253, 40, 1, 250, 10000, 5, 2, 1, 6, 26},
    {74, 254, 40, 1, 250, 10000, 5, 2, 1, 6, 26},
    {75, 254, 40, 1, 250, 10000, 5, 2, 1, 6, 26},
};

// One set of six animations for an inclusive range of types. The entries of a set stand in the
// order of the UnitAnim values, because the animation code indexes them by slot.
struct AnimRow {
  int32_t firstType, lastType;
  AnimDescriptor a[UnitAnimCount];
};

constexpr AnimDescriptor A(int32_t f, int32_t l, int32_t i, int32_t p, int32_t r) { return {f, l, i, p, r}; }

const AnimRow kAnims[] = {
    {0, 0, {A(0, 0, 100, 0, 0), A(0, 0, 100, 0, 0), A(1, 1, 25, 0, 0), A(2, 3, 50, 0, 0), A(4, 5, 50, 0, 10), A(2, 3, 50, 0, 10)}},
    {1, 1, {A(0, 0, 100, 0, 0), A(0, 0, 100, 0, 0), A(1, 1, 50, 0, 0), A(3, 4, 50, 0, 0), A(3, 4, 50, 0, 10), A(2, 2, 50, 0, 5)}},
    {2, 2, {A(0, 0, 100, 0, 0), A(0, 0, 100, 0, 0), A(1, 1, 50, 0, 0), A(2, 3, 50, 0, 0), A(3, 3, 50, 0, 10), A(2, 2, 50, 0, 5)}},
    {3, 3, {A(0, 0, 100, 0, 0), A(0, 0, 100, 0, 0), A(1, 2, 50, 0, 0), A(3, 4, 50, 0, 0), A(3, 4, 50, 0, 10), A(1, 2, 50, 0, 5)}},
    {4, 4, {A(0, 0, 100, 0, 0), A(1, 3, 100, 0, 0), A(1, 3, 100, 0, 0), A(1, 3, 100, 0, 0), A(1, 3, 100, 0, 10), A(1, 3, 100, 0, 10)}},
    {10, 17, {A(0, 0, 100, 0, 0), A(0, 0, 100, 0, 0), A(1, 2, 100, 0, 0), A(1, 2, 100, 0, 0), A(1, 2, 100, 0, 10), A(1, 2, 100, 0, 10)}},
    {19, 19, {A(0, 2, 100, 0, 0), A(0, 2, 100, 0, 0), A(0, 2, 100, 0, 0), A(0, 2, 100, 0, 0), A(0, 2, 100, 0, 10), A(0, 2, 100, 0, 10)}},
    {20, 20, {A(0, 2, 70, 0, 0), A(0, 2, 50, 0, 0), A(0, 2, 70, 0, 0), A(0, 2, 70, 0, 0), A(0, 2, 70, 0, 10), A(0, 2, 70, 0, 10)}},
    {21, 24, {A(0, 0, 100, 0, 0), A(0, 0, 100, 0, 0), A(1, 1, 100, 0, 0), A(1, 1, 100, 0, 0), A(1, 1, 100, 0, 10), A(1, 1, 100, 0, 10)}},
    {25, 28, {A(1, 2, 100, 0, 0), A(1, 2, 100, 0, 0), A(1, 2, 100, 0, 0), A(1, 2, 100, 0, 0), A(1, 2, 100, 0, 10), A(1, 2, 100, 0, 10)}},
    {30, 34, {A(0, 0, 100, 0, 0), A(0, 0, 100, 0, 0), A(0, 0, 100, 0, 0), A(0, 0, 100, 0, 0), A(0, 0, 100, 0, 10), A(0, 0, 100, 0, 10)}},
    {35, 36, {A(0, 2, 100, 0, 0), A(3, 5, 100, 0, 0), A(3, 5, 100, 0, 0), A(3, 5, 100, 0, 0), A(3, 5, 100, 0, 10), A(3, 5, 100, 0, 10)}},
    {37, 38, {A(0, 7, 100, 0, 0), A(0, 7, 100, 0, 0), A(0, 7, 100, 0, 0), A(0, 7, 100, 0, 0), A(0, 7, 100, 0, 10), A(0, 7, 100, 0, 10)}},
    {50, 50, {A(0, 0, 100, 0, 0), A(0, 0, 100, 0, 0), A(0, 0, 50, 1, 0), A(0, 0, 50, 0, 0), A(0, 0, 50, 1, 0), A(0, 0, 50, 1, 0)}},
    {51, 54, {A(0, 0, 100, 0, 0), A(10, 10, 100, 0, 0), A(30, 39, 50, 1, 0), A(10, 10, 50, 0, 0), A(0, 9, 50, 1, 0), A(10, 29, 50, 1, 0)}},
    {55, 55, {A(0, 11, 100, 1, 0), A(0, 11, 100, 1, 0), A(0, 11, 50, 1, 0), A(0, 11, 50, 1, 0), A(0, 11, 50, 1, 0), A(0, 11, 50, 1, 0)}},
    {56, 56, {A(0, 0, 100, 0, 0), A(0, 0, 100, 0, 0), A(0, 0, 50, 1, 0), A(0, 0, 0, 0, 0), A(0, 19, 30, 0, 0), A(0, 0, 50, 1, 0)}},
    {57, 57, {A(0, 0, 100, 0, 0), A(0, 0, 100, 0, 0), A(0, 0, 50, 1, 0), A(0, 0, 0, 0, 0), A(0, 0, 30, 0, 0), A(0, 0, 50, 1, 0)}},
    {60, 60, {A(0, 0, 100, 0, 0), A(0, 0, 100, 0, 0), A(0, 0, 50, 0, 0), A(0, 0, 0, 0, 0), A(0, 0, 30, 0, 0), A(0, 0, 50, 0, 0)}},
    {70, 70, {A(0, 0, 100, 0, 0), A(0, 0, 100, 0, 0), A(0, 0, 50, 0, 0), A(0, 0, 50, 0, 0), A(0, 0, 50, 0, 0), A(0, 0, 50, 0, 0)}},
    {71, 75, {A(0, 0, 100, 0, 0), A(0, 0, 100, 0, 0), A(0, 0, 50, 0, 0), A(0, 0, 50, 0, 0), A(28, 34, 50, 0, 0), A(0, 0, 50, 0, 0)}},
};

// Marks every frame entry as -1. Zeroed memory would not do, since 0 is a valid frame number and
// would not end a list.
void EmptyGroups(UnitTypeRecord* r) {
  for (DamageGroup& g : r->damage) {
    g.factor = 0;
    for (int32_t& f : g.frames) f = -1;
  }
}

// Fills group 0 with the frames first to last, both included. EmptyGroups must have run before,
// because the -1 left after the last frame written is what ends the list: 27 to 46 takes 20 of the
// 64 entries and entry 20 stays -1. A range of 64 frames would leave no room for that end mark.
void FiveTimesGroup(UnitTypeRecord* r, int32_t first, int32_t last) {
  DamageGroup& g = r->damage[0];
  g.factor = 5.0f;
  int n = 0;
  for (int32_t f = first; f <= last; ++f) g.frames[n++] = f;
  r->damage[1].factor = 1.0f;
}

// The pointers are set to null after the release, so a second call cannot free the same block
// twice.
void FreeLuts() {
  for (UnitTypeRecord& r : g_types) {
    MemFree(r.hueLuts16);
    MemFree(r.hueLuts32);
    r.hueLuts16 = nullptr;
    r.hueLuts32 = nullptr;
  }
}

void BuildTable() {
  // Has to come before the memset, which would wipe the only pointers the table has to the
  // lookups. On the first build the pointers are null, as the table is static.
  FreeLuts();
  std::memset(g_types, 0, sizeof g_types);
  // These are gaps in the numbering, and they need the marker because set 0 is a valid number that
  // the range test in UnitTypesComplete would let through. Types 76 to 79 are neither here nor in
  // kRows and keep set 0.
  auto emptyRow = [](int32_t t) {
    return (t >= 5 && t <= 9) || t == 18 || t == 29 || (t >= 39 && t <= 49) || t == 58 || t == 59 ||
           (t >= 61 && t <= 69);
  };
  for (int32_t t = 0; t < UnitTypeCount; ++t)
    if (emptyRow(t)) g_types[t].spriteSet = UnitTypeEmptySet;
  for (const Row& row : kRows) {
    UnitTypeRecord& r = g_types[row.type];
    r.spriteSet = row.set;
    r.framesPerRow = row.fpr;
    r.rows = row.rows;
    r.baseEnergy = row.energy;
    r.score = row.score;
    r.projectileType = row.projectile;
    r.shotMode = row.shotMode;
    r.explosionKind = row.explKind;
    r.explosionCount = row.explCount;
    r.sound = row.sound;
    r.boxHalfWidth = 40.0f;
    r.aspect = 1.0f;
    r.periodicInterval = 30000;
    r.hitEffect = 3;
    r.reservedInt = 12;
    r.reservedFloat = 300.0f;
    EmptyGroups(&r);
    // Group 0 has no frames yet, so this gives a plain factor of 1. FiveTimesGroup later replaces
    // it for types 53 and 54.
    r.damage[0].factor = 1.0f;
  }
  for (const AnimRow& a : kAnims)
    for (int32_t t = a.firstType; t <= a.lastType; ++t) std::memcpy(g_types[t].anims, a.a, sizeof a.a);
  // From here on single types depart from the shared values. These lines must follow the kRows
  // loop, which would otherwise write its defaults over the box sizes, aspects, intervals and hit
  // effects.
  g_types[0].periodicInterval = 40000;
  g_types[20].notATarget = 1;
  g_types[35].ballSpeedFactor = 0.9f;
  g_types[36].ballSpeedFactor = 1.1f;
  g_types[50].boxHalfWidth = 132;
  g_types[50].shotDx = -63;
  g_types[50].shotDy = 83;
  g_types[51].boxHalfWidth = 90;
  g_types[52].boxHalfWidth = 110;
  g_types[53].boxHalfWidth = 100;
  FiveTimesGroup(&g_types[53], 27, 46);
  g_types[54].boxHalfWidth = 100;
  FiveTimesGroup(&g_types[54], 25, 32);
  g_types[55].boxHalfWidth = 50;
  g_types[56].boxHalfWidth = 50;
  g_types[57].boxHalfWidth = 500;
  g_types[57].aspect = 0.2f;
  g_types[60].boxHalfWidth = 500;
  g_types[60].aspect = 0.2f;
  g_types[70].boxHalfWidth = 100;
  g_types[70].hitEffect = 1;
  // Entry k belongs to type 71 + k. Type 72, for example, gets a half width of 50 and an aspect of
  // 2, so its box is 100 wide and 200 high, while type 74 with the same width is 50 high.
  const float box7x[4] = {100, 50, 100, 50}, aspect7x[4] = {0.5f, 2.0f, 0.5f, 0.5f};
  for (int k = 0; k < 4; ++k) {
    g_types[71 + k].boxHalfWidth = box7x[k];
    g_types[71 + k].aspect = aspect7x[k];
    g_types[71 + k].ballSpeedFactor = 1.5f;
  }
  g_types[75].boxHalfWidth = 100;
  // Set last, and also on a forced rebuild, so that EnsureBuilt does not build again and throw
  // away completed rows.
  g_built = true;
}

void EnsureBuilt() {
  if (!g_built) BuildTable();
}

// Turns the hue of palette entry i, in degrees, and leaves saturation and value as they are. The
// sum is folded back only once, so the shift should lie from 0 up to 360: hue 300 with shift 100
// gives 400, which becomes 40.
void HueShifted(const uint8_t* palette, int i, float shift, uint8_t* rgb) {
  float hsv[3];
  ColourRgbToHsv(hsv, palette + 3 * i);
  hsv[0] += shift;
  if (hsv[0] >= 360.0f) hsv[0] -= 360.0f;
  ColourHsvToRgb(rgb, hsv);
}

// Cuts an 8-bit channel to the given width and moves it into its place in the pixel. With 5 bits,
// shift 10 and mask 0x7C00, the value 200 becomes 200 >> 3 = 25, and 25 << 10 = 0x6400. The range
// tests keep the shift counts defined: an unusable width leaves the value uncut, and an unusable
// shift gives 0.
uint32_t Channel(uint8_t v, int32_t bits, int32_t shift, uint32_t mask) {
  int32_t drop = 8 - bits;
  uint32_t c = (drop >= 0 && drop < 8) ? uint32_t(v) >> drop : uint32_t(v);
  return (shift >= 0 && shift < 32) ? (c << shift) & mask : 0;
}

}  // namespace

// Row access goes through here, so the fixed rows exist even when a caller comes before
// UnitTypesComplete. The lookups are null until that has run.
UnitTypeRecord* UnitTypeTable() {
  EnsureBuilt();
  return g_types;
}

const UnitTypeRecord* UnitTypeRow(int32_t type) {
  if (type < 0 || type >= UnitTypeCount) return nullptr;
  return UnitTypeTable() + type;
}

void UnitTypesResetTable() { BuildTable(); }

// Fills 256 entries for one hue shift and needs a palette of 768 bytes in red, green, blue order.
// When it returns 0, the output has not been touched.
int UnitTypeBuildHueLuts16(uint16_t* out, const uint8_t* palette, float hueShift) {
  const ScreenDescriptor& s = ScreenView();
  if (!out || !palette || s.bytesPerPixel != 2) return 0;
  for (int i = 0; i < 256; ++i) {
    uint8_t rgb[3];
    HueShifted(palette, i, hueShift, rgb);
    out[i] = uint16_t(Channel(rgb[0], s.redBits, s.redShift, s.redMask) |
                      Channel(rgb[1], s.greenBits, s.greenShift, s.greenMask) |
                      Channel(rgb[2], s.blueBits, s.blueShift, s.blueMask));
  }
  return 1;
}

int UnitTypeBuildHueLuts32(uint32_t* out, const uint8_t* palette, float hueShift) {
  const ScreenDescriptor& s = ScreenView();
  if (!out || !palette || (s.bytesPerPixel != 3 && s.bytesPerPixel != 4)) return 0;
  for (int i = 0; i < 256; ++i) {
    uint8_t rgb[3];
    HueShifted(palette, i, hueShift, rgb);
    // The full 8 bits are passed on, so only the mask can narrow a channel. Entries take 4 bytes
    // on 3-byte screens too.
    out[i] = Channel(rgb[0], 8, s.redShift, s.redMask) | Channel(rgb[1], 8, s.greenShift, s.greenMask) |
             Channel(rgb[2], 8, s.blueShift, s.blueMask);
  }
  return 1;
}

// Frees all lookups first, then goes through the rows in order. Rows without a loaded set end with
// loaded = 0 and null lookups.
void UnitTypesComplete() {
  EnsureBuilt();
  FreeLuts();
  const ScreenDescriptor& s = ScreenView();
  for (UnitTypeRecord& r : g_types) {
    r.loaded = 0;
    if (r.spriteSet == UnitTypeEmptySet || r.spriteSet < 0 || r.spriteSet >= SpriteSetSlotCount) continue;
    r.loaded = SpriteListIsLoaded(r.spriteSet) ? 1 : 0;
    if (!r.loaded) continue;
    const SpriteSet& set = SpriteSetTable()[r.spriteSet];
    // A set without a palette copy leaves the row's palette as it was, which is all zero after a
    // fresh table build.
    if (set.paletteCopy) std::memcpy(r.palette, set.paletteCopy, sizeof r.palette);
    // Types drawn from one set share its palette, and the lookups depend on
    // nothing else: an earlier type's are copied.
    const UnitTypeRecord* same = nullptr;
    // Searches only the rows before this one, whose lookups were made in this same call. It
    // compares the palettes and not the set numbers, so two different sets with equal colours
    // match as well. Types 10 and 20, which both use set 40, are such a pair once that set is
    // loaded.
    for (const UnitTypeRecord* e = g_types; e != &r && !same; ++e)
      if ((e->hueLuts16 || e->hueLuts32) && std::memcmp(e->palette, r.palette, sizeof r.palette) == 0) same = e;
    if (s.bytesPerPixel == 2 && same && same->hueLuts16) {
      // The lookups are copied, not shared by pointer, because FreeLuts releases the block of each
      // row separately. A match saves 90 x 256 = 23040 colour conversions.
      r.hueLuts16 = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * 256 * UnitHueLutCount));
      if (r.hueLuts16) std::memcpy(r.hueLuts16, same->hueLuts16, sizeof(uint16_t) * 256 * UnitHueLutCount);
    } else if ((s.bytesPerPixel == 3 || s.bytesPerPixel == 4) && same && same->hueLuts32) {
      r.hueLuts32 = static_cast<uint32_t*>(MemAlloc(sizeof(uint32_t) * 256 * UnitHueLutCount));
      if (r.hueLuts32) std::memcpy(r.hueLuts32, same->hueLuts32, sizeof(uint32_t) * 256 * UnitHueLutCount);
    } else if (s.bytesPerPixel == 2) {
      // Lookup h starts at entry 256 * h and holds the palette turned by 4 * h degrees, so the 90
      // of them cover 0 to 356. HueStep relies on this layout when it divides the angle by 4. If
      // the allocation fails the pointer stays null, and HueStep then leaves the sprite's lookup
      // unchanged.
      r.hueLuts16 = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * 256 * UnitHueLutCount));
      if (r.hueLuts16)
        for (int h = 0; h < UnitHueLutCount; ++h) UnitTypeBuildHueLuts16(r.hueLuts16 + 256 * h, r.palette, 4.0f * h);
    } else if (s.bytesPerPixel == 3 || s.bytesPerPixel == 4) {
      r.hueLuts32 = static_cast<uint32_t*>(MemAlloc(sizeof(uint32_t) * 256 * UnitHueLutCount));
      if (r.hueLuts32)
        for (int h = 0; h < UnitHueLutCount; ++h) UnitTypeBuildHueLuts32(r.hueLuts32 + 256 * h, r.palette, 4.0f * h);
    }
  }
}
