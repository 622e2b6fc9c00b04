/*
 * Receives the main window's messages and routes them to the menus, the input handlers, the
 * display and the shell. Live menus see a message first; what they leave goes through one switch,
 * with mouse positions converted to design coordinates. Leaving takes steps: a close request
 * either opens the pause menu or saves and posts WM_DESTROY, and the handling of that message
 * shuts the devices down and posts the quit. The shell flags and the display's handover depth
 * decide who gets input and who paints. Web pages are also opened from here, with the game
 * minimised around the call.
 */
#include "app/window_proc.h"

#include <cmath>
#include <cstdio>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/dialogs.h"
#include "app/input_devices.h"
#include "game/sound_ids.h"
#include "platform/dialogs/dialog_manager.h"
#include "app/menus.h"
#include "app/score_file.h"
#include "audio/sound_system.h"
#include "display/ball_sprite.h"
#include "display/display.h"
#include "display/frame_present.h"
#include "display/gdi_surface.h"
#include "display/image_slots.h"
#include "display/renderer.h"
#include "display/screen.h"
#include "game/game_flow.h"
#include "game/input_handlers.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

int HandedOver() { return DisplayView().gdiHandoverDepth > 0; }

// While a dialog holds the screen the window shows the last frame.
LResult PaintCapture() {
  if (DialogInnermost() != kNoWindow) {
    // The dialogs draw themselves over the capture.
    DialogsPaint();
    return 0;
  }
  GdiDc* dc = WindowDcAcquire(1);
  if (dc) {
    dc->palette = static_cast<const GdiPalette*>(ScreenView().gdiPalette);
    GdiBitmapBlit(dc, DisplayView().gdiCaptureBitmap, 0, 0);
  }
  WindowDcRelease(1);
  return 0;
}

// Called for a key or click on the start-up picture. One that comes too early is not lost: the
// request is noted and TimerTick acts on it once dismissal is allowed.
void Dismissal() {
  if (AppView().dismissAllowed) {
    ScreenGoMainMenu();
    ShellFlagsSetStartupPicture(0);
  } else {
    AppSetDismissRequested(1);
  }
}

void TimerTick() {
  GameOnTimer();
  if (AppCursorKeepAliveTick() > CursorKeepAliveTicks) {
    int x = 0, y = 0;
    CursorGetPos(&x, &y);
    // Puts the cursor where it already is, so the player sees no movement.
    CursorSetPos(x, y);
    AppCursorKeepAliveRestart();
  }
  if (ShellFlagsView().startupPicture && ShellFlagsView().active) {
    // Dismissal becomes possible at the first timer tick that finds the picture up and the window
    // active.
    AppSetDismissAllowed(1);
    if (AppView().dismissRequested) {
      ScreenGoMainMenu();
      ShellFlagsSetStartupPicture(0);
    }
  }
}

// The first matching state wins, so the order matters. Only when no menu, demo or briefing takes
// the key does Esc become WM_CLOSE, which AppOnClose turns into the pause menu during active play.
// The abandon command is sent and finishes before this returns; the close is posted and handled
// later.
void EscRule(WindowId window) {
  const GameScreen screen = GameState().screen;
  if (screen == GameScreenWaveMenu) {
    SendMessage(window, WM_COMMAND, AppCommandAbandonGame, 0);
  } else if (screen == GameScreenDemo) {
    DemoStop();
  } else if (MissionBriefingUp()) {
    MissionBriefingDismiss();
  } else if (ShellFlagsView().pauseMenu || ShellFlagsView().noGameRunning) {
    // the menus have had the key already
  } else {
    PostMessage(window, WM_CLOSE, 0, 0);
  }
}

// During a handover the GDI palette is selected; otherwise the display's own palette is attached
// again.
LResult PaletteMessage() {
  if (HandedOver()) return WindowPaletteRealize();
  DisplayReattachPalette();
  return 1;
}

int AnyDialogOpen() {
  for (int32_t d = 0; d < DialogCount; ++d)
    if (DialogWindow(DialogTemplate(d)) != kNoWindow) return 1;
  return 0;
}

}  // namespace

int32_t AppDesignCoordinate(uint32_t screenPixels) {
  // Adding a half before cutting rounds to the nearest: with an inverse scale of 0.625, pixel 513
  // gives 320.625 + 0.5 and so 321.
  return int32_t(std::trunc(double(screenPixels) * ScreenView().artScaleInverse + 0.5));
}

void AppSaveAndClose() {
  ContinueRecord& live = LiveContinue();
  // The record may lose lives here but never gain them: a record with 3 lives and a game with 1 is
  // saved with 1, so quitting does not bring lost lives back.
  if (live.lives > GameState().lives) live.lives = GameState().lives;
  ScoreFileSave();
  PostMessage(kMainWindow, WM_DESTROY, 0, 0);
}

void AppEndSession() {
  // The demo's game is not the player's: the state it replaced comes back
  // before the save.
  DemoStop();
  PostMessage(kMainWindow, WM_DESTROY, 0, 0);
}

