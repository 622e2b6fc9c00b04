// The generated game folder: every file the start-up opens loads with the
// game's own loaders in every screen mode, from the archive and from loose
// files; every sound decodes; the sprite sets hold every frame the unit
// table indexes; the tunables file sets every tunable inside its bounds;
// the level list compiles; the build is deterministic and refuses bad
// sources without leaving a half-written folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "audio/sound_system.h"
#include "audio/wac_sound.h"
#include "core/resfile.h"
#include "core/tunables.h"
#include "display/camera.h"
#include "display/fonts.h"
#include "display/image_buffer.h"
#include "display/image_slots.h"
#include "display/palette.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "display/small_pictures.h"
#include "display/sprite_objects.h"
#include "display/sprite_list.h"
#include "display/sprite_load_passes.h"
#include "display/sprite_set.h"
#include "display/text_layers.h"
#include "game/hud.h"
#include "game/projection.h"
#include "game/script/level_compiler.h"
#include "game/state.h"
#include "game/tunables_list.h"
#include "game/units/unit_types.h"
#include "support/temp_dir.h"
#include "display/palette_testing.h"

namespace fs = std::filesystem;

namespace {

// The tool runs as a separate program, so the build tests see its exit status and printed text,
// not its functions.
const std::string kTool = std::string(KESTRO_TOOLS_DIR) + "/kestro-mkdata";
const std::string kSources = KESTRO_DATA_SOURCES;
const std::string kBuilt = KESTRO_DATA_BUILT;

// Tests fill this by position, as in {800, 600, Rgb565}, so the field order matters.
struct Mode {
  int32_t width, height;
  PixelFormat format;
};

// Brings the display modules to a fresh state for one mode, with palette and colour cube ready for
// the loaders. An ASSERT that fails in here leaves this function alone; the calling test carries
// on.
void SetUpScreen(const Mode& m) {
  // The resets come before any set-up because the modules keep global state, and one test walks
  // through 15 modes in a single process.
  SpriteSetModuleReset();
  SpritePassStateReset();
  RendererReset();
  PaletteStateReset();
  ScreenStateReset();
  ImageSlotsReset();
  FontsReset();
  TextLayersReset();
  ScreenSetUp(m.width, m.height, m.format);
  const ScreenDescriptor& s = ScreenView();
  ASSERT_EQ(RendererInit(), 1);
  PaletteState& ps = PaletteStateForTest();
  // The palette has to be loaded first: the colour cube below is built from gamePalette, and the
  // sprite loader is given the same palette.
  ASSERT_EQ(PaletteLoad("RES\\TABLES\\P_FIELD.PAL", ps.gamePalette), 1);
  ASSERT_EQ(ColourCubeAllocate(), 1);
  ColourCubeBuild(ps.gamePalette, ps.colourCubeSaved);
  ASSERT_EQ(ColourCubeRestore(), 1);
  SpriteLoadSetCommonPalette(ps.gamePalette);
  // The two switches are opposites: one byte per pixel gives high colour 0 and remapping 1, two
  // bytes give 1 and 0.
  SpriteLoadSetHighColour(s.bytesPerPixel > 1 ? 1 : 0);
  RendererSetRemapOnLoad(s.bytesPerPixel == 1 ? 1 : 0);
}

// What the start-up loader opens, loaded step by step with the game's
// loaders; returns the failures by file name.
std::vector<std::string> LoadEverything() {
  std::vector<std::string> failed;
  // Failures are collected, not asserted, so one missing file doesn't hide the others, and a
  // caller can compare the full list, in load order, with what it expects.
  auto check = [&](int ok, const std::string& name) {
    if (!ok) failed.push_back(name);
  };
  ImageBuffer picture{};
  for (const char* name : {"RES\\TGA\\TITLE.JPG", "RES\\TGA\\FLYER.JPG", "RES\\TGA\\MISSIONC.JPG", "RES\\TGA\\MENU.JPG",
                           "RES\\TGA\\MISSIONB.JPG", "RES\\TGA\\GAMEOVER.JPG", "RES\\TGA\\BCKG_1.JPG", "RES\\TGA\\BCKG_9.JPG"}) {
    // The conversion runs only if the load succeeded; either failure is listed under the picture's
    // name. The buffer is freed in both cases before the next picture reuses it.
    check(ImageLoadJpeg(&picture, name) && ImageConvertToScreen(&picture, &ScreenView()), name);
    ImageFree(&picture);
  }
  check(ColourMapLoad("RES\\TABLES\\P_FIELD.MAM", RendererView().tables.colourMapTable), "RES\\TABLES\\P_FIELD.MAM");
  CameraRecord camera{};
  check(CameraLoad(PlayCameraFile, &camera), PlayCameraFile);
  check(SpriteSetLoad(&SpriteSetTable()[440], "RES\\ANIM\\DIGIT.IMG"), "RES\\ANIM\\DIGIT.IMG");
  const SpriteSetModule& sm = SpriteSetsView();
  SpriteStartupListLoad();
  // sm is a reference taken before the list was loaded, so the loaded flags read here are the ones
  // the load has just set. Each row reports its own file.
  for (const SpriteListRow& r : sm.list) check(r.loaded, r.name);
  check(SpriteSetLoad(&SpriteSetTable()[0], "RES\\ANIM\\BALL.IMG"), "RES\\ANIM\\BALL.IMG");
  for (const char* name : {"RES\\TGA\\BALLMAP.LSC", "RES\\TGA\\BALLMAPR.LSC"}) {
    IndexedImage texture{};
    check(IndexedImageLoad(name, nullptr, &texture), name);
    IndexedImageFree(&texture);
  }
  // This one call covers several files, so a failure is listed under the step's name and not under
  // a file's.
  check(TextLayersInit(), "fonts and text layers");
  // Pairs of image slot and file. Their order is also the order in which failures are listed.
  const std::pair<int32_t, const char*> slots[] = {
      {253, "RES\\UI\\WAVES.J24"},   {251, "RES\\UI\\LOADGAME.J24"}, {180, "RES\\UI\\MMCONT.J24"}, {181, "RES\\UI\\MMNEW.J24"},
      {182, "RES\\UI\\MMOPT.J24"},   {183, "RES\\UI\\MMHSC.J24"},    {184, "RES\\UI\\MMHE.J24"},   {185, "RES\\UI\\MMAB.J24"},
      {188, "RES\\UI\\MMMORE.J24"},  {186, "RES\\UI\\MMQU.J24"},     {200, "RES\\UI\\PMTIT.J24"},  {201, "RES\\UI\\PMRET.J24"},
      {202, "RES\\UI\\PMOPT.J24"},   {203, "RES\\UI\\PMQM.J24"},     {204, "RES\\UI\\PMQW.J24"},   {210, "RES\\UI\\WAVE_1.J24"},
      {211, "RES\\UI\\WAVE_2.J24"},  {212, "RES\\UI\\WAVE_3.J24"},   {213, "RES\\UI\\WAVE_4.J24"}, {214, "RES\\UI\\WAVE_5.J24"},
      {215, "RES\\UI\\WAVE_6.J24"},  {216, "RES\\UI\\WAVE_7.J24"},   {217, "RES\\UI\\WAVE_8.J24"}, {218, "RES\\UI\\WAVE_9.J24"},
      {230, "RES\\UI\\MMSK_B.J24"},  {231, "RES\\UI\\MMSK_N.J24"},   {232, "RES\\UI\\MMSK_E.J24"}, {233, "RES\\UI\\MMSK_H.J24"},
      {234, "RES\\UI\\MMSK_C.J24"}};
  for (const auto& [slot, name] : slots) check(ImageSlotLoad(slot, name, nullptr, 0, 0), name);
  LevelScriptsReset();
  // Each step needs the one before it, and && stops at the first that fails. Whichever it is, the
  // script file's name is listed.
  check(SequenceBufferAlloc() && LevelScriptLoad() && LevelStart(1), "RES\\Kestro_L.SCC");
  return failed;
}

// The loaders work on global tables, so the fixture clears them after each test, also when an
// ASSERT ended the test early. Tunables are not among them; the test that registers them resets
// them itself.
class SampleData : public ::testing::Test {
 protected:
  void TearDown() override {
    ArchiveTableReset();
    LevelScriptsReset();
    SpriteSetModuleReset();
    ImageSlotsReset();
    FontsReset();
    TextLayersReset();
  }
};

// Turns the failure list into one string, so that a mismatch prints the file names. Every name is
// followed by "; ", the last one too, and an empty list gives "".
std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += x + "; ";
  return s;
}

