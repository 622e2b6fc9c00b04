// The HUD's texts at their places, read back from the text layers printed
// with the block fonts of the fixture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/display_world.h"
#include "display/sprite_objects.h"
#include "display/text_layers.h"
#include "game/hud.h"
#include "game/script/level_compiler.h"
#include "game/script/level_compiler_testing.h"
#include "game/state.h"
#include "support/font_fixture.h"
#include "support/temp_dir.h"

namespace {

// Each test starts from a fresh 800x600 world with the side panels fully in. It changes game state
// or the current level, calls one Hud function and reads the text back from layer pixels, so
// strings and positions are checked as drawn.
class HudTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(800, 600); }
  void TearDown() override {
    TextLayersReset();
    testworld::ResetAll();
    HudReset();
  }
  // Tests call this again in their bodies to change the screen size, so it first drops the layers
  // of the previous world. The font files are written before TextLayersInit, and the game state is
  // set up afresh, which discards anything a test had put there.
  void Start(int32_t width, int32_t height) {
    TextLayersReset();
    testworld::SetUp(width, height, Rgb32, fontfixture::Palette());
    SpriteObjectsInit();
    fontfixture::WriteAll();
    // A failed ASSERT leaves only this function. From SetUp it also skips the test body, but a
    // test that calls Start itself carries on with the next statement.
    ASSERT_EQ(TextLayersInit(), 1);
    GameStateInit();
    GameStateBlock& g = GameState();
    // Step 4 is the slid-in position at which HudRefresh prints the panels; at 3 they stay blank.
    g.sidePanelStep = 4;
    g.score = 1234567;
    g.lives = 3;
    g.wave = 3;
    g.missionInWave = 2;
    SetCurrentSkill(SkillHero);
    // Zeroing the record leaves the title and all briefing lines empty, so a test sees only the
    // text it sets itself.
    std::memset(&CurrentLevelForTest(), 0, sizeof(LevelRecord));
  }
  static const TextLayer& Layer(int32_t id) { return *HudTextLayer(id); }
  // The text crossing a row, and where its ink starts and ends.
  struct Read {
    std::string text;
    int32_t first, end;
  };
  static Read ReadAt(int32_t id, int32_t row, int32_t font) {
    Read r{};
    r.text = fontfixture::ReadRow(Layer(id), row, &r.first, &r.end, font);
    return r;
  }
  // Zero is the blank pixel value, and a single other pixel makes the layer non-empty. A layer
  // without pixels would also count as empty.
  static bool Empty(int32_t id) {
    const TextLayer& t = Layer(id);
    for (int32_t i = 0; i < t.width * t.height; ++i)
      if (t.pixels[i]) return false;
    return true;
  }
  // As a member, the directory exists before SetUp runs and is removed only after TearDown.
  TempDir dir_;
};