LResult AppWindowProc(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
  const ShellFlags& flags = ShellFlagsView();
  // A nonzero answer means the menus used the message up. Zero lets it go on to the switch, so a
  // message can be offered to both.
  if ((flags.noGameRunning || flags.pauseMenu) && !flags.menusNotLive &&
      MenuDispatch(window, message, wParam, lParam) != 0)
    return 0;
  // Worked out for every message, but meaningful only in the mouse cases, where lParam holds a
  // position.
  const int32_t x = AppDesignCoordinate(LoWord(uintptr_t(lParam)));
  const int32_t y = AppDesignCoordinate(HiWord(uintptr_t(lParam)));
  switch (message) {
    case WM_CREATE:
      AppImeDisable(window);
      return 0;
    case WM_DESTROY:
      // AppSaveAndClose and AppEndSession post this message rather than call the teardown, so the
      // devices go away after the requesting handler has returned.
      KeyboardInputShutdown();
      DisplayShutdown();
      GdiSurfaceDestroy();
      AppImeRestore(window);
      PostQuit(0);
      return 0;
    case WM_MOVE:
    case WM_SIZE:
    case WM_DISPLAYCHANGE:
      // The backend keeps the full-screen window in place; only the picture
      // has to be drawn whole again.
      RendererRequestFullRedraw();
      if (WindowIsMinimized(window)) WindowInvalidate(window);
      return DefaultWindowProc(window, message, wParam, lParam);
    case WM_PAINT:
      return HandedOver() ? PaintCapture() : DefaultWindowProc(window, message, wParam, lParam);
    case WM_ENDSESSION:
      // Zero means the session is not ending after all, so the game carries on.
      if (wParam == 0) return 0;
      // A termination signal is the player's or the desktop's own doing;
      // a window taken away from under the game is worth a word.
      if (SessionEnd(lParam) == SessionEnd::WindowLost)
        std::fprintf(stderr, "kestro: the game's window was closed from outside; the game is saved and ends\n");
      AppEndSession();
      return 0;
    case WM_CLOSE:
      // While a dialog is up the close request cancels the top one; the
      // game underneath is not asked.
      if (WindowId top = DialogInnermost()) return PostMessage(top, WM_COMMAND, IDCANCEL, 0), 0;
      return AppOnClose(window, message, wParam, lParam);
    case WM_ACTIVATEAPP:
      AppOnActivate(window, message, wParam, lParam);
      return 0;
    case WM_SETCURSOR:
      // The cursor is hidden only in active play; one open dialog, menu or wave menu is enough to
      // leave it to the default. Returning 1 keeps the default handling from setting a cursor
      // again.
      if (!AppView().modalDialog && !flags.noGameRunning && !flags.pauseMenu && GameState().screen != GameScreenWaveMenu &&
          flags.active && !flags.systemMenuLoop) {
        CursorSet(CursorShape::None);
        return 1;
      }
      return DefaultWindowProc(window, message, wParam, lParam);
    case WM_KEYDOWN:
      if (flags.startupPicture) {
        // The key is used up by the dismissal and does not reach the game as well.
        Dismissal();
        return 0;
      }
      return InputKeyDown(int32_t(wParam), uint32_t(uintptr_t(lParam)));
    case WM_KEYUP:
      // Acting on the release gives one action per press, since a held key repeats only
      // WM_KEYDOWN.
      if (!flags.startupPicture && wParam == VK_ESCAPE) EscRule(window);
      return 0;
    case WM_MOUSEMOVE:
      return InputMouseMove(x, y);
    case WM_LBUTTONDOWN:
      if (flags.startupPicture) {
        Dismissal();
        return 0;
      }
      return InputLeftDown(x, y);
    case WM_LBUTTONUP:
      return InputLeftUp(x, y);
    case WM_RBUTTONDOWN:
      if (flags.startupPicture) {
        Dismissal();
        return 0;
      }
      return InputRightDown(x, y);
    case WM_RBUTTONUP:
      return InputRightUp(x, y);
    case WM_COMMAND:
      AppOnCommand(window, message, wParam, lParam);
      return 0;
    case WM_SYSCOMMAND: {
      // The system uses the low four bits for itself, so they are masked before comparing: 0xF012
      // becomes 0xF010, SC_MOVE. Swallowing the two codes keeps the Alt key from opening the
      // window menu and the window from being moved.
      const uint32_t code = uint32_t(wParam) & 0xFFF0u;
      if (code == SC_KEYMENU || code == SC_MOVE) return 0;
      return DefaultWindowProc(window, message, wParam, lParam);
    }
    case WM_TIMER:
      TimerTick();
      return 0;
    case WM_ENTERMENULOOP:
      ShellFlagsSetSystemMenuLoop(1);
      // Must be matched by the release in WM_EXITMENULOOP, because HandedOver tests a depth, and a
      // leftover count would keep the window painting the capture.
      DisplayGdiHandover(1);
      return DefaultWindowProc(window, message, wParam, lParam);
    case WM_EXITMENULOOP:
      ShellFlagsSetSystemMenuLoop(0);
      DisplayGdiHandover(0);
      return DefaultWindowProc(window, message, wParam, lParam);
    case WM_QUERYNEWPALETTE:
      return PaletteMessage();
    case WM_PALETTECHANGED:
      // wParam names the window that changed the palette. Answering our own change would set off
      // another one, without end.
      return WindowId(wParam) == kMainWindow ? 0 : PaletteMessage();
    case MM_MCINOTIFY:
      return 0;
    default:
      return DefaultWindowProc(window, message, wParam, lParam);
  }
}

