// The dialog layer on its own: a small layout run modally over the headless
// main window, driven through the input queue; a recording procedure shows
// what a dialog procedure hears.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs/dialog_manager.h"
#include "platform/headless/dialog_driver.h"
#include "platform_fixture.h"

namespace {

using K = ControlKind;

// Two check boxes, a radio group with a disabled member, a hidden button, a
// trackbar, an edit field and two push buttons; no Cancel button.
const ControlLayout kControls[] = {
    {K::CheckBox, 10, "&Alpha", 10, 10, 100, 20, CtlTabStop},
    {K::CheckBox, 11, "&Beta", 10, 34, 100, 20, CtlTabStop | CtlDisabled},
    {K::Radio, 20, "One", 10, 60, 80, 20, CtlTabStop | CtlGroupStart},
    {K::Radio, 21, "Two", 10, 82, 80, 20, CtlDisabled},
    {K::Radio, 22, "Three", 10, 104, 80, 20, 0},
    {K::Button, 30, "Hidden", 120, 10, 80, 24, CtlTabStop | CtlHidden},
    {K::Trackbar, 40, nullptr, 120, 60, 150, 26, CtlTabStop | CtlGroupStart},
    {K::Edit, 50, nullptr, 120, 100, 80, 22, CtlTabStop},
    {K::Static, 60, "Link", 120, 130, 80, 20, CtlNotify},
    {K::Button, 1, "OK", 20, 160, 80, 26, CtlDefault | CtlTabStop},
    {K::Button, 70, "&Other", 110, 160, 80, 26, CtlTabStop},
};
const DialogLayout kLayout{"TEST", "Test", 300, 200, kControls, int32_t(sizeof kControls / sizeof kControls[0])};

struct Heard {
  uint32_t message;
  uint32_t id;    // WM_COMMAND: control id; scrolls: the trackbar id; probes: the tag
  uint32_t code;  // notification or scroll code; probes: the focused id
  uint32_t pos;   // scrolls: the position; probes: highlight pixels in the edit field
};

class DialogManagerTest : public PlatformTest {
 public:
  static DialogManagerTest* self;
  std::vector<Heard> heard;
  int32_t initialFocus = 0;
  std::string initialText;  // the edit field's text before the first focus
  std::string editText;  // the edit field's text when OK was heard
  std::unique_ptr<DialogDriver> driver;

  static LResult DlgProc(WindowId d, uint32_t message, WParam w, LParam l) {
    switch (message) {
      case WM_INITDIALOG:
        DialogItemSetText(d, 50, self->initialText.c_str());
        if (self->initialFocus) DialogSetFocus(d, self->initialFocus);
        TrackbarSetRange(d, 40, 0, 9);
        TrackbarSetPos(d, 40, 4);
        DialogEditSetLimit(d, 50, 40);
        return 1;
      case WM_COMMAND:
        self->heard.push_back({message, LoWord(w), HiWord(w), 0});
        if (LoWord(w) == IDOK) {
          char text[64];
          DialogItemGetText(d, 50, text, sizeof text);
          self->editText = text;
        }
        if (LoWord(w) == IDOK || LoWord(w) == IDCANCEL) EndDialog(d, LoWord(w));
        return 1;
      case WM_HSCROLL:
        self->heard.push_back({message, uint32_t(l), LoWord(w), HiWord(w)});
        return 1;
      case WM_HELP:
        self->heard.push_back({message, 0, 0, 0});
        return 1;
      case DialogProbeMessage:
        self->heard.push_back(
            {message, uint32_t(w), uint32_t(DialogFocus(d)), uint32_t(HighlightIn(DialogItemRect(d, 50)))});
        return 1;
      default:
        return 0;
    }
  }
  void SetUp() override {
    PlatformTest::SetUp();
    self = this;
    driver = std::make_unique<DialogDriver>();
  }
  void TearDown() override {
    driver.reset();
    PlatformTest::TearDown();
  }
  intptr_t Run() { return DialogRun(kLayout, kMainWindow, DlgProc, 0); }
  // Pixels of the selection's dark-blue highlight inside a rectangle of the
  // dialogs' picture.
  static int HighlightIn(const DialogRect& r) {
    std::vector<uint8_t> rgb;
    int32_t w = 0, h = 0;
    DialogsRender(&rgb, &w, &h);
    int n = 0;
    for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, h); ++y)
      for (int32_t x = std::max(r.left, 0); x < std::min(r.right, w); ++x) {
        const uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
        n += p[0] == 0 && p[1] == 0 && p[2] == 128;
      }
    return n;
  }
  bool HeardCommand(uint32_t id, uint32_t code = BN_CLICKED) const {
    for (const Heard& h : heard)
      if (h.message == WM_COMMAND && h.id == id && h.code == code) return true;
    return false;
  }
  // The focused id at each probe, in order.
  std::vector<uint32_t> FocusTrail() const {
    std::vector<uint32_t> out;
    for (const Heard& h : heard)
      if (h.message == DialogProbeMessage) out.push_back(h.code);
    return out;
  }
  std::vector<Heard> Scrolls() const {
    std::vector<Heard> out;
    for (const Heard& h : heard)
      if (h.message == WM_HSCROLL) out.push_back(h);
    return out;
  }
};
DialogManagerTest* DialogManagerTest::self = nullptr;

