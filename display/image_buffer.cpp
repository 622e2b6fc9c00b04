/*
 * Holds pictures as 32-bit pixels and converts them to the screen's or another picture's format.
 * Loading or creating gives a 32-bit picture, drawing changes its pixels, and a conversion then
 * writes the final format, either replacing the picture or filling part of a second one. The
 * conversions meet in ConvertAreaAs, which picks a pixel store and runs ConvertArea with it.
 * Dithering depends only on colour, channel layout and destination position, so an area converted
 * again blends with its surroundings. The 8-bit format also needs the palette's colour cube, which
 * the callers check for beforehand.
 */
#include "display/image_buffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "core/resfile.h"
#include "display/blitters.h"
#include "display/image_slots.h"
#include "display/jpeg_image.h"
#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"

namespace {

// Where each channel goes in a 15- or 16-bit value.
struct ChannelLayout {
  uint32_t mask[3];
  int32_t shift[3], bits[3];
};

// Takes the masks from the screen, whose 15- or 16-bit layout need not be the standard one.
ChannelLayout LayoutOf(const ScreenDescriptor* s) {
  return {{s->redMask, s->greenMask, s->blueMask},
          {s->redShift, s->greenShift, s->blueShift},
          {s->redBits, s->greenBits, s->blueBits}};
}

// For destinations judged by their format alone, as in ImageConvertBlit. The last line covers the
// other formats, whose stores do not use the layout.
ChannelLayout StandardLayout(int32_t format) {
  if (format == Rgb555) return {{0x7C00u, 0x3E0u, 0x1Fu}, {10, 5, 0}, {5, 5, 5}};
  if (format == Rgb565) return {{0xF800u, 0x7E0u, 0x1Fu}, {11, 5, 0}, {5, 6, 5}};
  return {{0xFF0000u, 0xFF00u, 0xFFu}, {16, 8, 0}, {8, 8, 8}};
}

// One channel reduced to n bits, rounded up where the noise is below the bits lost.
uint32_t DitherChannel(uint32_t c, int32_t bits, int32_t noise) {
  if (bits <= 0) return 0;
  if (bits >= 8) return c;
  // For c = 100 and 5 bits, 3 bits are lost: v is 12 and the lost part is 4. Noise 0 to 3 rounds
  // up to 13 and noise 4 to 7 keeps 12, so over all noise values the average comes to 12.5, which
  // is 100 / 8.
  const int32_t loss = 8 - bits;
  const uint32_t low = (1u << loss) - 1u;
  uint32_t v = c >> loss;
  if ((uint32_t(noise) & low) < (c & low)) ++v;
  // Rounding up the highest value would overflow the channel: 255 in 5 bits becomes 31, then 32
  // with noise 0, and is held at 31.
  const uint32_t top = (1u << bits) - 1u;
  return v > top ? top : v;
}

// Stores one colour at pixel index i of a picture in format F; the format
// is a template argument so that the pixel loops carry no switch.
template <int F>
struct PixelStore {
  // Read only by the 8-bit store; it may be null for the other formats.
  const uint8_t* cube;
  const uint16_t (*dither)[2048];  // 15/16-bit: per channel, (value << 3 | noise & 7) -> placed bits

