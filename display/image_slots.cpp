/*
 * Loads SPR24 pictures into a fixed table of slots and draws them. ImageSlotLoad empties the slot,
 * LoadInto checks the header, reads the masks and makes the work buffers, and LoadFrames takes the
 * frames one by one through masking, rescaling and conversion. The screen's pixel format and art
 * scale are fixed into the frames there, so a change of either needs the slots loaded again.
 * ImageSlotStamp draws into the background and sets a count that ImageSlotsRefresh works off, one
 * page a call; ImageSlotDrawOverlay draws straight into the frame buffer.
 */
#include "display/image_slots.h"
#include "display/image_slots_testing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "core/resfile.h"
#include "display/blitters.h"
#include "display/jpeg_image.h"
#include "display/palette.h"
#include "display/rects.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/small_pictures.h"
#include "display/spr24.h"

namespace {

ImageSlotTable g_slots;

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < ImageSlotCount; }

// The pointer is tested as well as the range: a load that stops between setting frameCount and
// LoadFrames leaves a count with null frames.
bool FrameValid(const ImageSlot& s) {
  return s.currentFrame >= 0 && s.currentFrame < s.frameCount && s.currentFrame < ImageSlotMaxFrames &&
         s.frames[s.currentFrame];
}

// trunc(v + 0.5), saturated to the 32-bit range.
int32_t RoundToInt(double v) {
  // The cast cuts towards zero, so 2.5 gives 3 but -2.5 gives -2. The first test is negated so
  // that a NaN, which fails every comparison, gives INT32_MIN instead of reaching the cast.
  v += 0.5;
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return int32_t(v);
}

int32_t ScaledRound(int64_t v) { return RoundToInt(double(v) * ScreenView().artScale); }

// Relies on the frame having been converted for the format the screen has now. 24-bit frames are
// read as 32-bit words because ImageSlotFrameBytes gives them 4 bytes a pixel. keyValue is passed
// to the 8-bit blit alone.
void DrawFrame(const ImageSlot& s, uint8_t* target) {
  const uint8_t* p = s.frames[s.currentFrame];
  switch (ScreenView().pixelFormat) {
    case Indexed8: BlitSprite(s.x, s.y, s.width, s.height, p, target, uint8_t(s.keyValue)); break;
    case Rgb555:
    case Rgb565: BlitNative16(s.x, s.y, s.width, s.height, reinterpret_cast<const uint16_t*>(p), target); break;
    case Rgb24: BlitNative24(s.x, s.y, s.width, s.height, reinterpret_cast<const uint32_t*>(p), target); break;
    case Rgb32: BlitNative32(s.x, s.y, s.width, s.height, reinterpret_cast<const uint32_t*>(p), target); break;
    default: break;
  }
}

DirtyRect SlotRect(const ImageSlot& s) {
  return {s.x, s.y, int32_t(uint32_t(s.x) + uint32_t(s.width)), int32_t(uint32_t(s.y) + uint32_t(s.height))};
}

// What one load holds; everything is released by Release whatever the outcome.
struct LoadWork {
  ResFile file;
  bool open = false;
  ImageMask mask{};  // the current mask (file or shared)
  ImageMask* frameMasks = nullptr;
  int32_t frameMaskCount = 0;
  uint8_t* rgb = nullptr;
  uint8_t* scaled = nullptr;
  uint8_t* strip = nullptr;
  uint8_t* reference = nullptr;

  // ImageSlotLoad calls this after every LoadInto, so the load steps can simply return 0. Frame
  // masks that LoadFrames has already freed pass through here again.
  void Release() {
    if (open) ResFileClose(&file);
    open = false;
    ImageMaskFree(&mask);
    for (int32_t i = 0; i < frameMaskCount; ++i) ImageMaskFree(&frameMasks[i]);
    MemFree(frameMasks);
    frameMasks = nullptr;
    frameMaskCount = 0;
    MemFree(rgb);
    MemFree(scaled);
    MemFree(strip);
    MemFree(reference);
    rgb = scaled = strip = reference = nullptr;
  }
};

