// The game's dialogs driven as a player would: scripts feed clicks, keys,
// typed text and trackbar moves through the platform's input paths while
// the real procedures run over a headless display and sound device.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/commands.h"
#include "app/dialogs.h"
#include "app/res/dialog_templates.h"
#include "app/score_report.h"
#include "display/display.h"
#include "game/sound_ids.h"
#include "platform/dialogs/dialog_manager.h"
#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_display.h"
#include "platform/input.h"
#include "shell_fixture.h"
#include "support/sound_recorder.h"

namespace {

// Filters the headless mode list by width and bit depth. Height is not compared, and a pair that
// matches nothing is dropped silently. The result keeps the order of AllModes, not that of the
// argument, which matters because UseModes sets the last entry.
std::vector<DisplayModeDesc> Modes(std::initializer_list<std::pair<int, uint32_t>> list) {
  std::vector<DisplayModeDesc> out;
  for (const DisplayModeDesc& m : HeadlessDisplay::AllModes())
    for (const auto& [width, bits] : list)
      if (m.width == width && m.bitCount == bits) out.push_back(m);
  return out;
}

// Fixture for scripted dialogs. A script registered with driver->On runs while the dialog of that
// name is up, inside the call that shows it. So On must come before the show call, and whatever
// the script stores in captured locals is checked after that call returns.
class DialogTest : public ShellTest {
 protected:
  // Installed by pointer in UseModes, so it has to outlive the installation; TearDown clears the
  // pointer before this member is destroyed.
  HeadlessDisplay display;
  std::unique_ptr<SoundRecorder> sound;
  std::unique_ptr<DialogDriver> driver;

