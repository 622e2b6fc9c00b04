// The full-screen display on the headless device: mode listing, the mode
// choice against tables of available modes, the mode set with its
// fall-backs, the 8-bit palette, the frame bracket and the GDI hand-over.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/frame_present.h"
#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/screen_testing.h"
#include "platform/headless/headless_display.h"
#include "tests/display/compose_world.h"
#include "tests/display/display_world.h"
#include "display/display_testing.h"
#include "display/palette_testing.h"
#include "display/renderer_testing.h"

namespace {

// A headless device with the given modes installed, every display module
// reset and the screen descriptor set up as the start-up does it.
struct Rig {
  // The display keeps a pointer to this member, so it has to stay alive until the destructor has
  // uninstalled it.
  HeadlessDisplay device;
  explicit Rig(std::vector<DisplayModeDesc> modes = HeadlessDisplay::AllModes()) {
    testworld::ResetAll();
    DisplayStateReset();
    device.Config().modes = std::move(modes);
    DisplayDeviceInstall(&device);
  }
  // The order matters: DisplayShutdown needs the device still installed to close it, and the
  // pointer is cleared before the member itself goes away.
  ~Rig() {
    DisplayShutdown();
    DisplayStateReset();
    DisplayDeviceInstall(nullptr);
    testworld::ResetAll();
  }
  // ScreenSetUp comes first because the mode set works on the descriptor and corrects it after a
  // fall-back. If DisplayInit fails no mode is tried, and the && turns the result into 0 or 1,
  // which the tests compare against.
  int Up(int32_t width, int32_t height, PixelFormat format, int bits) {
    ScreenSetUp(width, height, format);
    return DisplayInit() && DisplaySetMode(width, height, bits);
  }
};

// Flags from a compact description: "0:8,1:16" = 640 x 480 at 8 bits and
// 800 x 600 at 16 bits. "*" is every mode.
void SetFlags(const std::string& modes) {
  DisplayState& st = DisplayStateForTest();
  // Cleared first so that no flag of an earlier case survives; an empty string therefore leaves a
  // table without a single mode.
  std::memset(st.modeFlags, 0, sizeof st.modeFlags);
  if (modes == "*") {
    for (auto& row : st.modeFlags)
      for (uint32_t& f : row) f = 1;
    return;
  }
  // For "1:16,0:8" the first pass reads r = 1 and takes two characters after the colon, giving 16.
  // In the last entry comma is npos, so the length becomes huge and substr takes the rest of the
  // string.
  size_t at = 0;
  while (at < modes.size()) {
    const int r = modes[at] - '0';
    const size_t colon = modes.find(':', at), comma = modes.find(',', at);
    const int bits = std::stoi(modes.substr(colon + 1, comma - colon - 1));
    // The scan has no upper bound: the number must be one of 8, 15, 16, 24 or 32.
    int d = 0;
    while (DisplayDepthBits(d) != bits) ++d;
    st.modeFlags[r][d] = 1;
    at = comma == std::string::npos ? modes.size() : comma + 1;
  }
}

}  // namespace

TEST(Display, ModeListMarksWidthAndDepth) {
  // Three of the five modes land in the table, at (0, 0), (0, 2) and (1, 1). 1280 x 1024 has no
  // resolution column and 12 bits has no depth column, so neither leaves a mark.
  Rig rig({DisplayModeMake(640, 400, 8), DisplayModeMake(640, 480, 16), DisplayModeMake(800, 600, 15),
           DisplayModeMake(1280, 1024, 32), DisplayModeMake(1024, 768, 12)});
  // Listed before the device is opened, as the start-up does.
  ASSERT_EQ(DisplayModesEnumerate(), 1);
  EXPECT_EQ(rig.device.IsOpen(), 0);
  int marked = 0;
  for (int r = 0; r < 3; ++r)
    for (int d = 0; d < 5; ++d) marked += DisplayModeAvailable(r, d);
  EXPECT_EQ(marked, 3);
  EXPECT_EQ(DisplayModeAvailable(0, 0), 1) << "640 x 400 marks the 640 column";
  EXPECT_EQ(DisplayModeAvailable(0, 2), 1) << "5:6:5";
  EXPECT_EQ(DisplayModeAvailable(1, 1), 1) << "16 bits with 5:5:5 masks is 15";
  EXPECT_EQ(ColourMaskBitCount(0xF800), 5);
  EXPECT_EQ(ColourMaskBitCount(0xFF0000), 8);

  // Without a device the listing fails, yet the marks from the first listing must not remain, or a
  // later mode choice would pick modes nobody offers.
  DisplayDeviceInstall(nullptr);
  EXPECT_EQ(DisplayModesEnumerate(), 0);
  EXPECT_EQ(DisplayModeAvailable(0, 0), 0) << "the flags are cleared first";
}