TEST_F(DialogManagerTest, TabWalksTheEnabledVisibleStopsBothWays) {
  driver->On("TEST", [&](WindowId d) {
    DialogDriver::Probe(d, 0);
    for (int i = 0; i < 6; ++i) {
      DialogDriver::Key(VK_TAB);
      DialogDriver::Probe(d, 0);
    }
    DialogDriver::ShiftKey(VK_TAB);
    DialogDriver::Probe(d, 0);
    DialogDriver::ShiftKey(VK_TAB);
    DialogDriver::Probe(d, 0);
    DialogDriver::Key(VK_ESCAPE);
  });
  EXPECT_EQ(Run(), 2);  // Esc cancels although there is no Cancel button
  // Beta (disabled) and Hidden are skipped; the radio group is one stop.
  const std::vector<uint32_t> want = {10, 20, 40, 50, 1, 70, 10, 70, 1};
  EXPECT_EQ(FocusTrail(), want);
}

TEST_F(DialogManagerTest, AFocusSetDuringInitialisationIsKept) {
  initialFocus = 70;
  driver->On("TEST", [&](WindowId d) {
    DialogDriver::Probe(d, 0);
    DialogDriver::Key(VK_RETURN);  // the focused push button takes Enter
  });
  EXPECT_EQ(Run(), -1);  // Other does not end the dialog: the loop runs dry
  EXPECT_EQ(FocusTrail(), std::vector<uint32_t>{70});
  EXPECT_TRUE(HeardCommand(70));
  EXPECT_FALSE(HeardCommand(1));
}

TEST_F(DialogManagerTest, RadioArrowsCheckAndSkipDisabledButtons) {
  driver->On("TEST", [&](WindowId d) {
    DialogSetFocus(d, 20);
    DialogDriver::Key(VK_DOWN);  // Two is disabled: Three
    DialogDriver::Probe(d, 1);
    DialogDriver::Key(VK_DOWN);  // wraps to One
    DialogDriver::Probe(d, 2);
    DialogDriver::Key(VK_UP);
    DialogDriver::Probe(d, 3);
    DialogDriver::Key(VK_RETURN);
  });
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(FocusTrail(), (std::vector<uint32_t>{22, 20, 22}));
  int clicks22 = 0, clicks20 = 0;
  for (const Heard& h : heard) {
    clicks22 += h.message == WM_COMMAND && h.id == 22;
    clicks20 += h.message == WM_COMMAND && h.id == 20;
  }
  EXPECT_EQ(clicks22, 2);
  EXPECT_EQ(clicks20, 1);
}

TEST_F(DialogManagerTest, TrackbarKeysAndDragsReportTheirPositions) {
  driver->On("TEST", [&](WindowId d) {
    DialogSetFocus(d, 40);
    DialogDriver::Key(VK_RIGHT);  // 5
    DialogDriver::Key(VK_LEFT);   // 4
    DialogDriver::Key(VK_END);    // 9
    DialogDriver::Key(VK_RIGHT);  // at the end: nothing
    DialogDriver::Key(VK_HOME);   // 0
    DialogDriver::TrackbarTo(d, 40, 7);
    DialogDriver::Key(VK_RETURN);
  });
  EXPECT_EQ(Run(), 1);
  std::vector<std::pair<uint32_t, uint32_t>> got;
  for (const Heard& h : Scrolls())
    if (h.code != TB_ENDTRACK) got.push_back({h.code, h.pos});
  const std::vector<std::pair<uint32_t, uint32_t>> want = {
      {TB_LINEDOWN, 5}, {TB_LINEUP, 4}, {TB_BOTTOM, 9}, {TB_TOP, 0}, {TB_THUMBTRACK, 7}, {TB_THUMBPOSITION, 7}};
  EXPECT_EQ(got, want);
}