  void operator()(uint8_t* pixels, size_t i, uint32_t r, uint32_t g, uint32_t b, int32_t x, int32_t y) const {
    if constexpr (F == Rgb32) {
      const uint32_t v = r << 16 | g << 8 | b;
      std::memcpy(pixels + i * 4, &v, 4);
    } else if constexpr (F == Rgb24) {
      // Byte order in memory is blue, green, red, the same as the low three bytes of a 32-bit
      // pixel.
      pixels[i * 3] = uint8_t(b), pixels[i * 3 + 1] = uint8_t(g), pixels[i * 3 + 2] = uint8_t(r);
    } else if constexpr (F == Rgb555 || F == Rgb565) {
      // Only the noise's low bits are used (at most 3), and they equal those
      // of the generator's value before the remainder (DitherNoise).
      const uint32_t n = (((uint32_t(x) ^ uint32_t(y)) + 1u) * 134775813u + 1u) & 7u;
      // At (0, 0) n is 6 and at (1, 0) it is 3. The largest index, 255 << 3 | 7, is 2047 and just
      // fits the table.
      const uint16_t w = uint16_t(dither[0][r << 3 | n] | dither[1][g << 3 | n] | dither[2][b << 3 | n]);
      std::memcpy(pixels + i * 2, &w, 2);
    } else {
      pixels[i] = cube[ColourCubeCell(r, g, b)];
    }
  }
};

// Does no bounds check: callers clamp or test x and y first. The memcpy avoids an unaligned or
// wrongly typed read from the byte buffer.
uint32_t Pixel32(const ImageBuffer* p, int32_t x, int32_t y) {
  uint32_t v;
  std::memcpy(&v, p->pixels + (size_t(y) * size_t(p->width) + size_t(x)) * 4, 4);
  return v;
}

// Converts destination pixels [x0, x1) x [y0, y1) from a 32-bit source,
// resampled by the inverse scale when scaled, reading only inside the source.
template <class Store>
void ConvertArea(uint8_t* dst, int32_t dstWidth, const Store& store, const ImageBuffer* src, bool scaled,
                 double inverse, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t w = src->width, h = src->height;
  // Past the source's right or bottom edge the last column or row is repeated. ImageConvertBlit
  // relies on this to read a 1 x 1 source from any destination position.
  if (!scaled) {
    for (int32_t y = y0; y < y1; ++y) {
      const int32_t sy = std::min(y, h - 1);
      for (int32_t x = x0; x < x1; ++x) {
        const uint32_t v = Pixel32(src, std::min(x, w - 1), sy);
        store(dst, size_t(y) * size_t(dstWidth) + size_t(x), (v >> 16) & 255, (v >> 8) & 255, v & 255, x, y);
      }
    }
    return;
  }
  struct Tap {
    int32_t a, b;
    double f;
  };
  // Maps a destination coordinate to two neighbouring source pixels and the weight of the second.
  // With inverse 0.5 and size 4, d = 3 gives s = 1.5, so pixels 1 and 2 at half weight each; d = 7
  // gives 3.5, where both taps are pixel 3 and the fraction no longer matters.
  auto tap = [inverse](int32_t d, int32_t size) {
    const double s = double(d) * inverse;
    int64_t i = int64_t(s);
    const double f = s - double(i);
    if (i > size - 1) i = size - 1;
    const int32_t a = int32_t(i);
    return Tap{a, a + 1 < size ? a + 1 : a, f};
  };
  // The column taps are the same for every row, so they are worked out once.
  std::vector<Tap> cols(size_t(x1 - x0));
  for (int32_t x = x0; x < x1; ++x) cols[size_t(x - x0)] = tap(x, w);
  for (int32_t y = y0; y < y1; ++y) {
    const Tap ty = tap(y, h);
    const uint8_t* r0 = src->pixels + size_t(ty.a) * size_t(w) * 4;
    const uint8_t* r1 = src->pixels + size_t(ty.b) * size_t(w) * 4;
    for (int32_t x = x0; x < x1; ++x) {
      const Tap& tx = cols[size_t(x - x0)];
      // The four weights add up to 1, so a blend stays within the range of its source pixels.
      const double w00 = (1 - tx.f) * (1 - ty.f), w10 = tx.f * (1 - ty.f), w01 = (1 - tx.f) * ty.f,
                   w11 = tx.f * ty.f;
      uint32_t c[3];
      for (int k = 0; k < 3; ++k) {
        const int o = 2 - k;  // bytes B, G, R, 0
        // The cast cuts off the fraction; the small addend keeps a sum that rounding left just
        // below a whole number from losing a full step.
        c[k] = uint32_t(r0[size_t(tx.a) * 4 + o] * w00 + r0[size_t(tx.b) * 4 + o] * w10 +
                        r1[size_t(tx.a) * 4 + o] * w01 + r1[size_t(tx.b) * 4 + o] * w11 + 0.000001);
      }
      store(dst, size_t(y) * size_t(dstWidth) + size_t(x), c[0], c[1], c[2], x, y);
    }
  }
}

// Picks the store for the format; a format without one converts nothing.
void ConvertAreaAs(int32_t format, const ChannelLayout& layout, const uint8_t* cube, uint8_t* dst, int32_t dstWidth,
                   const ImageBuffer* src, bool scaled, double inverse, int32_t x0, int32_t y0, int32_t x1,
                   int32_t y1) {
  // Each channel's dithered, shifted and masked bits for every value and
  // every noise value a loss of up to 3 bits can look at.
  static uint16_t dither[3][2048];
  // Refilled on each call because the layout can differ between calls. In standard 5:6:5, red 100
  // with noise 0 reduces to 13 and is stored as 13 << 11, or 0x6800.
  if (format == Rgb555 || format == Rgb565)
    for (int k = 0; k < 3; ++k)
      for (uint32_t c = 0; c < 256; ++c)
        for (uint32_t n = 0; n < 8; ++n)
          dither[k][c << 3 | n] = uint16_t((DitherChannel(c, layout.bits[k], int32_t(n)) << layout.shift[k]) & layout.mask[k]);
  // The format is chosen once per area here, which gives each pixel loop its own compiled version.
  switch (format) {
    case Indexed8:
      ConvertArea(dst, dstWidth, PixelStore<Indexed8>{cube, dither}, src, scaled, inverse, x0, y0, x1, y1);
      break;
    case Rgb555:
      ConvertArea(dst, dstWidth, PixelStore<Rgb555>{cube, dither}, src, scaled, inverse, x0, y0, x1, y1);
      break;
    case Rgb565:
      ConvertArea(dst, dstWidth, PixelStore<Rgb565>{cube, dither}, src, scaled, inverse, x0, y0, x1, y1);
      break;
    case Rgb24:
      ConvertArea(dst, dstWidth, PixelStore<Rgb24>{cube, dither}, src, scaled, inverse, x0, y0, x1, y1);
      break;
    case Rgb32:
      ConvertArea(dst, dstWidth, PixelStore<Rgb32>{cube, dither}, src, scaled, inverse, x0, y0, x1, y1);
      break;
    default: break;
  }
}

// Guards the readers of 32-bit pixels: they step four bytes per pixel and clamp to width - 1 and
// height - 1, so an empty picture must not reach them.
bool Is32WithPixels(const ImageBuffer* p) { return p && p->format == Rgb32 && p->pixels && p->width >= 1 && p->height > 0; }

}  // namespace

