// Fonts, text layers and timed messages, against the hand-made fonts of the
// fixture: each glyph a solid block of its own colour, so a printed row reads
// back as the characters and their places.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display/font_writer.h"
#include "display/fonts.h"
#include "display/messages.h"
#include "display/sprite_objects.h"
#include "display/text_layers.h"
#include "display_world.h"
#include "support/font_fixture.h"
#include "support/temp_dir.h"

namespace {

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(800, 600); }
  void TearDown() override {
    TextLayersReset();
    testworld::ResetAll();
  }
  void Start(int32_t width, int32_t height) {
    TextLayersReset();
    testworld::SetUp(width, height, Rgb32, fontfixture::Palette());
    SpriteObjectsInit();
    fontfixture::WriteAll();
  }
  // A layer of its own in slot and object 300.
  TextLayer MakeLayer(int32_t font, int32_t width, int32_t height) {
    EXPECT_EQ(FontLoad(FontAt(font)), 1);
    TextLayer t{};
    t.slot = t.object = 300;
    t.width = width;
    t.height = height;
    t.layer = 10;
    t.font = FontAt(font);
    EXPECT_EQ(TextLayerCreate(&t), 1);
    return t;
  }
  static uint8_t At(const TextLayer& t, int32_t x, int32_t y) { return t.pixels[size_t(y) * size_t(t.width) + size_t(x)]; }
  static int32_t Inked(const TextLayer& t) {
    int32_t n = 0;
    for (int32_t i = 0; i < t.width * t.height; ++i) n += t.pixels[i] != 0;
    return n;
  }
  TempDir dir_;
};

TEST_F(TextTest, FontLoadTablesTheGlyphsInStripOrder) {
  Font* f = FontAt(FontDig800);
  ASSERT_EQ(FontLoad(f), 1);
  EXPECT_EQ(f->stripWidth, 124);
  EXPECT_EQ(f->stripHeight, 10);
  EXPECT_EQ(f->chars['7'].width, 9);
  EXPECT_EQ(f->chars['7'].stripX, 68);
  EXPECT_EQ(f->chars['/'].stripX, 114);
  EXPECT_EQ(f->chars['A'].width, FontNoGlyph);
  EXPECT_EQ(f->stripPixels[68], fontfixture::GlyphColour(FontDig800, 7));
  EXPECT_EQ(f->palette[117 * 3 + 2], 117);  // the strip's own colours

  // The widths the text fonts are known by.
  ASSERT_EQ(FontLoad(FontAt(FontBig)), 1);
  ASSERT_EQ(FontLoad(FontAt(FontMsg)), 1);
  const Font& big = *FontAt(FontBig);
  const Font& msg = *FontAt(FontMsg);
  EXPECT_EQ(big.chars['A'].width, 11);
  EXPECT_EQ(big.chars['I'].width, 5);
  EXPECT_EQ(big.chars['M'].width, 14);
  EXPECT_EQ(msg.chars['A'].width, 14);
  EXPECT_EQ(msg.chars['I'].width, 7);
  EXPECT_EQ(msg.chars['M'].width, 18);
  EXPECT_EQ(msg.chars['"'].stripX + msg.chars['"'].width, msg.stripWidth);
}

TEST_F(TextTest, FontLoadKeepsTheStripUnscaledAndPutsTheSettingsBack) {
  Start(640, 480);
  ASSERT_EQ(ScreenView().artScaled, 1u);
  ASSERT_EQ(FontLoad(FontAt(FontDig800)), 1);
  EXPECT_EQ(FontAt(FontDig800)->stripWidth, 124);
  EXPECT_EQ(ScreenView().artScaled, 1u);
  EXPECT_EQ(SpriteSetsView().load.highColourScreen, 1u);

  std::remove(fontfixture::FileOf(FontDig640).c_str());
  EXPECT_EQ(FontLoad(FontAt(FontDig640)), 0);
  EXPECT_EQ(ScreenView().artScaled, 1u);
  Font none{};
  EXPECT_EQ(FontLoad(&none), 0);  // no glyph list
}