TEST_F(SampleData, EveryStartupFileLoadsInEveryModeFromTheArchive) {
  TempDir dir;
  ASSERT_EQ(ArchiveOpen((kBuilt + "/KESTRO.DAT").c_str()), 1);
  for (Mode m : {Mode{640, 480, Indexed8}, Mode{800, 600, Indexed8}, Mode{1024, 768, Indexed8}})
    for (PixelFormat f : {Indexed8, Rgb555, Rgb565, Rgb24, Rgb32}) {
      // Replaces the Indexed8 given in the outer list, so three sizes times five formats make 15
      // runs.
      m.format = f;
      SCOPED_TRACE(std::to_string(m.width) + "x" + std::to_string(m.height) + " format " + std::to_string(int(f)));
      SetUpScreen(m);
      EXPECT_EQ(Joined(LoadEverything()), "");
    }
}

TEST_F(SampleData, LooseFilesLoadWithAnEmptyArchive) {
  TempDir dir;
  // Works on a copy because files are removed further down, and the build's own folder is compared
  // byte for byte by another test.
  fs::copy(KESTRO_DATA_LOOSE, dir.path() + "/game", fs::copy_options::recursive);
  fs::current_path(dir.path() + "/game");
  ASSERT_EQ(ArchiveOpen("KESTRO.DAT"), 1);
  SetUpScreen({800, 600, Rgb565});
  EXPECT_EQ(Joined(LoadEverything()), "");
  // Taking a file away is noticed by its loader, by name.
  fs::remove("RES/ANIM/SSHIPS/S_CLAW.IMG");
  fs::remove("RES/UI/MMSK_H.J24");
  // Setting up again clears the sprite sets and image slots, so what the first pass loaded can't
  // stand in for the removed files.
  SetUpScreen({800, 600, Rgb565});
  // Sprite sets are checked before image slots, which fixes the order of the two names.
  EXPECT_EQ(Joined(LoadEverything()), "RES\\ANIM\\SSHIPS\\S_CLAW.IMG; RES\\UI\\MMSK_H.J24; ");
}