// Widens before multiplying, since 50000 x 50000 already exceeds 32 bits. Negative sizes give 0,
// which ImageConvertToScreen and ImageCopy refuse.
int64_t ImageByteSize(int32_t width, int32_t height, int32_t format) {
  if (width < 0 || height < 0) return 0;
  return int64_t(width) * int64_t(height) * PixelFormatBytes(format);
}

// Resets the whole descriptor, so no pointer to the freed pixels remains. The ImageBuffer itself
// belongs to the caller.
void ImageFree(ImageBuffer* picture) {
  if (!picture) return;
  MemFree(picture->pixels);
  *picture = ImageBuffer{};
}

// Reads the file twice: first for the size, then for the pixels as three-byte rows, which are
// widened to 32 bits. On failure the picture keeps its old content.
int ImageLoadJpeg(ImageBuffer* picture, const char* name) {
  if (!picture || !name) return 0;
  ResFile f;
  if (!ResFileOpen(name, "rb", &f)) return 0;
  JpegJob job{};
  job.input = ResFileStream(&f, 0, SEEK_SET);
  job.inputBytes = uint64_t(ResFileBytesLeft(&f));
  uint8_t* rows = nullptr;
  int ok = 0;
  if (job.input && JpegReadInfo(&job) && job.width > 0 && job.height > 0) {
    const size_t bytes = size_t(job.width) * size_t(job.height) * 3;
    rows = static_cast<uint8_t*>(MemAlloc(bytes));
    job.pixels = rows;
    job.pixelBytes = bytes;
    // Reading the header has moved the stream, so decoding starts again from the beginning. A
    // failed allocation becomes a null input, and the next test catches both cases.
    job.input = rows ? ResFileStream(&f, 0, SEEK_SET) : nullptr;
    if (job.input && JpegDecode(&job)) {
      const size_t n = size_t(job.width) * size_t(job.height);
      auto* out = static_cast<uint8_t*>(MemAlloc(n * 4));
      if (out) {
        for (size_t i = 0; i < n; ++i) {
          // The decoded bytes come as red, green, blue: 0x12, 0x34, 0x56 become 0x00123456.
          const uint32_t v = uint32_t(rows[i * 3]) << 16 | uint32_t(rows[i * 3 + 1]) << 8 | rows[i * 3 + 2];
          std::memcpy(out + i * 4, &v, 4);
        }
        // The old pixels are released only now that their replacement is complete.
        ImageFree(picture);
        *picture = ImageBuffer{job.width, job.height, Rgb32, out};
        ok = 1;
      }
    }
  }
  // Success and failure both pass through here, so the temporary rows and the file are released in
  // either case.
  MemFree(rows);
  ResFileClose(&f);
  return ok;
}