TEST(Display, ModeChoiceAgainstAvailableModes) {
  // Resolution and depth indices; depth index 0 = 8, 1 = 15, 2 = 16, 3 = 24, 4 = 32 bits.
  struct Case {
    const char* modes;
    // The indices passed in. The functions take them by pointer and overwrite them, and wantR and
    // wantD are compared even when the result is 0.
    int32_t r, d;
    int result;
    int32_t wantR, wantD;
  };
  // In the swap cases 15 and 16 bits are partners, as are 24 and 32. With "0:16,0:15,2:8" a
  // request for 800 x 600 at 16 bits steps down to 640 and ends at 15 bits, (0, 1), although 16
  // bits is flagged there too.
  const Case validate[] = {
      {"1:16,0:8", 2, 2, 1, 1, 2},   // 1024 x 768 missing: down to 800 x 600
      {"1:32", 1, 3, 1, 1, 4},        // 24 bits where only 32 exist
      {"*", 7, 9, 1, 2, 4},           // indices clamped
      {"*", -1, -1, 1, 2, 4},         // negative reads as large
      {"", 1, 2, 0, 0, 0},            // nothing at all
      {"*", 1, 2, 1, 1, 2},           // available: stands
      {"1:8,2:32", 0, 2, 1, 1, 0},    // no 640: first available
      {"0:16,0:15,2:8", 1, 2, 1, 0, 1},  // no 800: the swap applies untested
      {"1:16,1:15", 2, 2, 1, 1, 1},   // the same one step down
      {"0:24,0:32", 0, 1, 1, 0, 4},   // nothing near 15 bits: 8, 16, 15, 32, 24 order
  };
  for (const Case& c : validate) {
    SetFlags(c.modes);
    // Fresh copies, since the call changes them and the failure messages still need the original
    // request.
    int32_t r = c.r, d = c.d;
    EXPECT_EQ(DisplayModeValidate(&r, &d), c.result) << c.modes << " " << c.r << "," << c.d;
    EXPECT_EQ(r, c.wantR) << c.modes << " " << c.r << "," << c.d;
    EXPECT_EQ(d, c.wantD) << c.modes << " " << c.r << "," << c.d;
  }

  // The resolution is kept as long as it has some depth to offer: first the partner depth, then
  // the general preference order. Only with nothing at r, or r out of range, does the choice move
  // to another resolution, as in "2:24" asked for (0, 0), which gives (2, 3).
  const Case fix[] = {
      {"0:15", 0, 2, 1, 0, 1}, {"0:16", 0, 1, 1, 0, 2}, {"0:24", 0, 4, 1, 0, 3}, {"0:32", 0, 3, 1, 0, 4},
      {"0:16,0:8", 0, 3, 1, 0, 0},   // no swap partner: 8 first
      {"2:24", 0, 0, 1, 2, 3},        // nothing at r: first available
      {"1:8", 5, 0, 1, 1, 0},         // r outside: first available
      {"", 0, 0, 0, 0, 0},
  };
  for (const Case& c : fix) {
    SetFlags(c.modes);
    int32_t r = c.r, d = c.d;
    EXPECT_EQ(DisplayModeFixDepth(&r, &d), c.result) << c.modes;
    EXPECT_EQ(r, c.wantR) << c.modes;
    EXPECT_EQ(d, c.wantD) << c.modes;
  }

  // Preference: 8 bits over every resolution first, then 16, 15, 32, 24.
  const Case first[] = {{"2:8,0:16", 0, 0, 1, 2, 0}, {"2:16,0:15", 0, 0, 1, 2, 2}, {"1:24,2:32", 0, 0, 1, 2, 4}};
  // Depth outranks resolution: "2:16,0:15" gives 1024 x 768 at 16 bits even though a smaller
  // resolution is available at 15.
  for (const Case& c : first) {
    SetFlags(c.modes);
    // No valid index is -7, so a result that was never written cannot pass for a right one.
    int32_t r = -7, d = -7;
    EXPECT_EQ(DisplayModeFirstAvailable(&r, &d), 1) << c.modes;
    EXPECT_EQ(r, c.wantR) << c.modes;
    EXPECT_EQ(d, c.wantD) << c.modes;
  }
  // Here the empty table leaves the outputs as they were, unlike DisplayModeValidate and
  // DisplayModeFixDepth, whose cases expect 0, 0 on failure.
  SetFlags("");
  int32_t r = -7, d = -7;
  EXPECT_EQ(DisplayModeFirstAvailable(&r, &d), 0);
  EXPECT_EQ(r, -7) << "outputs left alone";
  EXPECT_EQ(d, -7);
}