// On an 8-bit screen a picture is drawn through the common palette without
// dithering: the palette is made for the pictures we ship, so that every
// one of them stays close to its own colours (blotches in the night skies
// are a large mean error: the families alone gave 12 to 22 per pixel).
TEST_F(SampleData, EightBitPicturesStayCloseToTheirColours) {
  ASSERT_EQ(ArchiveOpen((kBuilt + "/KESTRO.DAT").c_str()), 1);
  SetUpScreen({800, 600, Indexed8});
  const uint8_t* palette = PaletteStateForTest().gamePalette;
  std::vector<std::string> names = {"RES\\TGA\\TITLE.JPG",    "RES\\TGA\\FLYER.JPG",    "RES\\TGA\\MENU.JPG",
                                    "RES\\TGA\\MISSIONC.JPG", "RES\\TGA\\MISSIONB.JPG", "RES\\TGA\\GAMEOVER.JPG"};
  for (int i = 1; i <= 9; ++i) names.push_back("RES\\TGA\\BCKG_" + std::to_string(i) + ".JPG");
  for (const std::string& name : names) {
    ImageBuffer rgb{}, indexed{};
    ASSERT_EQ(ImageLoadJpeg(&rgb, name.c_str()), 1) << name;
    ASSERT_EQ(ImageCopy(&indexed, &rgb), 1);
    ASSERT_EQ(ImageConvertToScreen(&indexed, &ScreenView()), 1) << name;
    uint64_t error = 0;
    const int64_t n = int64_t(rgb.width) * rgb.height;
    for (int64_t i = 0; i < n; ++i) {
      uint32_t v;
      std::memcpy(&v, rgb.pixels + i * 4, 4);
      const uint8_t* e = palette + indexed.pixels[i] * 3;
      error += uint64_t(std::abs(int(v >> 16 & 255) - e[0]) + std::abs(int(v >> 8 & 255) - e[1]) + std::abs(int(v & 255) - e[2]));
    }
    EXPECT_LT(double(error) / double(n), 14.0) << name;
    ImageFree(&rgb);
    ImageFree(&indexed);
  }
}

