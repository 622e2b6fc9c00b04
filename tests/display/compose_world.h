// A small screen on the headless display device (padded pitch, two pages),
// every display module reset, sprite sets built in memory, and a plain
// reference renderer the composer's pages are compared with.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "core/resfile.h"
#include "display/blitters.h"
#include "display/composer.h"
#include "display/display.h"
#include "display/frame_packing.h"
#include "display/frame_present.h"
#include "display/rects.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"
#include "platform/headless/headless_display.h"
#include "tests/display/display_world.h"

namespace composeworld {

inline constexpr PixelFormat kFormats[5] = {Indexed8, Rgb555, Rgb565, Rgb24, Rgb32};
inline const int kDepth[5] = {8, 15, 16, 24, 32};

struct Rng {
  uint32_t s;
  uint32_t Next() { return s = s * 1664525u + 1013904223u, s >> 8; }
  int32_t In(int32_t lo, int32_t hi) { return lo + int32_t(Next() % uint32_t(hi - lo + 1)); }
};

class World {
 public:
  World(int32_t width, int32_t height, PixelFormat format, int padding) {
    testworld::ResetAll();
    ComposerReset();
    DirtyRectsReset();
    BlittersReset();
    HeadlessDisplayConfig cfg;
    cfg.modes = {DisplayModeMake(width, height, kDepth[format])};
    cfg.pitchPadding = padding;
    device = new HeadlessDisplay(cfg);
    DisplayDeviceInstall(device);
    DisplayStateReset();
    ScreenSetUp(width, height, format);
    const ScreenDescriptor& s = ScreenView();
    // As the start-up does it: two pages, the mode set by the display.
    DisplaySetBackBufferRequest(1);
    ok = DisplayInit() && DisplaySetMode(width, height, kDepth[format]);
    ok = ok && RendererInit() == 1;
    bytes = s.bytesPerPixel;
    row = size_t(width) * size_t(bytes);
  }
  ~World() {
    for (int i = 0; i < SpriteSetSlotCount; ++i) SpriteSetDestroy(&SpriteSetTable()[i]);
    DisplayShutdown();
    DisplayStateReset();
    DisplayDeviceInstall(nullptr);
    RendererReset();
    ComposerReset();
    DirtyRectsReset();
    delete device;
  }

  // A lookup of random colours (u16 or u32 by the screen), from MemAlloc so
  // that a destroyed set frees it.
  void* MakeLut(Rng& r) const {
    if (bytes == 1) return nullptr;
    const size_t entry = bytes == 2 ? 2 : 4;
    auto* lut = static_cast<uint8_t*>(MemAlloc(256 * entry));
    for (size_t i = 0; i < 256 * entry; ++i) lut[i] = uint8_t(r.Next());
    if (entry == 4)
      for (int i = 0; i < 256; ++i) lut[i * 4 + 3] = 0;  // 0x00RRGGBB
    return lut;
  }

  // A set of frames: a blob of random colours with holes (index 0, or the
  // key on 8-bit screens), random sizes and hotspots.
  SpriteSet* MakeSet(int slot, int frames, Rng& r, int32_t packing = FramePackingNone, bool work = false) {
    SpriteSet* set = &SpriteSetTable()[slot];
    std::memset(set, 0, sizeof *set);
    std::memcpy(set->magic, "SPRITE", 7);
    set->frameCount = frames;
    set->decodedFrame = -1;
    EXPECT_EQ(SpriteSetAllocFrames(set, frames), 1);
    const uint8_t key = bytes == 1 ? uint8_t(r.In(1, 255)) : 0;
    for (int i = 0; i < frames; ++i) {
      SpriteFrame& f = set->frames[i];
      f.width = r.In(1, 40);
      f.height = r.In(1, 30);
      f.hotspotX = r.In(0, f.width);
      f.hotspotY = r.In(0, f.height);
      f.plainSize = f.storedSize = f.width * f.height;
      f.keyIndex = bytes == 1 ? key : uint8_t(r.In(0, 255));  // high colour ignores it
      f.pixels = static_cast<uint8_t*>(MemAlloc(size_t(f.plainSize)));
      const uint8_t hole = bytes == 1 ? key : 0;
      for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
          const int dx = 2 * x - f.width, dy = 2 * y - f.height;
          const bool inside = dx * dx * f.height * f.height + dy * dy * f.width * f.width <=
                              f.width * f.width * f.height * f.height;
          uint8_t v = uint8_t(r.In(0, 255));
          if (!inside || r.In(0, 9) == 0) v = hole;
          if (bytes > 1 && v == 0 && inside && r.In(0, 1)) v = 1;
          f.pixels[y * f.width + x] = v;
        }
    }
    set->paletteLut = MakeLut(r);
    if (work) set->workBuffer = MemAlloc(4096);
    if (packing != FramePackingNone) SpriteSetPack(set, packing);
    return set;
  }

