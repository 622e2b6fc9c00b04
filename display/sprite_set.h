// Sprite sets: the 8-bit palette image sets loaded from "SPRITE" files, the
// 512-slot set table, the start-up sprite list, the load settings, and the
// loader that runs the load passes in their fixed order.
//
// SPRITE file (little-endian): a 104-byte header, one 68-byte record per
// frame, the palettes (768 bytes each), an optional RDC-packed colour-table
// block (its size signed: > 0 a 32768-byte cube, < 0 a 65536-byte table
// addressed by a 5:6:5 colour), then each frame's stored bytes in order.
#pragma once
#include <cstdint>

inline constexpr int32_t SpriteHeaderSize = 104;
inline constexpr int32_t SpriteFrameRecordSize = 68;
inline constexpr int32_t SpriteSetSlotCount = 512;
inline constexpr int32_t SpriteListRowCount = 108;
inline constexpr int32_t SpriteListNameSize = 64;
// No frame is wider or higher than this. Art is drawn for screens at most
// 1024 pixels wide; the bound keeps an empty frame of absurd width from
// turning into a frame of gigabytes when it is rescaled.
inline constexpr int32_t SpriteMaxSide = 65535;

enum FramePacking : int32_t {
  FramePackingNone = 0,      // frame data is plain pixels
  FramePackingRdc = 1,       // each frame RDC-packed
  FramePackingDeltaRdc = 2,  // later frames hold packed differences to the previous one
};

struct SpriteFrame {
  int32_t width, height;
  int32_t hotspotX, hotspotY;  // the pixel placed at the object's position
  int32_t plainSize;           // width x height
  int32_t storedSize;          // bytes in the pixels buffer that count
  uint8_t* pixels;             // plain pixels, or the packed stream of a packed frame
  uint32_t reserved;
  uint8_t* layer[3];           // the composite ball set's layers, else null
  uint8_t* coverage;           // the composite ball set's coverage mask, else null
  uint8_t keyIndex;            // the transparent palette index
  uint8_t diffMarker;          // the byte that means "unchanged" in a difference frame
  uint8_t storedPlain;         // 1: plain pixels although the set is packed
};

struct SpriteSet {
  char magic[8];
  uint32_t version;
  int32_t frameCount;
  uint16_t bitsPerPixel;
  uint16_t paletteDepth;       // 0: 6-bit components in the file
  int32_t paletteCount;
  int32_t packing;             // FramePacking
  int32_t decodedFrame;        // the frame the decode buffer holds, -1 none
  uint8_t* decodeBuffer;
  uint8_t* diffBuffer;         // DeltaRdc only
  SpriteFrame* frames;
  void* lensTable;             // the ball set's lens table
  int32_t colourTableSize;
  void* paletteLut;            // 256 screen pixels: u16 on 2-byte, u32 on 3- and 4-byte screens
  void* workBuffer;            // the ball set's work buffer
  uint8_t* paletteCopy;        // 768 bytes: the palette as finally chosen
  int32_t decodeBufferSize;    // bytes of the decode buffer and of the difference buffer
};

struct SpriteListRow {
  char name[SpriteListNameSize];
  int32_t slot;
  int32_t loaded;
};

// Load settings that are not the renderer's (those are in RendererSettings).
struct SpriteLoadSettings {
  uint32_t highColourScreen;        // set when the screen has 2, 3 or 4 bytes per pixel
  const uint8_t* commonPaletteRef;  // the palette sets are remapped to
  uint32_t cropOnLoad;
  uint32_t measureCircleOnLoad;
  int32_t scaleOriginX, scaleOriginY;  // design point the rescale scales about
  int32_t scaleKeySubstitute;          // colour a transparent neighbour blends as
  int32_t scaleLayerKeySubstitute;
  uint32_t scaleNearest;               // rescale by the nearest pixel instead of blending
};

struct SpriteSetModule {
  SpriteSet table[SpriteSetSlotCount];
  SpriteListRow list[SpriteListRowCount];  // the start-up list
  SpriteListRow* listRows;                 // the rows SpriteListLoad last walked
  int32_t listCount;
  SpriteLoadSettings load;
  uint8_t loadPalette[768];                // the colours of the file parsed last
  void (*detach)(const SpriteSet*);        // replaces the detach from the sprite objects; null: that detach
  void (*loadingTick)();                   // lets the loading picture move on
};
const SpriteSetModule& SpriteSetsView();
// Destroys every set, restores the start-up list and the load settings.
// The hooks stay.
void SpriteSetModuleReset();
// The 512 sets themselves: loaders fill them, sprite objects draw them.
SpriteSet* SpriteSetTable();
inline const uint8_t* SpriteLoadPalette() { return SpriteSetsView().loadPalette; }
// The load settings the screen set-up and the loaders that need another
// treatment for one load change.
void SpriteLoadSetHighColour(uint32_t on);
void SpriteLoadSetCommonPalette(const uint8_t* palette);
void SpriteLoadSetMeasureCircle(uint32_t on);
void SpriteLoadSetScaleNearest(uint32_t on);
void SpriteLoadSetScaleKeySubstitute(int32_t colour);
// SpriteListLoad over the start-up list.
int SpriteStartupListLoad();
void SpriteSetSetDetachHook(void (*hook)(const SpriteSet*));
void SpriteSetSetLoadingTickHook(void (*hook)());

// Empties all 512 slots.
void SpriteSetsClear();
int SpriteSetParse(SpriteSet* target, const uint8_t* bytes, uint32_t length);
int SpriteSetLoad(SpriteSet* target, const char* name);
// The load from a file already in memory (all steps after the read).
int SpriteSetLoadFromMemory(SpriteSet* target, const uint8_t* bytes, uint32_t length);
// A set of 8-bit BMP files, one frame each (hotspot (0, 0), key 0), with the
// first file's palette; adapted to the screen as a loaded set is. The list
// ends at count names or at the first null or empty one. 1, or 0 with the
// set empty when a file does not load.
int SpriteSetLoadBitmaps(SpriteSet* set, int32_t count, const char* const* names);
int SpriteSetAllocFrames(SpriteSet* set, int32_t count);
void SpriteSetDestroy(SpriteSet* set);
int SpriteListLoad(SpriteListRow* rows, int32_t count);
int32_t SpriteListIsLoaded(int32_t slot);
void SpriteScaleSetOrigin(int32_t x, int32_t y);
void SpriteScaleSetKeySubstitute(int32_t substitute, int32_t layerSubstitute);
