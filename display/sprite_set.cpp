/*
 * Turns SPRITE files and 8-bit bitmaps into sprite sets in a fixed table of slots, adapted to the
 * current screen. SpriteSetLoad reads a file, SpriteSetParse checks it and copies out its parts,
 * and SpriteSetLoadFromMemory runs the load passes in a fixed order, packing again at the end. The
 * load settings, the last palette and the table live in one shared module record, so settings must
 * be in place before a load starts. A load that fails leaves its target empty and detached from
 * the sprite objects.
 */
#include "display/sprite_set.h"
#include "display/sprite_set_testing.h"

#include <cstring>

#include "core/memory.h"
#include "core/rdc.h"
#include "core/resfile.h"
#include "display/bmp.h"
#include "display/frame_packing.h"
#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/sprite_list.h"
#include "display/sprite_objects.h"
#include "display/sprite_load_passes.h"

namespace {

SpriteSetModule g_sprites;

// The state at start-up and after SpriteSetModuleReset: options off, no common palette, scaling
// about (0, 0).
constexpr SpriteLoadSettings kInitialLoad = {0, nullptr, 0, 0, 0, 0, 0, 0, 0};

void FillList() {
  for (int32_t i = 0; i < SpriteListRowCount; ++i) {
    SpriteListRow& r = g_sprites.list[i];
    std::memset(&r, 0, sizeof r);
    // Copies at most 63 characters into the zeroed row, so the name is always terminated.
    std::strncpy(r.name, SpriteListTable[i].name, SpriteListNameSize - 1);
    r.slot = SpriteListTable[i].slot;
  }
}

// Runs during static initialisation, so the start-up list is filled without an init call.
struct ModuleInit {
  ModuleInit() {
    g_sprites.load = kInitialLoad;
    FillList();
  }
} g_init;

// Frees everything a set owns, without clearing or detaching it.
void FreeSet(SpriteSet* s) {
  // Also used on the parser's local set, which no sprite object can be showing. The set must be
  // zeroed or properly filled, because whatever pointers it holds are freed.
  MemFree(s->decodeBuffer);
  MemFree(s->diffBuffer);
  MemFree(s->lensTable);
  MemFree(s->workBuffer);
  MemFree(s->paletteCopy);
  if (s->frames) {
    // Every frame's buffers go, whatever its stored size says.
    for (int32_t i = 0; i < s->frameCount; ++i) {
      SpriteFrame& f = s->frames[i];
      MemFree(f.pixels);
      for (uint8_t* l : f.layer) MemFree(l);
      MemFree(f.coverage);
    }
    // Freed after the loop, which still reads the buffer pointers out of this array.
    MemFree(s->frames);
  }
  MemFree(s->paletteLut);
}

// Put together byte by byte, so the value is little-endian on any machine and p needs no
// alignment.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t I32(const uint8_t* p) { return int32_t(U32(p)); }

// Reads and checks one frame record. A record whose sizes cannot describe
// its pixels is refused: negative sizes, a plain size other than width x
// height, plain data shorter than the plain size, or a packed stream too
// short to unpack to the plain size at all, or a side beyond SpriteMaxSide.
bool ReadFrameRecord(const uint8_t* r, int32_t packing, SpriteFrame* f) {
  // Bytes 24 to 47 and everything after byte 50 of the 68-byte record are not read.
  f->width = I32(r + 0);
  f->height = I32(r + 4);
  f->hotspotX = I32(r + 8);
  f->hotspotY = I32(r + 12);
  f->plainSize = I32(r + 16);
  f->storedSize = I32(r + 20);
  f->keyIndex = r[48];
  f->diffMarker = r[49];
  f->storedPlain = r[50] ? 1 : 0;
  if (f->width < 0 || f->height < 0 || f->plainSize < 0 || f->storedSize < 0) return false;
  // The product test below cannot catch this alone: 100000 x 0 is 0 and would match a plain size
  // of 0.
  if (f->width > SpriteMaxSide || f->height > SpriteMaxSide) return false;
  // Multiplied in 64 bits, since 65535 x 65535 is beyond int32.
  if (int64_t(f->width) * int64_t(f->height) != int64_t(f->plainSize)) return false;
  const bool plain = packing == FramePackingNone || f->storedPlain;
  // Extra stored bytes are accepted; too few would let a reader run past the pixel buffer.
  if (plain) return f->storedSize >= f->plainSize;
  return int64_t(f->plainSize) <= int64_t(f->storedSize) * RdcMaxExpansion;
}

// The colour-table block: unpacked into the cube on high-colour screens.
bool ReadColourTable(const uint8_t* block, int32_t size, const uint8_t* palette) {
  if (!ColourCubeEnsure()) return false;
  // This is the shared cube, not a copy of the set's own, which is why the loader calls
  // ColourCubeRestore when it is done.
  uint8_t* cube = PaletteView().colourCube;
  // The file has no table, so the cube is computed from the palette.
  if (size == 0) {
    ColourCubeBuild(palette, cube);
    return true;
  }
  if (size > 0) return RdcDecompress(block, size, cube, ColourCubeSize) == ColourCubeSize;
  auto* table = static_cast<uint8_t*>(MemAlloc(65536));
  if (!table) return false;
  // A negative size holds the packed length with its sign turned. Only entries with an even 6-bit
  // green are then taken: r 1, g 2, b 3 copies table[2048 + 128 + 3] = table[2179] to cube[1024 +
  // 64 + 3] = cube[1091].
  bool ok = RdcDecompress(block, -size, table, 65536) == 65536;
  if (ok) {
    // The table is addressed by 5:6:5; the cube's 5-bit green sits at 6-bit g x 2.
    for (uint32_t r = 0; r < 32; ++r)
      for (uint32_t g = 0; g < 32; ++g)
        for (uint32_t b = 0; b < 32; ++b) cube[r * 1024 + g * 32 + b] = table[r << 11 | g << 6 | b];
  }
  MemFree(table);
  return ok;
}

}  // namespace

