// A busy play frame at 800 x 600: 400 units of 48x48 to 96x96, 16 balls,
// 100 effects and 16 capsules, all moving every frame, composed and
// presented through the headless display in each of the five screen
// formats, on the dirty-rectangle path and on the full-redraw path. Beside
// it the same frames drawn the way an SDL2 program would: a full background
// blit, then SDL_BlitSurface of colour-keyed surfaces already converted to
// the screen's format, in the same draw order.
//
// BM_Compose/<format>/<path> and BM_SdlBlit/<format>: the ratio of the two
// reads from --benchmark_format=json.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/resfile.h"
#include "display/blitters.h"
#include "display/composer.h"
#include "display/frame_present.h"
#include "display/rects.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"
#include "platform/headless/headless_display.h"
#include "display/renderer_testing.h"

namespace {

// Measures one moving scene drawn by two renderers. World opens a headless display in one format
// and fills the global palette, sprite sets and background; Scene holds the things and moves them;
// BM_Compose copies them into sprite objects and calls FramePresent, while BM_SdlBlit turns the
// same art into SDL surfaces and sorts and blits them itself. A World must exist before a Scene
// steps, because Step reads the sprite sets. Fixed seeds give both renderers the same art and the
// same starting scene.
constexpr int kW = 800, kH = 600;
// This table, kDepth, kNames and the one in SdlFormat are parallel: the format number f, 0..4,
// indexes them all, so a new format needs an entry in each.
const PixelFormat kFormats[5] = {Indexed8, Rgb555, Rgb565, Rgb24, Rgb32};
const int kDepth[5] = {8, 15, 16, 24, 32};
const char* kNames[5] = {"8", "15", "16", "24", "32"};

struct Rng {
  uint32_t s;
  // The comma returns the new state without its low 8 bits, which repeat after short periods in a
  // generator that wraps at a power of two.
  uint32_t Next() { return s = s * 1664525u + 1013904223u, s >> 8; }
  // Both ends are included: In(-6, 6) takes the remainder by 13, 0..12, and gives -6..6.
  int In(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }
};

// One kind of art: frames of sizes in a range, a solid oval with a few
// transparent windows, colours from the game's range.
struct Art {
  int slot, frames, minSide, maxSide;
};
const Art kArt[] = {{1, 4, 48, 96}, {2, 4, 48, 96}, {3, 4, 48, 96}, {4, 4, 48, 96}, {5, 4, 48, 96},
                    {6, 4, 48, 96}, {7, 4, 48, 96}, {8, 4, 48, 96},   // units
                    {9, 2, 32, 32},                                    // ball
                    {10, 8, 32, 64},                                   // effects
                    {11, 4, 40, 40}};                                  // capsules

struct Thing {
  int index, slot, frame;
  int x, y, vx, vy, layer;
};

// 256 entries of red, green and blue, filled by World before MakeArt builds its lookup tables from
// them and BM_SdlBlit its SDL palette.
uint8_t g_palette[768];

// Fills one slot of the global sprite set table with unpacked frames, hence equal plain and stored
// sizes. It reads the screen's pixel size and g_palette, so both must be set before. The random
// draws do not depend on the format, so every format gets the same shapes and indices.
void MakeArt(const Art& a, Rng& r) {
  SpriteSet* set = &SpriteSetTable()[a.slot];
  std::memset(set, 0, sizeof *set);
  set->frameCount = a.frames;
  set->decodedFrame = -1;
  SpriteSetAllocFrames(set, a.frames);
  for (int i = 0; i < a.frames; ++i) {
    SpriteFrame& f = set->frames[i];
    f.width = r.In(a.minSide, a.maxSide);
    f.height = a.slot == 11 ? 20 : r.In(a.minSide, a.maxSide);
    f.hotspotX = f.width / 2, f.hotspotY = f.height / 2;
    f.plainSize = f.storedSize = f.width * f.height;
    f.pixels = static_cast<uint8_t*>(MemAlloc(size_t(f.plainSize)));
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        // Pixel centres are mapped to -1..1 on both axes, so the oval fits any frame size: in a
        // frame 48 wide, x = 0 gives -0.979 and x = 47 gives 0.979.
        const double dx = (x + 0.5) / f.width * 2 - 1, dy = (y + 0.5) / f.height * 2 - 1;
        bool in = dx * dx + dy * dy <= 1.0;
        if (std::abs(dx) < 0.08 || (std::abs(dy) < 0.06 && dx > 0.3)) in = false;  // windows
        // Solid pixels take 10..245, so index 0 occurs only where the sprite is transparent.
        f.pixels[y * f.width + x] = in ? uint8_t(r.In(10, 245)) : 0;
      }
  }
  const int b = ScreenView().bytesPerPixel;
  // An 8-bit screen takes the indices as they are and gets no table. Otherwise entries are 2 bytes
  // wide on 16-bit pixels and 4 bytes on both 24 and 32 bits; the block has room for the wider
  // kind.
  if (b > 1) {
    auto* lut = static_cast<uint8_t*>(MemAlloc(256 * 4));
    for (int i = 0; i < 256; ++i) {
      const uint32_t red = g_palette[i * 3], green = g_palette[i * 3 + 1], blue = g_palette[i * 3 + 2];
      if (b == 2) {
        // Magenta (255, 0, 255), entry 0, becomes 0xF81F in 5-6-5 and 0x7C1F in 5-5-5.
        const uint16_t v = ScreenView().pixelFormat == Rgb565 ? uint16_t((red >> 3) << 11 | (green >> 2) << 5 | blue >> 3)
                                                          : uint16_t((red >> 3) << 10 | (green >> 3) << 5 | blue >> 3);
        std::memcpy(lut + i * 2, &v, 2);
      } else {
        const uint32_t v = red << 16 | green << 8 | blue;
        std::memcpy(lut + i * 4, &v, 4);
      }
    }
    set->paletteLut = lut;
  }
  if (a.slot == 9) set->workBuffer = MemAlloc(32 * 32);
}