// Replaces the picture by one of the screen's size and format. Convert a picture once only: on a
// scaled 32-bit screen the result is 32-bit again, and a second call would resample it a second
// time.
int ImageConvertToScreen(ImageBuffer* picture, const ScreenDescriptor* screen) {
  if (!Is32WithPixels(picture) || !screen) return 0;
  const uint8_t* cube = PaletteView().colourCube;
  if (screen->pixelFormat == Indexed8 && !cube) return 0;
  // The pixels are in the right format already. The picture keeps its own size here, and
  // ImageBlitToScreen accepts it only if that equals the screen's.
  if (!screen->artScaled && screen->pixelFormat == Rgb32) return 1;
  const int64_t bytes = ImageByteSize(screen->width, screen->height, screen->pixelFormat);
  if (screen->width < 1 || screen->height < 1 || bytes <= 0) return 0;
  auto* out = static_cast<uint8_t*>(MemAlloc(size_t(bytes)));
  if (!out) return 0;
  ConvertAreaAs(screen->pixelFormat, LayoutOf(screen), cube, out, screen->width, picture, screen->artScaled != 0,
                screen->artScaleInverse, 0, 0, screen->width, screen->height);
  // The conversion reads from the old pixels, so they are freed after it. The earlier failure
  // returns leave the picture as it was.
  MemFree(picture->pixels);
  *picture = ImageBuffer{screen->width, screen->height, screen->pixelFormat, out};
  return 1;
}

// The new picture is all zero, which is black. The previous pixels are freed only after the
// allocation has succeeded.
int ImageCreate(ImageBuffer* picture, int32_t width, int32_t height) {
  if (!picture || width < 1 || height < 1) return 0;
  auto* p = static_cast<uint8_t*>(MemAlloc(size_t(ImageByteSize(width, height, Rgb32))));
  if (!p) return 0;
  std::memset(p, 0, size_t(ImageByteSize(width, height, Rgb32)));
  ImageFree(picture);
  *picture = ImageBuffer{width, height, Rgb32, p};
  return 1;
}

