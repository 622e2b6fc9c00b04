// The real game (app/kestro) on SDL's X11 driver in an Xvfb of each test's
// own, played as a player plays it: the screen mode it comes up in (fresh,
// stored, safe mode, chosen in OPTIONS and kept over the restart), its
// picture in every mode against the headless display's, the end of the
// session (signals, the window destroyed, the connection lost, the close
// button in play) and web pages that cannot be opened.
//
// Skipped, saying why, when Xvfb, xdotool or xwd are not installed; under
// CI=true that is a failure.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/res/dialog_templates.h"
#include "desktop.h"
#include "platform/dialogs/dialog_painter.h"
#include "platform/system.h"

namespace fs = std::filesystem;
using namespace desktop;

namespace {

// A pixel differs when a channel is off by more than this: the window's
// conversions may round a level or two apart from the headless display's,
// while the nearest other depth is further off (24 and 32 bits look alike).
constexpr int kTolerance = 6;
// A picture matches when almost every pixel does and no row or column holds
// a line of differing ones (the dashed streaks of a bad repair or palette).
constexpr double kMostDiffering = 0.002;
constexpr double kMostInALine = 0.02;

struct Mode {
  const char* name;  // as kestro-headless --mode takes it
  int32_t resolution, depth;
  int width, height;
};

constexpr Mode kModes[] = {
    {"640x480x8", 0, 0, 640, 480},  {"640x480x15", 0, 1, 640, 480},  {"640x480x16", 0, 2, 640, 480},
    {"640x480x24", 0, 3, 640, 480}, {"640x480x32", 0, 4, 640, 480},  {"800x600x8", 1, 0, 800, 600},
    {"800x600x15", 1, 1, 800, 600}, {"800x600x16", 1, 2, 800, 600},  {"800x600x24", 1, 3, 800, 600},
    {"800x600x32", 1, 4, 800, 600},
};
const Mode& ModeNamed(const std::string& name) {
  for (const Mode& m : kModes)
    if (name == m.name) return m;
  return kModes[0];
}

// The scenes compared: the start-up picture (up until a key) and the main
// menu after the key.
constexpr int kStartupShotMs = 0, kMenuShotMs = 2000;

bool Matches(const PictureDiff& d, const Mode& m) {
  return d.total > 0 && double(d.differing) <= kMostDiffering * double(d.total) &&
         double(d.worstRowCount) <= kMostInALine * m.width && double(d.worstColumnCount) <= kMostInALine * m.height;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The centre of a dialog's control on the game's screen, the dialog centred
// over `parent` (the screen, or the dialog it was opened from) as the
// dialogs place themselves.
struct ScreenRect {
  int left, top, right, bottom;
};
ScreenRect DialogOver(const DialogLayout& layout, const ScreenRect& parent) {
  const DialogPainterFrame probe = DialogPainterGeometry(0, 0, layout.width, layout.height, layout.caption != nullptr);
  const int x = parent.left + (parent.right - parent.left - probe.right) / 2;
  const int y = parent.top + (parent.bottom - parent.top - probe.bottom) / 2;
  return {x, y, x + probe.right, y + probe.bottom};
}
void ControlCentre(const DialogLayout& layout, const ScreenRect& dialog, int32_t id, int* x, int* y) {
  const DialogPainterFrame f =
      DialogPainterGeometry(dialog.left, dialog.top, layout.width, layout.height, layout.caption != nullptr);
  for (int32_t i = 0; i < layout.count; ++i) {
    const ControlLayout& c = layout.controls[i];
    if (c.id != id) continue;
    *x = f.clientX + c.x + c.width / 2;
    *y = f.clientY + c.y + c.height / 2;
    return;
  }
  *x = *y = -1;
}

class SdlGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A copy that the game starts again (a new video mode) is handed to this
    // process when the game ends, so it can be waited for like the first.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
  }

  void SetUp() override {
    std::string missing = MissingTools();
    if (!fs::exists(KESTRO_GAME)) missing += std::string(missing.empty() ? "" : ", ") + "the game " + KESTRO_GAME;
    if (!fs::exists(std::string(KESTRO_SAMPLE_DATA) + "/KESTRO.DAT"))
      missing += std::string(missing.empty() ? "" : ", ") + "the sample data";
    if (!missing.empty()) {
      const char* ci = getenv("CI");
      if (ci && std::string(ci) == "true") FAIL() << "the SDL game cannot be tested here: missing " << missing;
      GTEST_SKIP() << "the SDL game is not tested here: missing " << missing;
    }
    x = std::make_unique<XServer>();
    ASSERT_TRUE(x->Up()) << x->Failure();
    // The pointer in the corner, where it points at no button of any screen.
    x->Xdotool({"mousemove", "0", "0"});
  }

