// The GDI side of the screen: the logical palette and the high-colour
// setting, the window's device context painting the capture, the windowed
// presentation through the DIB, and the BMP reader into a GDI bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/resfile.h"
#include "display/bmp.h"
#include "display/composer.h"
#include "display/display.h"
#include "display/frame_present.h"
#include "display/gdi_surface.h"
#include "display/palette.h"
#include "display/screen.h"
#include "display/sprite_set.h"
#include "tests/display/compose_world.h"
#include "tests/display/display_world.h"
#include "display/display_testing.h"
#include "display/palette_testing.h"
#include "display/renderer_testing.h"

namespace {

// The screen's pixels of a 32-bit picture as red, green, blue bytes.
std::vector<uint8_t> Rgb32ToRgb(const std::vector<uint8_t>& xrgb) {
  // Four bytes in, three out: the source lies as blue, green, red and unused, so the order is
  // reversed and the fourth byte dropped.
  std::vector<uint8_t> out(xrgb.size() / 4 * 3);
  for (size_t i = 0; i < xrgb.size() / 4; ++i) {
    out[i * 3] = xrgb[i * 4 + 2];
    out[i * 3 + 1] = xrgb[i * 4 + 1];
    out[i * 3 + 2] = xrgb[i * 4];
  }
  return out;
}

}  // namespace

TEST(GdiSurface, InitByScreenFormat) {
  {
    composeworld::World w(64, 48, Indexed8, 0);
    ASSERT_TRUE(w.ok);
    uint8_t* game = PaletteStateForTest().gamePalette;
    // A falling pattern that tells game entries from system ones: entry 10 is 225, 224, 223.
    for (int i = 0; i < 768; ++i) game[i] = uint8_t(255 - i % 256);
    SpriteLoadSetHighColour(0);
    GdiLogPaletteInitHeader();
    GdiSurfaceInit();
    // Full-screen drawing gets its frame buffer from a lock, so the set-up must leave none behind.
    EXPECT_EQ(ScreenView().frameBuffer, nullptr);
    EXPECT_EQ(SpriteSetsView().load.highColourScreen, 0u);
    EXPECT_EQ(ComposerView().windowed, 0u) << "full-screen play";
    const auto* p = static_cast<const GdiPalette*>(ScreenView().gdiPalette);
    ASSERT_NE(p, nullptr);
    DisplayPaletteEntry system[256];
    DisplaySystemPalette(system);
    // The ten entries at each end belong to the system, and the game's palette fills 10 to 245
    // between them.
    for (int i : {0, 9, 246, 255}) {
      EXPECT_EQ(p->entries[i].red, system[i].red) << i;
      EXPECT_EQ(p->entries[i].blue, system[i].blue) << i;
    }
    for (int i : {10, 128, 245}) {
      EXPECT_EQ(p->entries[i].red, game[i * 3]) << i;
      EXPECT_EQ(p->entries[i].green, game[i * 3 + 1]) << i;
      EXPECT_EQ(p->entries[i].flags, GdiPaletteNoCollapse) << i;
    }
    const GdiLogPaletteRecord& log = GdiSurfaceView().logPalette;
    // The version number Windows expects in a logical palette.
    EXPECT_EQ(log.version, 0x300);
    EXPECT_EQ(log.count, 256);
    EXPECT_EQ(GdiSurfaceView().dibHeader.bitCount, 8);
    GdiSurfaceDestroy();
    EXPECT_EQ(ScreenView().gdiPalette, nullptr);
    GdiSurfaceDestroy();  // nothing left to delete
    GdiSurfaceStateReset();
  }
  for (PixelFormat f : {Rgb555, Rgb24, Rgb32}) {
    composeworld::World w(64, 48, f, 0);
    ASSERT_TRUE(w.ok);
    // Set to 0 beforehand, so that the 1 found afterwards can come only from GdiSurfaceInit.
    SpriteLoadSetHighColour(0);
    GdiSurfaceInit();
    EXPECT_EQ(SpriteSetsView().load.highColourScreen, 1u) << f;
    EXPECT_EQ(ScreenView().gdiPalette, nullptr) << f;
    // The DIB depth follows the size of a pixel in memory: Rgb555 has two bytes and gives 16, not
    // 15.
    EXPECT_EQ(GdiSurfaceView().dibHeader.bitCount, ScreenView().bytesPerPixel * 8) << f;
    GdiSurfaceStateReset();
  }
}