// Frames that differ from frame 0 only by coding noise keep frame 0's
// colours, so that they land on the same palette entries.
void SnapToReference(uint8_t* rgb, const uint8_t* reference, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i) {
    uint8_t* p = rgb + i * 3;
    const uint8_t* r = reference + i * 3;
    // (102, 99, 103) against (100, 100, 100) gives 2 + 1 + 3 = 6 and is replaced; a sum of 7 is
    // kept as a real change. The reference stays frame 0, so small drifts do not add up.
    const int d = std::abs(p[0] - r[0]) + std::abs(p[1] - r[1]) + std::abs(p[2] - r[2]);
    if (d >= 1 && d <= 6) std::memcpy(p, r, 3);
  }
}

// Cuts an 8-bit channel to the given bits, rounding up where the noise is below the dropped part.
// With c = 100 and 5 bits, v is 12 and the dropped part 4, so noise with low bits 0 to 3 gives 13,
// and an even area averages 12.5. c = 255 could reach 32 and is held at 31.
uint32_t Channel16(uint32_t c, int32_t bits, int32_t noise) {
  if (bits <= 0) return 0;
  if (bits >= 8) return c;
  const int32_t loss = 8 - bits;
  const uint32_t low = (1u << loss) - 1u;
  uint32_t v = c >> loss;
  if ((uint32_t(noise) & low) < (c & low)) ++v;
  const uint32_t top = (1u << bits) - 1u;
  return v > top ? top : v;
}

// Needs the slot's size and the buffers in w set by LoadInto. Raw frames are read in sequence, so
// the file must stand just after the masks; JPEG frames are cut out of w.strip. On 0 the slot may
// hold some frames, which LoadInto frees.
int LoadFrames(int32_t slot, const Spr24Header& h, LoadWork& w) {
  ImageSlot& s = g_slots.slots[slot];
  const ScreenDescriptor& screen = ScreenView();
  const bool scaled = screen.artScaled != 0;
  const int32_t bpp = ImageSlotFrameBytes();
  const size_t picturePixels = size_t(h.width) * size_t(h.height);
  const size_t framePixels = size_t(s.width) * size_t(s.height);
  // The file's position is used without the caller's offsets, so resampling and dither noise give
  // the same pixels whatever offset is passed.
  const int32_t sx = scaled ? ScaledRound(h.x) : h.x;
  const int32_t sy = scaled ? ScaledRound(h.y) : h.y;
  const bool masking = w.mask.bytes || w.frameMaskCount > 0;
  const int64_t cellWidth = Spr24CellWidth(h), stripWidth = Spr24StripWidth(h);
  for (int32_t f = 0; f < h.frameCount; ++f) {
    if (h.storage == Spr24StorageRaw) {
      if (ResFileRead(w.rgb, 1, picturePixels * 3, &w.file) != picturePixels * 3) return 0;
    } else {
      // Skips the border above and to the left. With border 1, cells 12 wide and a strip 36 wide,
      // row 0 of frame 2 starts at pixel 1 * 36 + 12 * 2 + 1 = 61, byte 183.
      for (int32_t row = 0; row < h.height; ++row)
        std::memcpy(w.rgb + size_t(row) * size_t(h.width) * 3,
                    w.strip + size_t(((row + h.border) * stripWidth + cellWidth * f + h.border) * 3),
                    size_t(h.width) * 3);
    }
    auto* frame = static_cast<uint8_t*>(MemAlloc(framePixels * size_t(bpp)));
    if (!frame) return 0;
    std::memset(frame, 0, framePixels * size_t(bpp));
    // Stored before the steps that can still fail, so that ImageSlotFree finds it.
    s.frames[f] = frame;
    if (screen.pixelFormat == Indexed8) {
      if (f == 0)
        std::memcpy(w.reference, w.rgb, picturePixels * 3);
      else
        SnapToReference(w.rgb, w.reference, picturePixels);
    }
    const ImageMask* mask = w.frameMaskCount > 0 ? &w.frameMasks[f] : &w.mask;
    // When scaling, the mask is looked up at source positions during resampling; painting the key
    // in beforehand would blend it into the neighbouring colours.
    if (scaled)
      ImageSlotRescaleRgb(w.rgb, h.x, h.y, h.width, h.height, w.scaled, sx, sy, s.width, s.height,
                          masking ? mask : nullptr, h.keyColour);
    else if (masking)
      ImageSlotApplyMask(w.rgb, h.width, h.height, mask, h.keyColour);
    if (!ImageSlotConvertFrame(scaled ? w.scaled : w.rgb, frame, h.keyColour, sx, sy, s.width, s.height,
                               &s.keyValue))
      return 0;
    if (w.frameMaskCount > 0) ImageMaskFree(&w.frameMasks[f]);
  }
  return 1;
}