// The scene both renderers draw: identical things moving identically.
struct Scene {
  std::vector<Thing> things;
  // The index ranges 500..899, 0..15, 150..249 and 250..265 do not overlap, so each of the 532
  // things has a sprite object of its own. Members in braces are evaluated left to right, which
  // keeps the order of the random draws fixed.
  explicit Scene(Rng& r) {
    auto add = [&](int first, int count, int slotLo, int slotHi, int layerLo, int layerHi) {
      for (int i = 0; i < count; ++i)
        things.push_back({first + i, r.In(slotLo, slotHi), 0, r.In(0, kW), r.In(0, kH), r.In(-6, 6), r.In(-6, 6),
                          r.In(layerLo, layerHi)});
    };
    add(500, 400, 1, 8, 1, 30);
    add(0, 16, 9, 9, 1, 30);
    add(150, 100, 10, 10, 1, 30);
    add(250, 16, 11, 11, 1, 30);
  }
  void Step() {
    for (Thing& t : things) {
      t.x += t.vx, t.y += t.vy;
      // Things may leave the screen by 40 pixels before they turn. The step after a turn leads
      // back to the last position inside the limit, so none gets stuck flipping: 838 at speed 6
      // goes to 844, turns, and returns to 838.
      if (t.x < -40 || t.x > kW + 40) t.vx = -t.vx;
      if (t.y < -40 || t.y > kH + 40) t.vy = -t.vy;
      t.frame = (t.frame + 1) % SpriteSetTable()[t.slot].frameCount;
    }
  }
};