// What the window procedure does on a paint while a dialog holds the screen.
TEST(GdiSurface, PaintShowsTheCapture) {
  composeworld::World w(64, 48, Indexed8, 0);
  ASSERT_TRUE(w.ok);
  ASSERT_EQ(DisplayBeginFrame(), 1);
  // Index 73 is the top of the red ramp set up with the 8-bit mode. The capture holds colours
  // rather than indices, so it must come out as 255, 0, 0.
  for (int y = 0; y < 48; ++y) std::memset(ScreenView().frameBuffer + y * ScreenView().pitch, 73, 64);  // pure red
  DisplayEndFrame();
  DisplayGdiHandover(1);
  const GdiBitmap* capture = DisplayView().gdiCaptureBitmap;
  ASSERT_NE(capture, nullptr);
  EXPECT_EQ(capture->rgb[0], 255);
  EXPECT_EQ(capture->rgb[1], 0);

  GdiDc* dc = WindowDcAcquire(1);
  // No bitmap means nothing is drawn and 0 is returned, so a paint outside a hand-over does no
  // harm.
  EXPECT_EQ(GdiBitmapBlit(dc, nullptr, 0, 0), 0);
  // A value the capture does not contain, so any pixel the blit missed would show in the
  // comparison below.
  std::fill(dc->rgb.begin(), dc->rgb.end(), uint8_t(9));
  ASSERT_EQ(GdiBitmapBlit(dc, capture, 0, 0), 1);
  WindowDcRelease(1);
  EXPECT_EQ(w.device->ShownRgb(), capture->rgb);

  // Clipped at the window's edges.
  GdiBitmap small;
  small.width = 4, small.height = 2;
  small.rgb.assign(4 * 2 * 3, 200);
  dc = WindowDcAcquire(0);
  // Of the 4 x 2 bitmap only its lower row and its first two columns fall inside the 64-pixel
  // window, at (62, 0) and (63, 0). The next call lies wholly outside and still counts as success.
  ASSERT_EQ(GdiBitmapBlit(dc, &small, 62, -1), 1);
  ASSERT_EQ(GdiBitmapBlit(dc, &small, -100, 5), 1);
  EXPECT_EQ(dc->rgb[(0 * 64 + 62) * 3], 200);
  EXPECT_EQ(dc->rgb[(0 * 64 + 63) * 3], 200);
  EXPECT_EQ(dc->rgb[(1 * 64 + 62) * 3], 255) << "row 1 is beyond the bitmap";
  WindowDcRelease(0);
  // Pairs with the hand-over above and lets the capture go; the pointer is not used after this.
  DisplayGdiHandover(0);
  GdiSurfaceStateReset();
}

TEST(GdiSurface, WindowedPresentationThroughTheDib) {
  composeworld::World w(64, 48, Rgb32, 0);
  ASSERT_TRUE(w.ok);
  // Must be set before the mode, because the mode set then makes a single page and no flip chain.
  DisplayStateForTest().windowedMode = 1;
  ASSERT_EQ(DisplaySetMode(64, 48, 32), 1);
  EXPECT_EQ(RendererView().pageCount, 1);
  GdiSurfaceInit();
  ASSERT_EQ(FrameWindowed(), 1);
  ASSERT_NE(ScreenView().frameBuffer, nullptr);
  // In a window the composer draws straight into the DIB, which stays in place without any
  // locking.
  EXPECT_EQ(ScreenView().frameBuffer, GdiSurfaceView().dib);

  composeworld::Rng rng{3};
  std::vector<uint8_t> background(w.row * 48);
  for (uint8_t& b : background) b = uint8_t(rng.Next());
  // Zeroes the unused byte of each pixel, which carries no colour.
  for (size_t i = 3; i < background.size(); i += 4) background[i] = 0;
  w.SetBackground(background);
  SpriteSet* set = w.MakeSet(20, 1, rng);
  SpriteObject* o = SpriteObjectAt(10);
  SpriteObjectSetSprite(set, o);
  SpriteObjectSetFrame(o, 0);
  SpriteObjectPlace(o, 30, 20, 2);
  FramePresent();
  EXPECT_EQ(w.device->ShownRgb(), Rgb32ToRgb(w.Reference(background))) << "first frame: full copy";
  EXPECT_EQ(w.device->FlipCount(), 0u) << "no flip chain";

  // Later frames repair and show only the changed areas.
  RendererStateForTest().fullRedrawCount = 0;
  // With no full redraw pending, the picture is right only if both the old place at (30, 20) and
  // the new one at (10, 8) are repaired and shown.
  SpriteObjectPlace(o, 10, 8, 2);
  FramePresent();
  EXPECT_EQ(w.device->ShownRgb(), Rgb32ToRgb(w.Reference(background))) << "moved";
  SpriteObjectHide(o);
  FramePresent();
  EXPECT_EQ(w.device->ShownRgb(), Rgb32ToRgb(background)) << "hidden";

  // GdiBlitRect of the top row shows only the top row.
  GdiDc* dc = WindowDcAcquire(0);
  std::fill(dc->rgb.begin(), dc->rgb.end(), uint8_t(1));
  // Equal bytes everywhere give the same grey whatever the channel order.
  std::memset(GdiSurfaceView().dib, 0x40, size_t(ScreenView().frameBytes));
  // The corners are inclusive: column 63 is still painted, and row 1 keeps the filler.
  GdiBlitRect(0, 0, 63, 0);
  EXPECT_EQ(dc->rgb[0], 0x40);
  EXPECT_EQ(dc->rgb[63 * 3 + 2], 0x40);
  EXPECT_EQ(dc->rgb[64 * 3], 1) << "row 1 untouched";
  WindowDcRelease(0);

  GdiSurfaceStateReset();
  // The windowed setting belongs to the composer and would otherwise carry over into later tests.
  ComposerSetWindowed(0);
}