const SpriteSetModule& SpriteSetsView() { return g_sprites; }

SpriteSetModule& SpriteSetsStateForTest() { return g_sprites; }

SpriteSet* SpriteSetTable() { return g_sprites.table; }

void SpriteLoadSetHighColour(uint32_t on) { g_sprites.load.highColourScreen = on; }
// Keeps the pointer, not the colours, so the palette must stay alive for as long as sets are
// loaded with it.
void SpriteLoadSetCommonPalette(const uint8_t* palette) { g_sprites.load.commonPaletteRef = palette; }
void SpriteLoadSetMeasureCircle(uint32_t on) { g_sprites.load.measureCircleOnLoad = on; }
void SpriteLoadSetScaleNearest(uint32_t on) { g_sprites.load.scaleNearest = on; }
void SpriteLoadSetScaleKeySubstitute(int32_t colour) { g_sprites.load.scaleKeySubstitute = colour; }

int SpriteStartupListLoad() { return SpriteListLoad(g_sprites.list, SpriteListRowCount); }

void SpriteSetModuleReset() {
  // Destroying, unlike SpriteSetsClear, also detaches the sprite objects.
  for (SpriteSet& s : g_sprites.table) SpriteSetDestroy(&s);
  FillList();
  // Until the next SpriteListLoad, SpriteListIsLoaded answers 0 for every slot.
  g_sprites.listRows = nullptr;
  g_sprites.listCount = 0;
  g_sprites.load = kInitialLoad;
  std::memset(g_sprites.loadPalette, 0, sizeof g_sprites.loadPalette);
}

// Null brings back the normal detach from the sprite objects.
void SpriteSetSetDetachHook(void (*hook)(const SpriteSet*)) { g_sprites.detach = hook; }
void SpriteSetSetLoadingTickHook(void (*hook)()) { g_sprites.loadingTick = hook; }

// Does not detach: an object may still point at its slot, but finds no frames there, so operations
// that need a set do nothing.
void SpriteSetsClear() {
  for (SpriteSet& s : g_sprites.table) {
    FreeSet(&s);
    std::memset(&s, 0, sizeof s);
  }
}

int SpriteSetAllocFrames(SpriteSet* set, int32_t count) {
  if (count < 1) return 0;
  auto* frames = static_cast<SpriteFrame*>(MemAlloc(sizeof(SpriteFrame) * size_t(count)));
  if (!frames) return 0;
  // Zeroed so that FreeSet finds null pointers in frames not filled yet. The caller must set
  // frameCount itself, as FreeSet walks the frames by it.
  std::memset(frames, 0, sizeof(SpriteFrame) * size_t(count));
  set->frames = frames;
  return 1;
}

