// The memory display device: the flip chain, its failures, the palette and
// the picture handed to dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/headless/headless_display.h"

namespace {

// Opens a device, sets a mode and builds the flip chain for a test. The constructor uses EXPECT
// because gtest's ASSERT macros return from the function, which a constructor does not allow;
// after a failed step the test therefore runs on.
struct Ready {
  HeadlessDisplay display;
  Ready(int width, int height, int bits, int backBuffers, int padding = 0) {
    display.Config().pitchPadding = padding;
    EXPECT_EQ(display.Open(), 1);
    EXPECT_EQ(display.SetMode(width, height, bits), 1);
    EXPECT_EQ(display.CreateFlipChain(backBuffers, 1), 1);
  }
  // Fills the back page with one byte value and flips it into view.
  void DrawAndFlip(uint8_t value) {
    DisplayLockInfo lock;
    // A failed ASSERT leaves this helper but not the calling test.
    ASSERT_EQ(display.Lock(&lock), 1);
    // The fill covers the whole pitch, padding included. In a 16-bit mode the value lands in both
    // bytes of a pixel, so 0x55 gives 0x5555.
    for (int y = 0; y < lock.height; ++y) std::memset(lock.pixels + y * lock.pitch, value, size_t(lock.pitch));
    ASSERT_EQ(display.Unlock(), 1);
    ASSERT_EQ(display.Flip(), 1);
  }
  // Samples one byte of the back page without flipping, so the next DrawAndFlip gets the same
  // page. One byte is enough because DrawAndFlip fills a page with a single value. The page needs
  // at least four rows.
  uint8_t BackByte() {
    DisplayLockInfo lock;
    EXPECT_EQ(display.Lock(&lock), 1);
    uint8_t v = lock.pixels[lock.pitch * 3 + 5];
    display.Unlock();
    return v;
  }
};

// The context must point to a vector of modes, since the cast is unchecked.
int CollectModes(const DisplayModeDesc& mode, void* context) {
  static_cast<std::vector<DisplayModeDesc>*>(context)->push_back(mode);
  return 1;
}

}  // namespace

TEST(DisplayHeadless, PagesKeepTheirPixelsAcrossFlips) {
  // The renderer repairs only what it drew on a page PageCount frames ago,
  // so every page must come back to the lock exactly as it was left.
  for (int backBuffers : {1, 2}) {
    SCOPED_TRACE(backBuffers);
    Ready r(640, 480, 16, backBuffers);
    const int pages = backBuffers + 1;
    ASSERT_EQ(r.display.PageCount(), pages);
    // The first round sees each page new, the second sees what the first left. With two back
    // buffers there are three pages, so frame 3 must find the value 10 that frame 0 drew.
    for (int frame = 0; frame < 2 * pages; ++frame) {
      if (frame >= pages) EXPECT_EQ(r.BackByte(), uint8_t(10 + frame - pages)) << "frame " << frame;
      else EXPECT_EQ(r.BackByte(), 0) << "a new chain starts cleared";
      r.DrawAndFlip(uint8_t(10 + frame));
      EXPECT_EQ(r.display.VisiblePage()[100], uint8_t(10 + frame));
    }
    EXPECT_EQ(r.display.FlipCount(), uint64_t(2 * pages));
  }
}

TEST(DisplayHeadless, LockReportsThePaddedPitchAndRefusesASecondLock) {
  Ready r(800, 600, 24, 1, 64);
  DisplayLockInfo lock;
  ASSERT_EQ(r.display.Lock(&lock), 1);
  // 800 pixels of 3 bytes plus 64 bytes of padding give 2464.
  EXPECT_EQ(lock.pitch, 800 * 3 + 64);
  EXPECT_EQ(lock.width, 800);
  EXPECT_EQ(lock.height, 600);
  DisplayLockInfo again;
  EXPECT_EQ(r.display.Lock(&again), 0);
  EXPECT_EQ(r.display.Flip(), 0) << "no flip while the page is locked";
  EXPECT_EQ(r.display.Unlock(), 1);
  EXPECT_EQ(r.display.Unlock(), 0);
}

