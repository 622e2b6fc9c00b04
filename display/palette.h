// The common 256-colour palette, the colour cube that maps any RGB colour to
// the nearest of the game's entries 10..245, the saved copy of that cube,
// the ".PAL" palette file and the "MAPS" colour-mix file.
//
// Cube cell of an 8-bit colour (r, g, b): (r >> 3) x 1024 + (g >> 3) x 32 + (b >> 3).
// Entries 0..9 and 246..255 belong to the system on 8-bit screens; every
// colour search covers 10..245 and the lowest index wins a tie.
#pragma once
#include <cstdint>

inline constexpr int32_t PaletteBytes = 768;
inline constexpr int32_t ColourCubeSize = 32768;
inline constexpr int32_t ColourMapSize = 65536;
inline constexpr int32_t ColourMapHeaderSize = 828;
inline constexpr int32_t GameColourFirst = 10;
inline constexpr int32_t GameColourLast = 245;

struct PaletteState {
  uint8_t gamePalette[PaletteBytes];  // the common palette as read from its file
  uint8_t* colourCube;                // 32768 indices; during a high-colour sprite load a set's own
  uint8_t* colourCubeSaved;           // the common palette's cube, put back after such a load
};
const PaletteState& PaletteView();
// Frees both cubes and clears the palette.
void PaletteStateReset();

inline int32_t ColourCubeCell(uint32_t r, uint32_t g, uint32_t b) {
  return int32_t(((r >> 3) & 31u) * 1024u + ((g >> 3) & 31u) * 32u + ((b >> 3) & 31u));
}

// Reads 768 bytes (archive first). 1 only when all arrived; a short read
// still leaves what was read.
int PaletteLoad(const char* name, uint8_t* destination);
// PaletteLoad into the common palette.
int PaletteLoadCommon(const char* name);
// Allocates the cube and its saved copy when missing; 0 when memory is short.
int ColourCubeAllocate();
// Allocates only the working cube when missing (the sprite parser's need).
int ColourCubeEnsure();
// Fills a 32768-byte table with the nearest entry in 10..245 per cell,
// compared at 6-bit components against the cell's low corner. The cubes of
// the last few palettes are kept, so a palette met again costs a copy.
void ColourCubeBuild(const uint8_t* palette, uint8_t* destination);
// How many cubes were searched rather than copied since the last reset.
uint32_t ColourCubeSearches();
// The saved cube back into the working cube; 0 when either is missing.
int ColourCubeRestore();
// The cube's index for a colour; 0 without a cube.
uint8_t ColourCubeLookup(uint32_t r, uint32_t g, uint32_t b);
// Reads the 828-byte header (magic "MAPS") and 65536 table bytes.
int ColourMapLoad(const char* name, uint8_t* table);
// The nearest entry in 10..245 at full precision.
int32_t PaletteNearestIndex(int32_t r, int32_t g, int32_t b, const uint8_t* palette);
int ColourCubeBuildExact(const uint8_t* palette);
void ColourCubeBuildExactInto(const uint8_t* palette, uint8_t* destination);
// Reads a ready 32768-byte cube file into the working cube.
int ColourCubeLoad(const char* name);
