// A busy play frame at 800 x 600: 400 units of 48x48 to 96x96, 16 balls,
// 100 effects and 16 capsules, all moving every frame (and, for the dirty
// path against the full redraw, lighter ones of 200, 100 and 25 units with
// a quarter as many effects), composed and
// presented by FramePresent on the headless display device, set up as the
// start-up sets it up (two pages, the mode set by the display module), in
// each of the five screen formats, on the dirty-rectangle path and on the
// full-redraw path. Beside it, in the same run, the same frames drawn the
// way an SDL2 program would: the whole background blitted, then
// SDL_BlitSurface of each frame as a colour-keyed surface already in the
// screen's format, in the same draw order.
//
// Before and after it is timed, every variant checks that the page it
// presented shows exactly what the SDL peer drew for the same scene, that
// this differs from the background over much of the screen, and that every
// timed frame was flipped: a variant that composes nothing fails instead of
// timing an empty frame.
//
// BM_Compose/BITS/PATH/UNITS and BM_SdlBlit/BITS/UNITS. Run with
// --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true for
// the ratios at the end: full redraw against SDL on the busy frame, and the
// dirty path against the full redraw on every frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "core/memory.h"
#include "display/blitters.h"
#include "display/composer.h"
#include "display/display.h"
#include "display/frame_present.h"
#include "display/palette.h"
#include "display/rects.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_load_passes.h"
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
constexpr int kArtSlots = 12;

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
  Scene(Rng& r, int units) {
    auto add = [&](int first, int count, int slotLo, int slotHi, int layerLo, int layerHi) {
      for (int i = 0; i < count; ++i)
        things.push_back({first + i, r.In(slotLo, slotHi), 0, r.In(0, kW), r.In(0, kH), r.In(-6, 6), r.In(-6, 6),
                          r.In(layerLo, layerHi)});
    };
    add(500, units, 1, 8, 1, 30);
    add(0, 16, 9, 9, 1, 30);
    add(150, units / 4, 10, 10, 1, 30);
    add(250, 16, 11, 11, 1, 30);
  }
  void Step() {
    for (Thing& t : things) {
      t.x += t.vx, t.y += t.vy;
      if (t.x < -40 || t.x > kW + 40) t.vx = -t.vx;
      if (t.y < -40 || t.y > kH + 40) t.vy = -t.vy;
      t.frame = (t.frame + 1) % SpriteSetTable()[t.slot].frameCount;
    }
  }
};

void ResetModules() {
  SpriteSetModuleReset();
  SpritePassStateReset();
  RendererReset();
  PaletteStateReset();
  ScreenStateReset();
  ComposerReset();
  DirtyRectsReset();
  BlittersReset();
  DisplayStateReset();
}

