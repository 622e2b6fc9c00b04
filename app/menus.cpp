/*
 * Runs the main and pause menus from one module state, m, and blinks the loading picture. Window
 * messages enter through MenuDispatch, which picks the menu from the shell flags and hands it to
 * MenuOnInput; that moves focus, hover and press state and sends the chosen item's command to the
 * window as WM_COMMAND. A mouse click becomes a posted Return key, so commands leave by the
 * keyboard path alone. MenuDrawAll picks the menu by the same flags and turns that state into
 * picture frames. MenusReset builds the item tables, so it has to run before MenuInit loads their
 * pictures.
 */
#include "app/menus.h"

#include <cstring>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/score_file.h"
#include "audio/sound_system.h"
#include "display/frame_present.h"
#include "display/image_slots.h"
#include "display/rects.h"
#include "display/renderer.h"
#include "game/frame_driver.h"
#include "game/game_flow.h"
#include "game/sound_ids.h"
#include "game/startup_loader.h"
#include "game/state.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/input.h"

namespace {

struct MenusModule {
  MenuScreen main;
  MenuScreen pause;
  uint32_t lastBlink;
  int32_t blinkedOnce;
  int32_t loadingFrame;
};
MenusModule m;

MenuItem Item(uint32_t slot, const char* file, int32_t command) {
  MenuItem item{slot, {}, command};
  // The item starts zeroed and at most 63 bytes are copied, so the name stays terminated even when
  // it is cut.
  std::strncpy(item.file, file, sizeof(item.file) - 1);
  return item;
}

MenuScreen MakeMain() {
  MenuScreen s{};
  s.fullCount = s.liveCount = 8;
  // Table order is the order of focus and hit testing. Continue must stay at index 0, because
  // ContinueRule withdraws it by raising firstSelectable to 1.
  const MenuItem items[8] = {
      Item(180, "RES\\UI\\MMCONT.J24", AppCommandContinue),  Item(181, "RES\\UI\\MMNEW.J24", AppCommandSelectWave),
      Item(182, "RES\\UI\\MMOPT.J24", AppCommandOptions),    Item(183, "RES\\UI\\MMHSC.J24", AppCommandHighScores),
      Item(184, "RES\\UI\\MMHE.J24", AppCommandHelp),        Item(185, "RES\\UI\\MMAB.J24", AppCommandAbout),
      Item(188, "RES\\UI\\MMMORE.J24", AppCommandMoreGames), Item(186, "RES\\UI\\MMQU.J24", AppCommandQuit),
  };
  for (int i = 0; i < 8; ++i) s.items[i] = items[i];
  // Slot 256 is the end marker; a zeroed entry would count as a real item using slot 0.
  for (int i = 8; i < 16; ++i) s.items[i].imageSlot = 256;
  return s;
}

MenuScreen MakePause() {
  MenuScreen s{};
  s.fullCount = s.liveCount = 5;
  // Item 0 is the title: focus and clicks start at 1, but skipFlag stays 0, so it is still drawn.
  s.firstSelectable = 1;
  const MenuItem items[5] = {
      Item(200, "RES\\UI\\PMTIT.J24", -1),
      Item(201, "RES\\UI\\PMRET.J24", AppCommandReturnToGame),
      Item(202, "RES\\UI\\PMOPT.J24", AppCommandPauseOptions),
      Item(203, "RES\\UI\\PMQM.J24", AppCommandAbandonGame),
      Item(204, "RES\\UI\\PMQW.J24", AppCommandPauseQuit),
  };
  for (int i = 0; i < 5; ++i) s.items[i] = items[i];
  for (int i = 5; i < 16; ++i) s.items[i].imageSlot = 256;
  return s;
}

void Play(uint32_t sound) { SoundPlayAt(sound, UiSoundX, UiSoundY, 0.0f, 0, 0); }

// Focus is kept, so the keyboard carries on from the same item.
void ClearPress(MenuScreen& menu) { menu.pressedItem = menu.hoverItem = menu.keyItem = menu.key = -1; }

// The items input and drawing look at: the live ones before the end marker.
int32_t ItemLimit(const MenuScreen& menu) {
  int32_t n = 0;
  while (n < menu.liveCount && n < 16 && menu.items[n].imageSlot < 256) ++n;
  return n;
}

int32_t LastLive(const MenuScreen& menu) {
  const int32_t n = ItemLimit(menu);
  return n > 0 ? n - 1 : 0;
}

// Continue is offered only when a valid record was loaded and its skill equals the current option.
// Otherwise item 0 is neither selectable nor drawn, and a focus resting on it moves to item 1.
void ContinueRule() {
  MenuScreen& main = m.main;
  const ContinueRecord& loaded = LoadedContinue();
  if (loaded.valid != 0 && loaded.skill == Options().skill) {
    main.firstSelectable = 0;
    main.skipFlag = 0;
  } else {
    main.firstSelectable = 1;
    main.skipFlag = 1;
    if (main.focus < 1) main.focus = 1;
  }
}

}  // namespace