TEST_F(DialogManagerTest, SpaceMnemonicsAndClicksDriveTheControls) {
  driver->On("TEST", [&](WindowId d) {
    DialogDriver::Key(VK_SPACE);     // Alpha on (it has the focus)
    DialogDriver::AltKey('A');       // Alpha off again by its mnemonic
    DialogDriver::Key('B');          // Beta is disabled: nothing
    DialogDriver::Click(d, 11);      // nor by a click
    DialogDriver::Click(d, 60);      // the notifying static
    DialogDriver::Key(VK_F1);
    DialogDriver::Click(d, 1);
  });
  EXPECT_EQ(Run(), 1);
  int alphaClicks = 0;
  for (const Heard& h : heard) alphaClicks += h.message == WM_COMMAND && h.id == 10;
  EXPECT_EQ(alphaClicks, 2);
  EXPECT_FALSE(HeardCommand(11));
  EXPECT_TRUE(HeardCommand(60, STN_CLICKED));
  bool help = false;
  for (const Heard& h : heard) help |= h.message == WM_HELP;
  EXPECT_TRUE(help);
}

TEST_F(DialogManagerTest, EditFieldTakesTextUpToItsLimitWhileFocused) {
  int entryInside = 0;
  driver->On("TEST", [&](WindowId d) {
    DialogSetFocus(d, 50);
    entryInside = InputTextEntryOn();
    // Longer than the field shows and than its limit of 40.
    DialogDriver::Type("a long name that runs past the field's end, far");
    DialogDriver::Key(VK_HOME);
    DialogDriver::Key(VK_DELETE);
    DialogDriver::Key(VK_RETURN);
  });
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(entryInside, 1);
  EXPECT_EQ(editText, std::string(" long name that runs past the field's e"));
  EXPECT_TRUE(HeardCommand(50, EN_SETFOCUS));
  EXPECT_TRUE(HeardCommand(50, EN_CHANGE));
  EXPECT_EQ(InputTextEntryOn(), 0);  // given back with the dialog
}