int LoadInto(int32_t slot, const char* name, const char* maskName, int32_t ox, int32_t oy, LoadWork& w) {
  if (maskName && !ImageMaskLoad(&w.mask, maskName)) return 0;
  const ScreenDescriptor& screen = ScreenView();
  // Without a colour cube ImageSlotConvertFrame would turn the whole picture into index 0.
  if (screen.pixelFormat == Indexed8 && !PaletteView().colourCube) return 0;
  if (!ResFileOpen(name, "rb", &w.file)) return 0;
  w.open = true;
  uint8_t bytes[Spr24HeaderSize];
  Spr24Header h;
  if (ResFileRead(bytes, 1, sizeof bytes, &w.file) != sizeof bytes || !Spr24ParseHeader(bytes, &h)) return 0;
  // Sizes from the header must fit in what the file holds.
  const int64_t left = ResFileBytesLeft(&w.file);
  const int64_t maskBytes = Spr24MaskBytes(h);
  if (maskBytes > left) return 0;
  if (h.storage == Spr24StorageRaw && maskBytes + Spr24RawBytes(h) > left) return 0;
  const int32_t maskCount = Spr24MaskCount(h);
  if (maskCount == 1) {
    if (!ImageMaskReadRaw(h.width, h.height, &w.mask, &w.file)) return 0;
  } else if (maskCount > 1) {
    w.frameMasks = static_cast<ImageMask*>(MemAlloc(sizeof(ImageMask) * size_t(maskCount)));
    if (!w.frameMasks) return 0;
    // Zeroed before frameMaskCount is set, because Release walks the whole array even when reading
    // stops at an early mask.
    std::memset(w.frameMasks, 0, sizeof(ImageMask) * size_t(maskCount));
    w.frameMaskCount = maskCount;
    for (int32_t i = 0; i < maskCount; ++i)
      if (!ImageMaskReadRaw(h.width, h.height, &w.frameMasks[i], &w.file)) return 0;
  }

  ImageSlot& s = g_slots.slots[slot];
  s.count1 = h.count1;
  s.count2 = h.count2;
  const bool scaled = screen.artScaled != 0;
  if (scaled) {
    // A tiny picture would otherwise round to nothing: width 1 at scale 0.4 gives 0.9, cut to 0,
    // and is raised to 1.
    s.width = std::max(1, ScaledRound(h.width));
    s.height = std::max(1, ScaledRound(h.height));
    s.x = ScaledRound(h.x);
    s.y = ScaledRound(h.y);
  } else {
    s.width = h.width, s.height = h.height, s.x = h.x, s.y = h.y;
  }
  s.frameCount = h.frameCount;
  s.storage = h.storage;
  s.keyValue = h.keyColour;

  // A JPEG strip's size is known only from its own header, which must match
  // the cells and fit its bytes before the frame's buffers are made from w
  // and h: a small file may claim any size in its SPR24 header.
  JpegJob job{};
  int32_t at = 0;
  if (h.storage == Spr24StorageJpeg) {
    // JpegReadInfo moves the stream on, so the strip's start is kept for the decode.
    at = ResFileTell(&w.file);
    job.inputBytes = uint64_t(ResFileBytesLeft(&w.file));
    job.input = ResFileStream(&w.file, 0, SEEK_CUR);
    if (!job.input || !JpegReadInfo(&job)) return 0;
    // LoadFrames works out its offsets into the strip from h alone, so a strip of another size
    // would make it cut wrong cells or read outside w.strip.
    if (job.width != Spr24StripWidth(h) || job.height != Spr24CellHeight(h)) return 0;
  }
  const size_t picturePixels = size_t(h.width) * size_t(h.height);
  w.rgb = static_cast<uint8_t*>(MemAlloc(picturePixels * 3));
  if (!w.rgb) return 0;
  if (scaled) {
    w.scaled = static_cast<uint8_t*>(MemAlloc(size_t(s.width) * size_t(s.height) * 3));
    if (!w.scaled) return 0;
  }
  if (screen.pixelFormat == Indexed8) {
    w.reference = static_cast<uint8_t*>(MemAlloc(picturePixels * 3));
    if (!w.reference) return 0;
  }
  if (h.storage == Spr24StorageJpeg) {
    const size_t stripBytes = size_t(job.width) * size_t(job.height) * 3;
    w.strip = static_cast<uint8_t*>(MemAlloc(stripBytes));
    if (!w.strip || ResFileSeek(&w.file, at, SEEK_SET) != 0) return 0;
    JpegJob decode{};
    decode.inputBytes = job.inputBytes;
    decode.input = ResFileStream(&w.file, 0, SEEK_CUR);
    decode.pixels = w.strip;
    decode.pixelBytes = stripBytes;
    if (!decode.input || !JpegDecode(&decode)) return 0;
    // The same stream read twice must give the same size; a strip that
    // changed underneath is refused rather than read past.
    if (decode.width != job.width || decode.height != job.height) return 0;
  }
  if (!LoadFrames(slot, h, w)) {
    ImageSlotFree(slot);
    return 0;
  }
  // The offset is added in design units and the sum scaled once. At scale 1.25, x = 1 with offset
  // 1 gives 2.5 and so 3; scaling each alone would give 1 + 1 = 2.
  const int64_t px = int64_t(h.x) + ox, py = int64_t(h.y) + oy;
  if (scaled) {
    s.x = ScaledRound(px);
    s.y = ScaledRound(py);
  } else {
    s.x = int32_t(std::clamp<int64_t>(px, INT32_MIN, INT32_MAX));
    s.y = int32_t(std::clamp<int64_t>(py, INT32_MIN, INT32_MAX));
  }
  return 1;
}

}  // namespace

