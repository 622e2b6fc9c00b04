// A clean display world for the tests: every module reset, a screen of the
// given size and format, the renderer set up, a test palette with its cube.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/frame_packing.h"
#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_load_passes.h"
#include "display/sprite_set.h"
#include "display/sprite_writer.h"
#include "support/temp_dir.h"
#include "display/palette_testing.h"

namespace testworld {

inline void ResetAll() {
  SpriteSetModuleReset();
  SpritePassStateReset();
  RendererReset();
  PaletteStateReset();
  ScreenStateReset();
}

// A palette whose game entries 10..245 are all distinct colours.
inline std::vector<uint8_t> DistinctPalette() {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 256; ++i) {
    p[i * 3 + 0] = uint8_t((i * 37) & 255);
    p[i * 3 + 1] = uint8_t((i * 91 + 13) & 255);
    p[i * 3 + 2] = uint8_t(i);
  }
  return p;
}

// Screen, renderer, common palette and cube as the start-up leaves them.
inline void SetUp(int32_t width, int32_t height, PixelFormat format, const std::vector<uint8_t>& palette) {
  ResetAll();
  ScreenSetUp(width, height, format);
  const ScreenDescriptor& s = ScreenView();
  ASSERT_EQ(RendererInit(), 1);
  PaletteState& ps = PaletteStateForTest();
  std::copy(palette.begin(), palette.end(), ps.gamePalette);
  ASSERT_EQ(ColourCubeAllocate(), 1);
  ColourCubeBuild(ps.gamePalette, ps.colourCubeSaved);
  ASSERT_EQ(ColourCubeRestore(), 1);
  SpriteLoadSetCommonPalette(ps.gamePalette);
  SpriteLoadSetHighColour(s.bytesPerPixel > 1 ? 1 : 0);
  RendererSetRemapOnLoad(s.bytesPerPixel == 1 ? 1 : 0);
}

inline std::string TempPath(const char* name) { return ProcessTempPath(name); }

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The plain pixels of one frame, decoded through the set's cache.
inline std::vector<uint8_t> FramePixels(SpriteSet* s, int32_t i) {
  if (!SpriteSetDecodeFrame(s, i)) return {};
  const uint8_t* p = SpriteSetFramePixels(s, i);
  return std::vector<uint8_t>(p, p + s->frames[i].plainSize);
}

}  // namespace testworld