// Frees what the set owns, not the record, so a slot can be loaded again at once. Since the record
// is zeroed, a second call finds nothing left to free.
void SpriteSetDestroy(SpriteSet* set) {
  if (!set) return;
  FreeSet(set);
  std::memset(set, 0, sizeof *set);
  // Every sprite object showing the set lets go of it, whoever set up the
  // objects; a test may watch the detach in its place.
  (g_sprites.detach ? g_sprites.detach : SpriteObjectsDetachSet)(set);
}

// Builds the set in a local record and copies it to the target only when everything has been read,
// so each early return leaves the target empty. Frames are stored as the file has them, still
// packed if they were.
int SpriteSetParse(SpriteSet* target, const uint8_t* bytes, uint32_t length) {
  SpriteSetDestroy(target);
  if (!bytes || length <= uint32_t(SpriteHeaderSize)) return 0;
  SpriteSet w;
  // Lets FreeSet run after any failure below, with unfilled pointers null.
  std::memset(&w, 0, sizeof w);
  std::memcpy(w.magic, bytes, 8);
  w.version = U32(bytes + 8);
  w.frameCount = I32(bytes + 12);
  w.bitsPerPixel = U16(bytes + 16);
  w.paletteDepth = U16(bytes + 18);
  w.paletteCount = I32(bytes + 20);
  w.packing = I32(bytes + 24);
  w.colourTableSize = I32(bytes + 48);
  // Seven bytes are compared, so the zero after "SPRITE" must match too.
  if (std::memcmp(w.magic, "SPRITE", 7) != 0 || w.bitsPerPixel != 8 || w.version != 1) return 0;
  // Unknown packings and counts that no file can have are refused here.
  if (w.packing < FramePackingNone || w.packing > FramePackingDeltaRdc) return 0;
  // INT32_MIN has no positive counterpart, and the table size is negated later.
  if (w.paletteCount < 0 || w.colourTableSize == INT32_MIN) return 0;

  const uint8_t* p = bytes + SpriteHeaderSize;
  const uint8_t* const end = bytes + length;
  // At least one byte must follow the records: 3 frames need more than 204. This also bounds the
  // allocation by the file's length. A zero or negative count passes here and is refused by
  // SpriteSetAllocFrames.
  if (int64_t(end - p) <= int64_t(SpriteFrameRecordSize) * w.frameCount) return 0;
  if (!SpriteSetAllocFrames(&w, w.frameCount)) return 0;
  for (int32_t i = 0; i < w.frameCount; ++i, p += SpriteFrameRecordSize) {
    if (!ReadFrameRecord(p, w.packing, &w.frames[i])) {
      FreeSet(&w);
      return 0;
    }
  }

  uint8_t palette[PaletteBytes];
  std::memset(palette, 0, sizeof palette);
  uint8_t* loadPalette = g_sprites.loadPalette;
  if (w.paletteCount == 0) std::memset(loadPalette, 0, PaletteBytes);
  // Each palette overwrites the one before, so the last one counts.
  for (int32_t i = 0; i < w.paletteCount; ++i) {
    if (end - p < PaletteBytes) {
      FreeSet(&w);
      return 0;
    }
    std::memcpy(palette, p, PaletteBytes);
    p += PaletteBytes;
    // 6-bit components are widened to 8 bits: 63 becomes 252.
    if (w.paletteDepth == 0)
      for (uint8_t& c : palette) c = uint8_t(c * 4u);
    std::memcpy(loadPalette, palette, PaletteBytes);
  }
  const SpriteLoadSettings& load = g_sprites.load;
  // Only the local palette is replaced, so lookup and palette copy use the common colours while
  // loadPalette keeps the file's own.
  if (RendererView().remapToCommonOnLoad && load.commonPaletteRef)
    std::memcpy(palette, load.commonPaletteRef, PaletteBytes);

  if (!SpriteSetBuildLut(&w.paletteLut, palette)) {
    FreeSet(&w);
    return 0;
  }
  w.paletteCopy = static_cast<uint8_t*>(MemAlloc(PaletteBytes));
  if (!w.paletteCopy) {
    FreeSet(&w);
    return 0;
  }
  std::memcpy(w.paletteCopy, palette, PaletteBytes);

  // Widened before the sign is turned; the result is the block's packed length in the file.
  const int64_t tableBytes = w.colourTableSize < 0 ? -int64_t(w.colourTableSize) : w.colourTableSize;
  if (tableBytes > end - p) {
    FreeSet(&w);
    return 0;
  }
  if (load.highColourScreen && !ReadColourTable(p, w.colourTableSize, palette)) {
    FreeSet(&w);
    return 0;
  }
  // The block is stepped over even on an 8-bit screen, which never unpacks it; otherwise the
  // frames would be read from the wrong place.
  p += tableBytes;

  for (int32_t i = 0; i < w.frameCount; ++i) {
    SpriteFrame& f = w.frames[i];
    // Compared with what is left, so no pointer past the end is formed. ReadFrameRecord has
    // already refused negative sizes.
    if (f.storedSize > end - p) {
      FreeSet(&w);
      return 0;
    }
    f.pixels = static_cast<uint8_t*>(MemAlloc(size_t(f.storedSize)));
    if (!f.pixels) {
      FreeSet(&w);
      return 0;
    }
    if (f.storedSize) std::memcpy(f.pixels, p, size_t(f.storedSize));
    p += f.storedSize;
  }
  // Nothing is decoded yet. The copy below hands the local set's buffers to the target, so they
  // must not be freed here afterwards.
  w.decodedFrame = -1;
  *target = w;
  return 1;
}