  // The headless display's pictures of the two scenes in a mode, made once.
  void Reference(const Mode& m, Picture* startup, Picture* menu) {
    const std::string dir = ref.path();
    const std::string a = dir + "/" + m.name + "-startup.png", b = dir + "/" + m.name + "-menu.png";
    if (!fs::exists(a) || !fs::exists(b)) {
      ASSERT_TRUE(HeadlessShots(m.name, {{kStartupShotMs, a}, {kMenuShotMs, b}})) << "kestro-headless in " << m.name;
    }
    ASSERT_TRUE(ReadPng(a, startup) && ReadPng(b, menu));
    ASSERT_EQ(startup->width, m.width);
  }

  // Waits until the window shows the picture; on a mismatch the pictures
  // are kept to look at.
  ::testing::AssertionResult Shows(GameCopy& game, const Picture& expected, const Mode& m, const std::string& scene,
                                   int timeoutMs = 15000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Picture last;
    PictureDiff diff;
    while (std::chrono::steady_clock::now() < deadline && game.Alive()) {
      last = x->Screenshot();
      diff = Compare(expected, last, kTolerance);
      if (Matches(diff, m)) return ::testing::AssertionSuccess();
      Pause(200);
    }
    std::string name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + scene;
    for (char& c : name)
      if (c == '/' || c == ' ') c = '-';
    const std::string stem = KeepFolder() + "/" + name;
    WritePng(stem + "-expected.png", expected);
    WritePng(stem + "-window.png", last.pixels.empty() ? last : Unscale(last, m.width, m.height));
    WritePng(stem + "-diff.png", DiffPicture(expected, last, kTolerance));
    return ::testing::AssertionFailure() << "the " << scene << " in " << m.name << " is not the headless picture: "
                                         << diff.Describe() << (game.Alive() ? "" : " (the game ended)")
                                         << "; pictures in " << stem << "-*.png; the game said: " << game.Errors();
  }

  // Waits until the window's picture is no longer `before` (a screen or a
  // dialog came up), and a little more for it to settle.
  ::testing::AssertionResult Changes(GameCopy& game, const Picture& before, const std::string& what,
                                     int timeoutMs = 15000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline && game.Alive()) {
      const PictureDiff d = Compare(before, x->Screenshot(), kTolerance);
      if (d.total > 0 && double(d.differing) > 0.01 * double(d.total)) {
        Pause(300);
        return ::testing::AssertionSuccess();
      }
      Pause(100);
    }
    return ::testing::AssertionFailure() << "no " << what << " came up; the game said: " << game.Errors();
  }

  // From the start to the main menu, in the fresh mode.
  void IntoMenu(GameCopy& game) {
    const Mode& m = ModeNamed("800x600x16");
    Picture startup, menu;
    Reference(m, &startup, &menu);
    ASSERT_TRUE(game.Window()) << game.Errors();
    ASSERT_TRUE(Shows(game, startup, m, "start-up picture"));
    game.Key("space");
    ASSERT_TRUE(Shows(game, menu, m, "main menu"));
  }

  // From the start into the first mission of wave 1.
  void IntoPlay(GameCopy& game) {
    IntoMenu(game);
    const Picture menu = x->Screenshot();
    game.Key("Return");  // NEW GAME, focused first
    ASSERT_TRUE(Changes(game, menu, "wave-select screen"));
    const Picture waves = x->Screenshot();
    game.ClickDesign(60, 110, 800, 600);  // the first wave's picture
    ASSERT_TRUE(Changes(game, waves, "first mission"));
    Pause(500);
  }

  // SIGTERM ends the game with status 0, its mode stored.
  static void QuitStoring(GameCopy& game, const Mode& m) {
    game.Signal(SIGTERM);
    ASSERT_EQ(game.WaitExit(), 0) << game.Errors();
    const ScoreFileView f = game.ScoreFile();
    EXPECT_EQ(f.resolution, m.resolution);
    EXPECT_EQ(f.depth, m.depth);
  }

  // The game in play was saved: the stored game is the first mission.
  static void ExpectSavedInPlay(const GameCopy& game) {
    const ScoreFileView f = game.ScoreFile();
    ASSERT_TRUE(f.present);
    EXPECT_EQ(f.continueWave, 1);
    EXPECT_EQ(f.continueMission, 1);
    EXPECT_GE(f.continueMissionCounter, 1);
    EXPECT_GE(f.continueLives, 1);
  }

  std::unique_ptr<XServer> x;
  struct RefFolder {
    std::string dir;
    RefFolder() {
      char t[] = "/tmp/kestro-sdl-ref-XXXXXX";
      dir = mkdtemp(t) ? t : "/tmp";
    }
    ~RefFolder() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
    const std::string& path() const { return dir; }
  } ref;
};