const ImageSlotTable& ImageSlotsView() { return g_slots; }

ImageSlotTable& ImageSlotsStateForTest() { return g_slots; }

// refreshCounts lies outside the slots and ImageSlotFree does not touch it, hence the separate
// clearing.
void ImageSlotsReset() {
  for (int32_t i = 0; i < ImageSlotCount; ++i) ImageSlotFree(i);
  std::memset(g_slots.refreshCounts, 0, sizeof g_slots.refreshCounts);
}

int32_t ImageSlotFrameBytes() {
  const int32_t b = PixelFormatBytes(ScreenView().pixelFormat);
  return b == 3 ? 4 : b;
}

// A bad slot number or null name leaves the slot as it was; past that test the old picture is gone
// even when the new one fails to load.
int ImageSlotLoad(int32_t slot, const char* name, const char* maskName, int32_t offsetX, int32_t offsetY) {
  if (!ValidSlot(slot) || !name) return 0;
  // A slot loaded again gives back its old frames first.
  ImageSlotFree(slot);
  LoadWork w;
  const int ok = LoadInto(slot, name, maskName, offsetX, offsetY, w);
  w.Release();
  return ok;
}

void ImageSlotFree(int32_t slot) {
  if (!ValidSlot(slot)) return;
  ImageSlot& s = g_slots.slots[slot];
  for (uint8_t*& f : s.frames) {
    MemFree(f);
    f = nullptr;
  }
  std::memset(&s, 0, sizeof s);
}

void ImageSlotSetFrame(int32_t slot, int32_t frame) {
  if (!ValidSlot(slot)) return;
  ImageSlot& s = g_slots.slots[slot];
  if (frame >= 0 && frame < s.frameCount) s.currentFrame = frame;
}