  // Background, then every visible object in draw order, drawn plainly.
  std::vector<uint8_t> Reference(const std::vector<uint8_t>& background) const {
    std::vector<uint8_t> out = background;
    std::vector<int> order;
    for (int i = 0; i < SpriteObjectCount; ++i)
      if (SpriteObjectAt(i)->layer > 0 && SpriteObjectFrameValid(SpriteObjectAt(i))) order.push_back(i);
    std::sort(order.begin(), order.end(), [](int a, int b) {
      const int la = SpriteObjectAt(a)->layer, lb = SpriteObjectAt(b)->layer;
      return la != lb ? la < lb : a > b;
    });
    for (int i : order) Draw(out.data(), SpriteObjectAt(i));
    return out;
  }

  // One object into a screen-sized buffer, pixel by pixel.
  void Draw(uint8_t* buffer, SpriteObject* o) const {
    SpriteSet* set = o->sprite;
    const SpriteFrame& f = set->frames[o->frame];
    ASSERT_EQ(SpriteSetDecodeFrame(set, o->frame), 1);
    const uint8_t* px = SpriteSetFramePixels(set, o->frame);
    const void* lut = o->paletteLut ? o->paletteLut : set->paletteLut;
    const ScreenDescriptor& s = ScreenView();
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        const int sx = o->x - f.hotspotX + x, sy = o->y - f.hotspotY + y;
        if (sx < o->clip[0] || sx > o->clip[2] || sy < o->clip[1] || sy > o->clip[3]) continue;
        if (sx < 0 || sy < 0 || sx >= s.width || sy >= s.height) continue;
        const uint8_t v = px[y * f.width + x];
        if (v == (bytes == 1 ? f.keyIndex : 0)) continue;
        uint8_t* d = buffer + (size_t(sy) * s.width + sx) * bytes;
        if (bytes == 1)
          *d = v;
        else if (bytes == 2)
          std::memcpy(d, static_cast<const uint16_t*>(lut) + v, 2);
        else
          std::memcpy(d, static_cast<const uint32_t*>(lut) + v, size_t(bytes));
      }
  }

  // The visible page without its row padding.
  std::vector<uint8_t> Visible() const {
    std::vector<uint8_t> out(row * size_t(ScreenView().height));
    const uint8_t* p = device->VisiblePage();
    for (int y = 0; y < ScreenView().height; ++y) std::memcpy(&out[y * row], p + size_t(y) * device->Pitch(), row);
    return out;
  }

  // A picture shifted as a shake shows it, uncovered pixels zero.
  std::vector<uint8_t> Shifted(const std::vector<uint8_t>& in, int sx, int sy) const {
    std::vector<uint8_t> out(in.size(), 0);
    const ScreenDescriptor& s = ScreenView();
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        const int fx = x + sx, fy = y + sy;
        if (fx < 0 || fy < 0 || fx >= s.width || fy >= s.height) continue;
        std::memcpy(&out[(size_t(y) * s.width + x) * bytes], &in[(size_t(fy) * s.width + fx) * bytes], size_t(bytes));
      }
    return out;
  }

  void SetBackground(const std::vector<uint8_t>& bg) {
    std::memcpy(ScreenView().background, bg.data(), bg.size());
    if (ScreenView().composition) std::memcpy(ScreenView().composition, bg.data(), bg.size());
  }

  HeadlessDisplay* device = nullptr;
  bool ok = false;
  int32_t bytes = 0;
  size_t row = 0;
};

// The first row and column where two pictures differ, for messages.
inline std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t row) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return "row " + std::to_string(i / row) + " byte " + std::to_string(i % row);
  return a.size() == b.size() ? "none" : "sizes";
}

}  // namespace composeworld