  // The base fixture comes first, then a working display mode, and only then the dialogs and their
  // driver. A test may overwrite these options before it shows a dialog.
  void SetUp() override {
    ShellTest::SetUp();
    UseModes(HeadlessDisplay::AllModes());
    sound = std::make_unique<SoundRecorder>();
    DialogsConnect();
    driver = std::make_unique<DialogDriver>();
    OptionsBlock& o = Options();
    // Resolution 1 stands for 800 x 600, and colourDepth counts bytes per pixel, so 4 means 32
    // bits.
    o.resolution = 1;
    o.colourDepth = 4;
    o.musicOn = 1;
    o.effectsOn = 0;
    o.displayNudge = 1;
    // The two levels differ, so a dialog that mixed up its trackbars would be noticed.
    o.musicLevel = 3;
    o.effectsLevel = 7;
  }
  // Takes things down in reverse: the driver and recorder go first, then the display is shut down
  // while its device is still installed, then the device pointer is cleared, and the base fixture
  // ends last.
  void TearDown() override {
    driver.reset();
    sound.reset();
    DisplayShutdown();
    DisplayDeviceInstall(nullptr);
    ShellTest::TearDown();
  }
  // Starts the display afresh on the given modes. SetUp calls it with the full list, and a test
  // may call it again to narrow the table. A failed ASSERT here leaves only this helper, not the
  // test that called it.
  void UseModes(const std::vector<DisplayModeDesc>& modes) {
    display.Config().modes = modes;
    DisplayDeviceInstall(&display);
    DisplayStateReset();
    ASSERT_EQ(DisplayInit(), 1);
    DisplayModesEnumerate();
    // Takes the last entry of the list, so the list must not be empty. With the modes 640 x 16
    // bits, 800 x 16 and 800 x 24 the display starts at 800 x 600 in 24 bits.
    const DisplayModeDesc& first = modes.back();
    ASSERT_EQ(DisplaySetMode(first.width, first.height, int32_t(first.bitCount)), 1);
  }
  static std::string Text(WindowId dialog, int32_t id) {
    char buffer[256];
    DialogItemGetText(dialog, id, buffer, sizeof buffer);
    return buffer;
  }
  // Clears the whole field before copying, so no tail of a longer earlier name remains. At most
  // PlayerNameSize - 1 characters are copied, which leaves the last byte zero and the name
  // terminated.
  static void SetName(char* field, const char* name) {
    std::memset(field, 0, PlayerNameSize);
    std::strncpy(field, name, PlayerNameSize - 1);
  }
};

// ---- OPTIONS ----

TEST_F(DialogTest, OptionsOpensFromTheOptionsAndCancelKeepsThem) {
  // The controls can be read only while the dialog is up, so the script collects them here and the
  // checks follow after it has closed.
  struct Seen {
    int music, effects, nudge, musicPos, effectsPos, res, quality, graphicsEnabled;
    int ownerEnabled, modal, handedOver;
  } seen{};
  driver->On("OPTIONS", [&](WindowId d) {
    // The values must stand in the order the fields are declared. All are ints, so two swapped
    // lines would still compile and fill the wrong fields.
    seen = {DialogIsChecked(d, IdcMusicOn),
            DialogIsChecked(d, IdcEffectsOn),
            DialogIsChecked(d, IdcDisplayNudge),
            TrackbarGetPos(d, IdcMusicLevel),
            TrackbarGetPos(d, IdcEffectsLevel),
            DialogIsChecked(d, IdcResolutionHigh),
            DialogIsChecked(d, IdcQualityHigh),
            DialogItemIsEnabled(d, IdcQualityLow),
            WindowIsEnabled(kMainWindow),
            AppView().modalDialog,
            DisplayView().gdiHandoverDepth};
    DialogDriver::Click(d, IdcMusicOn);     // unticked, but Cancel follows
    DialogDriver::Click(d, IdcDisplayNudge);
    DialogDriver::Click(d, IDCANCEL);
  });
  // The second argument says whether the graphics radios may be used: 1 enables them here, and 0
  // is the case of the pause menu.
  EXPECT_EQ(OptionsDialogShow(kMainWindow, 1), int32_t(IDCANCEL));
  EXPECT_EQ(seen.music, 1);
  EXPECT_EQ(seen.effects, 0);
  EXPECT_EQ(seen.nudge, 1);
  EXPECT_EQ(seen.musicPos, 3);
  EXPECT_EQ(seen.effectsPos, 7);
  EXPECT_EQ(seen.res, 1);
  EXPECT_EQ(seen.quality, 1);
  EXPECT_EQ(seen.graphicsEnabled, 1);
  EXPECT_EQ(seen.ownerEnabled, 0);
  EXPECT_EQ(seen.modal, 1);
  // The handover depth is a count: one while the dialog is up, and back at zero once it has
  // closed.
  EXPECT_EQ(seen.handedOver, 1);
  // Afterwards: nothing changed, the owner is back, the screen returned.
  EXPECT_EQ(Options().musicOn, 1);
  EXPECT_EQ(Options().displayNudge, 1);
  EXPECT_EQ(WindowIsEnabled(kMainWindow), 1);
  EXPECT_EQ(AppView().modalDialog, 0);
  EXPECT_EQ(DisplayView().gdiHandoverDepth, 0);
  EXPECT_EQ(DialogWindow(DialogOptions), kNoWindow);
  // OK writes the score file, as the tests below check, so its absence shows that Cancel saved
  // nothing.
  EXPECT_FALSE(ScoreFileWritten());
}

TEST_F(DialogTest, OptionsFromThePauseMenuDisablesTheGraphics) {
  // Starts at -1 so that a script that never ran cannot pass for five disabled radios.
  int enabled = -1;
  driver->On("OPTIONS", [&](WindowId d) {
    enabled = 0;
    // Adds up the five answers, so the total stays 0 only if no radio is enabled.
    for (int32_t id : {IdcResolutionLow, IdcResolutionHigh, IdcQualityLow, IdcQualityMedium, IdcQualityHigh})
      enabled += DialogItemIsEnabled(d, id);
    // Clicking a disabled radio changes nothing; the nudge still changes.
    DialogDriver::Click(d, IdcResolutionLow);
    DialogDriver::Click(d, IdcDisplayNudge);
    DialogDriver::Key(VK_RETURN);
  });
  EXPECT_EQ(OptionsDialogShow(kMainWindow, 0), int32_t(IDOK));
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(Options().displayNudge, 0);
  EXPECT_EQ(Options().resolution, 1);
  // The click on the disabled radio left resolution at 1, so OK finds the same mode and has
  // nothing to confirm.
  EXPECT_EQ(driver->Count("NEWVIDEOMODE"), 0);
  EXPECT_TRUE(ScoreFileWritten());
}

TEST_F(DialogTest, OptionsRadiosFollowTheModeTable) {
  // 640 x 480 at 8, 16 and 32 bits; 800 x 600 only at 16 and 24.
  UseModes(Modes({{640, 8}, {640, 16}, {640, 32}, {800, 16}, {800, 24}}));
  // Set after UseModes and before the dialog opens: the dialog starts from 800 x 600 at 16 bits,
  // which the table offers.
  Options().resolution = 1;
  Options().colourDepth = 2;
  struct Radios {
    int enabled[5], checked[5];
  };
  // Reads the five radios in one go. Index 0 and 1 are the resolutions, 2 to 4 the qualities from
  // low to high, and the checks below use the same numbers.
  auto read = [](WindowId d) {
    Radios r{};
    const int32_t ids[5] = {IdcResolutionLow, IdcResolutionHigh, IdcQualityLow, IdcQualityMedium, IdcQualityHigh};
    for (int i = 0; i < 5; ++i) {
      r.enabled[i] = DialogItemIsEnabled(d, ids[i]);
      r.checked[i] = DialogIsChecked(d, ids[i]);
    }
    return r;
  };
  Radios atOpen{};
  driver->On("OPTIONS", [&](WindowId d) {
    // Read before the click, because choosing a quality changes which radio is checked.
    atOpen = read(d);
    DialogDriver::Click(d, IdcQualityHigh);  // no 32 bits at 800 x 600: 24
    DialogDriver::Click(d, IDOK);
  });
  // OK in OPTIONS brings up this second dialog when the mode has changed. Its script must be
  // registered beforehand, since both run inside the one show call.
  driver->On("NEWVIDEOMODE", [&](WindowId d) { DialogDriver::Click(d, IDOK); });
  EXPECT_EQ(OptionsDialogShow(kMainWindow, 1), int32_t(IDOK));
  EXPECT_EQ(atOpen.enabled[0], 1);  // 640 x 480 has modes
  EXPECT_EQ(atOpen.enabled[1], 1);
  EXPECT_EQ(atOpen.enabled[2], 0);  // no 8 bits at 800 x 600
  EXPECT_EQ(atOpen.enabled[3], 1);
  EXPECT_EQ(atOpen.enabled[4], 1);
  EXPECT_EQ(atOpen.checked[1], 1);
  EXPECT_EQ(atOpen.checked[3], 1);
  // High at 800 x 600 became 24 bits: a new mode, confirmed, asks for a restart.
  EXPECT_EQ(driver->Count("NEWVIDEOMODE"), 1);
  EXPECT_EQ(Options().resolution, 1);
  // 24 bits are 3 bytes per pixel. It was 2 at the start, which is the change that had to be
  // confirmed.
  EXPECT_EQ(Options().colourDepth, 3);
  EXPECT_EQ(AppView().restartRequested, 1);
  EXPECT_TRUE(ScoreFileWritten());
}

// Starts at 800 x 600 in 24 bits, then picks 640 x 480, where the table has 16 bits only. The
// depth has to drop to 16, and the quality radios have to follow.
TEST_F(DialogTest, OptionsLowResolutionRepairsTheDepthAndTheRadios) {
  UseModes(Modes({{640, 16}, {800, 16}, {800, 24}}));
  Options().resolution = 1;
  Options().colourDepth = 3;
  // Each starts at the opposite of what is expected, so the checks fail if the scripts never ran.
  int checkedLow = 0, checkedMedium = 0, highEnabled = 1, lowEnabled = 1;
  driver->On("OPTIONS", [&](WindowId d) {
    DialogDriver::Click(d, IdcResolutionLow);
    DialogDriver::Click(d, IDOK);  // the radios are read when NEWVIDEOMODE asks
  });
  driver->On("NEWVIDEOMODE", [&](WindowId d) {
    // OPTIONS is still open beneath the question, so its radios can be read through the owner.
    const WindowId options = DialogOwner(d);
    checkedLow = DialogIsChecked(options, IdcResolutionLow);
    checkedMedium = DialogIsChecked(options, IdcQualityMedium);
    highEnabled = DialogItemIsEnabled(options, IdcQualityHigh);
    lowEnabled = DialogItemIsEnabled(options, IdcQualityLow);
    DialogDriver::Click(d, IDCANCEL);
  });
  EXPECT_EQ(OptionsDialogShow(kMainWindow, 1), int32_t(IDOK));
  EXPECT_EQ(checkedLow, 1);
  EXPECT_EQ(checkedMedium, 1);  // neither 24 nor 32 bits at 640 x 480: 16
  EXPECT_EQ(highEnabled, 0);
  EXPECT_EQ(lowEnabled, 0);
  // Cancel in NEWVIDEOMODE keeps the old mode and asks for no restart.
  EXPECT_EQ(Options().resolution, 1);
  EXPECT_EQ(Options().colourDepth, 3);
  EXPECT_EQ(AppView().restartRequested, 0);
  EXPECT_TRUE(ScoreFileWritten());
}

TEST_F(DialogTest, OptionsMusicTrackbarPlaysWithMusicOff) {
  Options().musicOn = 0;
  // Forgets the plays recorded so far, so that what is found later comes from the trackbars.
  sound->Clear();
  driver->On("OPTIONS", [&](WindowId d) {
    DialogDriver::TrackbarTo(d, IdcMusicLevel, 6);
    DialogDriver::TrackbarTo(d, IdcEffectsLevel, 2);
    DialogDriver::Click(d, IDCANCEL);
  });
  EXPECT_EQ(OptionsDialogShow(kMainWindow, 1), int32_t(IDCANCEL));
  // The levels stay although the dialog was cancelled; music stays off.
  EXPECT_EQ(Options().musicLevel, 6);
  EXPECT_EQ(Options().effectsLevel, 2);
  EXPECT_EQ(Options().musicOn, 0);
  const SoundRecorder::Play* music = sound->Last(SoundInGameMusic);
  // An ASSERT, because the next line follows the pointer.
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->loop, 0);
  // SetUp left the effects off, yet sound 50 has been played as well.
  EXPECT_NE(sound->Last(50), nullptr);
  // Without the dialog's probe the option rules again: music off is silent.
  sound->Clear();
  // The same music sound, now asked for directly after the dialog has closed.
  SoundPlayAt(SoundInGameMusic, UiSoundX, UiSoundY, 0.0f, 1, 0);
  EXPECT_EQ(sound->Count(SoundInGameMusic), 0);
}