void ImageSlotSetPosition(int32_t slot, int32_t x, int32_t y) {
  if (!ValidSlot(slot)) return;
  g_slots.slots[slot].x = x;
  g_slots.slots[slot].y = y;
}

// With 3 frames, 2 goes back to 0; an empty slot stays at 0 because 1 >= 0.
void ImageSlotNextFrame(int32_t slot) {
  if (!ValidSlot(slot)) return;
  ImageSlot& s = g_slots.slots[slot];
  s.currentFrame = s.currentFrame + 1 >= s.frameCount ? 0 : s.currentFrame + 1;
}

void ImageSlotPrevFrame(int32_t slot) {
  if (!ValidSlot(slot)) return;
  ImageSlot& s = g_slots.slots[slot];
  s.currentFrame = s.currentFrame - 1 < 0 ? (s.frameCount > 0 ? s.frameCount - 1 : 0) : s.currentFrame - 1;
}

void ImageSlotGetRect(int32_t slot, DirtyRect* out) {
  if (!out) return;
  *out = ValidSlot(slot) ? SlotRect(g_slots.slots[slot]) : DirtyRect{};
}

void ImageSlotStamp(int32_t slot) {
  if (!ValidSlot(slot)) return;
  const int32_t pages = RendererView().pageCount;
  int32_t& count = g_slots.refreshCounts[slot];
  // Adding and then capping starts the count afresh: with 2 pages and 1 still pending, n is 3 and
  // is cut to 2, so both pages get the new picture. The count is raised even when there is no
  // frame to draw.
  const int64_t n = int64_t(count) + pages;
  count = int32_t(n > pages ? pages : n);
  const ImageSlot& s = g_slots.slots[slot];
  if (!FrameValid(s)) return;
  const ScreenDescriptor& screen = ScreenView();
  const RendererSettings& r = RendererView();
  RendererSetDrawClip(r.screenRect);
  const int32_t pitch = screen.pitch;
  // Background and composition are drawn with packed rows, 2048 bytes for 1024 pixels of 2 bytes,
  // while the frame buffer may have a longer pitch. That pitch was saved above and must be put
  // back at the end.
  ScreenSetFrame(screen.frameBuffer, int32_t(uint32_t(screen.width) * uint32_t(screen.bytesPerPixel)));
  if (screen.background) DrawFrame(s, screen.background);
  if (r.compositionOn && screen.composition) DrawFrame(s, screen.composition);
  ScreenSetFrame(screen.frameBuffer, pitch);
}

void ImageSlotDrawOverlay(int32_t slot) {
  if (!ValidSlot(slot)) return;
  const ImageSlot& s = g_slots.slots[slot];
  // Recorded even when there turns out to be no valid frame to draw.
  DirtyRectAdd(SlotRect(s));
  const RendererSettings& r = RendererView();
  RendererSetDrawClip(r.screenRect);
  if (FrameValid(s) && ScreenView().frameBuffer) DrawFrame(s, ScreenView().frameBuffer);
}

void ImageSlotsRefresh() {
  const RendererSettings& r = RendererView();
  RendererSetDrawClip(r.screenRect);
  // Stamps are rare and this runs every frame: a pass that the compiler
  // makes vector code says whether any slot is still to be refreshed.
  int32_t pending = 0;
  for (int32_t i = 0; i < ImageSlotCount; ++i) pending |= g_slots.refreshCounts[i] > 0 ? 1 : 0;
  if (!pending) return;
  const ScreenDescriptor& screen = ScreenView();
  for (int32_t i = 0; i < ImageSlotCount; ++i) {
    if (g_slots.refreshCounts[i] <= 0) continue;
    // One call serves one page, so a stamp on 2 pages takes two calls. The count drops even when
    // the copy is skipped.
    g_slots.refreshCounts[i]--;
    const ImageSlot& s = g_slots.slots[i];
    // The rectangle is the slot's position now, not the one at the time of the stamp, so a slot
    // moved in between has its new place copied.
    if (FrameValid(s) && screen.background && screen.frameBuffer)
      RectCopyToSurface(screen.background, screen.frameBuffer, SlotRect(s));
  }
}