int SpriteSetLoadFromMemory(SpriteSet* target, const uint8_t* bytes, uint32_t length) {
  const RendererSettings& r = RendererView();
  const SpriteLoadSettings& load = g_sprites.load;
  int ok = SpriteSetParse(target, bytes, length);
  // Remembered before unpacking, so the set can be packed again in the mode it came in.
  const int32_t packing = ok ? target->packing : 0;
  // The passes below work on plain pixels, and each runs only if the one before succeeded.
  if (ok && packing) ok = SpriteSetUnpack(target);
  if (ok && r.forceKeyOnLoad) ok = SpriteSetForceKey(target, 0);
  if (ok && load.measureCircleOnLoad) SpriteSetMeasureCircle(target);
  if (ok && load.cropOnLoad) ok = SpriteSetCrop(target);
  if (ok && r.remapSystemOnLoad) ok = SpriteSetRemapSystemColours(target);
  if (ok && r.remapToCommonOnLoad) ok = SpriteSetRemapCommon(target, 0);
  // Runs after the crop and the remaps, which therefore see the art at its design size.
  if (ok) ok = SpriteSetRescale(target);
  if (ok && packing) ok = SpriteSetPack(target, packing);
  // The parser may have put the set's own cube in place of the common one.
  if (load.highColourScreen) ColourCubeRestore();
  // A pass may fail halfway, so the whole set is dropped rather than left partly adapted.
  if (!ok) SpriteSetDestroy(target);
  return ok;
}

int SpriteSetLoad(SpriteSet* target, const char* name) {
  uint32_t size = 0;
  auto* bytes = static_cast<uint8_t*>(ResFileLoadWhole(name, &size));
  if (!bytes) {
    // The parser never runs on this path, so its clearing of the target is done here.
    SpriteSetDestroy(target);
    if (g_sprites.load.highColourScreen) ColourCubeRestore();
    return 0;
  }
  int ok = SpriteSetLoadFromMemory(target, bytes, size);
  // The parser copied what it needs, so the file's bytes can go whatever the result.
  MemFree(bytes);
  return ok;
}