// ---- The screen mode ----

TEST_F(SdlGame, ComesUpInTheModeItStartsWithAndStoresIt) {
  const struct {
    const char* name;
    int32_t storedResolution, storedDepth;  // -1: no score file
    const char* args;
    const char* mode;
  } cases[] = {
      // The score file's default asks for 1024 x 768 in 16 bits; the game's
      // art is made for 800 x 600, so the start brings it down to that.
      {"fresh", -1, -1, nullptr, "800x600x16"},
      // Safe mode, whatever is stored.
      {"safe", 1, 4, "/0", "640x480x8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Mode& m = ModeNamed(c.mode);
    Picture startup, menu;
    Reference(m, &startup, &menu);
    GameCopy game(*x, c.name);
    if (c.storedResolution >= 0) game.StoreMode(c.storedResolution, c.storedDepth);
    ASSERT_TRUE(c.args ? game.Start({c.args}) : game.Start());
    ASSERT_TRUE(game.Window()) << game.Errors();
    EXPECT_TRUE(Shows(game, startup, m, "start-up picture"));
    QuitStoring(game, m);
  }
}

TEST_F(SdlGame, ModeChosenInOptionsComesUpAfterTheRestart) {
  // From the fresh 800 x 600 x 16: OPTIONS, resolution Low and colour High
  // (32 bits where the display offers them), OK, and OK to the new mode.
  const Mode& chosen = ModeNamed("640x480x32");
  Picture startup, menu;
  Reference(chosen, &startup, &menu);
  GameCopy game(*x, "options");
  ASSERT_TRUE(game.Start());
  IntoMenu(game);
  const Picture before = x->Screenshot();
  game.Key("Down Return");  // OPTIONS
  ASSERT_TRUE(Changes(game, before, "OPTIONS dialog"));
  const ScreenRect screen{0, 0, 800, 600};
  const ScreenRect options = DialogOver(OptionsTemplate(), screen);
  int cx = 0, cy = 0;
  for (int32_t id : {IdcResolutionLow, IdcQualityHigh}) {
    ControlCentre(OptionsTemplate(), options, id, &cx, &cy);
    game.ClickScreen(cx, cy, 800, 600);
    Pause(300);
  }
  const Picture chosenInOptions = x->Screenshot();
  ControlCentre(OptionsTemplate(), options, IDOK, &cx, &cy);
  game.ClickScreen(cx, cy, 800, 600);
  ASSERT_TRUE(Changes(game, chosenInOptions, "NEW VIDEO MODE dialog"));
  ControlCentre(NewVideoModeTemplate(), DialogOver(NewVideoModeTemplate(), options), IDOK, &cx, &cy);
  game.ClickScreen(cx, cy, 800, 600);
  const int first = game.Pid();
  ASSERT_EQ(game.WaitExit(), 0) << "the first copy did not end for the restart: " << game.Errors();
  const ScoreFileView saved = game.ScoreFile();
  EXPECT_EQ(saved.resolution, chosen.resolution);
  EXPECT_EQ(saved.depth, chosen.depth);

  int again = 0;
  ASSERT_TRUE(game.OtherWindow(first, &again)) << "no copy came back after the restart: " << game.Errors();
  EXPECT_TRUE(Shows(game, startup, chosen, "start-up picture after the restart"));
  QuitStoring(game, chosen);
}

// Every mode the game offers: a stored mode is kept, and the window shows
// what the headless display shows in it.
class SdlGameMode : public SdlGame, public ::testing::WithParamInterface<Mode> {};

TEST_P(SdlGameMode, ShowsTheHeadlessPictureAndKeepsTheStoredMode) {
  const Mode& m = GetParam();
  Picture startup, menu;
  Reference(m, &startup, &menu);
  GameCopy game(*x, m.name);
  game.StoreMode(m.resolution, m.depth);
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(game.Window()) << game.Errors();
  EXPECT_TRUE(Shows(game, startup, m, "start-up picture"));
  game.Key("space");
  EXPECT_TRUE(Shows(game, menu, m, "main menu"));
  QuitStoring(game, m);
}

INSTANTIATE_TEST_SUITE_P(InEveryMode, SdlGameMode, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& info) { return std::string("m") + info.param.name; });