const MenuScreen& MainMenuView() { return m.main; }
const MenuScreen& PauseMenuView() { return m.pause; }

void MenusReset() {
  m = {};
  m.main = MakeMain();
  m.pause = MakePause();
  MenuResetState(m.main);
  MenuResetState(m.pause);
}

int MenuLoadImages(MenuScreen& menu) {
  int ok = 1;
  for (int i = 0; i < 16; ++i) {
    const MenuItem& item = menu.items[i];
    // A failed load does not stop the loop: each missing picture is noted and the result becomes
    // 0.
    if (item.imageSlot >= 256 || item.file[0] == 0) break;
    if (!ImageSlotLoad(int32_t(item.imageSlot), item.file, nullptr, 0, 0)) {
      StartupNoteMissing(item.file);
      ok = 0;
    }
  }
  return ok;
}

void MenuResetState(MenuScreen& menu) {
  menu.focus = menu.firstSelectable;
  menu.pressedItem = menu.hoverItem = menu.keyItem = -1;
}

int MenuInit() {
  // The ball circle setting is off only while the pictures load; it has to be switched back on
  // before returning.
  RendererSetBallCircle(0);
  const int mainOk = MenuLoadImages(m.main);
  const int pauseOk = MenuLoadImages(m.pause);
  MenuResetState(m.main);
  MenuResetState(m.pause);
  RendererSetBallCircle(1);
  return mainOk && pauseOk;
}

// Edges count as inside, and the lowest index wins where rectangles overlap. The title can be
// returned too, so callers compare the result with firstSelectable, which also rejects -1.
int32_t MenuHitTest(const MenuScreen& menu, int32_t x, int32_t y) {
  const int32_t n = ItemLimit(menu);
  for (int32_t i = 0; i < n; ++i) {
    DirtyRect r;
    ImageSlotGetRect(int32_t(menu.items[i].imageSlot), &r);
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return i;
  }
  return -1;
}

void MenuUpdateAvailability(MenuScreen& menu) {
  menu.liveCount = menu.fullCount;
  if (menu.focus >= menu.liveCount) menu.focus = menu.firstSelectable;
  // This acts on the main menu whichever menu was passed.
  ContinueRule();
}

LResult MenuDispatch(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
  if (ShellFlagsView().startupPicture || GameState().screen == GameScreenGameOver) return 0;
  if (ShellFlagsView().noGameRunning) {
    // Refreshed before the input is handled, so a changed skill option cannot leave a withdrawn
    // Continue selectable.
    MenuUpdateAvailability(m.main);
    MenuUpdateAvailability(m.pause);
    return MenuOnInput(m.main, window, message, wParam, lParam);
  }
  if (ShellFlagsView().pauseMenu) return MenuOnInput(m.pause, window, message, wParam, lParam);
  return 0;
}