LResult AppOnClose(WindowId, uint32_t, WParam, LParam) {
  // Comes first so that the tests and the save below see the player's game and not the demo's.
  DemoStop();
  if (!ShellFlagsView().active || ShellFlagsView().noGameRunning || GameState().screen == GameScreenWaveMenu) {
    AppSaveAndClose();
  } else {
    SoundStop(SoundInGameMusic);
    PauseMenuOpen(1);
  }
  return 0;
}

void AppOnActivate(WindowId, uint32_t, WParam wParam, LParam) {
  const AppState& app = AppView();
  // Runs on gaining and on losing the focus, so a dialog waiting for a key is cancelled either
  // way.
  if (WindowId keys = DialogWindow(DialogKeys)) PostMessage(keys, WM_COMMAND, IDCANCEL, 0);
  RendererRequestFullRedraw();
  GameState().shakeAmplitude = 0.0f;
  GameState().shakePhase = 0.0f;
  RendererSetShake(0, 0);
  if (wParam != 0) {
    // The first activation skips the warm-up; the flag is cleared only further down, after this
    // test has read it.
    if (!app.firstActivation) ImageMemoryWarmUp();
    if (DisplayIsPalette8() && !HandedOver()) DisplayUploadPalette(0);
    // The platform raises the innermost modal dialog by itself; the main
    // window only has to stay disabled under it.
    if (AnyDialogOpen()) WindowEnable(kMainWindow, 0);
    ShellFlagsSetActive(1);
    AppSetFirstActivation(0);
  } else {
    ShellFlagsSetActive(0);
    if (AnyDialogOpen()) WindowEnable(kMainWindow, 1);
  }
}

int UrlOpen(WebPage page, const char* report, std::string* why) { return PageOpen(page, report, why); }

namespace {

const char* PageName(WebPage page) {
  switch (page) {
    case WebPage::Home: return "the home page";
    case WebPage::Help: return "the help page";
    case WebPage::MoreGames: return "the more-games page";
    case WebPage::ScoreTable: return "the online high-score table";
  }
  // Reached only by a value that is none of the enumerators.
  return "the page";
}

int PageNotOpened(WebPage page, const std::string& why) {
  std::fprintf(stderr, "kestro: %s could not be opened: %s\n", PageName(page), why.c_str());
  return 0;
}

}  // namespace

int UrlOpenMinimised(WebPage page, const char* report) {
  std::string why;
  // Without an opener nothing would come up in front of the game: it stays.
  if (!PageOpenerReady(&why)) return PageNotOpened(page, why);
  WindowShow(kMainWindow, WindowShowCommand::Minimize);
  PlatformSleep(500);
  const int result = UrlOpen(page, report, &why);
  PlatformSleep(500);
  // Only a failure brings the window back. After a success the game stays minimised behind the
  // page.
  if (!result) {
    WindowShow(kMainWindow, WindowShowCommand::Restore);
    RendererRequestFullRedraw();
    WindowInvalidate(kMainWindow);
    PageNotOpened(page, why);
  }
  return result;
}

void AppImeDisable(WindowId) {
  InputTextEntry(0);
  AppSetImeDetached(1);
}

void AppImeRestore(WindowId) {
  // Text entry stays off: no text field of the game window wants it.
  AppSetImeDetached(0);
}

int32_t WindowPaletteRealize() {
  // The GDI palette is made once at start-up (the logical palette of the
  // game colours with the system's at both ends); realizing it selects it.
  const GdiPalette* palette = static_cast<const GdiPalette*>(ScreenView().gdiPalette);
  GdiDc* dc = WindowDcAcquire(0);
  if (dc) dc->palette = palette;
  WindowDcRelease(0);
  // Reports the full 256 entries or 0 without a palette; a nonzero result also asks for a repaint
  // in the new colours.
  const int32_t realized = palette ? 256 : 0;
  if (realized) WindowInvalidate(kMainWindow);
  return realized;
}

// Blocks the caller for two sleeps of 10 ms besides the touching itself.
uint32_t ImageMemoryWarmUp() {
  uint32_t sum = 0;
  for (int round = 0; round < 2; ++round) {
    PlatformSleep(10);
    sum += SpriteSetsTouch();
    sum += ImageSlotsTouch();
  }
  return sum;
}

int32_t KeyShiftHeld() { return KeyIsDown(VK_SHIFT) ? 1 : 0; }