TEST_F(TextTest, TextWidthCountsGlyphsBlanksAndGaps) {
  ASSERT_EQ(FontLoad(FontAt(FontDig800)), 1);
  const Font* f = FontAt(FontDig800);
  struct Case {
    const char* text;
    int spacing;
    int32_t want;
  } cases[] = {
      {"12", 0, 16}, {"12", 1, 18}, {"1 2", 1, 23}, {"1A2", 0, 16}, {"\xC8\xFF", 1, 0}, {"", 1, 0}, {"  ", 1, 10},
  };
  for (const Case& c : cases) EXPECT_EQ(FontTextWidth(f, c.text, c.spacing), c.want) << c.text;
  Font none{};
  EXPECT_EQ(FontTextWidth(&none, "12", 0), 0);
}

TEST_F(TextTest, PrintPlacesGlyphsByTheirWidthsBlanksAndGaps) {
  TextLayer t = MakeLayer(FontDig800, 60, 12);
  TextLayerPrint(&t, 3, 1, "1 A2", TextAlignLeft, 1);
  int32_t first = 0, end = 0;
  EXPECT_EQ(fontfixture::ReadRow(t, 5, &first, &end), "12");
  EXPECT_EQ(first, 3);
  EXPECT_EQ(end, 3 + 6 + 1 + 5 + 10);  // '1', gap, blank, no room for 'A', '2'
  EXPECT_EQ(At(t, 14, 5), 0);
  EXPECT_EQ(Inked(t), 16 * 10);  // rows 1..10 only
  EXPECT_EQ(t.hasText, 1);

  // Printing draws over what is there; clearing empties the image.
  TextLayerPrint(&t, 40, 1, "3", TextAlignLeft, 0);
  EXPECT_EQ(fontfixture::ReadRow(t, 5), "123");
  TextLayerClear(&t);
  EXPECT_EQ(Inked(t), 0);
}

TEST_F(TextTest, AlignmentMovesTheStartByTheTextWidth) {
  TextLayer t = MakeLayer(FontDig640, 100, 8);
  struct Case {
    int32_t alignment;
    int32_t want;
  } cases[] = {{TextAlignLeft, 50}, {TextAlignCentre, 47}, {TextAlignRight, 43}};
  for (const Case& c : cases) {
    TextLayerClear(&t);
    TextLayerPrint(&t, 50, 0, "2", c.alignment, 0);  // 7 wide
    int32_t first = 0;
    EXPECT_EQ(fontfixture::ReadRow(t, 3, &first), "2");
    EXPECT_EQ(first, c.want) << c.alignment;
  }
}

TEST_F(TextTest, PrintingIsCutAtTheLayersEdges) {
  TextLayer t = MakeLayer(FontDig800, 20, 8);  // glyphs are 10 high
  TextLayerPrint(&t, -3, -1, "888", TextAlignLeft, 0);  // 11 wide each
  EXPECT_EQ(Inked(t), 20 * 8);
  EXPECT_EQ(At(t, 19, 7), fontfixture::GlyphColour(FontDig800, 8));

  TextLayerClear(&t);
  TextLayerPrint(&t, 0, 5, "1", TextAlignLeft, 0);
  EXPECT_EQ(Inked(t), 6 * 3);  // rows 5..7 of the image
  TextLayerClear(&t);
  TextLayerPrint(&t, 0, 8, "1", TextAlignLeft, 0);
  TextLayerPrint(&t, 0, -10, "1", TextAlignLeft, 0);
  TextLayerPrint(&t, 2000000000, 0, "1", TextAlignRight, 0);
  EXPECT_EQ(Inked(t), 0);

  // A very long text just runs off the edge.
  std::string longText(100000, '8');
  TextLayerPrint(&t, 0, 0, longText.c_str(), TextAlignCentre, 1);
  TextLayerPrint(&t, 0, 0, longText.c_str(), TextAlignLeft, 0);
  EXPECT_EQ(Inked(t), 20 * 8);
}