TEST_F(DialogTest, OptionsOkWithTheModeUnchangedSavesAndAsksNothing) {
  driver->On("OPTIONS", [&](WindowId d) {
    // SetUp starts with effects off, so a single click ticks the box.
    DialogDriver::Click(d, IdcEffectsOn);
    DialogDriver::Click(d, IDOK);
  });
  EXPECT_EQ(OptionsDialogShow(kMainWindow, 1), int32_t(IDOK));
  EXPECT_EQ(Options().effectsOn, 1);
  EXPECT_EQ(driver->Count("NEWVIDEOMODE"), 0);
  EXPECT_EQ(AppView().restartRequested, 0);
  EXPECT_TRUE(ScoreFileWritten());
}

// Runs the whole path from the menu command: OPTIONS, the confirmation, the restart flag and then
// the window's end. The tests above call the dialog directly and so check the flag without the
// quit.
TEST_F(DialogTest, OptionsCommandWithANewModeSavesAndQuits) {
  InMainMenu();
  driver->On("OPTIONS", [&](WindowId d) {
    DialogDriver::Click(d, IdcResolutionLow);
    DialogDriver::Click(d, IDOK);
  });
  driver->On("NEWVIDEOMODE", [&](WindowId) { DialogDriver::Key(VK_RETURN); });
  Send(WM_COMMAND, AppCommandOptions);
  EXPECT_EQ(AppView().restartRequested, 1);
  EXPECT_EQ(Options().resolution, 0);
  EXPECT_TRUE(Has(Drain(), WM_DESTROY));
}