// ---- The end of the session ----

TEST_F(SdlGame, TerminationSignalSavesAndEndsWithStatusZero) {
  {
    SCOPED_TRACE("SIGTERM in play");
    GameCopy game(*x, "sigterm");
    ASSERT_TRUE(game.Start());
    IntoPlay(game);
    game.Signal(SIGTERM);
    ASSERT_EQ(game.WaitExit(), 0) << game.Errors();
    ExpectSavedInPlay(game);
    EXPECT_EQ(game.Errors(), "");
  }
  {
    SCOPED_TRACE("SIGINT with OPTIONS open");
    GameCopy game(*x, "sigint");
    ASSERT_TRUE(game.Start());
    IntoMenu(game);
    const Picture menu = x->Screenshot();
    game.Key("Down Return");  // OPTIONS
    ASSERT_TRUE(Changes(game, menu, "OPTIONS dialog"));
    game.Signal(SIGINT);
    ASSERT_EQ(game.WaitExit(), 0) << game.Errors();
    const ScoreFileView f = game.ScoreFile();
    ASSERT_TRUE(f.present);
    EXPECT_EQ(f.resolution, 1);
    EXPECT_EQ(f.depth, 2);
  }
}

TEST_F(SdlGame, CloseButtonInPlayOpensThePauseMenu) {
  GameCopy game(*x, "close");
  ASSERT_TRUE(game.Start());
  IntoPlay(game);
  ASSERT_TRUE(x->SendCloseRequest(game.Window()));
  Pause(1500);
  ASSERT_TRUE(game.Alive()) << "the close button in play ended the game: " << game.Errors();
  game.Signal(SIGTERM);
  ASSERT_EQ(game.WaitExit(), 0) << game.Errors();
  ExpectSavedInPlay(game);
}

TEST_F(SdlGame, WindowOrConnectionGoneSavesAndEnds) {
  const struct {
    const char* how;  // what xdotool does to the window
    const char* said;
  } cases[] = {
      {"windowclose", "kestro: the game's window was closed from outside"},
      {"windowkill", "kestro: the connection to the X server was lost; the game was saved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    GameCopy game(*x, c.how);
    ASSERT_TRUE(game.Start());
    IntoPlay(game);
    x->Xdotool({c.how, std::to_string(game.Window())});
    ASSERT_EQ(game.WaitExit(), 0) << game.Errors();
    ExpectSavedInPlay(game);
    const std::string said = game.Errors();
    EXPECT_EQ(said.find(c.said), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

// ---- Web pages ----

TEST_F(SdlGame, PageThatCannotOpenLeavesTheGameInFront) {
  const struct {
    const char* opener;  // the body of the xdg-open on the game's $PATH, or none
    const char* said;
  } cases[] = {
      {nullptr, "kestro: the help page could not be opened: no program to open web pages was found"},
      {"exit 3", "kestro: the help page could not be opened: xdg-open failed with status 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opener ? c.opener : "no opener");
    GameCopy game(*x, "help");
    const std::string bin = game.Folder() + "/bin", args = game.Folder() + "/opener-args";
    fs::create_directories(bin);
    if (c.opener) {
      std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << args << "'\n" << c.opener << "\n";
      fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    }
    game.SetPath(bin);
    ASSERT_TRUE(game.Start());
    IntoMenu(game);
    game.Key("Down Down Down Return");  // HELP
    // The attempt (minimised, 500 ms, the opener, 500 ms) is over once the
    // line is written; then the window is still shown.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (game.Errors().empty() && std::chrono::steady_clock::now() < deadline) Pause(100);
    Pause(500);
    int status = 0;
    x->Xdotool({"search", "--onlyvisible", "--pid", std::to_string(game.Pid())}, &status);
    EXPECT_EQ(status, 0) << "the game's window is not shown";
    const std::string said = game.Errors();
    EXPECT_EQ(said.find(c.said), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    if (c.opener) {
      std::ifstream in(args);
      std::string address;
      std::getline(in, address);
      EXPECT_EQ(address, PageAddress(WebPage::Help, nullptr));
    }
    game.Signal(SIGTERM);
    EXPECT_EQ(game.WaitExit(), 0) << game.Errors();
  }
}

}  // namespace