int MenuOnInput(MenuScreen& menu, WindowId window, uint32_t message, WParam wParam, LParam lParam) {
  const int32_t x = int32_t(LoWord(uintptr_t(lParam))), y = int32_t(HiWord(uintptr_t(lParam)));
  switch (message) {
    case WM_ACTIVATEAPP:
      ClearPress(menu);
      return 0;
    case WM_LBUTTONDOWN: {
      const int32_t i = MenuHitTest(menu, x, y);
      if (i >= menu.firstSelectable) {
        // Focus moves on the press because the Return posted on release activates the focused
        // item.
        menu.focus = menu.pressedItem = menu.hoverItem = i;
        Play(SoundMenuMove);
      }
      menu.keyItem = menu.key = -1;
      MainMenuIdleClear();
      return 1;
    }
    case WM_LBUTTONUP: {
      const int32_t i = MenuHitTest(menu, x, y);
      // The click counts only if it is released on the item it began on; dragging off cancels it.
      if (i >= menu.firstSelectable && i == menu.pressedItem) {
        PostMessage(window, WM_KEYDOWN, VK_RETURN, LParam(-1));
        PostMessage(window, WM_KEYUP, VK_RETURN, LParam(-1));
        Play(SoundMenuSelect);
      }
      ClearPress(menu);
      return 1;
    }
    case WM_MOUSEMOVE: {
      const int32_t i = MenuHitTest(menu, x, y);
      if (i >= menu.firstSelectable && i != menu.hoverItem) {
        menu.hoverItem = i;
        Play(SoundMenuMove);
      }
      // Forgetting the hover lets the move sound play again when the pointer comes back to the
      // same item.
      if (i < menu.firstSelectable) menu.hoverItem = -1;
      MainMenuIdleClear();
      return 1;
    }
    case WM_KEYUP: {
      const int32_t key = int32_t(wParam);
      if (key == int32_t(VK_RETURN) || key == int32_t(VK_SPACE)) {
        // A command needs its key pressed and released with focus unchanged. Return down on item
        // 2, then Down, then Return up does nothing, because the second key press cleared the
        // tracking.
        if (menu.key == key && menu.keyItem == menu.focus) {
          // Cleared before the command is sent, so its handler finds no key still held.
          menu.keyItem = menu.key = -1;
          const int32_t f = menu.focus;
          if (f >= menu.firstSelectable && f < 16 && f < menu.liveCount) {
            const int32_t command = menu.items[f].command;
            if (command != 0 && command != -1) {
              Play(SoundMenuSelect);
              SendMessage(window, WM_COMMAND, WParam(uint32_t(command)), 0);
            }
          }
        } else {
          menu.keyItem = menu.key = -1;
        }
        return 1;
      }
      if (key == int32_t(VK_ESCAPE) && menu.key == int32_t(VK_ESCAPE)) {
        menu.keyItem = menu.key = -1;
        // The pause menu is recognised by address, so a copy of it would not react to Escape. In
        // the main menu the key is consumed without a command.
        if (&menu == &m.pause) SendMessage(window, WM_COMMAND, AppCommandReturnToGame, 0);
        return 1;
      }
      menu.keyItem = menu.key = -1;
      return 0;
    }
    case WM_KEYDOWN: {
      menu.pressedItem = menu.keyItem = menu.key = -1;
      MainMenuIdleClear();
      uint32_t key = uint32_t(wParam);
      if (key == VK_TAB) key = KeyIsDown(VK_SHIFT) ? VK_UP : VK_DOWN;
      if (key == VK_RETURN || key == VK_SPACE) {
        menu.keyItem = menu.focus;
        menu.key = int32_t(key);
        Play(SoundMenuSelect);
      } else if (key == VK_ESCAPE) {
        menu.key = int32_t(VK_ESCAPE);
        Play(SoundMenuMove);
      } else if (key == VK_UP) {
        // Wraps within the selectable items: in the pause menu, up from 1 gives 0, below
        // firstSelectable, so focus goes to 4; down from 4 gives 5 and returns to 1.
        if (--menu.focus < menu.firstSelectable) menu.focus = LastLive(menu);
        Play(SoundMenuMove);
      } else if (key == VK_DOWN) {
        if (++menu.focus >= ItemLimit(menu)) menu.focus = menu.firstSelectable;
        Play(SoundMenuMove);
      }
      return 0;
    }
    default:
      return 0;
  }
}