uint32_t ImageSlotsTouch() {
  const size_t bpp = size_t(ImageSlotFrameBytes());
  uint32_t sum = 0;
  for (const ImageSlot& s : g_slots.slots)
    for (int32_t f = 0; f < s.frameCount && f < ImageSlotMaxFrames && s.frames[f]; ++f)
      for (int32_t y = 0; y < s.height; y += 10)
        for (int32_t x = 0; x < s.width; x += 10)
          sum += s.frames[f][(size_t(y) * size_t(s.width) + size_t(x)) * bpp];
  return sum;
}

// Paints the key where the mask byte is 0. A smaller mask has its last column and row repeated:
// with a mask 8 wide, x = 9 reads column 7.
void ImageSlotApplyMask(uint8_t* rgb, int32_t width, int32_t height, const ImageMask* mask, uint32_t key) {
  if (!rgb || !mask || !mask->bytes || mask->width < 1 || mask->height < 1) return;
  for (int32_t y = 0; y < height; ++y) {
    const int32_t my = std::min(y, mask->height - 1);
    for (int32_t x = 0; x < width; ++x) {
      if (mask->bytes[size_t(my) * size_t(mask->width) + size_t(std::min(x, mask->width - 1))] != 0) continue;
      uint8_t* p = rgb + (size_t(y) * size_t(width) + size_t(x)) * 3;
      p[0] = uint8_t(key >> 16), p[1] = uint8_t(key >> 8), p[2] = uint8_t(key);
    }
  }
}

void ImageSlotRescaleRgb(const uint8_t* source, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* destination,
                         int32_t scaledX, int32_t scaledY, int32_t width, int32_t height, const ImageMask* mask,
                         uint32_t key) {
  if (!source || !destination || width < 1 || height < 1) return;
  const uint8_t k[3] = {uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)};
  const size_t n = size_t(width) * size_t(height);
  for (size_t i = 0; i < n; ++i) std::memcpy(destination + i * 3, k, 3);
  const bool masked = mask && mask->bytes && mask->width > 0 && mask->height > 0;
  const double inverse = ScreenView().artScaleInverse;
  for (int32_t row = 1; row <= height - 2; ++row) {
    const double py = double(int64_t(scaledY) + row) * inverse;
    const double fy0 = std::floor(py);
    const double fy = py - fy0;
    // Leaves out the outer source rows, so that row ly + 1 exists for the blend. With an inverse
    // of 0.78125, y = 100 and scaledY = 128, row 1 maps to 100.78 and keeps the key; row 2 maps to
    // 101.5625, giving ly = 1 and fy = 0.5625.
    if (!(fy0 > double(y) && fy0 < double(y) + double(h) - 1.0)) continue;
    const int32_t ly = int32_t(int64_t(fy0) - y);  // inside 1..h-2
    for (int32_t col = 1; col <= width - 2; ++col) {
      const double px = double(int64_t(scaledX) + col) * inverse;
      const double fx0 = std::floor(px);
      const double fx = px - fx0;
      if (!(fx0 > double(x) && fx0 < double(x) + double(w) - 1.0)) continue;
      const int32_t lx = int32_t(int64_t(fx0) - x);
      uint8_t* d = destination + (size_t(row) * size_t(width) + size_t(col)) * 3;
      if (masked) {
        // The mask is read at the upper left of the four source pixels and not blended, so its
        // edge stays hard.
        const int32_t mx = std::clamp(lx, 0, mask->width - 1), my = std::clamp(ly, 0, mask->height - 1);
        if (mask->bytes[size_t(my) * size_t(mask->width) + size_t(mx)] == 0) continue;
      }
      const uint8_t* a = source + (size_t(ly) * size_t(w) + size_t(lx)) * 3;
      const uint8_t* b = a + size_t(w) * 3;
      // The weights add up to 1: fx = 0.25 and fy = 0.5 give 0.375, 0.125, 0.375 and 0.125. The
      // small addition below makes up for rounding, so that a flat 200 computed as 199.9999999 is
      // not cut to 199.
      const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
      for (int c = 0; c < 3; ++c)
        d[c] = uint8_t(a[c] * w00 + a[3 + c] * w10 + b[c] * w01 + b[3 + c] * w11 + 0.000001);
    }
  }
}