// The skill name is the widest text of the side panels: its ink stays
// inside the panel's box (the left text layer's 132 design pixels, less the
// rim) in every resolution.
TEST_F(SampleData, SkillNamesFitTheirPanelInEveryMode) {
  ASSERT_EQ(ArchiveOpen((kBuilt + "/KESTRO.DAT").c_str()), 1);
  for (Mode m : {Mode{640, 480, Rgb565}, Mode{800, 600, Rgb565}, Mode{1024, 768, Rgb565}}) {
    SetUpScreen(m);
    SpriteObjectsInit();
    ASSERT_EQ(TextLayersInit(), 1);
    GameStateInit();
    GameState().sidePanelStep = 4;
    const TextLayer& t = *HudTextLayer(HudLayerLeftPanel);
    const int32_t inside = int32_t(132 * ScreenView().artScale) - 3;
    for (int32_t skill = SkillBeginner; skill <= SkillCrazy; ++skill) {
      SCOPED_TRACE(std::to_string(m.width) + " " + HudSkillName(skill));
      SetCurrentSkill(SkillLevel(skill));
      HudDrawSkillWave();
      int32_t end = 0;
      for (int32_t y = 0; y < t.height; ++y)
        for (int32_t x = 0; x < t.width; ++x)
          if (t.pixels[size_t(y) * size_t(t.width) + size_t(x)]) end = std::max(end, x + 1);
      EXPECT_GT(end, 0);
      EXPECT_LE(end, inside);
    }
  }
}

TEST_F(SampleData, EverySoundOfTheTableDecodes) {
  ASSERT_EQ(ArchiveOpen((kBuilt + "/KESTRO.DAT").c_str()), 1);
  for (int i = 0; i < SoundTableRowCount; ++i) {
    const SoundTableRow& row = SoundTable()[i];
    SCOPED_TRACE(row.path);
    PcmSound s{};
    // An ASSERT, since the checks below mean nothing without a decoded sound.
    ASSERT_EQ(WacLoad(row.path, &s, 0), 1);
    EXPECT_EQ(s.rate, 22050);
    EXPECT_EQ(s.channels, row.music ? 2 : 1);
    // Music must last between 8 and 60 seconds, other sounds between 40 milliseconds and 3
    // seconds, limits excluded.
    EXPECT_GT(s.durationMs, row.music ? 8000.0 : 40.0);
    EXPECT_LT(s.durationMs, row.music ? 60000.0 : 3000.0);
    PcmSoundFree(&s);
  }
}

// Each unit type's sprite set holds the frames of all its rows (plus the
// six bank steps); the boss's part sets exist beside it.
TEST_F(SampleData, SpriteSetsHoldEveryFrameTheUnitTypesIndex) {
  ASSERT_EQ(ArchiveOpen((kBuilt + "/KESTRO.DAT").c_str()), 1);
  SetUpScreen({800, 600, Rgb32});
  SpriteStartupListLoad();
  UnitTypesResetTable();
  for (int t = 0; t < UnitTypeCount; ++t) {
    const UnitTypeRecord* r = UnitTypeRow(t);
    // Types without a row, or whose set number is not between 1 and SpriteSetSlotCount - 1, are
    // passed over; this also keeps the table index below in range.
    if (!r || r->spriteSet >= SpriteSetSlotCount || r->spriteSet <= 0) continue;
    SCOPED_TRACE("unit type " + std::to_string(t));
    const SpriteSet& set = SpriteSetTable()[r->spriteSet];
    int32_t needed = r->framesPerRow * r->rows;
    // last is an inclusive frame index, hence the + 1. With 15 frames in 2 rows and an animation
    // ending at frame 35, the need rises from 30 to 36.
    for (const AnimDescriptor& a : r->anims) needed = std::max(needed, a.last + 1);
    EXPECT_GE(set.frameCount, needed);
  }
  // Pairs of sprite set slot and the least number of frames it must hold, for sets checked by
  // number and not through the unit table.
  const std::pair<int32_t, int32_t> others[] = {{150, 96}, {152, 90}, {165, 7}, {166, 15}, {160, 7}, {110, 100},
                                                {114, 100}, {120, 10}, {129, 10}, {15, 1},  {16, 13}, {20, 25},
                                                {21, 6},   {23, 9},   {25, 12}, {10, 5},  {13, 3},  {450, 10}};
  for (const auto& [slot, frames] : others) EXPECT_GE(SpriteSetTable()[slot].frameCount, frames) << "set " << slot;
}

TEST_F(SampleData, TunablesFileSetsThePlayValues) {
  TempDir dir;
  // TunablesLoad looks in the working folder before RES, so the file is copied to the top under
  // its own name.
  fs::copy_file(kBuilt + "/Kestro.DAC", "Kestro.DAC");
  TunablesReset();
  GameStateInit();
  TunableValuesInit();
  // Initial values are set before registration and the file is read last, because loading changes
  // only variables that are already registered.
  TunablesRegisterAll();
  ASSERT_EQ(TunablesLoad(), 1);
  const GameStateBlock& g = GameState();
  EXPECT_EQ(g.NumLives0, 3);
  EXPECT_EQ(g.PaddleW21, 38);
  EXPECT_EQ(PlayPlane().Plane2Dx2, 933);
  EXPECT_EQ(SoundTunablesView().fieldWidth, 900);  // left to its built-in value
  for (int skill = 0; skill < 5; ++skill) EXPECT_GT(g.skillRows[skill].GameSpeedNorm, 0.5f) << skill;
  TunablesReset();
}