// ---- TOPDIALOG ----

class TopDialogTest : public DialogTest {
 protected:
  // Fills the table with distinct names and falling scores, Row0 with 100,000 down to Row9 with
  // 10,000, so that a shifted row can be told by its name and its score. "Ada" is the name an
  // entry starts with.
  void SetUp() override {
    DialogTest::SetUp();
    for (int i = 0; i < ScoreRows; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "Row%d", i);
      SetName(Scores().rows[i].name, name);
      Scores().rows[i].score = 10000 * (10 - i);
    }
    SetName(Names().current, "Ada");
  }
};

// Entering at row 3 moves Row3 with its 70,000 to row 4, and so on down, and Row9 drops off the
// end. The caller's row decides the place, not the score: 12,345 stands above 70,000 here.
TEST_F(TopDialogTest, EntryRowInTheMiddleShiftsTheRowsBelow) {
  std::vector<std::string> names, scores;
  std::vector<int> editShown;
  int32_t focus = 0, resetEnabled = 1;
  std::string typed;
  driver->On("TOPDIALOG", [&](WindowId d) {
    for (int r = 0; r < ScoreRows; ++r) {
      // Each row has a plain name and an edit field in the same place. The visible one is read, so
      // the entry row yields "Ada" from its field.
      names.push_back(DialogItemIsVisible(d, IdcTopName + r) ? Text(d, IdcTopName + r) : Text(d, IdcTopEdit + r));
      scores.push_back(Text(d, IdcTopScore + r));
      editShown.push_back(DialogItemIsVisible(d, IdcTopEdit + r));
    }
    focus = DialogFocus(d);
    // Reset must not be available while a name is being entered.
    resetEnabled = DialogItemIsEnabled(d, IdcResetScores);
    DialogDriver::Type("Bo");  // replaces the name shown, which is all selected
    DialogDriver::Key(VK_RETURN);
  });
  EXPECT_EQ(TopDialogShow(kMainWindow, 3, 12345), int32_t(IDOK));
  const std::vector<std::string> want = {"Row0", "Row1", "Row2", "Ada", "Row3", "Row4", "Row5", "Row6", "Row7", "Row8"};
  EXPECT_EQ(names, want);
  EXPECT_EQ(scores[3], "12,345");
  EXPECT_EQ(scores[4], "70,000");
  EXPECT_EQ(scores[2], "80,000");
  for (int r = 0; r < ScoreRows; ++r) EXPECT_EQ(editShown[size_t(r)], r == 3) << r;
  EXPECT_EQ(focus, IdcTopEdit + 3);
  EXPECT_EQ(resetEnabled, 0);
  EXPECT_STREQ(Names().current, "Bo");
}