int32_t MenuItemFrame(const MenuScreen& menu, int32_t i) {
  // A pressed item looks pressed only while the pointer is over it; dragged off, it falls back to
  // the focused frame. Hover shows only when nothing is held by mouse or key.
  if (i == menu.pressedItem) return i == menu.hoverItem ? MenuFramePressed : MenuFrameFocused;
  if (i == menu.keyItem) return MenuFramePressed;
  if (i == menu.focus) return MenuFrameFocused;
  if (i == menu.hoverItem && menu.pressedItem < 0 && menu.keyItem < 0) return MenuFrameHover;
  return MenuFrameNormal;
}

void MenuDraw(MenuScreen& menu, int visible) {
  if (!visible) return;
  const int32_t n = ItemLimit(menu);
  for (int32_t i = 0; i < n; ++i) {
    if (menu.skipFlag && i < menu.firstSelectable) continue;
    ImageSlotSetFrame(int32_t(menu.items[i].imageSlot), MenuItemFrame(menu, i));
    ImageSlotDrawOverlay(int32_t(menu.items[i].imageSlot));
  }
}

void MenuDrawAll() {
  if (ShellFlagsView().startupPicture || GameState().screen == GameScreenGameOver) return;
  MenuUpdateAvailability(m.main);
  MenuUpdateAvailability(m.pause);
  if (ShellFlagsView().noGameRunning) {
    MenuDraw(m.main, 1);
  } else if (ShellFlagsView().pauseMenu) {
    MenuDraw(m.pause, 1);
  }
}

void PauseMenuOpen(int32_t) {
  int x = 0, y = 0;
  CursorGetPos(&x, &y);
  AppSetSavedCursor(x, y);
  RendererRequestFullRedraw();
  // The shake is zeroed in both the game state and the renderer, so the picture does not stay
  // displaced behind the menu.
  GameState().shakeAmplitude = 0.0f;
  GameState().shakePhase = 0.0f;
  RendererSetShake(0, 0);
  CursorSetPos(x, y);
  ShellFlagsSetPauseMenu(1);
  // Starts on the first item below the title, which returns to the game.
  m.pause.focus = 1;
}

void PauseMenuClose() {
  RendererRequestFullRedraw();
  ShellFlagsSetPauseMenu(0);
  int x = 0, y = 0;
  CursorGetPos(&x, &y);
  CursorSetPos(x, y);
  // Puts the pointer back where PauseMenuOpen saved it, undoing movement made in the menu.
  CursorSetPos(AppView().savedCursorX, AppView().savedCursorY);
  ShellFlagsSetResumeCountdown(10);
}

void LoadingPictureLoad() { ImageSlotLoad(LoadingPictureSlot, "RES\\UI\\LOADGAME.J24", nullptr, 0, 0); }

void LoadingPictureTick() {
  // The start-up holds the thread for seconds: events are taken from the
  // window system here and wait in the queue for the message loop.
  Backend().Pump();
  const uint32_t now = PlatformTickCount();
  // The first tick draws at once, whatever the clock says. Unsigned subtraction keeps the interval
  // right across a clock wrap: from 4294967096 to 200 is 400 ms, too soon to blink.
  if (m.blinkedOnce && now - m.lastBlink <= 500) return;
  m.blinkedOnce = 1;
  // Frame 0 appears only from LoadingPictureShow; ticks then alternate 1, 2, 1.
  m.loadingFrame = m.loadingFrame == 1 ? 2 : 1;
  ImageSlotSetFrame(LoadingPictureSlot, m.loadingFrame);
  ImageSlotStamp(LoadingPictureSlot);
  RendererRequestFullRedraw();
  FramePresent();
  m.lastBlink = now;
}

void LoadingPictureShow() {
  m.loadingFrame = 0;
  ImageSlotSetFrame(LoadingPictureSlot, 0);
  ImageSlotStamp(LoadingPictureSlot);
  RendererRequestFullRedraw();
  FramePresent();
}