// The screen as the start-up makes it, with the art in the sprite-set table.
struct World {
  HeadlessDisplay device;
  std::vector<uint8_t> background;
  bool ok = false;
  explicit World(int f) {
    ResetModules();
    HeadlessDisplayConfig& c = device.Config();
    c.modes = {DisplayModeMake(kW, kH, kDepth[f])};
    c.pitchPadding = 64;
    DisplayDeviceInstall(&device);
    ScreenSetUp(kW, kH, kFormats[f]);
    DisplaySetBackBufferRequest(1);
    ok = DisplayInit() && DisplaySetMode(kW, kH, kDepth[f]) && RendererInit() == 1 &&
         RendererView().pageCount == 2;
    if (!ok) return;
    const ScreenDescriptor& s = ScreenView();
    Rng r{99};
    for (int i = 0; i < 768; ++i) g_palette[i] = uint8_t(r.Next());
    g_palette[0] = 255, g_palette[1] = 0, g_palette[2] = 255;
    for (const Art& a : kArt) MakeArt(a, r);
    background.resize(size_t(kW) * kH * s.bytesPerPixel);
    for (size_t i = 0; i < background.size(); ++i) background[i] = uint8_t((i / 7) ^ (i >> 11));
    std::memcpy(s.background, background.data(), background.size());
    std::memcpy(s.composition, background.data(), background.size());
  }
  ~World() {
    for (int i = 0; i < SpriteSetSlotCount; ++i) SpriteSetDestroy(&SpriteSetTable()[i]);
    DisplayShutdown();
    DisplayDeviceInstall(nullptr);
    ResetModules();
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

uint32_t SdlFormat(int f) {
  static const uint32_t k[5] = {SDL_PIXELFORMAT_INDEX8, SDL_PIXELFORMAT_RGB555, SDL_PIXELFORMAT_RGB565,
                                SDL_PIXELFORMAT_BGR24, SDL_PIXELFORMAT_RGB888};
  return k[f];
}

// The same art as SDL surfaces: the background, and every frame colour-keyed
// on index 0 and converted to the screen's format, as an SDL2 program
// would prepare its sprites.
struct SdlPeer {
  SDL_Palette* palette = nullptr;
  SDL_Surface* screen = nullptr;
  SDL_Surface* background = nullptr;
  std::vector<std::vector<SDL_Surface*>> art = std::vector<std::vector<SDL_Surface*>>(kArtSlots);
  std::vector<const Thing*> order;
  bool ok = true;

  SdlPeer(int f, const World& w) {
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {g_palette[i * 3], g_palette[i * 3 + 1], g_palette[i * 3 + 2], 255};
    palette = SDL_AllocPalette(256);
    ok = palette && SDL_SetPaletteColors(palette, colours, 0, 256) == 0;
    auto surfaceOf = [&](int width, int height) {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 0, SdlFormat(f));
      if (s && f == 0) SDL_SetSurfacePalette(s, palette);
      ok = ok && s;
      return s;
    };
    screen = surfaceOf(kW, kH);
    background = surfaceOf(kW, kH);
    if (!ok) return;
    const size_t row = size_t(kW) * size_t(ScreenView().bytesPerPixel);
    for (int y = 0; y < kH; ++y)
      std::memcpy(static_cast<uint8_t*>(background->pixels) + y * background->pitch, &w.background[size_t(y) * row], row);
    for (const Art& a : kArt) {
      const SpriteSet& set = SpriteSetTable()[a.slot];
      for (int i = 0; i < set.frameCount; ++i) {
        const SpriteFrame& fr = set.frames[i];
        SDL_Surface* indexed = SDL_CreateRGBSurfaceWithFormat(0, fr.width, fr.height, 8, SDL_PIXELFORMAT_INDEX8);
        ok = ok && indexed;
        if (!indexed) return;
        SDL_SetSurfacePalette(indexed, palette);
        for (int y = 0; y < fr.height; ++y)
          std::memcpy(static_cast<uint8_t*>(indexed->pixels) + y * indexed->pitch, fr.pixels + y * fr.width,
                      size_t(fr.width));
        SDL_SetColorKey(indexed, SDL_TRUE, 0);
        SDL_Surface* converted = f == 0 ? indexed : SDL_ConvertSurfaceFormat(indexed, SdlFormat(f), 0);
        if (converted != indexed) SDL_FreeSurface(indexed);
        ok = ok && converted;
        art[size_t(a.slot)].push_back(converted);
      }
    }
  }
  ~SdlPeer() {
    for (auto& v : art)
      for (SDL_Surface* s : v) SDL_FreeSurface(s);
    SDL_FreeSurface(screen);
    SDL_FreeSurface(background);
    SDL_FreePalette(palette);
  }

  void Draw(const Scene& scene) {
    SDL_BlitSurface(background, nullptr, screen, nullptr);
    order.clear();
    for (const Thing& t : scene.things) order.push_back(&t);
    std::sort(order.begin(), order.end(), [](const Thing* a, const Thing* b) {
      return a->layer != b->layer ? a->layer < b->layer : a->index > b->index;
    });
    for (const Thing* t : order) {
      SDL_Surface* s = art[size_t(t->slot)][size_t(t->frame)];
      const SpriteFrame& fr = SpriteSetTable()[t->slot].frames[t->frame];
      SDL_Rect to = {t->x - fr.hotspotX, t->y - fr.hotspotY, s->w, s->h};
      SDL_BlitSurface(s, nullptr, screen, &to);
    }
  }
};

// Empty when the visible page shows what the peer drew and differs from the
// background in a twentieth of its pixels at least; else what is wrong.
std::string PageProblem(const World& w, const SdlPeer& peer) {
  const size_t b = size_t(ScreenView().bytesPerPixel), row = size_t(kW) * b;
  const uint8_t* page = w.device.VisiblePage();
  const auto* want = static_cast<const uint8_t*>(peer.screen->pixels);
  size_t changed = 0;
  for (int y = 0; y < kH; ++y) {
    const uint8_t* p = page + size_t(y) * size_t(w.device.Pitch());
    const uint8_t* q = want + size_t(y) * size_t(peer.screen->pitch);
    if (std::memcmp(p, q, row) != 0) {
      size_t x = 0;
      while (std::memcmp(p + x * b, q + x * b, b) == 0) ++x;
      return "the page differs from the SDL render at row " + std::to_string(y) + " column " + std::to_string(x);
    }
    const uint8_t* g = &w.background[size_t(y) * row];
    for (size_t x = 0; x < row; x += b) changed += std::memcmp(p + x, g + x, b) != 0;
  }
  if (changed * 20 < size_t(kW) * kH) return "the page barely differs from the background: nothing was drawn";
  return {};
}

void BM_Compose(benchmark::State& state, int f, bool full, int units) {
  World w(f);
  SdlPeer peer(f, w);
  if (!w.ok || !peer.ok) {
    state.SkipWithError("no display");
    return;
  }
  Rng r{7};
  Scene scene(r, units);
  auto frame = [&] {
    scene.Step();
    World::Apply(scene);
    if (full) RendererStateForTest().fullRedrawCount = 1;
    FramePresent();
  };
  // Past the start's full redraws, so the dirty path repairs from its lists.
  for (int i = 0; i < 6; ++i) frame();
  peer.Draw(scene);
  if (std::string problem = PageProblem(w, peer); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  const uint64_t flips = w.device.FlipCount();
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(w.device.VisiblePage());
  }
  peer.Draw(scene);
  std::string problem = PageProblem(w, peer);
  if (w.device.FlipCount() - flips != uint64_t(state.iterations())) problem = "a timed frame was not presented";
  if (!problem.empty()) state.SkipWithError(problem.c_str());
  state.SetLabel(std::string(kNames[f]) + " bits");
}

void BM_SdlBlit(benchmark::State& state, int f, int units) {
  World w(f);
  SdlPeer peer(f, w);
  if (!w.ok || !peer.ok) {
    state.SkipWithError("no SDL surfaces");
    return;
  }
  Rng r{7};
  Scene scene(r, units);
  for (auto _ : state) {
    scene.Step();
    peer.Draw(scene);
    benchmark::DoNotOptimize(peer.screen->pixels);
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(kNames[f]) + " bits");
}

constexpr int kBusy = 400;
const int kUnits[] = {kBusy, 200, 100, 25};

std::string ComposeName(int f, bool full, int units) {
  return "BM_Compose/" + std::string(kNames[f]) + (full ? "/full/" : "/dirty/") + std::to_string(units);
}
std::string SdlName(int f, int units) { return "BM_SdlBlit/" + std::string(kNames[f]) + "/" + std::to_string(units); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int f = 0; f < 5; ++f)
    for (int units : kUnits) {
      for (bool full : {false, true})
        benchmark::RegisterBenchmark(ComposeName(f, full, units).c_str(), BM_Compose, f, full, units)
            ->Unit(benchmark::kMicrosecond);
      if (units == kBusy)
        benchmark::RegisterBenchmark(SdlName(f, units).c_str(), BM_SdlBlit, f, units)->Unit(benchmark::kMicrosecond);
    }
  sidebyside::Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> toSdl, dirtyToFull;
  for (int f = 0; f < 5; ++f) {
    const std::string bits = std::string(kNames[f]) + " bits";
    toSdl.push_back({bits, {ComposeName(f, true, kBusy), SdlName(f, kBusy)}});
    for (int units : kUnits)
      dirtyToFull.push_back(
          {bits + ", " + std::to_string(units) + " units", {ComposeName(f, false, units), ComposeName(f, true, units)}});
  }
  sidebyside::PrintRatios(reporter, "full redraw / SDL_BlitSurface, 400 units", toSdl);
  sidebyside::PrintRatios(reporter, "dirty path / full redraw", dirtyToFull);
  return 0;
}