struct World {
  HeadlessDisplay device;
  std::vector<uint8_t> background;
  bool ok = false;
  explicit World(int f) {
    HeadlessDisplayConfig& c = device.Config();
    c.modes = {DisplayModeMake(kW, kH, kDepth[f])};
    c.pitchPadding = 64;
    // Each step needs the one before it, and the chain stops at the first failure; ok then stays
    // false and the benchmark is skipped with an error.
    ok = device.Open() && device.SetExclusive() && device.SetMode(kW, kH, kDepth[f]) && device.CreateFlipChain(1, 0);
    if (f == 0) {
      DisplayPaletteEntry pal[256];
      DisplaySystemPalette(pal);
      ok = ok && device.CreatePalette(pal) && device.AttachPalette();
    }
    DisplayDeviceInstall(&device);
    SpriteSetModuleReset();
    RendererReset();
    ComposerReset();
    DirtyRectsReset();
    BlittersReset();
    ScreenSetUp(kW, kH, kFormats[f]);
    const ScreenDescriptor& s = ScreenView();
    ok = ok && RendererInit() == 1;
    SpriteObjectsInit();
    RendererSetPageCount(device.PageCount());
    // One generator feeds first the palette and then the art, so a change to the number of draws
    // in either changes all the art after it.
    Rng r{99};
    for (int i = 0; i < 768; ++i) g_palette[i] = uint8_t(r.Next());
    // Entry 0 is the transparent index; its colour is set after the random fill, which would
    // otherwise overwrite it.
    g_palette[0] = 255, g_palette[1] = 0, g_palette[2] = 255;
    for (const Art& a : kArt) MakeArt(a, r);
    background.resize(size_t(kW) * kH * s.bytesPerPixel);
    for (size_t i = 0; i < background.size(); ++i) background[i] = uint8_t((i / 7) ^ (i >> 11));
    // The copy of the background and the composition buffer start out equal, so the first frame is
    // composed over a clean background.
    std::memcpy(s.background, background.data(), background.size());
    std::memcpy(s.composition, background.data(), background.size());
  }
  ~World() {
    for (int i = 0; i < SpriteSetSlotCount; ++i) SpriteSetDestroy(&SpriteSetTable()[i]);
    // The installed pointer refers to the device member, which is destroyed after this body, so it
    // is withdrawn here first.
    DisplayDeviceInstall(nullptr);
    RendererReset();
  }
  static void Apply(const Scene& scene) {
    for (const Thing& t : scene.things) {
      SpriteObject* o = SpriteObjectAt(t.index);
      SpriteObjectSetSprite(&SpriteSetTable()[t.slot], o);
      if (t.slot == 9) SpriteObjectSetEffect(o, 1);
      SpriteObjectSetFrame(o, t.frame);
      o->x = t.x, o->y = t.y, o->layer = t.layer;
    }
  }
};

void BM_Compose(benchmark::State& state, int f, bool full) {
  World w(f);
  if (!w.ok) {
    state.SkipWithError("no display");
    return;
  }
  Rng r{7};
  Scene scene(r);
  // Four frames are presented untimed, so the first timed one already has earlier positions to
  // clear away.
  for (int i = 0; i < 4; ++i) {
    scene.Step();
    World::Apply(scene);
    FramePresent();
  }
  for (auto _ : state) {
    scene.Step();
    World::Apply(scene);
    // Set again before every present, so each timed frame asks for the full redraw whatever the
    // last present left in the count.
    if (full) RendererStateForTest().fullRedrawCount = 1;
    FramePresent();
    benchmark::DoNotOptimize(w.device.VisiblePage());
  }
  state.SetLabel(std::string(kNames[f]) + " bits");
}

uint32_t SdlFormat(int f) {
  static const uint32_t k[5] = {SDL_PIXELFORMAT_INDEX8, SDL_PIXELFORMAT_RGB555, SDL_PIXELFORMAT_RGB565,
                                SDL_PIXELFORMAT_BGR24, SDL_PIXELFORMAT_RGB888};
  return k[f];
}