// Of the 26 letters the first 20 are kept, A to T. The tab between J and K takes up no place. The
// string literal is split because the letters A to F would otherwise be read as more hex digits of
// the escape before them.
TEST_F(TopDialogTest, NameTakesTwentyPrintableCharacters) {
  // Starts from an empty field, so the result holds typed characters alone.
  SetName(Names().current, "");
  driver->On("TOPDIALOG", [&](WindowId) {
    // A multi-byte character and control characters are refused; the 21st
    // character does not fit.
    DialogDriver::Type("\xC3\xA9" "ABCDEFGHIJ\tKLMNOPQRSTUVWXYZ");
    DialogDriver::Key(VK_RETURN);
  });
  EXPECT_EQ(TopDialogShow(kMainWindow, 0, 500), int32_t(IDOK));
  EXPECT_STREQ(Names().current, "ABCDEFGHIJKLMNOPQRST");
}

// Follows "Ada" through the keys: Home ends the selection, X gives "XAda", End goes behind the
// last letter, and Backspace leaves "XAd".
TEST_F(TopDialogTest, EditingKeysAndTextEntryFollowTheField) {
  int entryDuring = 0;
  driver->On("TOPDIALOG", [&](WindowId d) {
    entryDuring = InputTextEntryOn();
    // The input method goes, typing stays: focus gained detached it.
    EXPECT_EQ(DialogEditImeAssociated(d, IdcTopEdit + 0), 0);
    DialogDriver::Key(VK_HOME);
    DialogDriver::Type("X");
    DialogDriver::Key(VK_END);
    InputPostChar(8);  // Backspace
    DialogDriver::Key(VK_RETURN);
  });
  // Text entry is off before the dialog, on while the field has the focus, and off again
  // afterwards.
  EXPECT_EQ(InputTextEntryOn(), 0);
  EXPECT_EQ(TopDialogShow(kMainWindow, 0, 500), int32_t(IDOK));
  EXPECT_EQ(entryDuring, 1);
  EXPECT_STREQ(Names().current, "XAd");
  EXPECT_EQ(InputTextEntryOn(), 0);
}