TEST_F(HudTest, PanelsAtEachScreenWidth) {
  // The 1024 row equals the 640 row: both use the small label font and FontDig800 at the same
  // places. Only 800 has the larger fonts and its own positions.
  struct Case {
    int32_t width, height;
    int32_t labels, digits;
    int32_t waveRow, waveX, skillRow, skillX, nameRow, nameX, digitRow, digitX;
    int32_t scoreEnd, livesRow, valueEnd, livesValueRow;
  } cases[] = {
      {800, 600, FontMsg, FontDig1024, 10, 4, 45, 4, 70, 8, 28, 8, 129, 45, 127, 65},
      {640, 480, FontMsgSmall, FontDig800, 8, 3, 35, 3, 58, 6, 21, 6, 100, 35, 99, 52},
      {1024, 768, FontMsgSmall, FontDig800, 8, 3, 35, 3, 58, 6, 21, 6, 100, 35, 99, 52},
  };
  for (const Case& c : cases) {
    Start(c.width, c.height);
    HudRefresh();
    Read r = ReadAt(HudLayerLeftPanel, c.waveRow, c.labels);
    EXPECT_EQ(r.text, "WAVE") << c.width;
    EXPECT_EQ(r.first, c.waveX) << c.width;
    r = ReadAt(HudLayerLeftPanel, c.skillRow, c.labels);
    EXPECT_EQ(r.text, "SKILL") << c.width;
    EXPECT_EQ(r.first, c.skillX) << c.width;
    r = ReadAt(HudLayerLeftPanel, c.nameRow, c.labels);
    EXPECT_EQ(r.text, "HERO") << c.width;
    EXPECT_EQ(r.first, c.nameX) << c.width;
    r = ReadAt(HudLayerLeftPanel, c.digitRow, c.digits);
    // Wave and mission in wave are joined by a point: wave 3, mission 2 gives 3.2.
    EXPECT_EQ(r.text, "3.2") << c.width;
    EXPECT_EQ(r.first, c.digitX) << c.width;

    // Right-aligned with spacing: the last glyph ends one gap short.
    r = ReadAt(HudLayerRightPanel, c.waveRow, c.labels);
    EXPECT_EQ(r.text, "SCORE") << c.width;
    EXPECT_EQ(r.end, c.scoreEnd) << c.width;
    r = ReadAt(HudLayerRightPanel, c.livesRow, c.labels);
    EXPECT_EQ(r.text, "LIVES") << c.width;
    r = ReadAt(HudLayerRightPanel, c.digitRow, c.digits);
    EXPECT_EQ(r.text, "1,234,567") << c.width;
    EXPECT_EQ(r.end, c.valueEnd) << c.width;
    r = ReadAt(HudLayerRightPanel, c.livesValueRow, c.digits);
    EXPECT_EQ(r.text, "3") << c.width;
    EXPECT_EQ(r.end, c.valueEnd) << c.width;
  }
}

TEST_F(HudTest, SkillNamesScoreBelowOneAndTheBeginnersPlace) {
  EXPECT_STREQ(HudSkillName(SkillBeginner), "BEGINNER");
  EXPECT_STREQ(HudSkillName(SkillExpert), "EXPERT");
  EXPECT_STREQ(HudSkillName(SkillCrazy), "CRAZY");
  // Values outside the skill range, above or below, fall back to the last name instead of indexing
  // past the names.
  EXPECT_STREQ(HudSkillName(7), "CRAZY");
  EXPECT_STREQ(HudSkillName(-1), "CRAZY");

  SetCurrentSkill(SkillBeginner);
  // A negative score is shown as 0, with no minus sign.
  for (int32_t score : {0, -5}) {
    GameState().score = score;
    HudRefresh();
    EXPECT_EQ(ReadAt(HudLayerRightPanel, 28, FontDig1024).text, "0") << score;
  }
  Read r = ReadAt(HudLayerLeftPanel, 70, FontMsg);
  EXPECT_EQ(r.text, "BEGINNER");
  // The longer name starts at column 2, where HERO starts at 8 on the same row.
  EXPECT_EQ(r.first, 2);
}

TEST_F(HudTest, PanelsStayEmptyUntilTheyHaveSlidIn) {
  HudRefresh();
  // Proves the panel held text first, so the emptiness below comes from the second refresh wiping
  // it and not from a panel never drawn.
  ASSERT_FALSE(Empty(HudLayerRightPanel));
  const uint32_t before = HudRefreshCount();
  GameState().sidePanelStep = 3;
  HudRefresh();
  EXPECT_TRUE(Empty(HudLayerLeftPanel));
  EXPECT_TRUE(Empty(HudLayerRightPanel));
  // A refresh that leaves the panels blank is still counted.
  EXPECT_EQ(HudRefreshCount(), before + 1);
}