void BM_SdlBlit(benchmark::State& state, int f) {
  // Only the palette, art and background of this World are used; nothing is presented through its
  // device.
  World w(f);
  if (!w.ok) {
    state.SkipWithError("no display");
    return;
  }
  SDL_Color colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = {g_palette[i * 3], g_palette[i * 3 + 1], g_palette[i * 3 + 2], 255};
  SDL_Palette* palette = SDL_AllocPalette(256);
  SDL_SetPaletteColors(palette, colours, 0, 256);
  auto surfaceOf = [&](int width, int height) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 0, SdlFormat(f));
    if (s && f == 0) SDL_SetSurfacePalette(s, palette);
    return s;
  };
  SDL_Surface* screen = surfaceOf(kW, kH);
  SDL_Surface* background = surfaceOf(kW, kH);
  // Copied row by row, because SDL may pad its rows while w.background is packed tightly.
  for (int y = 0; y < kH; ++y)
    std::memcpy(static_cast<uint8_t*>(background->pixels) + y * background->pitch,
                &w.background[size_t(y) * kW * ScreenView().bytesPerPixel], size_t(kW) * ScreenView().bytesPerPixel);
  // Every frame as a colour-keyed surface in the screen's format.
  std::vector<std::vector<SDL_Surface*>> art(12);
  for (const Art& a : kArt) {
    SpriteSet& set = SpriteSetTable()[a.slot];
    for (int i = 0; i < set.frameCount; ++i) {
      const SpriteFrame& fr = set.frames[i];
      SDL_Surface* indexed = SDL_CreateRGBSurfaceWithFormat(0, fr.width, fr.height, 8, SDL_PIXELFORMAT_INDEX8);
      SDL_SetSurfacePalette(indexed, palette);
      for (int y = 0; y < fr.height; ++y)
        std::memcpy(static_cast<uint8_t*>(indexed->pixels) + y * indexed->pitch, fr.pixels + y * fr.width,
                    size_t(fr.width));
      // The key is set before the conversion, which carries it over to the new surface.
      SDL_SetColorKey(indexed, SDL_TRUE, 0);
      SDL_Surface* converted = f == 0 ? indexed : SDL_ConvertSurfaceFormat(indexed, SdlFormat(f), 0);
      // At 8 bits converted is the indexed surface itself, which must be kept; only a real
      // conversion leaves one to free.
      if (converted != indexed) SDL_FreeSurface(indexed);
      art[size_t(a.slot)].push_back(converted);
    }
  }
  Rng r{7};
  Scene scene(r);
  std::vector<const Thing*> order;
  for (auto _ : state) {
    scene.Step();
    SDL_BlitSurface(background, nullptr, screen, nullptr);
    order.clear();
    for (const Thing& t : scene.things) order.push_back(&t);
    // Lower layers are drawn first, and within a layer the higher index first, so the lower index
    // ends on top: ball 0 covers unit 500 on the same layer. Indices are unique, so the order is
    // fully determined.
    std::sort(order.begin(), order.end(), [](const Thing* a, const Thing* b) {
      return a->layer != b->layer ? a->layer < b->layer : a->index > b->index;
    });
    for (const Thing* t : order) {
      SDL_Surface* s = art[size_t(t->slot)][size_t(t->frame)];
      const SpriteFrame& fr = SpriteSetTable()[t->slot].frames[t->frame];
      // Built anew for each blit, because SDL_BlitSurface writes the clipped rectangle back into
      // it.
      SDL_Rect to = {t->x - fr.hotspotX, t->y - fr.hotspotY, s->w, s->h};
      SDL_BlitSurface(s, nullptr, screen, &to);
    }
    benchmark::DoNotOptimize(screen->pixels);
    benchmark::ClobberMemory();
  }
  for (auto& v : art)
    for (SDL_Surface* s : v) SDL_FreeSurface(s);
  SDL_FreeSurface(screen);
  SDL_FreeSurface(background);
  SDL_FreePalette(palette);
  state.SetLabel(std::string(kNames[f]) + " bits");
}

// Adds three benchmarks for each of five formats, fifteen in all. It returns a value so that the
// initialiser of g_registered can call it before main starts.
int Register() {
  for (int f = 0; f < 5; ++f) {
    const std::string n = kNames[f];
    benchmark::RegisterBenchmark(("BM_Compose/" + n + "/dirty").c_str(), BM_Compose, f, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_Compose/" + n + "/full").c_str(), BM_Compose, f, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_SdlBlit/" + n).c_str(), BM_SdlBlit, f)->Unit(benchmark::kMicrosecond);
  }
  return 0;
}
const int g_registered = Register();

}  // namespace

BENCHMARK_MAIN();