TEST(DisplayHeadless, ModeListAndPixelFormats) {
  HeadlessDisplay display;
  display.Config().modes = {DisplayModeMake(640, 400, 8), DisplayModeMake(640, 480, 16),
                            DisplayModeMake(800, 600, 15), DisplayModeMake(1024, 768, 32)};
  std::vector<DisplayModeDesc> seen;
  // The start-up lists the modes before the window and the device exist.
  ASSERT_EQ(display.EnumerateModes(CollectModes, &seen), 1);
  ASSERT_EQ(seen.size(), 4u);
  ASSERT_EQ(display.Open(), 1);
  EXPECT_EQ(DisplayModeDepth(seen[1]), 16);
  // A 15-bit mode still takes 16 bits of storage per pixel, so bitCount alone cannot tell 5:5:5
  // from 5:6:5; the depth can.
  EXPECT_EQ(seen[2].bitCount, 16u);
  EXPECT_EQ(DisplayModeDepth(seen[2]), 15);

  // A 16-bit request where only 5:5:5 exists gets 5:5:5; 15 needs 5:5:5.
  ASSERT_EQ(display.SetMode(800, 600, 16), 1);
  DisplayModeDesc format;
  ASSERT_EQ(display.GetPixelFormat(&format), 1);
  // Five green bits; a 5:6:5 page would have 0x7E0.
  EXPECT_EQ(format.greenMask, 0x3E0u);
  EXPECT_EQ(display.SetMode(640, 480, 15), 0);
  EXPECT_EQ(display.SetMode(1024, 768, 24), 0) << "unlisted";
  ASSERT_EQ(display.SetMode(1024, 768, 32), 1);
  ASSERT_EQ(display.GetPixelFormat(&format), 1);
  EXPECT_EQ(format.bitCount, 32u);
  EXPECT_EQ(format.redMask, 0xFF0000u);
  EXPECT_EQ(display.IsPaletteScreen(), 0);
  ASSERT_EQ(display.SetMode(640, 400, 8), 1);
  EXPECT_EQ(display.IsPaletteScreen(), 1);
}

TEST(DisplayHeadless, InjectedFailures) {
  HeadlessDisplay display;
  // A count of 1 refuses one call and is then used up, so the second Open succeeds. The value -1
  // below is still refusing on the second call.
  display.Config().failOpen = 1;
  EXPECT_EQ(display.Open(), 0);
  ASSERT_EQ(display.Open(), 1);

  display.Config().failExclusive = -1;
  EXPECT_EQ(display.SetExclusive(), 0);
  EXPECT_EQ(display.SetExclusive(), 0);

  // One bit per depth, so 32 and 15 are refused while 24 passes. The constant is widened to 64
  // bits because bit 32 does not fit a 32-bit shift.
  display.Config().failModeDepths = (uint64_t(1) << 32) | (uint64_t(1) << 15);
  EXPECT_EQ(display.SetMode(800, 600, 32), 0);
  EXPECT_EQ(display.SetMode(800, 600, 15), 0);
  EXPECT_EQ(display.SetMode(800, 600, 24), 1);

  // The caller's fallbacks: two back buffers, then one, then system memory.
  display.Config().maxBackBuffers = 1;
  display.Config().refuseVideoMemory = 1;
  // Two back buffers exceed the limit of 1. One back buffer is still refused while the second
  // argument asks for video memory, and passes once that argument is 0.
  EXPECT_EQ(display.CreateFlipChain(2, 1), 0);
  EXPECT_EQ(display.CreateFlipChain(1, 1), 0);
  EXPECT_EQ(display.CreateFlipChain(1, 0), 1);
  display.Config().failFlipChain = 1;
  EXPECT_EQ(display.CreateFlipChain(1, 0), 0);
  // One back buffer plus the visible page, from the chain made before the refusal.
  EXPECT_EQ(display.PageCount(), 2) << "a refused chain leaves the old one";
  EXPECT_EQ(display.CreateFlipChain(1, 0), 1);

  // Two locks fail and the third succeeds.
  display.Config().failLock = 2;
  DisplayLockInfo lock;
  EXPECT_EQ(display.Lock(&lock), 0);
  EXPECT_EQ(display.Lock(&lock), 0);
  EXPECT_EQ(display.Lock(&lock), 1);
  EXPECT_EQ(display.Unlock(), 1);
}