// The title sits on the banner's centre whatever the screen's width.
TEST_F(HudTest, MissionTitleIsCentredOnTheBannerInEveryWidth) {
  // The centre is a column of the top-line layer, not of the screen: 250 at a width of 800.
  const struct {
    int32_t width, height, centre;
  } cases[] = {{640, 480, 200}, {800, 600, 250}, {1024, 768, 320}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    Start(c.width, c.height);
    std::strcpy(CurrentLevelForTest().name, "AB");
    HudDrawMissionTitle();
    // Unlike the side panels, the title uses the small font only at 640; 1024 keeps FontMsg.
    const int32_t font = c.width == 640 ? FontMsgSmall : FontMsg;
    const Read r = ReadAt(HudLayerTopLine, 10, font);
    EXPECT_EQ(r.text, "AB");
    EXPECT_EQ(r.first, c.centre - (FontAt(font)->chars['A'].width + FontAt(font)->chars['B'].width) / 2);
  }
}

TEST_F(HudTest, MissionTitleIsCentredAndCutToTheRecord) {
  std::strcpy(CurrentLevelForTest().name, "AB");
  HudDrawMissionTitle();
  Read r = ReadAt(HudLayerTopLine, 10, FontMsg);
  EXPECT_EQ(r.text, "AB");
  EXPECT_EQ(r.first, 250 - 14);
  // A name that fills its record without a terminator is read to its end only.
  std::memset(CurrentLevelForTest().name, 'f', sizeof CurrentLevelForTest().name);
  // If the read ran on from the name into this field, the A's would show up in the title.
  std::strcpy(CurrentLevelForTest().file, "AAAA");
  HudDrawMissionTitle();
  r = ReadAt(HudLayerTopLine, 10, FontMsg);
  EXPECT_EQ(r.text, std::string(63, 'f'));  // 504 wide, centred on 250: cut at both ends
  // 63 glyphs of 8 pixels make 504, so the text would run from 250 - 252 = -2 to 502 and loses two
  // columns on each side.
  EXPECT_EQ(r.first, 0);
  EXPECT_EQ(r.end, 500);
}

TEST_F(HudTest, BriefingLinesAreScaledFromTheirOrigin) {
  Start(640, 480);
  BriefingLine* lines = CurrentLevelForTest().briefing;
  // Offsets count from (280, 245) in 800x600 units: x 20 becomes 300 and y 10 becomes 255 before
  // scaling. An x of -280 is therefore the left edge. The unused lines between 0, 3 and 5 show
  // that an empty line does not end the briefing.
  lines[0] = {20, 10, "AB"};
  lines[3] = {-280, 100, "C"};
  std::memset(lines[5].text, 'I', sizeof lines[5].text);  // no terminator
  lines[5].x = -280;
  lines[5].y = 200;
  HudDrawBriefing();
  // The extra 9 rows move from the top of the line down into the glyphs, where the row crosses
  // their ink.
  Read r = ReadAt(HudLayerFullScreen, 204 + 9, FontMsgSmall);  // 255 x 0.8 + 0.5
  EXPECT_EQ(r.text, "AB");
  EXPECT_EQ(r.first, 240);  // 300 x 0.8 + 0.5
  r = ReadAt(HudLayerFullScreen, 276 + 9, FontMsgSmall);
  EXPECT_EQ(r.text, "C");
  EXPECT_EQ(r.first, 0);
  EXPECT_EQ(ReadAt(HudLayerFullScreen, 356 + 9, FontMsgSmall).text, std::string(80, 'I'));
  EXPECT_EQ(SpriteObjectAt(463)->layer, TextLayerTopLayer);
}

TEST_F(HudTest, LockedWaveLines) {
  HudDrawWaveLocked();
  Read r = ReadAt(HudLayerFullScreen, 410, FontMsg);
  // The expected strings have no spaces because the text is recovered from ink, and a blank leaves
  // none.
  EXPECT_EQ(r.text, "Wavenotyetavailable.");
  EXPECT_EQ(r.first, 230);
  EXPECT_EQ(ReadAt(HudLayerFullScreen, 440, FontMsg).text, "Completepreviouswaves");
  EXPECT_EQ(ReadAt(HudLayerFullScreen, 470, FontMsg).text, "tounlockthiswave.");
  EXPECT_EQ(SpriteObjectAt(463)->layer, TextLayerTopLayer);
}

}  // namespace