TEST_F(TopDialogTest, EscapeAndTheCloseRequestKeepTheName) {
  for (int close = 0; close < 2; ++close) {
    SCOPED_TRACE(close);
    // Registered anew on each pass. The name typed first must be dropped whichever way the dialog
    // ends.
    driver->On("TOPDIALOG", [&](WindowId) {
      DialogDriver::Type("zzz");
      if (close) DialogDriver::Close();
      else DialogDriver::Key(VK_ESCAPE);
    });
    // Puts the shell in play, where a close request that got past the dialog would show as an open
    // pause menu.
    InPlay();
    EXPECT_EQ(TopDialogShow(kMainWindow, 2, 500), int32_t(IDCANCEL));
    EXPECT_STREQ(Names().current, "Ada");
    EXPECT_EQ(ShellFlagsView().pauseMenu, 0);  // the close never reached the game
  }
}

TEST_F(TopDialogTest, ResetClearsTheTableAfterConfirming) {
  std::string firstAfter = "?";
  driver->On("TOPDIALOG", [&](WindowId d) {
    EXPECT_EQ(DialogFocus(d), int32_t(IDOK));
    DialogDriver::AltKey('R');  // the mnemonic of "&Reset High Scores"
  });
  // Input queued while RESETSCORE is up goes to it; what follows its end
  // reaches TOPDIALOG again (where Enter would press the focused Reset).
  driver->On("RESETSCORE", [&](WindowId d) {
    // Two clicks are queued: the first ends RESETSCORE, the second is meant for its owner and ends
    // TOPDIALOG. Without the second nothing would close the outer dialog.
    DialogDriver::Click(d, IDOK);
    DialogDriver::Click(DialogOwner(d), IDOK);
  });
  // Row -1 shows the table without an entry, which puts the focus on OK and leaves Reset usable.
  EXPECT_EQ(TopDialogShow(kMainWindow, -1, 0), int32_t(IDOK));
  EXPECT_EQ(driver->Count("RESETSCORE"), 1);
  EXPECT_EQ(Scores().rows[0].score, 0);
  EXPECT_TRUE(ScoreFileWritten());
  EXPECT_EQ(TopDialogShow(kMainWindow, 10, 0), 0);  // a row above 9: nothing
  // Still the one showing from before: the call with row 10 opened no dialog.
  EXPECT_EQ(driver->Count("TOPDIALOG"), 1);
}

TEST_F(TopDialogTest, NewFirstPlaceSendsTheReportOnYes) {
  // Both ways a new first place reaches the table: the shell's command and
  // the end of a game in the game flow.
  for (const bool fromGame : {false, true}) {
    SCOPED_TRACE(fromGame ? "game flow" : "command");
    headless.pagesOpened.clear();
    // With an empty table 999999 takes the first row, whatever the pass before left there.
    for (ScoreRecord& r : Scores().rows) r = ScoreRecord{};
    InMainMenu();
    SetName(Names().remembered[0], "Ada");
    driver->On("TOPDIALOG", [&](WindowId) {
      // End drops the selection, so the typing adds to "Ada" instead of replacing it. That makes
      // 21 characters, and the last one does not fit.
      DialogDriver::Key(VK_END);
      DialogDriver::Type("vel Long Name Here");
      DialogDriver::Key(VK_RETURN);
    });
    driver->On("SENDSCORE", [&](WindowId) { DialogDriver::AltKey('Y'); });
    if (fromGame) {
      GameState().score = 999999;
      GameEnterHighScore();
    } else {
      Send(WM_COMMAND, AppCommandNewScore, 999999);
    }
    EXPECT_STREQ(Scores().rows[0].name, "Adavel Long Name Her");
    ASSERT_EQ(headless.pagesOpened.size(), 1u);
    const std::string& page = headless.pagesOpened[0];
    const size_t at = page.find("/hisco.php?sc=");
    ASSERT_NE(at, std::string::npos);
    // 14 is the length of the text searched for, so this is all that follows "sc=".
    const std::string letters = page.substr(at + 14);
    EXPECT_EQ(letters.size(), 208u);
    uint8_t report[ScoreReportSize];
    ASSERT_EQ(ScoreReportDecode(letters.c_str(), report), 1);
    // The report carries a shorter name than the table: the first 11 characters of the 20.
    EXPECT_STREQ(reinterpret_cast<const char*>(report + ScoreReportPlayerName), "Adavel Long");
    int32_t score = 0;
    // Copied byte by byte, because the score need not be aligned for an int32_t inside the report.
    std::memcpy(&score, report + ScoreReportScore, 4);
    EXPECT_EQ(score, 999999);
  }
}

// ---- The small dialogs ----