int ImageSlotConvertFrame(const uint8_t* rgb, uint8_t* frame, uint32_t key, int32_t screenX, int32_t screenY,
                          int32_t width, int32_t height, uint32_t* keyValue) {
  if (!rgb || !frame || width < 1 || height < 1) return 0;
  const ScreenDescriptor& s = ScreenView();
  const uint32_t kr = (key >> 16) & 255, kg = (key >> 8) & 255, kb = key & 255;
  const size_t n = size_t(width) * size_t(height);
  uint32_t k = 0;
  switch (s.pixelFormat) {
    case Indexed8: {
      const uint8_t* cube = PaletteView().colourCube;
      for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = rgb + i * 3;
        frame[i] = (p[0] == kr && p[1] == kg && p[2] == kb) || !cube ? 0 : cube[ColourCubeCell(p[0], p[1], p[2])];
      }
      k = 0;
      break;
    }
    case Rgb555:
    case Rgb565: {
      k = s.pixelFormat == Rgb565 ? NativeKey565 : NativeKey555;
      auto* out = reinterpret_cast<uint16_t*>(frame);
      for (int32_t row = 0; row < height; ++row) {
        const int32_t ny = int32_t(uint32_t(screenY) + uint32_t(row));
        for (int32_t col = 0; col < width; ++col) {
          const size_t i = size_t(row) * size_t(width) + size_t(col);
          const uint8_t* p = rgb + i * 3;
          if (p[0] == kr && p[1] == kg && p[2] == kb) {
            out[i] = uint16_t(k);
            continue;
          }
          const uint32_t nx = uint32_t(screenX) + uint32_t(col);
          // Each channel takes its noise from another column, so that the three do not all round
          // up at the same pixels. The noise depends on position alone, so an unchanged colour
          // converts alike in every frame of an animation.
          const uint32_t r = Channel16(p[0], s.redBits, DitherNoise(int32_t(nx + 5), ny));
          const uint32_t g = Channel16(p[1], s.greenBits, DitherNoise(int32_t(nx + 85), ny));
          const uint32_t b = Channel16(p[2], s.blueBits, DitherNoise(int32_t(nx), ny));
          uint32_t v = ((r << s.redShift) & s.redMask) | ((g << s.greenShift) & s.greenMask) |
                       ((b << s.blueShift) & s.blueMask);
          // A real colour that lands on the key would be see-through; one step up moves it off,
          // 0xF81E becoming 0xF81F.
          if (v == k) ++v;
          out[i] = uint16_t(v);
        }
      }
      break;
    }
    case Rgb24:
    case Rgb32: {
      // The caller gets the file's key colour, while transparent pixels in the frame hold
      // NativeKey32; the two need not be equal.
      k = key;
      for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = rgb + i * 3;
        const uint32_t v = (p[0] == kr && p[1] == kg && p[2] == kb)
                               ? NativeKey32
                               : (uint32_t(p[0]) << s.redShift) | (uint32_t(p[1]) << s.greenShift) |
                                     (uint32_t(p[2]) << s.blueShift);
        std::memcpy(frame + i * 4, &v, 4);
      }
      break;
    }
    default: return 1;
  }
  if (keyValue) *keyValue = k;
  return 1;
}

// Results run from -32767 to 32767; equal arguments give 134775814 and so 1030. The remainder
// keeps the low 15 bits as they were, for negative values too, so Channel16 can mask its bits
// straight out of it.
int32_t DitherNoise(int32_t a, int32_t b) {
  const uint32_t v = ((uint32_t(a) ^ uint32_t(b)) + 1u) * 134775813u + 1u;
  return int32_t(v) % 32768;
}
