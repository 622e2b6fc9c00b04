/*
 * Keeps the HUD's layer records and prints text straight into 8-bit images that the sprite engine
 * draws. TextLayerCreate hangs a new image on the only frame of the layer's slot and ties the
 * sprite object to that set. Print and Clear first ask TextLayerValid whether the image still
 * belongs to the slot, then use Repaint to have the object redrawn. TextLayersInit loads and
 * assigns fonts before creating layers, since creation needs a font and its palette.
 */
#include "display/text_layers.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "core/memory.h"
#include "core/resfile.h"
#include "display/messages.h"
#include "display/screen.h"
#include "display/sprite_load_passes.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"

namespace {

struct HudLayerBuiltIn {
  uint32_t slot;
  int32_t x, y, width, height;
};
// Rows are in HudTextLayerId order, because FillHud copies row i to layer i; the slot numbers
// don't follow that order.
constexpr HudLayerBuiltIn kHud[HudTextLayerCount] = {
    {462, 6, 20, 132, 77},
    {461, 663, 20, 132, 77},
    {460, 150, 4, 500, 25},
    {463, 0, 0, 800, 600},
};

struct TextLayerModule {
  TextLayer hud[HudTextLayerCount];
};
TextLayerModule g_text;

void FillHud() {
  for (int32_t i = 0; i < HudTextLayerCount; ++i) {
    TextLayer& t = g_text.hud[i];
    // Drops the image pointer without freeing it, because the slot's frame owns the image.
    std::memset(&t, 0, sizeof t);
    t.slot = t.object = kHud[i].slot;
    t.x = kHud[i].x;
    t.y = kHud[i].y;
    t.width = kHud[i].width;
    t.height = kHud[i].height;
    t.layer = TextLayerTopLayer;
  }
}

// Fills the records during static initialisation, so they have slots and sizes before
// TextLayersInit runs.
struct TextLayerInit {
  TextLayerInit() { FillHud(); }
} g_textInit;

SpriteObject* ObjectOf(const TextLayer* t) { return SpriteObjectAt(int32_t(t->object)); }

// Hiding and showing again makes the sprite engine repaint the layer.
void Repaint(TextLayer* t) {
  SpriteObject* o = ObjectOf(t);
  SpriteObjectHide(o);
  if (t->visible) SpriteObjectSetLayer(o, t->layer);
}

}  // namespace

TextLayer* HudTextLayers() { return g_text.hud; }

void TextLayersReset() {
  FillHud();
  TimedMessagesReset();
  FontsReset();
}

int TextLayerValid(const TextLayer* t) {
  if (!t || !t->pixels || t->slot >= uint32_t(SpriteSetSlotCount) || t->object >= uint32_t(SpriteObjectCount))
    return 0;
  // The image belongs to the slot's frame: a slot emptied or refilled since
  // the layer was made leaves nothing to print into.
  const SpriteSet& s = SpriteSetTable()[t->slot];
  if (!s.frames || s.frameCount < 1) return 0;
  const SpriteFrame& f = s.frames[0];
  // The size must match too, since printing and clearing index the image by the layer's own width
  // and height.
  return f.pixels == t->pixels && f.width == t->width && f.height == t->height ? 1 : 0;
}

int TextLayerCreate(TextLayer* t) {
  if (!t || t->slot >= uint32_t(SpriteSetSlotCount) || t->object >= uint32_t(SpriteObjectCount) || !t->font)
    return 0;
  // Cleared first, so that after a failure below TextLayerValid refuses the layer instead of
  // following an old pointer.
  t->pixels = nullptr;
  t->hasText = 0;
  if (t->width < 1 || t->height < 1 || t->width > SpriteMaxSide || t->height > SpriteMaxSide) return 0;
  SpriteSet* s = &SpriteSetTable()[t->slot];
  SpriteSetDestroy(s);
  const size_t bytes = size_t(t->width) * size_t(t->height);
  uint8_t* pixels = static_cast<uint8_t*>(MemAlloc(bytes));
  if (!pixels || !SpriteSetAllocFrames(s, 1)) {
    // No frame owns the buffer yet, so it is freed here; once f.pixels is set, destroying the set
    // is what releases it.
    MemFree(pixels);
    return 0;
  }
  std::memset(pixels, 0, bytes);
  s->frameCount = 1;
  s->bitsPerPixel = 8;
  s->packing = FramePackingNone;
  s->decodedFrame = -1;
  SpriteFrame& f = s->frames[0];
  f.width = t->width;
  f.height = t->height;
  f.plainSize = f.storedSize = int32_t(bytes);
  f.pixels = pixels;
  f.keyIndex = 0;
  if (!SpriteSetBuildLut(&s->paletteLut, t->font->palette)) {
    SpriteSetDestroy(s);
    return 0;
  }
  t->pixels = pixels;
  SpriteObject* o = ObjectOf(t);
  SpriteObjectSetSprite(s, o);
  SpriteObjectPlace(o, t->x, t->y, t->layer);
  TextLayerClear(t);
  t->remainingMs = 0;
  t->visible = 1;
  return 1;
}