int SpriteSetLoadBitmaps(SpriteSet* set, int32_t count, const char* const* names) {
  if (!set) return 0;
  SpriteSetDestroy(set);
  if (count < 1 || !names) return 0;
  // The list may end early at a missing or empty name; the set then has the
  // frames read so far, never frames without pixels.
  int32_t frames = 0;
  while (frames < count && names[frames] && names[frames][0]) ++frames;
  if (frames == 0 || !SpriteSetAllocFrames(set, frames)) return 0;
  std::memcpy(set->magic, "SPRITE", 7);
  set->version = 1;
  set->bitsPerPixel = 8;
  // Nonzero marks 8-bit components, which need no widening.
  set->paletteDepth = 1;
  set->paletteCount = 1;
  set->packing = FramePackingNone;
  set->decodedFrame = -1;
  // Set before any file is read, so that a failure partway frees the frames already loaded; the
  // rest have null pixels.
  set->frameCount = frames;
  int ok = 1;
  for (int32_t i = 0; ok && i < frames; ++i) {
    int32_t w = 0, h = 0;
    uint8_t* pixels = BmpLoad8(names[i], &w, &h);
    // The same limit as for frames from a SPRITE file.
    if (pixels && (w > SpriteMaxSide || h > SpriteMaxSide)) {
      MemFree(pixels);
      pixels = nullptr;
    }
    if (!pixels) {
      ok = 0;
      break;
    }
    SpriteFrame& f = set->frames[i];
    f.width = w;
    f.height = h;
    f.plainSize = f.storedSize = w * h;
    // The frame takes over the bitmap's buffer, which FreeSet later releases.
    f.pixels = pixels;
    f.keyIndex = 0;
    // Only the first file supplies colours, and they are taken before the next BmpLoad8 call.
    if (i == 0) {
      std::memcpy(g_sprites.loadPalette, BmpPalette(), PaletteBytes);
      set->paletteCopy = static_cast<uint8_t*>(MemAlloc(PaletteBytes));
      ok = set->paletteCopy && SpriteSetBuildLut(&set->paletteLut, g_sprites.loadPalette);
      if (ok) std::memcpy(set->paletteCopy, g_sprites.loadPalette, PaletteBytes);
    }
  }
  const RendererSettings& r = RendererView();
  if (ok && r.remapToCommonOnLoad) {
    ok = SpriteSetRemapCommon(set, 0);
    if (ok && g_sprites.load.commonPaletteRef)
      std::memcpy(set->paletteCopy, g_sprites.load.commonPaletteRef, PaletteBytes);
  }
  if (ok) ok = SpriteSetRescale(set);
  // Decided by the screen's depth here, not by the renderer setting that SpriteSetLoadFromMemory
  // follows.
  if (ok && ScreenView().bytesPerPixel == 1) ok = SpriteSetRemapSystemColours(set);
  if (!ok) SpriteSetDestroy(set);
  return ok;
}

int SpriteListLoad(SpriteListRow* rows, int32_t count) {
  if (!rows || count < 1) return 0;
  // The rows are kept by pointer and read later by SpriteListIsLoaded, so they must outlive this
  // call.
  g_sprites.listRows = rows;
  g_sprites.listCount = count;
  int result = 1;
  for (int32_t i = 0; i < count; ++i) {
    SpriteListRow& row = rows[i];
    row.loaded = 0;
    row.name[SpriteListNameSize - 1] = '\0';
    // An unnamed row or one with a slot outside the table is skipped and does not count as a
    // failure.
    if (!row.name[0] || row.slot < 0 || row.slot >= SpriteSetSlotCount) continue;
    if (SpriteSetLoad(&g_sprites.table[row.slot], row.name)) {
      row.loaded = 1;
      if (g_sprites.loadingTick) g_sprites.loadingTick();
    } else {
      // One failed row makes the result 0, but the remaining rows are still loaded.
      result = 0;
    }
  }
  return result;
}

int32_t SpriteListIsLoaded(int32_t slot) {
  if (slot < 0 || slot >= SpriteSetSlotCount || !g_sprites.listRows || g_sprites.listCount < 1) return 0;
  // The first row naming the slot decides. The answer is the outcome of the last list load:
  // destroying the set or loading the slot directly does not change it.
  for (int32_t i = 0; i < g_sprites.listCount; ++i)
    if (g_sprites.listRows[i].slot == slot) return g_sprites.listRows[i].loaded;
  return 0;
}

// Only stored; sets already loaded keep their scaling.
void SpriteScaleSetOrigin(int32_t x, int32_t y) {
  g_sprites.load.scaleOriginX = x;
  g_sprites.load.scaleOriginY = y;
}

// Also overwrites the value given to SpriteLoadSetScaleKeySubstitute, which leaves the layer
// substitute alone.
void SpriteScaleSetKeySubstitute(int32_t substitute, int32_t layerSubstitute) {
  g_sprites.load.scaleKeySubstitute = substitute;
  g_sprites.load.scaleLayerKeySubstitute = layerSubstitute;
}