int ImageCopy(ImageBuffer* destination, const ImageBuffer* source) {
  if (!destination || !source || destination == source) return 0;
  const int64_t bytes = ImageByteSize(source->width, source->height, source->format);
  if (!source->pixels || bytes <= 0) return 0;
  // A destination of the same size and format keeps its buffer, so repeated copies allocate
  // nothing.
  if (!(destination->pixels && destination->width == source->width && destination->height == source->height &&
        destination->format == source->format)) {
    auto* p = static_cast<uint8_t*>(MemAlloc(size_t(bytes)));
    if (!p) return 0;
    // This also clears the size and format, which is why all three fields are set again below.
    ImageFree(destination);
    destination->pixels = p;
  }
  destination->width = source->width;
  destination->height = source->height;
  destination->format = source->format;
  std::memcpy(destination->pixels, source->pixels, size_t(bytes));
  return 1;
}

// Stores the value as it is, with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Works
// only before conversion to another format.
int ImageSetPixel(ImageBuffer* picture, int32_t x, int32_t y, uint32_t value) {
  if (!Is32WithPixels(picture) || x < 0 || y < 0 || x >= picture->width || y >= picture->height) return 0;
  std::memcpy(picture->pixels + (size_t(y) * size_t(picture->width) + size_t(x)) * 4, &value, 4);
  return 1;
}

int ImageSetPixelRgb(ImageBuffer* picture, int32_t x, int32_t y, uint32_t r, uint32_t g, uint32_t b) {
  // Channels must be within 0 to 255, as nothing clamps them: a green of 256 would add 0x10000 and
  // so raise red by one.
  return ImageSetPixel(picture, x, y, (r << 16) + (g << 8) + b);
}

uint32_t ImageGetPixel(const ImageBuffer* picture, int32_t x, int32_t y) {
  // The 0 returned outside the picture looks the same as a black pixel, so callers who need the
  // difference must check the bounds themselves.
  if (!Is32WithPixels(picture) || x < 0 || y < 0 || x >= picture->width || y >= picture->height) return 0;
  return Pixel32(picture, x, y);
}

// Exchanges bytes 0 and 2 of each pixel, and a second call restores the picture. The packed 15-
// and 16-bit formats are refused because their channels do not fill whole bytes.
int ImageSwapRedBlue(ImageBuffer* picture) {
  if (!picture || !picture->pixels || (picture->format != Rgb24 && picture->format != Rgb32)) return 0;
  const size_t step = size_t(PixelFormatBytes(picture->format));
  const size_t n = size_t(picture->width) * size_t(picture->height);
  for (size_t i = 0; i < n; ++i) std::swap(picture->pixels[i * step], picture->pixels[i * step + 2]);
  return 1;
}

int ImageBlitToScreen(const ImageBuffer* picture) {
  const ScreenDescriptor& s = ScreenView();
  // Nothing is scaled, converted or clipped here, so size and format must match the screen
  // exactly.
  if (!picture || !picture->pixels || picture->width != s.width || picture->height != s.height ||
      picture->format != s.pixelFormat || !s.frameBuffer)
    return 0;
  switch (s.pixelFormat) {
    case Indexed8: BlitSprite(0, 0, s.width, s.height, picture->pixels, s.frameBuffer, 0); break;
    case Rgb555:
    case Rgb565:
      BlitNative16(0, 0, s.width, s.height, reinterpret_cast<const uint16_t*>(picture->pixels), s.frameBuffer);
      break;
    case Rgb32:
      BlitNative32(0, 0, s.width, s.height, reinterpret_cast<const uint32_t*>(picture->pixels), s.frameBuffer);
      break;
    case Rgb24: {
      // The 24-bit blitter keys whole 32-bit pixels: each row of three-byte
      // pixels is widened for it.
      std::vector<uint32_t> row(size_t(s.width));
      const uint8_t* p = picture->pixels;
      for (int32_t y = 0; y < s.height; ++y) {
        for (uint32_t& v : row) {
          // The bytes 0x56, 0x34, 0x12 (blue, green, red) give 0x00123456.
          v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
          p += 3;
        }
        BlitNative24(0, y, s.width, 1, row.data(), s.frameBuffer);
      }
      break;
    }
    default: return 0;
  }
  return 1;
}