TEST_F(DialogTest, ConfirmationsAnswerOkAndCancel) {
  // One row for each dialog and key. Enter must answer 1 and Esc 2, the values of IDOK and
  // IDCANCEL.
  struct Case {
    const char* name;
    int32_t (*show)(WindowId);
    uint32_t key;
    int32_t want;
  };
  const Case cases[] = {
      {"NEWVIDEOMODE", NewVideoModeDialogShow, VK_RETURN, 1}, {"NEWVIDEOMODE", NewVideoModeDialogShow, VK_ESCAPE, 2},
      {"RESETSCORE", ResetScoreDialogShow, VK_RETURN, 1},     {"RESETSCORE", ResetScoreDialogShow, VK_ESCAPE, 2},
      {"RESTOREKEYS", RestoreKeysDialogShow, VK_RETURN, 1},   {"RESTOREKEYS", RestoreKeysDialogShow, VK_ESCAPE, 2},
      {"ABOUT", AboutDialogShow, VK_RETURN, 1},               {"ABOUT", AboutDialogShow, VK_ESCAPE, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.key == VK_RETURN ? " Enter" : " Esc"));
    driver->On(c.name, [&](WindowId) { DialogDriver::Key(c.key); });
    EXPECT_EQ(c.show(kMainWindow), c.want);
  }
  driver->On("SENDSCORE", [&](WindowId) { DialogDriver::AltKey('N'); });
  // Kept out of the table because this function takes a second argument and does not fit the
  // pointer type.
  EXPECT_EQ(SendScoreDialogShow(kMainWindow, 5), 2);
}

TEST_F(DialogTest, AboutShowsTheVersionAndOpensTheHomePage) {
  std::string version, caption;
  driver->On("ABOUT", [&](WindowId d) {
    version = Text(d, IdcAboutVersion);
    // Following the link does not close the dialog; Enter does that afterwards.
    DialogDriver::Click(d, IdcAboutLink);
    DialogDriver::Key(VK_RETURN);
  });
  EXPECT_EQ(AboutDialogShow(kMainWindow), 1);
  EXPECT_EQ(version, "Version 1.41");
  ASSERT_EQ(headless.pagesOpened.size(), 1u);
  EXPECT_EQ(headless.pagesOpened[0], PageAddress(WebPage::Home, nullptr));
}

// F1 and the button's mnemonic each open the help page once and leave the dialog up, so it still
// needs the Cancel.
TEST_F(DialogTest, HelpFromF1AndTheButton) {
  driver->On("OPTIONS", [&](WindowId d) {
    DialogDriver::Key(VK_F1);
    DialogDriver::AltKey('H');
    DialogDriver::Click(d, IDCANCEL);
  });
  OptionsDialogShow(kMainWindow, 1);
  ASSERT_EQ(headless.pagesOpened.size(), 2u);
  EXPECT_EQ(headless.pagesOpened[0], PageAddress(WebPage::Help, nullptr));
  EXPECT_EQ(headless.pagesOpened[1], PageAddress(WebPage::Help, nullptr));
}

// When the window cannot be made, the show call must undo what it prepared: the modal flag, the
// display handover and the disabled owner. Otherwise the main window would stay without input. The
// answer -1 differs from both IDOK and IDCANCEL.
TEST_F(DialogTest, ADialogThatCannotBeShownAnswersMinusOne) {
  DialogFailNextCreates(1);
  EXPECT_EQ(AboutDialogShow(kMainWindow), -1);
  EXPECT_EQ(AppView().modalDialog, 0);
  EXPECT_EQ(DisplayView().gdiHandoverDepth, 0);
  EXPECT_EQ(WindowIsEnabled(kMainWindow), 1);
}