TEST_F(DialogManagerTest, AFieldTheDialogFocusesIsAllSelectedSoTypingReplacesIt) {
  using Step = std::function<void(WindowId)>;
  const auto type = [](const char* text) { return Step([=](WindowId) { DialogDriver::Type(text); }); };
  const auto key = [](uint32_t vk) { return Step([=](WindowId) { DialogDriver::Key(vk); }); };
  const Step selectAll = [](WindowId) { DialogDriver::CtrlKey('A'); };
  const Step tabBack = [](WindowId) { DialogDriver::ShiftKey(VK_TAB); };
  const Step clickEnd = [](WindowId d) {
    const DialogRect r = DialogItemRect(d, 50);
    DialogDriver::ClickAt(r.right - 4, (r.top + r.bottom) / 2);
  };
  const struct Case {
    const char* name;
    int32_t focus;  // the first focus
    std::string text;
    std::vector<Step> steps;
    std::string want;
  } cases[] = {
      {"first focus, typing", 50, "Player 1", {type("Tester")}, "Tester"},
      {"Tab away and back", 50, "Player 1", {key(VK_END), key(VK_TAB), tabBack, type("Tester")}, "Tester"},
      {"End keeps the text", 50, "Player 1", {key(VK_END), type("!")}, "Player 1!"},
      {"Left goes to the start", 50, "Player 1", {key(VK_LEFT), type("X")}, "XPlayer 1"},
      {"Backspace clears", 50, "Player 1", {type("\b"), type("Q")}, "Q"},
      {"Delete clears", 50, "Player 1", {key(VK_DELETE)}, ""},
      {"Ctrl+A again", 50, "Player 1", {key(VK_END), type("!"), selectAll, type("Z")}, "Z"},
      {"a click places the caret", 50, "Player 1", {clickEnd, type("X")}, "Player 1X"},
      {"a full field is replaced", 50, std::string(40, 'n'), {type("ab")}, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    initialFocus = c.focus;
    initialText = c.text;
    editText = "?";
    driver->On("TEST", [&](WindowId d) {
      for (const Step& s : c.steps) s(d);
      DialogDriver::Key(VK_RETURN);
    });
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(editText, c.want);
  }

  // The painter shows the selection while the field has the focus, and only
  // then.
  initialFocus = 50;
  initialText = "Player 1";
  std::vector<uint32_t> shown;
  driver->On("TEST", [&](WindowId d) {
    for (int i = 0; i < 4; ++i) {
      DialogDriver::Probe(d, uint32_t(i));
      if (i == 0) DialogDriver::Key(VK_END);
      if (i == 1) DialogDriver::CtrlKey('A');
      if (i == 2) DialogDriver::Key(VK_TAB);
    }
    DialogDriver::Key(VK_RETURN);
  });
  heard.clear();
  Run();
  for (const Heard& h : heard)
    if (h.message == DialogProbeMessage) shown.push_back(h.pos);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_GT(shown[0], 20u) << "first focus";
  EXPECT_EQ(shown[1], 0u) << "after End";
  EXPECT_GT(shown[2], 20u) << "after Ctrl+A";
  EXPECT_EQ(shown[3], 0u) << "the focus gone";
}

TEST_F(DialogManagerTest, TheMainWindowKeepsItsTimerAndStaysDisabledUnderTheDialog) {
  ASSERT_EQ(TimerStart(kMainWindow, 7, 50), 1);
  int enabledInside = -1, ticks = 0;
  driver->On("TEST", [&](WindowId) { enabledInside = WindowIsEnabled(kMainWindow); });
  // The main window's tick, delivered by the dialog's loop, clicks OK at
  // the place of the dialog's button: the click reaches the dialog.
  hook = [&](WindowId, uint32_t m, WParam, LParam, LResult*) {
    if (m == WM_TIMER && ++ticks == 2) DialogDriver::Click(DialogInnermost(), 1);
    return false;
  };
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(enabledInside, 0);
  EXPECT_EQ(WindowIsEnabled(kMainWindow), 1);
  EXPECT_EQ(ticks, 2);
  int mainClicks = 0;
  for (const Seen& s : seen) mainClicks += s.message == WM_LBUTTONDOWN;
  EXPECT_EQ(mainClicks, 0);
  TimerStop(kMainWindow, 7);
}

TEST_F(DialogManagerTest, NestedDialogsDisableTheirParentAndEndInnermostFirst) {
  static const ControlLayout kInner[] = {{K::Button, 1, "OK", 10, 10, 80, 26, CtlDefault | CtlTabStop}};
  static const DialogLayout kInnerLayout{"INNER", "Inner", 120, 50, kInner, 1};
  WindowId outer = kNoWindow;
  int outerEnabledInside = -1;
  intptr_t innerResult = 0;
  driver->On("TEST", [&](WindowId d) {
    outer = d;
    DialogDriver::Key(VK_F1);  // the procedure opens the inner dialog on help
    DialogDriver::Key(VK_RETURN);
  });
  driver->On("INNER", [&](WindowId d) {
    outerEnabledInside = WindowIsEnabled(outer);
    EXPECT_EQ(DialogInnermost(), d);
    DialogDriver::Key(VK_RETURN);
  });
  struct Outer {
    static LResult Proc(WindowId d, uint32_t m, WParam w, LParam l) {
      if (m == WM_HELP) {
        self->heard.push_back({m, uint32_t(DialogRun(kInnerLayout, d, DlgProc, 0)), 0, 0});
        return 1;
      }
      return DlgProc(d, m, w, l);
    }
  };
  EXPECT_EQ(DialogRun(kLayout, kMainWindow, Outer::Proc, 0), 1);
  for (const Heard& h : heard)
    if (h.message == WM_HELP) innerResult = intptr_t(h.id);
  EXPECT_EQ(innerResult, 1);
  EXPECT_EQ(outerEnabledInside, 0);
  EXPECT_EQ(DialogInnermost(), kNoWindow);
}

TEST_F(DialogManagerTest, LayoutsThatCannotBeShownAnswerMinusOne) {
  static const DialogLayout kHuge{"HUGE", "Huge", 2000, 100, kControls, 1};
  EXPECT_EQ(DialogRun(kHuge, kMainWindow, DlgProc, 0), -1);
  static const DialogLayout kBroken{"BROKEN", "Broken", 100, 100, nullptr, 3};
  EXPECT_EQ(DialogRun(kBroken, kMainWindow, DlgProc, 0), -1);
  EXPECT_EQ(WindowIsEnabled(kMainWindow), 1);
  EXPECT_TRUE(heard.empty());
}

}  // namespace
