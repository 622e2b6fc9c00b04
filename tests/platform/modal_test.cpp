/*
 * Runs modal loops over the recording main window: a dialog procedure registers with
 * WindowProcAdd, ModalLoopRun pumps messages on the virtual clock, and ModalLoopEnd called from
 * the procedure sets the loop's result. Main window traffic lands in the fixture's seen list,
 * dialog traffic in g_outer and g_inner, so a test can tell who received what.
 */
#include <gtest/gtest.h>

#include "platform/accelerators.h"
#include "platform_fixture.h"

namespace {

struct DialogLog {
  std::vector<uint32_t> messages;
  WindowId self = kNoWindow;
  WindowId child = kNoWindow;  // a confirmation opened over this dialog
  intptr_t childResult = -1;
};
// Global because the window procedures are plain functions; SetUp resets both for each test.
DialogLog g_outer, g_inner;

LResult InnerProc(WindowId w, uint32_t m, WParam wp, LParam) {
  g_inner.messages.push_back(m);
  if (m == WM_KEYDOWN && wp == VK_RETURN) ModalLoopEnd(w, IDOK);
  return 0;
}

LResult OuterProc(WindowId w, uint32_t m, WParam wp, LParam) {
  g_outer.messages.push_back(m);
  if (m == WM_KEYDOWN && wp == 'N') {
    g_outer.child = WindowProcAdd(&InnerProc);
    // Runs inside the outer loop's key handler, so the outer dialog gets no further input until
    // this returns.
    g_outer.childResult = ModalLoopRun(g_outer.child);
    WindowProcRemove(g_outer.child);
  }
  if (m == WM_KEYDOWN && wp == VK_ESCAPE) ModalLoopEnd(w, IDCANCEL);
  return 0;
}

}  // namespace

class ModalTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    g_outer = DialogLog{};
    g_inner = DialogLog{};
    Drain();
    seen.clear();
  }
  size_t Count(uint32_t message) const {
    size_t n = 0;
    for (const Seen& s : seen) n += s.message == message;
    return n;
  }
};

TEST_F(ModalTest, TimerKeepsReachingTheMainWindowWhileInactive) {
  WindowId dialog = WindowProcAdd(&OuterProc);
  ASSERT_NE(dialog, kNoWindow);
  WindowEnable(kMainWindow, 0);
  TimerStart(kMainWindow, 1, 50);
  headless.ScriptActivate(1000 + 120, 0);
  headless.ScriptKey(1000 + 300, 'X', 1);
  headless.ScriptKey(1000 + 510, VK_ESCAPE, 1);
  // The clock starts at 1000 ms and Escape comes at 1510, so the timer falls due at 1050, 1100 and
  // so on up to 1500: ten times.
  EXPECT_EQ(ModalLoopRun(dialog), intptr_t(IDCANCEL));
  WindowEnable(kMainWindow, 1);
  // Ten periods went by in the loop; every one reached the main window, also
  // after the focus went away; the keys went to the dialog only.
  EXPECT_EQ(Count(WM_TIMER), 10u);
  EXPECT_EQ(Count(WM_ACTIVATEAPP), 1u);
  EXPECT_EQ(Count(WM_KEYDOWN), 0u);
  EXPECT_EQ(g_outer.messages, (std::vector<uint32_t>{WM_KEYDOWN, WM_KEYDOWN}));
}

TEST_F(ModalTest, NestedLoopsTakeInputInnermostFirst) {
  WindowId dialog = WindowProcAdd(&OuterProc);
  WindowEnable(kMainWindow, 0);
  headless.ScriptKey(0, 'N', 1);        // opens the confirmation
  headless.ScriptKey(10, 'Y', 1);       // to the confirmation
  headless.ScriptKey(20, VK_RETURN, 1);  // ends it with OK
  headless.ScriptKey(30, VK_ESCAPE, 1);  // back to the outer one: Cancel
  EXPECT_EQ(ModalLoopRun(dialog), intptr_t(IDCANCEL));
  EXPECT_EQ(g_outer.childResult, intptr_t(IDOK));
  // The confirmation gets Y and Enter, the outer dialog N and Escape.
  EXPECT_EQ(g_inner.messages, (std::vector<uint32_t>{WM_KEYDOWN, WM_KEYDOWN}));
  EXPECT_EQ(g_outer.messages, (std::vector<uint32_t>{WM_KEYDOWN, WM_KEYDOWN}));
  EXPECT_EQ(ModalLoopTop(), kNoWindow);
}

TEST_F(ModalTest, F1IsHelpInADialogAndNoAccelerator) {
  static constexpr AcceleratorEntry entries[] = {{VK_F1, 0, 106}};
  static constexpr AcceleratorTable table{"ACCELERATORS_1", entries, 1};
  (void)table;  // the modal loop has no table to translate with
  WindowId dialog = WindowProcAdd(&OuterProc);
  headless.ScriptKey(0, VK_F1, 1);
  headless.ScriptKey(0, VK_ESCAPE, 1);
  EXPECT_EQ(ModalLoopRun(dialog), intptr_t(IDCANCEL));
  EXPECT_EQ(g_outer.messages, (std::vector<uint32_t>{WM_HELP, WM_KEYDOWN}));
  EXPECT_EQ(Count(WM_COMMAND), 0u);
}

TEST_F(ModalTest, QuitEndsTheLoopAndStaysForTheMainLoop) {
  WindowId dialog = WindowProcAdd(&OuterProc);
  PostQuit(3);
  // The loop returns 0 and leaves the quit waiting, so GetMessage can still return 0 with code 3.
  EXPECT_EQ(ModalLoopRun(dialog), 0);
  PlatformMessage m;
  ASSERT_EQ(GetMessage(&m), 0);
  EXPECT_EQ(int(m.wParam), 3);
}

TEST_F(ModalTest, LoopWithNothingToComeReturnsZero) {
  WindowId dialog = WindowProcAdd(&OuterProc);
  // With no input scripted and no timer running, the loop gives up instead of waiting; 77 was
  // never registered as a window.
  EXPECT_EQ(ModalLoopRun(dialog), 0);
  EXPECT_EQ(ModalLoopRun(77), 0);
}

TEST_F(ModalTest, DisabledWindowWithoutDialogLosesInput) {
  WindowEnable(kMainWindow, 0);
  // Input for a disabled window is discarded, not held back: after enabling, only the second A is
  // counted.
  headless.ScriptKeyPress(0, 'A');
  headless.ScriptMouseMove(0, 5, 5);
  Drain();
  EXPECT_EQ(Count(WM_KEYDOWN) + Count(WM_MOUSEMOVE), 0u);
  WindowEnable(kMainWindow, 1);
  headless.ScriptKeyPress(0, 'A');
  Drain();
  EXPECT_EQ(Count(WM_KEYDOWN), 1u);
}