TEST(Display, DepthForQuality) {
  struct Case {
    const char* modes;
    int32_t r, q;
    int result;
    int32_t wantD;
  };
  // Quality 0 accepts 8 bits alone, 1 takes 16 before 15, and 2 takes 32 before 24. Both inputs
  // are clamped, so (7, 9) with "2:24" reads as 1024 x 768 at the highest quality and yields depth
  // index 3. The resolution is never changed: "1:32" asked for at 640 fails.
  const Case cases[] = {
      {"0:15", 0, 1, 1, 1}, {"0:8", 0, 1, 0, 0},  {"0:16,0:15", 0, 1, 1, 2}, {"0:8", 0, 0, 1, 0},
      {"0:16", 0, 0, 0, 0}, {"2:24", 7, 9, 1, 3}, {"2:24,2:32", 2, 2, 1, 4}, {"1:32", 0, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SetFlags(c.modes);
    // Starts at -1 to show that a failing call still writes its output, which is then 0.
    int32_t d = -1;
    EXPECT_EQ(DisplayModeDepthForQuality(c.r, c.q, &d), c.result) << c.modes << " q" << c.q;
    EXPECT_EQ(d, c.wantD) << c.modes << " q" << c.q;
  }
}

TEST(Display, SetModeFallsBackAndFillsTheScreen) {
  {
    SCOPED_TRACE("32 bits missing: 24");
    Rig rig({DisplayModeMake(800, 600, 24)});
    ASSERT_EQ(rig.Up(800, 600, Rgb32, 32), 1);
    // The descriptor was set up as Rgb32, so these values show that the fall-back rewrites format,
    // pixel size and masks to match the mode really set. Drawing code relies on them.
    EXPECT_EQ(ScreenView().pixelFormat, Rgb24);
    EXPECT_EQ(ScreenView().bytesPerPixel, 3);
    EXPECT_EQ(ScreenView().redMask, 0xFF0000u);
    // Three pages are the visible one plus two back buffers.
    EXPECT_EQ(RendererView().pageCount, 3) << "two back buffers asked for";
    EXPECT_EQ(rig.device.PageCount(), 3);
  }
  {
    SCOPED_TRACE("24 bits refused: 32");
    Rig rig;
    // The bit number is the colour depth, so this refuses 24-bit modes although the full mode list
    // offers them. The fall-back has to react to the failed set, not just to the list.
    rig.device.Config().failModeDepths = 1ull << 24;
    ASSERT_EQ(rig.Up(1024, 768, Rgb24, 24), 1);
    EXPECT_EQ(ScreenView().pixelFormat, Rgb32);
    EXPECT_EQ(ScreenView().width, 1024);
  }
  {
    SCOPED_TRACE("16 bits on 5:5:5 hardware");
    Rig rig({DisplayModeMake(640, 480, 15)});
    ASSERT_EQ(rig.Up(640, 480, Rgb565, 16), 1);
    EXPECT_EQ(ScreenView().pixelFormat, Rgb555);
    EXPECT_EQ(ScreenView().greenBits, 5);
    EXPECT_EQ(ScreenView().greenShift, 5);
    EXPECT_DOUBLE_EQ(ScreenView().artScale, 0.8) << "the art scale stays";
  }
  {
    SCOPED_TRACE("flip chain: one back buffer, then system memory");
    Rig rig;
    // Two obstacles at once: the chain with two back buffers is refused, and so is video memory.
    // The mode set must get past both, ending with the visible page and one back buffer.
    rig.device.Config().maxBackBuffers = 1;
    rig.device.Config().refuseVideoMemory = 1;
    ASSERT_EQ(rig.Up(800, 600, Rgb565, 16), 1);
    EXPECT_EQ(RendererView().pageCount, 2);
    // The lowered number is stored as the request itself, not only used for this one chain.
    EXPECT_EQ(DisplayView().backBufferRequest, 1);
    EXPECT_EQ(rig.device.PageCount(), 2);
  }
  {
    SCOPED_TRACE("nothing works");
    Rig rig;
    rig.device.Config().failFlipChain = -1;
    // DisplayInit succeeds within Up and the mode set fails. That leaves the display initialised,
    // which is why DisplaySetMode alone can be tried again below.
    EXPECT_EQ(rig.Up(800, 600, Rgb565, 16), 0);
    EXPECT_EQ(DisplayBeginFrame(), 0);
    rig.device.Config().failFlipChain = 0;
    // Refusing both partners closes the way from 32 to 24 bits, while 16 and 8 bits still work.
    rig.device.Config().failModeDepths = (1ull << 24) | (1ull << 32);
    EXPECT_EQ(DisplaySetMode(800, 600, 16), 1);
    EXPECT_EQ(DisplaySetMode(800, 600, 32), 0) << "neither 32 nor 24";
    EXPECT_EQ(DisplaySetMode(800, 600, 8), 1);
    rig.device.Config().failModeDepths = 1ull << 8;
    EXPECT_EQ(DisplaySetMode(640, 480, 8), 0) << "8 bits has no second try";
  }
  {
    SCOPED_TRACE("no exclusive ownership");
    Rig rig;
    rig.device.Config().failExclusive = -1;
    EXPECT_EQ(DisplayInit(), 0);
    // With shared windowed use the start-up gets by without exclusive ownership, so the same
    // refusal no longer stops it.
    DisplayStateForTest().windowedShared = 1;
    EXPECT_EQ(DisplayInit(), 1);
  }
}

TEST(Display, SetModeForFormatRefusesUnknownFormats) {
  Rig rig({DisplayModeMake(640, 480, 16)});
  ScreenSetUp(640, 480, Rgb555);
  ScreenDescriptor& s = ScreenStateForTest();
  // DisplaySetModeForFormat has no parameters: size and depth come from the screen descriptor,
  // which is why the test edits the descriptor between calls.
  ASSERT_EQ(DisplayInit(), 1);
  ASSERT_EQ(DisplaySetModeForFormat(), 1) << "15 bits falls back to 16";
  EXPECT_EQ(ScreenView().pixelFormat, Rgb565);
  s.pixelFormat = PixelFormat(5);
  EXPECT_EQ(DisplaySetModeForFormat(), 0);
  // A known format this time, but the device's one mode has 16 bits, so neither 32 nor its partner
  // 24 can be set.
  s.pixelFormat = Rgb32;
  EXPECT_EQ(DisplaySetModeForFormat(), 0);
}

TEST(Display, EightBitRampsAndTheUpload) {
  Rig rig;
  ASSERT_EQ(rig.Up(640, 480, Indexed8, 8), 1);
  ASSERT_EQ(rig.device.HasPalette(), 1);
  EXPECT_EQ(rig.device.PaletteAttached(), 1);
  EXPECT_EQ(ScreenView().pixelFormat, Indexed8);
  EXPECT_EQ(ScreenView().bytesPerPixel, 1);
  DisplayPaletteEntry system[256], shown[256];
  DisplaySystemPalette(system);
  ASSERT_EQ(rig.device.GetPaletteEntries(0, 256, shown), 1);
  // The fourth member is left out of the comparison, as only the colour counts here.
  auto same = [](const DisplayPaletteEntry& a, const DisplayPaletteEntry& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
  };
  for (int i : {0, 9, 202, 245, 246, 255}) EXPECT_TRUE(same(shown[i], system[i])) << i;
  // The checks fit three ramps of 64 steps from entry 10 on: red in 10 to 73, green in 74 to 137,
  // blue in 138 to 201. Entry 75 is thus green step 1, and 202 is the first entry after the ramps
  // to show the system colour.
  const DisplayPaletteEntry red{255, 0, 0, 0}, green1{0, 4, 0, 0}, blue63{0, 0, 255, 0}, black{0, 0, 0, 0};
  EXPECT_TRUE(same(shown[73], red));
  EXPECT_TRUE(same(shown[10], black));
  EXPECT_TRUE(same(shown[75], green1)) << "1 x 255 / 63 = 4";
  EXPECT_TRUE(same(shown[201], blue63));

  // The upload with a clear shows a black page and touches only 10..245.
  uint8_t* pal = PaletteStateForTest().gamePalette;
  // Neighbouring bytes differ, so a shifted entry or swapped channels would be noticed: entry 10
  // becomes 211, 218, 225.
  for (int i = 0; i < 768; ++i) pal[i] = uint8_t(i * 7 + 1);
  DisplayUploadPalette(1);
  EXPECT_EQ(rig.device.FlipCount(), 1u);
  EXPECT_EQ(rig.device.VisiblePage()[1234], 0);
  ASSERT_EQ(rig.device.GetPaletteEntries(0, 256, shown), 1);
  for (int i = 0; i < 256; ++i) {
    const DisplayPaletteEntry want =
        i >= 10 && i <= 245 ? DisplayPaletteEntry{pal[i * 3], pal[i * 3 + 1], pal[i * 3 + 2], 0} : system[i];
    EXPECT_TRUE(same(shown[i], want)) << i;
  }
  // A failed lock skips the clear and the upload with it.
  for (int i = 0; i < 768; ++i) pal[i] = 3;
  // The clear needs a lock. Entry 100 keeps its red from the pattern above, 300 * 7 + 1 = 2101,
  // which is 53 as a byte, and not the new 3.
  rig.device.Config().failLock = 1;
  DisplayUploadPalette(1);
  ASSERT_EQ(rig.device.GetPaletteEntries(100, 1, shown), 1);
  EXPECT_NE(shown[0].red, 3);
  // Without a clear no lock is needed, so the same palette now gets through.
  DisplayUploadPalette(0);
  ASSERT_EQ(rig.device.GetPaletteEntries(100, 1, shown), 1);
  EXPECT_EQ(shown[0].red, 3);
  EXPECT_EQ(rig.device.FlipCount(), 1u) << "no clear, no flip";

  // High-colour screens have no palette: uploads do nothing.
  ASSERT_EQ(DisplaySetMode(640, 480, 16), 1);
  EXPECT_EQ(rig.device.HasPalette(), 0);
  EXPECT_EQ(DisplayIsPalette8(), 0);
  DisplayUploadPalette(1);
  EXPECT_EQ(rig.device.FlipCount(), 0u) << "the new mode counts afresh, and nothing was cleared";
}

TEST(Display, FrameBracketLostSurfaceAndShutdown) {
  Rig rig;
  // The padding makes a row longer than its pixels: 640 * 2 + 12 = 1292 bytes. Code that steps by
  // width instead of pitch would drift by 12 bytes a row.
  rig.device.Config().pitchPadding = 12;
  // Has to come before the mode set, which builds the flip chain from this number.
  DisplaySetBackBufferRequest(1);
  ASSERT_EQ(rig.Up(640, 480, Rgb565, 16), 1);
  ASSERT_EQ(DisplayBeginFrame(), 1);
  EXPECT_EQ(ScreenView().pitch, 1280 + 12);
  EXPECT_EQ(ScreenView().frameBytes, 480 * 1292);
  EXPECT_EQ(ScreenView().frameBuffer, ScreenView().surfaceBuffer);
  // The pointer leads into the locked surface and is good for writing only until DisplayEndFrame,
  // which unlocks it and brings the page to view.
  ScreenView().frameBuffer[0] = 0x5A;
  DisplayEndFrame();
  EXPECT_EQ(rig.device.VisiblePage()[0], 0x5A);
  EXPECT_EQ(rig.device.IsLocked(), 0);

  // Zeroed so that the count checked below can come only from the restore. Restored surfaces have
  // lost their picture, so the frame has to be drawn in full again.
  RendererStateForTest().fullRedrawCount = 0;
  rig.device.LoseSurfaces();
  ASSERT_EQ(DisplayBeginFrame(), 1) << "restored, then locked";
  EXPECT_EQ(RendererView().fullRedrawCount, 3);
  DisplayEndFrame();

  rig.device.Config().failLock = 1;
  EXPECT_EQ(DisplayBeginFrame(), 0);

  // From here on each call meets a closed display: beginning a frame reports 0, and ending one or
  // shutting down again must simply return. The destructor of Rig relies on this, as it shuts down
  // once more.
  DisplayShutdown();
  EXPECT_EQ(rig.device.IsOpen(), 0);
  EXPECT_EQ(rig.device.ModeSet(), 0);
  EXPECT_EQ(DisplayBeginFrame(), 0);
  DisplayEndFrame();
  DisplayShutdown();  // finds nothing to do
  EXPECT_EQ(DisplayView().directDraw, 0u);
}

TEST(Display, NestedHandoverKeepsTheCapture) {
  Rig rig;
  ASSERT_EQ(rig.Up(640, 480, Rgb32, 32), 1);
  ASSERT_EQ(DisplayBeginFrame(), 1);
  // The bytes lie in memory as blue, green, red and unused, so 0x30 is the blue and 0x10 the red
  // looked for in the capture.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      std::memcpy(ScreenView().frameBuffer + y * ScreenView().pitch + x * 4, "\x30\x20\x10\x00", 4);
  DisplayEndFrame();

  RendererStateForTest().fullRedrawCount = 0;
  DisplayGdiHandover(1);
  // A reference to the live state, so the checks after later calls see the current depth and
  // bitmap.
  const DisplayState& st = DisplayView();
  EXPECT_EQ(RendererView().fullRedrawCount, 3);
  EXPECT_EQ(rig.device.IsHandedOver(), 1);
  ASSERT_NE(st.gdiCaptureBitmap, nullptr);
  const GdiBitmap* capture = st.gdiCaptureBitmap;
  EXPECT_EQ(capture->width, 640);
  EXPECT_EQ(capture->height, 480);
  // The capture is packed without padding, three bytes a pixel in red, green, blue order. Pixel
  // 1000 is row 1, column 360.
  EXPECT_EQ(capture->rgb[3 * 1000 + 0], 0x10) << "red";
  EXPECT_EQ(capture->rgb[3 * 1000 + 2], 0x30) << "blue";

  DisplayGdiHandover(1);  // a confirmation over the dialog
  EXPECT_EQ(st.gdiHandoverDepth, 2);
  EXPECT_EQ(st.gdiCaptureBitmap, capture) << "the one bitmap, taken again";
  DisplayGdiHandover(0);
  EXPECT_EQ(st.gdiHandoverDepth, 1);
  EXPECT_EQ(st.gdiCaptureBitmap, capture) << "survives the inner leave";
  // Only the leave that brings the depth to 0 drops the bitmap. From here capture must not be
  // followed any more.
  DisplayGdiHandover(0);
  EXPECT_EQ(st.gdiHandoverDepth, 0);
  EXPECT_EQ(st.gdiCaptureBitmap, nullptr);
  DisplayGdiHandover(0);  // one leave too many stays at 0
  EXPECT_EQ(st.gdiHandoverDepth, 0);

  DisplayShutdown();
  DisplayGdiHandover(1);  // without a display: only the redraw request
  EXPECT_EQ(st.gdiHandoverDepth, 0);
  EXPECT_EQ(st.gdiCaptureBitmap, nullptr);
}

TEST(Display, ReattachPalette) {
  Rig rig;
  DisplayReattachPalette();  // nothing yet
  ASSERT_EQ(rig.Up(800, 600, Indexed8, 8), 1);
  // The palette is taken away and a new one made directly on the device, bypassing the display
  // code. DisplayReattachPalette must put the device's present palette back on the screen.
  rig.device.ReleasePalette();
  ASSERT_EQ(rig.device.PaletteAttached(), 0);
  DisplayPaletteEntry entries[256];
  DisplaySystemPalette(entries);
  ASSERT_EQ(rig.device.CreatePalette(entries), 1);
  DisplayReattachPalette();
  EXPECT_EQ(rig.device.PaletteAttached(), 1);
}

// From RendererInit alone, with nothing else preparing the sprite objects:
// an object placed on a layer is drawn (clip and animation state were set).
TEST(Display, RendererInitAloneDrawsASprite) {
  composeworld::World w(96, 64, Rgb565, 0);
  ASSERT_TRUE(w.ok);
  composeworld::Rng rng{7};
  SpriteSet* set = w.MakeSet(40, 2, rng);
  SpriteObject* o = SpriteObjectAt(300);
  SpriteObjectSetSprite(set, o);
  SpriteObjectSetFrame(o, 0);
  SpriteObjectPlace(o, 40, 30, 1);
  // One uniform colour, since both bytes of each 16-bit pixel are equal. The size uses w.row, the
  // bytes in a row, not the width in pixels.
  const std::vector<uint8_t> background(w.row * 64, 0x11);
  w.SetBackground(background);
  FramePresent();
  const std::vector<uint8_t> want = w.Reference(background);
  // Guards the next check: if the sprite were missing from the expected picture as well, two plain
  // backgrounds would compare equal.
  ASSERT_NE(want, background) << "the sprite shows";
  EXPECT_EQ(w.Visible(), want) << composeworld::FirstDifference(w.Visible(), want, w.row);
  // Destroying the set lets go of it: the next frame shows the background.
  SpriteSetDestroy(set);
  // The object outlives its set, so its pointer must be cleared or the next frame would draw from
  // released memory.
  EXPECT_EQ(o->sprite, nullptr);
}