// The camera puts the whole play plane on the screen between the side
// panels, with nearer points on higher layers.
TEST_F(SampleData, CameraShowsThePlayPlane) {
  ASSERT_EQ(ArchiveOpen((kBuilt + "/KESTRO.DAT").c_str()), 1);
  CameraRecord c{};
  ASSERT_EQ(CameraLoad(PlayCameraFile, &c), 1);
  GameStateInit();
  // Starting at -1 makes the first row's depths at least 0.
  int32_t lastDepth = -1;
  for (float y : {80.0f, 500.0f, 1040.0f, 1150.0f}) {
    for (float x : {24.0f, 933.0f}) {
      int32_t sx, sy, d;
      CameraProjectPoint(PlayfieldToWorld(x, y, 0), c, &sx, &sy, &d);
      // The side limits are symmetric on a screen 800 wide: 143 from the left, and 800 - 143 =
      // 657.
      EXPECT_GT(sx, 143) << x << "," << y;
      EXPECT_LT(sx, 657) << x << "," << y;
      EXPECT_GT(sy, 40) << x << "," << y;
      EXPECT_LT(sy, 600) << x << "," << y;
      EXPECT_GT(d, lastDepth) << x << "," << y;
      EXPECT_LT(d, 32000);
      // Updated only after the right-hand point, so both points of a row are compared with the row
      // before and not with each other.
      if (x > 500) lastDepth = d;
    }
  }
}

TEST_F(SampleData, LevelToolAcceptsTheList) {
  // The tool is given a relative path and inherits this working folder.
  fs::current_path(KESTRO_DATA_LOOSE);
  std::string out;
  ASSERT_EQ(RunProgram({std::string(KESTRO_TOOLS_DIR) + "/kestro-levels", "RES\\Kestro_L.SCC"}, &out), 0) << out;
  EXPECT_NE(out.find("total: 37 levels"), std::string::npos) << out;
}

// The mission titles on the banner read as waves.txt writes them (the
// script reader upper-cases what is not quoted).
TEST_F(SampleData, LevelNamesKeepTheirCase) {
  ASSERT_EQ(ArchiveOpen((kBuilt + "/KESTRO.DAT").c_str()), 1);
  LevelScriptsReset();
  ASSERT_EQ(SequenceBufferAlloc() && LevelScriptLoad(), 1);
  std::ifstream waves(kSources + "/waves.txt");
  std::string line;
  int32_t level = 0, checked = 0;
  while (std::getline(waves, line)) {
    if (line.rfind("level ", 0) != 0) continue;
    const size_t open = line.find('"'), close = line.find('"', open + 1);
    ASSERT_NE(close, std::string::npos) << line;
    ASSERT_EQ(LevelStart(level++), 1);
    EXPECT_EQ(std::string(CurrentLevelView().name), line.substr(open + 1, close - open - 1));
    ++checked;
  }
  EXPECT_EQ(checked, 37);
}

// Maps each file's path relative to the root to its bytes, so two folders compare equal only if
// names and contents both match. The map sorts by path, which makes the directory's own order
// irrelevant; folders themselves are not recorded.
std::map<std::string, std::vector<uint8_t>> Tree(const std::string& root) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadFile(e.path().string());
  return files;
}

// A fresh build matches the build folder's, byte for byte, in both layouts.
TEST_F(SampleData, TwoBuildsGiveTheSameBytes) {
  TempDir dir;
  std::string out;
  ASSERT_EQ(RunProgram({kTool, kSources, dir.path() + "/a"}, &out), 0) << out;
  ASSERT_EQ(RunProgram({kTool, "--loose", kSources, dir.path() + "/b"}, &out), 0) << out;
  auto a = Tree(dir.path() + "/a"), b = Tree(dir.path() + "/b");
  // The packed layout is exactly two files; a stray file in the output would fail here.
  ASSERT_EQ(a.size(), 2u);
  // EXPECT_TRUE on the comparison keeps file contents out of the failure message.
  EXPECT_TRUE(a == Tree(kBuilt));
  EXPECT_GT(b.size(), 190u);
  EXPECT_TRUE(b == Tree(KESTRO_DATA_LOOSE));
}