// Converts again only part of a picture already in the screen's format. The rectangle is in
// destination pixels, with right and bottom exclusive, and uses the same scale and dither
// positions as ImageConvertToScreen.
int ImageConvertRect(ImageBuffer* destination, const ImageBuffer* source, const ScreenDescriptor* screen,
                     const ImageRect* rect) {
  if (!destination || !destination->pixels || !Is32WithPixels(source) || !screen ||
      destination->format != screen->pixelFormat)
    return 0;
  const uint8_t* cube = PaletteView().colourCube;
  if (screen->pixelFormat == Indexed8 && !cube) return 0;
  const bool scaled = screen->artScaled != 0;
  ImageRect r = rect ? *rect : ImageRect{0, 0, source->width, source->height};
  // The source's extent in destination pixels.
  const int64_t sw = scaled ? int64_t(double(source->width) * screen->artScale) : source->width;
  // A source 480 high at scale 1.25 reaches 600 rows. Clipping to this extent keeps ConvertArea
  // from repeating the last source row or column beyond it.
  const int64_t sh = scaled ? int64_t(double(source->height) * screen->artScale) : source->height;
  const int32_t x0 = std::max(r.left, 0), y0 = std::max(r.top, 0);
  const int32_t x1 = int32_t(std::min<int64_t>({r.right, destination->width, sw}));
  const int32_t y1 = int32_t(std::min<int64_t>({r.bottom, destination->height, sh}));
  // An area clipped to nothing counts as success.
  if (x0 >= x1 || y0 >= y1) return 1;
  ConvertAreaAs(screen->pixelFormat, LayoutOf(screen), cube, destination->pixels, destination->width, source, scaled,
                screen->artScaleInverse, x0, y0, x1, y1);
  return 1;
}

// Copies without scaling, with source point (sourceX, sourceY) landing on the rectangle's top left
// corner. Destination pixels that no source pixel covers keep their value.
int ImageConvertBlit(ImageBuffer* destination, const ImageBuffer* source, const ImageRect& rect, int32_t sourceX,
                     int32_t sourceY) {
  if (!destination || !destination->pixels || !Is32WithPixels(source)) return 0;
  if (PixelFormatBytes(destination->format) == 0) return 0;
  const uint8_t* cube = PaletteView().colourCube;
  if (destination->format == Indexed8 && !cube) return 0;
  const ChannelLayout layout = StandardLayout(destination->format);
  for (int64_t y = std::max(rect.top, 0); y < std::min(rect.bottom, destination->height); ++y) {
    const int64_t sy = int64_t(sourceY) + (y - rect.top);
    if (sy < 0 || sy >= source->height) continue;
    for (int64_t x = std::max(rect.left, 0); x < std::min(rect.right, destination->width); ++x) {
      // Measured from the unclipped left edge: with left = -5 and sourceX = 0, the first visible
      // column x = 0 reads source column 5.
      const int64_t sx = int64_t(sourceX) + (x - rect.left);
      if (sx < 0 || sx >= source->width) continue;
      // One pixel at a time through the same stores: a 1 x 1 source is read
      // at (0, 0) whatever the destination position.
      ImageBuffer one{1, 1, Rgb32, source->pixels + (size_t(sy) * size_t(source->width) + size_t(sx)) * 4};
      // Passes the real destination position, so the dither pattern follows the destination and
      // not the 1 x 1 source.
      ConvertAreaAs(destination->format, layout, cube, destination->pixels, destination->width, &one, false, 1.0,
                    int32_t(x), int32_t(y), int32_t(x) + 1, int32_t(y) + 1);
    }
  }
  return 1;
}
