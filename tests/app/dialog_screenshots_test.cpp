// One picture of each live dialog as the player sees it, over a painted likeness of
// the captured game frame, written as PNG files for review into
// $KESTRO_SCREENSHOT_DIR (kept there), else into a folder of the test
// process's own that goes with it, since runs side by side, of one user or
// of several, must not write each other's files. Checks only what a picture
// must show: the dialog drawn over the frame, and text in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/dialogs.h"
#include "app/res/dialog_templates.h"
#include "display/display.h"
#include "platform/dialogs/dialog_manager.h"
#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/png_file.h"
#include "shell_fixture.h"
#include "support/temp_dir.h"

namespace {

GdiBitmap g_frame;

const GdiBitmap* Frame() { return &g_frame; }

class DialogScreenshots : public ShellTest {
 protected:
  HeadlessDisplay display;
  std::unique_ptr<DialogDriver> driver;
  std::string folder;

  void SetUp() override {
    ShellTest::SetUp();
    WindowSetScreenSize(640, 480);
    DisplayDeviceInstall(&display);
    DisplayStateReset();
    ASSERT_EQ(DisplayInit(), 1);
    DisplayModesEnumerate();
    ASSERT_EQ(DisplaySetMode(640, 480, 32), 1);
    // A dark play field with a few bright shapes stands in for the game.
    g_frame.width = 640;
    g_frame.height = 480;
    g_frame.rgb.assign(640 * 480 * 3, 0);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        uint8_t* p = &g_frame.rgb[(size_t(y) * 640 + size_t(x)) * 3];
        p[0] = uint8_t(10 + y / 8);
        p[1] = uint8_t(20 + x / 16);
        p[2] = uint8_t(60 + ((x / 40 + y / 40) % 2) * 30);
      }
    DialogsConnect();
    DialogSetBackdrop(Frame);
    driver = std::make_unique<DialogDriver>();
    const char* env = std::getenv("KESTRO_SCREENSHOT_DIR");
    folder = env && *env ? env : ProcessTempPath("dialogs");
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    driver.reset();
    DisplayShutdown();
    DisplayDeviceInstall(nullptr);
    ShellTest::TearDown();
  }
};

TEST_F(DialogScreenshots, EachLiveDialog) {
  for (int i = 0; i < ScoreRows; ++i) {
    std::snprintf(Scores().rows[i].name, PlayerNameSize, "Pilot %c", 'A' + i);
    Scores().rows[i].score = 250000 - 20000 * i;
  }
  std::snprintf(Names().current, PlayerNameSize, "Newcomer");
  Options().musicLevel = 2;
  Options().effectsLevel = 5;
  const char* live[] = {"OPTIONS", "NEWVIDEOMODE", "TOPDIALOG", "RESETSCORE", "ABOUT", "SENDSCORE"};
  for (const char* name : live) driver->On(name, [](WindowId) { DialogDriver::Key(VK_ESCAPE); });
  // NEWVIDEOMODE and RESETSCORE appear over their parents.
  driver->On("OPTIONS", [](WindowId d) {
    DialogDriver::Click(d, IdcResolutionLow);
    DialogDriver::Click(d, IDOK);
  });
  driver->On("TOPDIALOG", [](WindowId d) {
    if (!DialogItemIsEnabled(d, IdcResetScores)) {
      DialogDriver::Type(" Ace");
      DialogDriver::Key(VK_RETURN);
    } else {
      DialogDriver::Click(d, IdcResetScores);
      DialogDriver::Key(VK_ESCAPE);
    }
  });
  Options().resolution = 1;
  OptionsDialogShow(kMainWindow, 1);
  TopDialogShow(kMainWindow, 4, 123456);
  TopDialogShow(kMainWindow, -1, 0);
  AboutDialogShow(kMainWindow);
  SendScoreDialogShow(kMainWindow, 1);

  for (const char* name : live) {
    SCOPED_TRACE(name);
    ASSERT_GE(driver->Count(name), 1);
    const DialogDriver::Picture& p = driver->Shown(name);
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    const std::string file = folder + "/" + name + ".png";
    EXPECT_EQ(PngWriteRgb(file.c_str(), p.rgb.data(), p.width, p.height, p.width * 3), 1);
    // The corner keeps the frame; the middle holds the dialog's grey face
    // and some dark text.
    EXPECT_EQ(std::memcmp(p.rgb.data(), g_frame.rgb.data(), 3), 0);
    size_t grey = 0, dark = 0;
    for (int y = 200; y < 280; ++y)
      for (int x = 220; x < 420; ++x) {
        const uint8_t* px = &p.rgb[(size_t(y) * 640 + size_t(x)) * 3];
        grey += px[0] == 192 && px[1] == 192 && px[2] == 192;
        dark += px[0] < 80 && px[1] < 80 && px[2] < 80;
      }
    EXPECT_GT(grey, 2000u);
    EXPECT_GT(dark, 20u);
  }
}

}  // namespace
