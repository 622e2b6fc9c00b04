/*
 * Checks the message layer from end to end: scripted or posted events go in, Drain or GetMessage
 * takes them out in priority order, and dispatch hands them to the recording window procedure,
 * whose seen list is compared with the expected sequence. Every test after the first drains at the
 * start, so the activation and paint left by window creation do not mix with its own messages. The
 * seen list grows until it is cleared, so tests clear it before comparing it whole. A hook answers
 * chosen messages in place of the default procedure.
 */
#include <gtest/gtest.h>

#include "platform/accelerators.h"
#include "platform_fixture.h"

using Messages = std::vector<uint32_t>;

TEST_F(PlatformTest, CreationSendsCreateAndQueuesActivationAndPaint) {
  // WM_CREATE is recorded before anything is drained, so WindowCreate sends it itself; activation
  // and paint wait to be retrieved.
  EXPECT_EQ(SeenMessages(), (Messages{WM_CREATE}));
  EXPECT_EQ(Drain(), (Messages{WM_ACTIVATEAPP, WM_PAINT}));
  EXPECT_EQ(seen[1].wParam, 1u);
  EXPECT_EQ(headless.title, "Test");
  EXPECT_EQ(WindowCreate("Again", 640, 480, &Proc), 0);

  // A window system that refuses: no window, nothing sent.
  PlatformReset();
  seen.clear();
  headless.failWindowCreate = 1;
  EXPECT_EQ(WindowCreate("Test", 800, 600, &Proc), 0);
  EXPECT_EQ(WindowExists(kMainWindow), 0);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Drain(), Messages{});
}