// A glyph wider than the 16-pixel lanes, whole and cut at either edge: its
// inked pixels land, its holes keep what the layer held.
TEST_F(TextTest, WideGlyphsKeepTheLayerUnderTheirHoles) {
  TextLayer t = MakeLayer(FontDig800, 60, 12);
  Font* f = FontAt(FontDig800);
  f->chars['W'] = {uint8_t('W'), 53, 3};  // a slice of the strip, holes and ink mixed
  ASSERT_LE(3 + 53, f->stripWidth);
  for (int32_t x0 : {0, 4, -7, 20}) {
    std::memset(t.pixels, 7, size_t(t.width) * size_t(t.height));
    TextLayerPrint(&t, x0, 1, "W", TextAlignLeft, 0);
    for (int32_t y = 0; y < t.height; ++y)
      for (int32_t x = 0; x < t.width; ++x) {
        const int32_t col = x - x0, row = y - 1;
        const bool in = col >= 0 && col < 53 && row >= 0 && row < f->glyphHeight && row < f->stripHeight;
        const uint8_t ink = in ? f->stripPixels[size_t(row) * size_t(f->stripWidth) + size_t(3 + col)] : 0;
        ASSERT_EQ(At(t, x, y), ink ? ink : 7) << "start " << x0 << " at " << x << "," << y;
      }
  }
}

TEST_F(TextTest, AStripThatDoesNotHoldAGlyphWholeEndsTheLine) {
  // A strip narrower than the table (through '6') and lower than the glyphs.
  std::vector<uint8_t> pixels(70 * 4, 111);
  const std::vector<uint8_t> palette = fontfixture::Palette();
  SpriteWriterFrame frame{70, 4, 0, 0, 0, pixels.data(), false};
  SpriteWriterOptions o;
  o.palettes = palette.data();
  o.paletteCount = 1;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(SpriteWrite(&frame, 1, o, &bytes), 1);
  WriteFile(fontfixture::FileOf(FontDig800), bytes);
  TextLayer t = MakeLayer(FontDig800, 60, 12);
  TextLayerPrint(&t, 0, 0, "171", TextAlignLeft, 0);
  EXPECT_EQ(Inked(t), 6 * 4);  // the first '1', and only the strip's rows
}

TEST_F(TextTest, ALayerWithoutItsImageIsLeftAlone) {
  TextLayer t = MakeLayer(FontDig800, 60, 12);
  SpriteSetDestroy(&SpriteSetTable()[300]);  // the image goes with the slot
  TextLayerPrint(&t, 0, 0, "1", TextAlignLeft, 0);
  TextLayerClear(&t);
  EXPECT_EQ(t.hasText, 0);
  TextLayer never{};
  never.font = FontAt(FontDig800);
  TextLayerPrint(&never, 0, 0, "1", TextAlignLeft, 0);
  EXPECT_EQ(never.hasText, 0);
  TextLayer bad = never;
  bad.slot = 512;
  EXPECT_EQ(TextLayerCreate(&bad), 0);
}

TEST_F(TextTest, InitChoosesTheHudFontsByScreenWidth) {
  struct Case {
    int32_t width, height;
    int32_t panels, lines;
  } cases[] = {
      {640, 480, FontDig640, FontMsgSmall}, {800, 600, FontDig800, FontMsg}, {1024, 768, FontDig1024, FontMsg}};
  for (const Case& c : cases) {
    Start(c.width, c.height);
    EXPECT_EQ(TextLayersInit(), 1) << c.width;
    EXPECT_EQ(HudTextLayer(0)->font, FontAt(c.panels)) << c.width;
    EXPECT_EQ(HudTextLayer(1)->font, FontAt(c.panels)) << c.width;
    EXPECT_EQ(HudTextLayer(2)->font, FontAt(c.lines)) << c.width;
    EXPECT_EQ(HudTextLayer(3)->font, FontAt(c.lines)) << c.width;
  }
  // Layers sit in their slots and objects, at their design places.
  const TextLayer& right = *HudTextLayer(HudLayerRightPanel);
  EXPECT_EQ(SpriteObjectAt(461)->sprite, &SpriteSetTable()[461]);
  EXPECT_EQ(SpriteSetTable()[461].frames[0].width, 132);
  EXPECT_EQ(SpriteObjectAt(461)->x, int32_t(663 * 1.28));
  EXPECT_EQ(right.visible, 1);
  EXPECT_EQ(SpriteObjectAt(485)->sprite, &SpriteSetTable()[485]);
  EXPECT_EQ(MessageLayers()[15].font, FontAt(FontBig));
}

TEST_F(TextTest, InitReportsAMissingFontButMakesEverythingElse) {
  std::remove(fontfixture::FileOf(FontDig640).c_str());
  EXPECT_EQ(TextLayersInit(), 0);
  EXPECT_EQ(TextLayerValid(HudTextLayer(HudLayerFullScreen)), 1);
  EXPECT_EQ(TextLayerValid(&MessageLayers()[15]), 1);
}

