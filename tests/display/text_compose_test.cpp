// Text layers on the screen: printed texts and timed messages come out of
// the composer in every pixel format, and go again when they expire.
#include <gtest/gtest.h>

#include <vector>

#include "compose_world.h"
#include "display/messages.h"
#include "display/text_layers.h"
#include "support/font_fixture.h"
#include "support/temp_dir.h"

namespace {

TEST(TextCompose, TextShowsAndGoesInEveryFormat) {
  for (int fi = 0; fi < 5; ++fi) {
    const PixelFormat format = composeworld::kFormats[fi];
    TempDir dir;
    composeworld::World w(800, 600, format, 8);
    ASSERT_TRUE(w.ok);
    fontfixture::WriteAll();
    TextLayersReset();
    ASSERT_EQ(TextLayersInit(), 1) << fi;
    const std::vector<uint8_t> bg(w.row * 600, 0);
    w.SetBackground(bg);
    FramePresent();

    TextLayerPrint(HudTextLayer(HudLayerTopLine), 10, 0, "AB", TextAlignLeft, 1);
    MessageShow("8", 100, 200, 5, 40);
    FramePresent();
    const std::vector<uint8_t> page = w.Visible();
    EXPECT_EQ(composeworld::FirstDifference(page, w.Reference(bg), w.row), "none") << fi;
    // The message's '8' (glyph 60 of the text set) in its strip colour.
    const uint8_t colour = fontfixture::GlyphColour(FontBig, 60);
    const uint8_t* ink = &page[size_t(201) * w.row + size_t(101) * size_t(w.bytes)];
    const std::vector<uint8_t> palette = fontfixture::Palette();
    const uint8_t* rgb = &palette[colour * 3];
    if (w.bytes == 1) {
      EXPECT_EQ(ink[0], colour) << fi;
    } else if (w.bytes >= 3) {
      EXPECT_EQ(ink[0], rgb[2]) << fi;
      EXPECT_EQ(ink[2], rgb[0]) << fi;
    } else {
      EXPECT_NE(ink[0] | ink[1], 0) << fi;
    }

    MessagesTick(40);
    TextLayerClear(HudTextLayer(HudLayerTopLine));
    for (int i = 0; i < 3; ++i) FramePresent();
    EXPECT_EQ(composeworld::FirstDifference(w.Visible(), bg, w.row), "none") << fi;
    TextLayersReset();
  }
}

}  // namespace