TEST_F(PlatformTest, RetrievalOrderPostedQuitInputPaintTimer) {
  Drain();
  // The kinds are set up in the reverse of the expected order, so arrival alone cannot explain the
  // result.
  ASSERT_EQ(TimerStart(kMainWindow, 1, 50), 1);
  clock.AdvanceMilliseconds(50);
  WindowInvalidate(kMainWindow);
  headless.ScriptKey(0, VK_SPACE, 1);
  PostQuit(7);
  PostMessage(kMainWindow, WM_USER + 1, 0, 0);
  PostMessage(kMainWindow, WM_USER + 2, 0, 0);

  // A peek without removal shows the same head each time.
  PlatformMessage m;
  ASSERT_EQ(PeekMessage(&m, PM_NOREMOVE), 1);
  EXPECT_EQ(m.message, WM_USER + 1);
  ASSERT_EQ(PeekMessage(&m, PM_NOREMOVE), 1);
  EXPECT_EQ(m.message, WM_USER + 1);

  Messages order;
  // Nothing is dispatched, yet the loop ends: taking WM_PAINT with PM_REMOVE is enough to clear
  // it.
  while (PeekMessage(&m, PM_REMOVE)) {
    order.push_back(m.message);
    if (m.message == WM_QUIT) {
      EXPECT_EQ(int(m.wParam), 7);
    }
  }
  EXPECT_EQ(order, (Messages{WM_USER + 1, WM_USER + 2, WM_QUIT, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
}

TEST_F(PlatformTest, QuitWaitsForPostedMessagesPostedLater) {
  Drain();
  PostQuit(0);
  // Posted after the quit but retrieved before it: the quit waits until the posted messages are
  // gone.
  PostMessage(kMainWindow, WM_USER, 0, 0);
  EXPECT_EQ(Drain(), (Messages{WM_USER, WM_QUIT}));
  EXPECT_EQ(Drain(), Messages{});  // the quit is taken once
}

TEST_F(PlatformTest, PostedEnterPairComesBeforeInputAlreadyQueued) {
  Drain();
  // A menu turning a click into Enter: the pair must be seen before the key
  // the player pressed right after the click.
  hook = [](WindowId w, uint32_t m, WParam, LParam, LResult*) {
    // By the time this runs, Escape is already scripted; the posted pair still overtakes it
    // because posted messages rank above input.
    if (m == WM_LBUTTONUP) {
      PostMessage(w, WM_KEYDOWN, VK_RETURN, LParam(-1));
      PostMessage(w, WM_KEYUP, VK_RETURN, LParam(-1));
    }
    return m != WM_SETCURSOR;
  };
  headless.ScriptButton(0, MouseButton::Left, 1, 100, 100);
  headless.ScriptButton(0, MouseButton::Left, 0, 100, 100);
  headless.ScriptKeyPress(0, VK_ESCAPE);
  seen.clear();
  Drain();
  Messages keysAndButtons;
  std::vector<WParam> keys;
  for (const Seen& s : seen) {
    if (s.message == WM_SETCURSOR || s.message == WM_MOUSEMOVE) continue;
    keysAndButtons.push_back(s.message);
    if (s.message == WM_KEYDOWN || s.message == WM_KEYUP) keys.push_back(s.wParam);
  }
  EXPECT_EQ(keysAndButtons, (Messages{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_KEYUP}));
  EXPECT_EQ(keys, (std::vector<WParam>{VK_RETURN, VK_RETURN, VK_ESCAPE, VK_ESCAPE}));
}

TEST_F(PlatformTest, TimerCoalescesAcrossLongSleep) {
  Drain();
  ASSERT_EQ(TimerStart(kMainWindow, 1, 50), 1);
  EXPECT_EQ(Drain(), Messages{});
  PlatformSleep(3000);  // the frame driver blocking on a screen change
  // Sixty 50 ms periods pass in 3000 ms, but they leave a single WM_TIMER.
  EXPECT_EQ(Drain(), (Messages{WM_TIMER}));
  EXPECT_EQ(Drain(), Messages{});
  // The period goes on from its own beat, not from the late retrieval.
  clock.AdvanceMilliseconds(49);
  EXPECT_EQ(Drain(), Messages{});
  clock.AdvanceMilliseconds(1);
  EXPECT_EQ(Drain(), (Messages{WM_TIMER}));
  EXPECT_EQ(seen.back().wParam, 1u);

  TimerStop(kMainWindow, 1);
  clock.AdvanceMilliseconds(500);
  EXPECT_EQ(Drain(), Messages{});
  ASSERT_NE(headless.FindTimer(kMainWindow, 1), nullptr);
  EXPECT_FALSE(headless.FindTimer(kMainWindow, 1)->running);
}

TEST_F(PlatformTest, GetMessageWaitsOnTheVirtualClock) {
  Drain();
  // The clock starts at 1000 ms, so the timer is due at 1050. The key for 20 ms comes at once, the
  // release at 1030, then the timer: a wait moves the clock just to the next event.
  TimerStart(kMainWindow, 1, 50);
  headless.ScriptKey(20, VK_PAUSE, 1);  // absolute virtual ms, already past
  headless.ScriptKey(1000 + 30, VK_PAUSE, 0);
  PlatformMessage m;
  ASSERT_EQ(GetMessage(&m), 1);
  EXPECT_EQ(m.message, WM_KEYDOWN);
  ASSERT_EQ(GetMessage(&m), 1);
  EXPECT_EQ(m.message, WM_KEYUP);
  EXPECT_EQ(clock.NowMicroseconds(), 1030000u);
  ASSERT_EQ(GetMessage(&m), 1);
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(clock.NowMicroseconds(), 1050000u);
  TimerStop(kMainWindow, 1);
  EXPECT_EQ(GetMessage(&m), -1);  // nothing can ever come
}

TEST_F(PlatformTest, SendIsDirectAndReentrantPostWaits) {
  Drain();
  // Each call posts one message and then sends itself wp - 1: 4 + 3 + 2 + 1 + 0 = 10 from five
  // nested calls. The posts wait until Drain, after the whole send has returned.
  hook = [](WindowId w, uint32_t m, WParam wp, LParam, LResult* r) {
    if (m != WM_USER) return false;
    PostMessage(w, WM_USER + 9, wp, 0);
    *r = LResult(wp) + (wp ? SendMessage(w, WM_USER, wp - 1, 0) : 0);
    return true;
  };
  seen.clear();
  EXPECT_EQ(SendMessage(kMainWindow, WM_USER, 4, 0), 10);
  EXPECT_EQ(seen.size(), 5u);
  // Parentheses make five copies; braces would make a list of two values.
  EXPECT_EQ(Drain(), (Messages(5, WM_USER + 9)));
  EXPECT_EQ(SendMessage(99, WM_USER, 1, 0), 0);
  EXPECT_EQ(PostMessage(99, WM_USER, 1, 0), 0);
}

TEST_F(PlatformTest, ActivationDeliveredOnlyOnChange) {
  Drain();
  seen.clear();
  // Five events hold two changes, active to inactive and back; the repeats are dropped.
  headless.ScriptActivate(0, 1);  // already active since creation
  headless.ScriptActivate(0, 0);
  headless.ScriptActivate(0, 0);
  headless.ScriptActivate(0, 1);
  headless.ScriptActivate(0, 1);
  Drain();
  ASSERT_EQ(SeenMessages(), (Messages{WM_ACTIVATEAPP, WM_ACTIVATEAPP}));
  EXPECT_EQ(seen[0].wParam, 0u);
  EXPECT_EQ(seen[1].wParam, 1u);
  EXPECT_EQ(InputIsActive(), 1);

  // Minimising (before a page opens in the browser) costs the focus.
  WindowShow(kMainWindow, WindowShowCommand::Minimize);
  EXPECT_EQ(WindowIsMinimized(kMainWindow), 1);
  Drain();
  EXPECT_EQ(seen.back().message, WM_ACTIVATEAPP);
  EXPECT_EQ(seen.back().wParam, 0u);
}

TEST_F(PlatformTest, KeysHeldAcrossDeactivationAreForgotten) {
  Drain();
  headless.ScriptKey(0, VK_SHIFT, 1);
  Drain();
  EXPECT_EQ(KeyIsDown(VK_SHIFT), 1);
  // Losing activation clears the key state, so the release that follows finds the key already up
  // and gives no WM_KEYUP.
  headless.ScriptActivate(0, 0);
  headless.ScriptKey(0, VK_SHIFT, 0);  // its release went to another program
  seen.clear();
  Drain();
  EXPECT_EQ(KeyIsDown(VK_SHIFT), 0);
  EXPECT_EQ(SeenMessages(), (Messages{WM_ACTIVATEAPP}));
}

TEST_F(PlatformTest, KeyDataCarriesRepeatAndRelease) {
  Drain();
  // Arguments are key, down and repeat. A first press has a count of 1 and no flags; a repeat adds
  // was-down; a release has was-down and released.
  InputPostKey('A', 1, 0);
  InputPostKey('A', 1, 1);
  InputPostKey('A', 0, 0);
  seen.clear();
  Drain();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(uint32_t(seen[0].lParam), 1u);
  EXPECT_EQ(uint32_t(seen[1].lParam), 1u | kKeyDataWasDown);
  EXPECT_EQ(uint32_t(seen[2].lParam), 1u | kKeyDataWasDown | kKeyDataReleased);
  EXPECT_EQ(seen[2].message, WM_KEYUP);
}

TEST_F(PlatformTest, AltF4ClosesThroughTheSystemCommand) {
  Drain();
  bool closed = false;
  // Only WM_CLOSE is handled here; the default procedure turns Alt+F4 into WM_SYSCOMMAND and that
  // into WM_CLOSE. Answering the close keeps the window alive to receive both key releases.
  hook = [&closed](WindowId, uint32_t m, WParam, LParam, LResult*) {
    if (m == WM_CLOSE) closed = true;
    return m == WM_CLOSE;  // the program decides what closing means
  };
  headless.ScriptKey(0, VK_MENU, 1);
  headless.ScriptKey(0, VK_F4, 1);
  headless.ScriptKey(0, VK_F4, 0);
  headless.ScriptKey(0, VK_MENU, 0);
  seen.clear();
  Drain();
  EXPECT_TRUE(closed);
  EXPECT_EQ(SeenMessages(),
            (Messages{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_SYSKEYUP, WM_SYSKEYUP}));
  EXPECT_EQ(seen[2].wParam, SC_CLOSE);
}

TEST_F(PlatformTest, CloseRequestsCoalesceAndDefaultCloseDestroys) {
  Drain();
  // Two requests waiting together give one WM_CLOSE. No hook is set, so the default procedure
  // destroys the window.
  headless.ScriptClose(0);
  headless.ScriptClose(0);
  seen.clear();
  Drain();
  EXPECT_EQ(SeenMessages(), (Messages{WM_CLOSE, WM_DESTROY}));
  EXPECT_EQ(WindowExists(kMainWindow), 0);
  EXPECT_EQ(headless.windowsDestroyed, 1);
  WindowDestroy(kMainWindow);  // a second destroy finds nothing
  EXPECT_EQ(headless.windowsDestroyed, 1);
}

TEST_F(PlatformTest, CursorRules) {
  Drain();
  hook = [](WindowId, uint32_t m, WParam, LParam, LResult* r) {
    if (m != WM_SETCURSOR) return false;
    CursorSet(CursorShape::None);  // as during play
    *r = 1;
    return true;
  };
  seen.clear();

  // Moves are clamped to the screen, each preceded by the cursor message.
  headless.ScriptMouseMove(0, -20, 900);
  Drain();
  // On the 800x600 screen (-20, 900) becomes (0, 599).
  ASSERT_EQ(SeenMessages(), (Messages{WM_SETCURSOR, WM_MOUSEMOVE}));
  // The cursor message carries the mouse message that caused it in the high word and the hit area
  // in the low word.
  EXPECT_EQ(HiWord(uintptr_t(seen[0].lParam)), WM_MOUSEMOVE);
  EXPECT_EQ(LoWord(uintptr_t(seen[0].lParam)), HTCLIENT);
  EXPECT_EQ(LoWord(uintptr_t(seen[1].lParam)), 0u);
  EXPECT_EQ(HiWord(uintptr_t(seen[1].lParam)), 599u);
  EXPECT_EQ(CursorCurrent(), CursorShape::None);
  EXPECT_EQ(headless.cursorVisibility, (std::vector<int>{0}));

  // A move to where the cursor already is, is no move.
  seen.clear();
  // (0, 650) clamps to (0, 599), where the cursor already stands, so clamping comes before the
  // comparison.
  headless.ScriptMouseMove(0, 0, 650);
  Drain();
  EXPECT_TRUE(seen.empty());

  // A warp: the backend moves the pointer, the cursor message follows, no move.
  hook = nullptr;  // the default procedure shows the arrow
  CursorSetPos(1000, 300);
  int x, y;
  CursorGetPos(&x, &y);
  EXPECT_EQ(x, 799);
  EXPECT_EQ(y, 300);
  Drain();
  EXPECT_EQ(SeenMessages(), (Messages{WM_SETCURSOR}));
  EXPECT_EQ(headless.warps, (std::vector<std::pair<int, int>>{{799, 300}}));
  EXPECT_EQ(CursorCurrent(), CursorShape::Arrow);
  EXPECT_EQ(headless.cursorVisibility, (std::vector<int>{0, 1}));

  // The backend's echo of the warp is no move either.
  seen.clear();
  InputPostMouseMove(799, 300);
  Drain();
  EXPECT_TRUE(seen.empty());

  // A click elsewhere moves there first; buttons carry their flags.
  headless.ScriptButton(0, MouseButton::Right, 1, 10, 20);
  Drain();
  // The pointer goes from (799, 300) to (10, 20), so the click brings its own move, with one
  // cursor message for the move and one for the button.
  EXPECT_EQ(SeenMessages(), (Messages{WM_SETCURSOR, WM_MOUSEMOVE, WM_SETCURSOR, WM_RBUTTONDOWN}));
  EXPECT_EQ(seen[3].wParam & MK_RBUTTON, MK_RBUTTON);
  EXPECT_EQ(seen[3].lParam, MakeLParam(10, 20));
  EXPECT_EQ(KeyIsDown(VK_RBUTTON), 1);

  // A new screen size clamps the cursor into it.
  WindowSetScreenSize(640, 480);
  CursorGetPos(&x, &y);
  EXPECT_EQ(x, 10);
  // Posting alone moves the position; no Drain is needed before reading it.
  InputPostMouseMove(5000, 5000);
  CursorGetPos(&x, &y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 479);
}

TEST_F(PlatformTest, SizeEventsAndExposeGivePaint) {
  Drain();
  headless.ScriptExpose(0);
  headless.ScriptExpose(0);
  EXPECT_EQ(Drain(), (Messages{WM_PAINT}));
  InputPostSize(800, 600);
  EXPECT_EQ(Drain(), (Messages{WM_SIZE, WM_PAINT}));
  EXPECT_EQ(seen[seen.size() - 2].lParam, MakeLParam(800, 600));
}

// ---- Accelerators ----

namespace {
constexpr AcceleratorEntry kEntries[] = {{VK_F1, 0, 106}, {'Q', kAccelControl, 107}};
// The last number is the count of entries and must match kEntries.
constexpr AcceleratorTable kTables[] = {{"ACCELERATORS_1", kEntries, 2}};
}  // namespace

TEST_F(PlatformTest, AcceleratorGivesCommandInMainLoop) {
  Drain();
  const AcceleratorTable* table = AcceleratorTableFind(kTables, 1, "ACCELERATORS_1");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(AcceleratorTableFind(kTables, 1, "OTHER"), nullptr);

  struct Case {
    std::vector<std::pair<uint32_t, int>> keys;  // held modifiers and the key
    bool translated;
  };
  const Case cases[] = {
      {{{VK_F1, 1}}, true},
      {{{VK_SHIFT, 1}, {VK_F1, 1}}, false},  // modifiers must match exactly
      {{{VK_CONTROL, 1}, {'Q', 1}}, true},
      {{{'Q', 1}}, false},
      {{{VK_F1 + 1, 1}}, false},
  };
  for (const Case& c : cases) {
    for (auto [vk, down] : c.keys) InputPostKey(vk, down, 0);
    seen.clear();
    int translated = 0;
    PlatformMessage m;
    while (PeekMessage(&m, PM_REMOVE)) {
      // As in a main loop, a translated message is not dispatched; the window gets WM_COMMAND
      // instead.
      if (AcceleratorTranslate(table, m)) {
        ++translated;
        continue;
      }
      DispatchMessage(m);
    }
    EXPECT_EQ(translated == 1, c.translated) << c.keys.back().first;
    if (c.translated) {
      ASSERT_FALSE(seen.empty());
      EXPECT_EQ(seen.back().message, WM_COMMAND);
      EXPECT_EQ(HiWord(seen.back().wParam), 1u);
    }
    // Releases every key, as a Shift or Control left down would spoil the exact modifier match of
    // the next case.
    for (auto [vk, down] : c.keys) InputPostKey(vk, 0, 0);
    Drain();
  }
}

TEST_F(PlatformTest, TypedTextOnlyWhileTextEntryIsOn) {
  Drain();
  // This 'a' is dropped, not kept: after text entry comes on, the only WM_CHAR is 'b'.
  headless.ScriptChar(0, 'a');  // the game window takes keys only
  EXPECT_EQ(Drain(), Messages{});
  InputTextEntry(1);
  EXPECT_EQ(headless.textEntry, 1);
  headless.ScriptChar(0, 'b');
  headless.ScriptChar(0, 0x100);  // no byte carries it
  EXPECT_EQ(Drain(), (Messages{WM_CHAR}));
  EXPECT_EQ(seen.back().wParam, WParam('b'));
  InputTextEntry(0);
  EXPECT_EQ(headless.textEntry, 0);
}