TEST_F(TextTest, AMessageShowsUntilItsTimeRunsOut) {
  ASSERT_EQ(TextLayersInit(), 1);
  MessageShow("12", 100, 200, 5, 300);
  const TextLayer& m = MessageLayers()[0];
  const SpriteObject* o = SpriteObjectAt(470);
  int32_t first = 0;
  EXPECT_EQ(fontfixture::ReadRow(m, 4, &first), "12");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(o->layer, 5);
  EXPECT_EQ(o->x, 100);
  EXPECT_EQ(o->y, 200);
  MessagesTick(299);
  EXPECT_EQ(o->layer, 5);
  EXPECT_EQ(m.remainingMs, 1u);
  MessagesTick(1);  // elapsed equal to the time left
  EXPECT_EQ(o->layer, -1);
  EXPECT_EQ(m.remainingMs, 0u);

  // A free record is used again, with its new text only.
  MessageShow("3", 10, 20, 6, 50);
  EXPECT_EQ(fontfixture::ReadRow(m, 4), "3");
  MessagesHideAll();
  EXPECT_EQ(o->layer, -1);
  EXPECT_EQ(m.remainingMs, 0u);
}

TEST_F(TextTest, WithAllMessagesBusyTheOneWithLeastTimeLeftGoes) {
  ASSERT_EQ(TextLayersInit(), 1);
  // Records 14 and 15 both with the least time.
  for (int i = 0; i < MessageLayerCount; ++i) MessageShow("A", 0, 0, 5, uint32_t(i < 15 ? 1000 - 10 * i : 860));
  MessageShow("B", 0, 0, 5, 5000);
  EXPECT_EQ(MessageLayers()[14].remainingMs, 5000u);
  EXPECT_EQ(fontfixture::ReadRow(MessageLayers()[14], 4), "B");
  EXPECT_EQ(MessageLayers()[15].remainingMs, 860u);
  MessageShow("C", 0, 0, 5, 100);
  EXPECT_EQ(MessageLayers()[15].remainingMs, 100u);
}

TEST(FontWriter, CoverageMapsOntoTheRampAndBitmapsAreCutToTheirCells) {
  const int32_t n = FontGlyphCount(FontDig640);
  std::vector<FontWriterGlyph> glyphs(size_t(n), FontWriterGlyph{nullptr, 0, 0, 0, 0});
  // '1' (4 wide, at strip x 8): a bitmap 6 wide, one column left of the cell.
  const uint8_t bitmap[12] = {255, 1, 128, 255, 255, 255, 0, 0, 0, 0, 0, 0};
  glyphs[1] = {bitmap, 6, 2, -1, 7};
  FontWriterOptions o;
  o.rampFirst = 10;
  o.rampLevels = 16;
  std::vector<uint8_t> strip;
  ASSERT_EQ(FontWriteStripPixels(FontDig640, glyphs.data(), n, o, &strip), 1);
  const int32_t w = FontStripWidthFor(FontDig640);
  ASSERT_EQ(strip.size(), size_t(w * 8));
  const uint8_t* row7 = strip.data() + 7 * w;
  EXPECT_EQ(row7[7], 0);        // the cut column stays in its cell
  EXPECT_EQ(row7[8], 10);       // coverage 1: the ramp's first index
  EXPECT_EQ(row7[9], 10 + 8);   // coverage 128
  EXPECT_EQ(row7[10], 25);      // full coverage: the ramp's last index
  EXPECT_EQ(row7[11], 25);
  EXPECT_EQ(row7[12], 0);       // the next cell
  for (int32_t x = 0; x < w; ++x) EXPECT_EQ(strip[size_t(x)], 0) << x;  // rows above are empty

  EXPECT_EQ(FontWriteStripPixels(FontDig640, glyphs.data(), n - 1, o, &strip), 0);
  EXPECT_EQ(FontWriteStripPixels(FontCount, glyphs.data(), n, o, &strip), 0);
  o.rampFirst = 250;
  EXPECT_EQ(FontWriteStripPixels(FontDig640, glyphs.data(), n, o, &strip), 0);
}

}  // namespace