TEST(DisplayHeadless, LostSurfacesRefuseLocksUntilRestoredAndLoseTheirPictures) {
  Ready r(640, 480, 8, 1);
  // With two pages, the second flip leaves 9 in view and 7 on the back page. That is why the check
  // after the restore looks for 7 to be gone.
  r.DrawAndFlip(7);
  r.DrawAndFlip(9);
  r.display.LoseSurfaces();
  EXPECT_EQ(r.display.IsLost(), 1);
  DisplayLockInfo lock;
  EXPECT_EQ(r.display.Lock(&lock), 0);
  EXPECT_EQ(r.display.Flip(), 0);
  ASSERT_EQ(r.display.Restore(), 1);
  EXPECT_EQ(r.display.IsLost(), 0);
  const uint8_t back = r.BackByte();
  EXPECT_NE(back, 7);
  EXPECT_NE(back, 0) << "restored memory is not a clean picture either";
}

TEST(DisplayHeadless, PaletteRangesAndTheSystemColours) {
  Ready r(640, 480, 8, 1);
  DisplayPaletteEntry system[256];
  r.display.GetSystemPalette(system);
  EXPECT_EQ(system[0].red, 0);
  EXPECT_EQ(system[255].red, 255);
  EXPECT_EQ(system[255].blue, 255);
  EXPECT_EQ(system[249].red, 255);
  EXPECT_EQ(system[249].green, 0);

  DisplayPaletteEntry one{1, 2, 3, 4};
  EXPECT_EQ(r.display.SetPaletteEntries(10, 1, &one), 0) << "no palette yet";
  ASSERT_EQ(r.display.CreatePalette(system), 1);
  std::vector<DisplayPaletteEntry> ramp(236);
  // Entry i lands at index 10 + i, so the 236 entries fill 10 to 245 and leave 9 and 246 as they
  // were.
  for (int i = 0; i < 236; ++i) ramp[size_t(i)] = DisplayPaletteEntry{uint8_t(i), uint8_t(255 - i), 7, 0x40};
  EXPECT_EQ(r.display.SetPaletteEntries(10, 236, ramp.data()), 1);
  // 250 + 7 would end past the 256 entries, so the call is refused. Index 255 with a count of 1 is
  // the last range that fits.
  EXPECT_EQ(r.display.SetPaletteEntries(250, 7, ramp.data()), 0);
  EXPECT_EQ(r.display.SetPaletteEntries(-1, 2, ramp.data()), 0);
  EXPECT_EQ(r.display.SetPaletteEntries(255, 1, &one), 1);
  DisplayPaletteEntry back[256];
  ASSERT_EQ(r.display.GetPaletteEntries(0, 256, back), 1);
  EXPECT_EQ(back[9].red, system[9].red);
  EXPECT_EQ(back[10].green, 255);
  EXPECT_EQ(back[245].red, 235);
  EXPECT_EQ(back[245].flags, 0x40);
  EXPECT_EQ(back[246].red, system[246].red);
  EXPECT_EQ(back[255].flags, 4);

  // Pages are seen through the palette once it is attached.
  r.DrawAndFlip(42);
  EXPECT_EQ(r.display.VisibleXrgb()[0], 0xFF000000u) << "unattached: the system black";
  ASSERT_EQ(r.display.AttachPalette(), 1);
  // Index 42 holds ramp entry 32, which is red 32, green 255 - 32 = 223 and blue 7.
  EXPECT_EQ(r.display.VisibleXrgb()[0], 0xFF000000u | (32u << 16) | (223u << 8) | 7u);
  DisplayPaletteEntry red{200, 0, 0, 0};
  ASSERT_EQ(r.display.SetPaletteEntries(42, 1, &red), 1);
  // No flip comes between the palette change and this check; the pixel is still index 42, and 200
  // is 0xC8.
  EXPECT_EQ(r.display.VisibleXrgb()[0], 0xFFC80000u) << "an attached palette changes at once";
}