void TextLayerClear(TextLayer* t) {
  if (!TextLayerValid(t) || !t->font || !t->font->stripPixels) return;
  std::memset(t->pixels, 0, size_t(t->width) * size_t(t->height));
  t->remainingMs = 0;
  Repaint(t);
}

void TextLayerHide(TextLayer* t) {
  if (!t) return;
  // With the flag cleared, a Repaint from a later print or clear leaves the object hidden.
  t->visible = 0;
  SpriteObjectHide(ObjectOf(t));
}

void TextLayerShow(TextLayer* t) {
  if (!t) return;
  t->visible = 1;
  SpriteObjectSetLayer(ObjectOf(t), t->layer);
}

void TextLayerPrint(TextLayer* t, int32_t x0, int32_t y, const char* text, int32_t alignment, int spacing) {
  if (!text || !TextLayerValid(t)) return;
  const Font* font = t->font;
  if (!font || !font->stripPixels) return;
  t->hasText = 1;
  Repaint(t);
  // Held in 64 bits so that aligning and advancing can't overflow, even from an extreme x0.
  // Centred text 41 pixels wide at x0 = 100 starts at 100 - 20 = 80.
  int64_t x = x0;
  if (alignment == TextAlignCentre) x -= FontTextWidth(font, text, spacing) / 2;
  if (alignment == TextAlignRight) x -= FontTextWidth(font, text, spacing);
  const int32_t gap = spacing ? font->letterGap : 0;
  // Only rows the strip really has are read, whatever the font says.
  const int32_t rows = font->glyphHeight < font->stripHeight ? font->glyphHeight : font->stripHeight;
  // Stopping at the right edge is right only if spaces and gaps never move the pen left; a
  // negative one could bring a later glyph back into the image.
  const bool forward = font->spaceWidth >= 0 && gap >= 0;
  // Read as unsigned so that codes from 128 up index the glyph table forwards, not with a negative
  // number.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (forward && x >= t->width) break;  // nothing more can land in the image
    if (*p == ' ') {
      x += font->spaceWidth;
      continue;
    }
    const FontGlyph& g = font->chars[*p];
    // A code without a glyph takes no room, not even the letter gap.
    if (g.width == FontNoGlyph) continue;
    const int32_t w = g.width;
    if (g.stripX < 0 || int64_t(g.stripX) + w > font->stripWidth) break;
    // The glyph's columns inside the image, found once per glyph.
    const int64_t first = x < 0 ? -x : 0, last = std::min<int64_t>(w, int64_t(t->width) - x);
    // In a layer 100 wide, a 10-wide glyph at x = -3 draws columns 3 to 9, and at x = 95 columns 0
    // to 4. One wholly outside has first >= last and draws no rows, but x still advances.
    for (int32_t row = 0; row < rows && first < last; ++row) {
      const int64_t dy = int64_t(y) + row;
      if (dy < 0 || dy >= t->height) continue;
      const uint8_t* src = font->stripPixels + size_t(row) * size_t(font->stripWidth) + size_t(g.stripX);
      uint8_t* dst = t->pixels + size_t(dy) * size_t(t->width) + size_t(x + first);
      int64_t col = first;
      // 16 pixels at a time: the strip's 0 keeps what the layer holds.
      typedef uint8_t Lanes __attribute__((vector_size(16)));
      // A 20-pixel span takes one block here and leaves 4 pixels to the byte loop, so nothing past
      // last is read or written.
      for (; col + 16 <= last; col += 16, dst += 16) {
        Lanes a, b;
        std::memcpy(&a, src + col, 16);
        std::memcpy(&b, dst, 16);
        // The comparison sets a lane to 0xFF where the strip is 0: strip 0, 7 over layer 5, 5
        // gives 5, 7.
        const Lanes keep = reinterpret_cast<Lanes>(a == Lanes{});
        const Lanes out = (a & ~keep) | (b & keep);
        std::memcpy(dst, &out, 16);
      }
      for (; col < last; ++col, ++dst) *dst = src[col] ? src[col] : *dst;
    }
    x += w + gap;
  }
}

int TextLayersInit() {
  Font* fonts = FontTable();
  int ok = 1;
  for (int32_t id : {FontMsg, FontMsgSmall, FontDig1024, FontDig800, FontDig640})
    if (!FontLoad(&fonts[id])) ok = 0;
  const int32_t width = ScreenView().width;
  // Widths other than 1024 and 800 get the 640 digits and the small message font.
  const int32_t digits = width == 1024 ? FontDig1024 : width == 800 ? FontDig800 : FontDig640;
  const int32_t lines = (width == 1024 || width == 800) ? FontMsg : FontMsgSmall;
  g_text.hud[HudLayerLeftPanel].font = &fonts[digits];
  g_text.hud[HudLayerRightPanel].font = &fonts[digits];
  g_text.hud[HudLayerTopLine].font = &fonts[lines];
  g_text.hud[HudLayerFullScreen].font = &fonts[lines];
  if (!FontLoad(&fonts[FontBig])) ok = 0;
  for (int32_t id : {HudLayerTopLine, HudLayerFullScreen, HudLayerRightPanel, HudLayerLeftPanel})
    if (!TextLayerCreate(&g_text.hud[id])) ok = 0;
  if (!MessagesCreate()) ok = 0;
  return ok;
}