// The game folder is the player's as well: a build replaces the files it
// makes and keeps every other one, the score file above all, in both
// layouts and in a folder it has to make.
TEST_F(SampleData, BuildKeepsEveryFileItDoesNotMake) {
  TempDir dir;
  const std::vector<uint8_t> score = {'S', 'C', 'O', 0, 1, 2};
  WriteFile("game/Kestro.SCO", score);
  WriteFile("game/notes.txt", "the player's own");
  WriteFile("game/RES/mine.txt", "kept beside the loose resources");
  WriteFile("game/KESTRO.DAT", "an older build");
  std::string out, err;
  ASSERT_EQ(RunProgram({kTool, "--loose", kSources, "game"}, &out, &err), 0) << err;
  EXPECT_EQ(out + err, "");
  auto game = Tree("game");
  EXPECT_EQ(game["Kestro.SCO"], score);
  EXPECT_EQ(game["notes.txt"], ReadFile("game/notes.txt"));
  EXPECT_EQ(game["RES/mine.txt"], ReadFile("game/RES/mine.txt"));
  EXPECT_EQ(game.size(), Tree(KESTRO_DATA_LOOSE).size() + 3);
  for (const auto& [name, bytes] : Tree(KESTRO_DATA_LOOSE)) EXPECT_TRUE(game[name] == bytes) << name;
  ASSERT_EQ(RunProgram({kTool, "-v", "--sheets", "review/sheets", kSources, "made/here"}, &out, &err), 0) << err;
  EXPECT_TRUE(Tree("made/here") == Tree(kBuilt));
  EXPECT_NE(out.find("made/here/KESTRO.DAT"), std::string::npos) << out;
  EXPECT_FALSE(fs::is_empty("review/sheets"));
}

// A copy of the sources with one file changed (or removed when the text is
// empty); the build must fail naming the place and leave the old folder.
TEST_F(SampleData, BadSourcesStopTheBuildNamingThePlace) {
  struct Case {
    const char* file;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"tunables.txt", "", "tunables.txt: No such file"},
      {"tunables.txt", "NumLives0 3\nPaddleW21 500\n", "tunables.txt:2: value of 'PaddleW21' outside its bounds"},
      {"tunables.txt", "NumLives0 three\n", "tunables.txt:1: 'three' is not a number"},
      {"tunables.txt", "NoSuchThing 1\n", "tunables.txt:1: no tunable named 'NoSuchThing'"},
      {"tunables.txt", "NumLives0 3\n", "tunables.txt: no value for"},
      {"sprites.txt", "RES\\ANIM\\DIGIT.IMG digit 16 20 10 50\n", "sprites.txt:1: expected 7 words"},
      {"waves.txt", "level grid \"X\" A=0\n", "waves.txt:1: template grid needs"},
      {"camera.txt", "eye 1 2\n", "camera.txt:1: expected 4 words"},
      {"music/menu.txt", "tempo 90\ntrack sine 1 0 0.2 H9\n", "menu.txt:2: bad note 'H9'"},
      {"palette.txt", "shades 14\nfamily red 1 2 3\n", "palette.txt: defines 14 colours, 236 needed"},
      {"fonts.txt", "RES\\FONT\\FONT_BIG.IMG DejaVuSansCondensed-Bold.ttf 30 14\n", "FONT_BIG.IMG: the game's widths"},
  };
  TempDir dir;
  std::string out;
  ASSERT_EQ(RunProgram({kTool, kSources, dir.path() + "/game"}, &out), 0) << out;
  const auto built = Tree(dir.path() + "/game");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + std::string(": ") + c.text);
    fs::remove_all(dir.path() + "/src");
    fs::copy(kSources, dir.path() + "/src", fs::copy_options::recursive);
    std::string path = dir.path() + "/src/" + c.file;
    if (*c.text) {
      std::ofstream(path, std::ios::binary) << c.text;
    } else {
      fs::remove(path);
    }
    EXPECT_EQ(RunProgram({kTool, dir.path() + "/src", dir.path() + "/game"}, &out), 1);
    EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    EXPECT_EQ(out.rfind("kestro-mkdata: ", 0), 0u) << out;
    EXPECT_TRUE(Tree(dir.path() + "/game") == built) << "the folder is as the last good build left it";
  }
  EXPECT_EQ(RunProgram({kTool, kSources}, &out), 2);
  EXPECT_EQ(RunProgram({kTool, "--help"}, &out), 0);
}

}  // namespace