// Two pages take turns here. The three dots go on the first page and are shown, then the 0x55 fill
// is shown on the second. The white pixel goes on the first page again but stays unseen until the
// later flip.
TEST(DisplayHeadless, TheDialogGetsTheLastPresentedFrame) {
  Ready r(640, 480, 16, 1);
  std::vector<uint8_t> rgb(640 * 480 * 3);
  EXPECT_EQ(r.display.CaptureRgb(rgb.data(), 640, 480, 640 * 3), 0) << "nothing presented yet";

  DisplayLockInfo lock;
  ASSERT_EQ(r.display.Lock(&lock), 1);
  // The lambda holds lock by reference, so after the second Lock it writes through the new pointer
  // and pitch.
  auto put = [&](int x, int y, uint16_t v) { std::memcpy(lock.pixels + y * lock.pitch + 2 * x, &v, 2); };
  put(0, 0, 0xF800);    // red
  put(639, 479, 0x07E0);  // green
  put(5, 1, 0x001F);    // blue
  r.display.Unlock();
  r.display.Flip();
  r.DrawAndFlip(0x55) ;  // drawn and shown on the other page
  // Draw on the back page without showing it: the capture must not see it.
  ASSERT_EQ(r.display.Lock(&lock), 1);
  put(0, 0, 0xFFFF);
  r.display.Unlock();

  ASSERT_EQ(r.display.HandOverToDialog(), 1);
  EXPECT_EQ(r.display.IsHandedOver(), 1);
  ASSERT_EQ(r.display.CaptureRgb(rgb.data(), 640, 480, 640 * 3), 1);
  // Repeating the top bits widens 10 to 82 (0x52), 42 to 170 (0xAA) and 21 to 173 (0xAD).
  EXPECT_EQ(rgb[0], 0x52);  // 0x5555 in 5:6:5 is (10, 42, 21)
  EXPECT_EQ(rgb[1], 0xAA);
  EXPECT_EQ(rgb[2], 0xAD);
  EXPECT_EQ(r.display.CaptureRgb(rgb.data(), 800, 600, 800 * 3), 0) << "wrong size";
  // A row of 640 pixels needs 1920 bytes.
  EXPECT_EQ(r.display.CaptureRgb(rgb.data(), 640, 480, 100), 0) << "pitch too small";

  ASSERT_EQ(r.display.ShowRgb(rgb.data(), 640, 480, 640 * 3), 1);
  EXPECT_EQ(r.display.ShownRgb()[1], 0xAA);
  ASSERT_EQ(r.display.Flip(), 1);  // the page that was drawn but not shown
  EXPECT_EQ(r.display.IsHandedOver(), 0) << "a flip takes the screen back";
  // The same call succeeded during the hand-over; after the flip it is refused.
  EXPECT_EQ(r.display.ShowRgb(rgb.data(), 640, 480, 640 * 3), 0);
  ASSERT_EQ(r.display.CaptureRgb(rgb.data(), 640, 480, 640 * 3), 1);
  // White has replaced the red dot at the origin, while the blue and green dots from the first
  // drawing are still on this page.
  EXPECT_EQ(rgb[0], 0xFF);
  // Blue byte of the pixel at x 5, y 1.
  EXPECT_EQ(rgb[3 * (5 + 640) + 2], 0xFF);
  EXPECT_EQ(rgb[3 * (639 + 479 * 640) + 1], 0xFF);
  EXPECT_EQ(rgb[3 * (639 + 479 * 640) + 0], 0x00);
}

TEST(DisplayHeadless, CloseReleasesEverythingAndCanRunTwice) {
  Ready r(800, 600, 8, 1);
  DisplayPaletteEntry p[256] = {};
  // The palette is created first, so that HasPalette answering 0 afterwards shows that Close
  // released it.
  ASSERT_EQ(r.display.CreatePalette(p), 1);
  r.display.Close();
  EXPECT_EQ(r.display.PageCount(), 0);
  EXPECT_EQ(r.display.HasPalette(), 0);
  EXPECT_EQ(r.display.ModeSet(), 0);
  // Nothing is left to release by now, and a lock must still be refused afterwards.
  r.display.Close();
  DisplayLockInfo lock;
  EXPECT_EQ(r.display.Lock(&lock), 0);
}
