// SDL keys and window pixels in the program's terms.
#include <cmath>

#include "platform/messages.h"
#include "platform/sdl/sdl_window.h"

// Tries the layout's symbol first, then the key's position; 0 means no equivalent. On a French
// layout the key in the Q position reports the symbol a and gives 'A', while the unshifted 1 key
// reports an ampersand, matches no symbol here and gives '1' by position.
uint32_t SdlKeyToVirtualKey(const SDL_Keysym& key) {
  // Letters and digits follow the keyboard layout, as the player reads them.
  SDL_Keycode sym = key.sym;
  if (sym >= SDLK_a && sym <= SDLK_z) return uint32_t('A' + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) return uint32_t('0' + (sym - SDLK_0));
  switch (sym) {
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: break;
  }
  // Everything else by its place on the keyboard; so are letters and digits
  // on layouts whose keys carry other scripts.
  SDL_Scancode sc = key.scancode;
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return uint32_t('A' + (sc - SDL_SCANCODE_A));
  // SDL numbers the row 1 to 9 and then 0, so 0 needs its own test.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return uint32_t('1' + (sc - SDL_SCANCODE_1));
  if (sc == SDL_SCANCODE_0) return '0';
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VK_F1 + uint32_t(sc - SDL_SCANCODE_F1);
  // Num Lock is not consulted: keypad 5 is 0x60 + 1 + 4 = 0x65 in either state.
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return VK_NUMPAD0 + 1 + uint32_t(sc - SDL_SCANCODE_KP_1);
  switch (sc) {
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return VK_CONTROL;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return VK_MENU;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
    default: return 0;
  }
}

namespace {

// Window pixels per screen pixel, and the width of the bars left of and above the picture.
struct Letterbox {
  double scale, left, top;
};

// The smaller ratio keeps the whole screen visible. A 640x480 screen in a 1920x1080 window has
// ratios 3 and 2.25, so it is drawn 1440 wide with left = 240 and top = 0. Sizes of zero or less
// give scale 1, so callers never divide by zero.
Letterbox Fit(int windowW, int windowH, int screenW, int screenH) {
  if (windowW <= 0 || windowH <= 0 || screenW <= 0 || screenH <= 0) return {1.0, 0.0, 0.0};
  double sx = double(windowW) / screenW, sy = double(windowH) / screenH;
  double s = sx < sy ? sx : sy;
  return {s, (windowW - screenW * s) / 2, (windowH - screenH * s) / 2};
}

// Limits the value first, since converting an out-of-range double to int is undefined. Rounding
// down rather than towards zero keeps -0.2 at -1, outside the picture, instead of on pixel 0.
int ToInt(double v) {
  if (!(v > -1e9)) return -1000000000;  // NaN lands here too
  if (v > 1e9) return 1000000000;
  return int(std::floor(v));
}

}  // namespace

// Points on the bars are not clamped, so results can be negative or beyond the screen size. With
// the bars of 240 at scale 2.25, wx 240 gives 0.22 and so 0, while wx 239 gives -0.22 and so -1.
void SdlWindowToScreen(int windowW, int windowH, int screenW, int screenH, int wx, int wy, int* sx, int* sy) {
  Letterbox b = Fit(windowW, windowH, screenW, screenH);
  // By the centre of the window pixel, the counterpart of the rule below.
  *sx = ToInt((wx + 0.5 - b.left) / b.scale);
  *sy = ToInt((wy + 0.5 - b.top) / b.scale);
}

// With the same numbers, sx 0 lands at 240 + 1.125, window pixel 241, which maps back to 0.67 and
// so to 0. Below scale 1 several screen pixels can share a window pixel, and not all of them can
// map back to themselves.
void SdlScreenToWindow(int windowW, int windowH, int screenW, int screenH, int sx, int sy, int* wx, int* wy) {
  Letterbox b = Fit(windowW, windowH, screenW, screenH);
  // The centre of the screen pixel, so that mapping back gives the same pixel.
  *wx = ToInt(b.left + (sx + 0.5) * b.scale);
  *wy = ToInt(b.top + (sy + 0.5) * b.scale);
}