TEST(GdiSurface, BmpIntoABitmap) {
  // The loader picks colours through the colour cube, which this set-up builds; without a cube it
  // returns null, as checked at the end.
  testworld::SetUp(800, 600, Indexed8, testworld::DistinctPalette());
  GdiSurfaceStateReset();
  const std::string path = testworld::TempPath("gdi_2x2.bmp");
  std::vector<uint8_t> pixels = {12, 13, 14, 15};
  IndexedImage image{2, 2, 4, pixels.data()};
  std::vector<uint8_t> palette(768);
  // Six-bit components from 0 to 63, the range BmpSave8 is given here. They come back from the
  // file times 4, so red 12 reads as 48 and blue 63 as 252.
  for (int i = 0; i < 256; ++i) palette[size_t(i * 3)] = uint8_t(i % 64), palette[size_t(i * 3 + 2)] = 63;
  ASSERT_EQ(BmpSave8(&image, palette.data(), path.c_str()), 1);

  GdiDc dc;
  GdiBitmap* b = BmpLoadToDib(&dc, path.c_str(), 2, 2);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->rgb[0], 12 * 4) << "top-left is the image's index 12";
  EXPECT_EQ(b->rgb[2], 252);
  // Byte 9 is the red of the fourth pixel, bottom right. Together with the first pixel it shows
  // that the rows are not upside down.
  EXPECT_EQ(b->rgb[9], 15 * 4);
  EXPECT_NE(ScreenView().gdiPalette, nullptr) << "made when missing";
  // The caller owns the bitmap it gets back and has to delete it.
  delete b;

  // Resampled: every pixel a colour of the file's table picked through the cube.
  b = BmpLoadToDib(&dc, path.c_str(), 5, 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 5);
  EXPECT_EQ(b->rgb.size(), 5u * 3u * 3u);
  // Works out the expected colour by hand: 48 and 252 become the five-bit values 6 and 31, the
  // cube turns these into a palette index, and the file's colour at that index is scaled by 4.
  const uint8_t expected = ColourCubeLookup555(12 * 4 >> 3, 0, 252 >> 3);
  EXPECT_EQ(b->rgb[0], uint8_t(palette[expected * 3] * 4)) << "(0, 0) is the file's (0, 0)";
  delete b;

  EXPECT_EQ(BmpLoadToDib(&dc, testworld::TempPath("gdi_missing.bmp").c_str(), 2, 2), nullptr);
  std::vector<uint8_t> bad(1100, 0);
  // A minimal header: the signature, a size of 2 x 2 and 8 bits a pixel, with the pixel offset set
  // to 0xFFFF, or 65535, in a file of 1100 bytes. The loader must check the offset before it reads
  // from there.
  bad[0] = 'B', bad[1] = 'M', bad[18] = 2, bad[22] = 2, bad[28] = 8, bad[10] = 0xFF, bad[11] = 0xFF;
  testworld::WriteFile(path, bad);
  EXPECT_EQ(BmpLoadToDib(&dc, path.c_str(), 2, 2), nullptr) << "pixel offset past the end";
  PaletteStateReset();
  EXPECT_EQ(BmpLoadToDib(&dc, path.c_str(), 2, 2), nullptr) << "no colour cube";
  GdiSurfaceStateReset();
  testworld::ResetAll();
}