TEST_F(DialogTest, KeyboardDialogDescribesBindingsAndPutsThemBackOnCancel) {
  std::string first, second;
  driver->On("KEYBOARDDIALOG", [&](WindowId d) {
    first = Text(d, IdcBindingP1);
    second = Text(d, IdcBindingP2 + 30);
    // Opens KEYSDIALOG for the binding just read, and its own script below leaves it again with
    // Esc.
    DialogDriver::Click(d, IdcBindingP2 + 30);
    DialogDriver::Click(d, IdcRestoreDefaults);
    DialogDriver::Key(VK_ESCAPE);
  });
  std::string keysAction, keysPlayer;
  driver->On("KEYSDIALOG", [&](WindowId d) {
    keysAction = Text(d, IdcKeysAction);
    keysPlayer = Text(d, IdcKeysPlayer);
    DialogDriver::Key(VK_ESCAPE);
  });
  driver->On("RESTOREKEYS", [&](WindowId d) { DialogDriver::Click(d, IDOK); });
  // Set before the dialog is shown. The first pair appears in IdcBindingP1, the second, player 2's
  // action 3, in IdcBindingP2 + 30.
  KeyBindings().players[0][0] = {1, 57};
  KeyBindings().players[1][3] = {3, 33};
  EXPECT_EQ(KeyboardDialogShow(kMainWindow), 0);
  EXPECT_EQ(first, "Keyboard 'Space'");
  EXPECT_EQ(second, "Joypad 2 'Right'");
  EXPECT_EQ(keysAction, "Press a New Key for Left Flipper");  // no strings 400..405
  EXPECT_EQ(keysPlayer, "Player 2");
  EXPECT_EQ(KeyBindings().players[0][0].code, 57u);  // restored by the opener
}

TEST_F(DialogTest, LosingTheFocusCancelsTheKeysDialog) {
  // Posts the loss of activation instead of a key. The dialog has to end by itself with 0, as
  // nothing else in the script closes it.
  driver->On("KEYSDIALOG", [&](WindowId) { InputPostActivate(0); });
  EXPECT_EQ(KeysDialogShow(kMainWindow, 0, 2), 0);
  EXPECT_EQ(DialogWindow(DialogKeys), kNoWindow);
}

TEST(KeyNames, ScanCodesAndJoypadCodes) {
  struct Case {
    uint32_t device, code;
    const char* want;
  };
  // Device 1 is the keyboard, 2 and 3 are joypads 1 and 2, and any other tried here gives an empty
  // text. Button names count from one, so code 31 is 'Button 32'. Code 40 has an empty name, while
  // 64 is unknown.
  const Case cases[] = {
      {1, 57, "Keyboard 'Space'"},   {1, 200, "Keyboard 'Up Arrow'"}, {1, 56, "Keyboard 'Unknown'"},
      {2, 0, "Joypad 1 'Button 1'"}, {2, 31, "Joypad 1 'Button 32'"}, {3, 51, "Joypad 2 'POV Down'"},
      {2, 40, "Joypad 1 ''"},        {2, 64, "Joypad 1 'Unknown'"},   {0, 5, ""},
      {4, 5, ""},
  };
  for (const Case& c : cases) {
    char text[64];
    KeyBindingDescribe(c.device, c.code, text, sizeof text);
    EXPECT_STREQ(text, c.want) << c.device << " " << c.code;
  }
  char name[32];
  EXPECT_EQ(KeyScanCodeName(42, name, sizeof name), 1);
  EXPECT_STREQ(name, "Left Shift");
  // An unknown code returns 0 but still fills in a name that can be shown.
  EXPECT_EQ(KeyScanCodeName(999, name, sizeof name), 0);
  EXPECT_STREQ(name, "Unknown");
}

// Compares TOPDIALOG with the 800 x 600 screen and RESETSCORE with TOPDIALOG. A dialog 300 wide
// would start at (800 - 300) / 2 = 250.
TEST_F(DialogTest, DialogCenterCentresOverTheParentWhenItFits) {
  DialogRect top{}, child{};
  driver->On("TOPDIALOG", [&](WindowId d) {
    top = DialogWindowRect(d);
    DialogDriver::Click(d, IdcResetScores);
    DialogDriver::Key(VK_ESCAPE);
  });
  driver->On("RESETSCORE", [&](WindowId d) {
    child = DialogWindowRect(d);
    DialogDriver::Key(VK_ESCAPE);
  });
  // Shown without an entry row, since Reset is disabled during one and the click would open
  // nothing.
  TopDialogShow(kMainWindow, -1, 0);
  const int32_t w = top.right - top.left, h = top.bottom - top.top;
  EXPECT_EQ(top.left, (800 - w) / 2);
  EXPECT_EQ(top.top, (600 - h) / 2);
  EXPECT_EQ(child.left, top.left + (w - (child.right - child.left)) / 2);
  EXPECT_EQ(child.top, top.top + (h - (child.bottom - child.top)) / 2);
}

}  // namespace
