/*
 * Runs nested modal dialogs whose controls are plain records painted as pixels, not windows of
 * their own. DialogRun fills the next slot of a shared stack, disables the owner, sends
 * WM_INITDIALOG and stays in the modal loop. Meanwhile DialogWindowProc turns the window's
 * messages into focus moves, edits, clicks and slider moves, reports them to the dialog's
 * procedure and repaints. EndDialog marks the record and stops the loop, and DialogRun then closes
 * it, so the record outlives the handler that ended it. Public functions look dialogs up by window
 * and controls by id; a failed lookup changes nothing or gives a neutral value.
 */
#include "platform/dialogs/dialog_manager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/dialogs/dialog_painter.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

// Open dialogs sit in a fixed array, so a reference to one stays valid while its procedure opens
// another on top.
constexpr int32_t kMaxOpen = 8;
constexpr int32_t kMaxControls = 96;
// Both the default limit of an edit field and the highest one DialogEditSetLimit accepts, in
// bytes.
constexpr int32_t kEditMaxLimit = 255;

// The live state of one control. The layout pointer is borrowed from the caller's DialogLayout,
// while the text is a copy that may change. For trackbars low <= pos <= high holds, and every
// change of pos or range clamps to keep it so.
struct ControlState {
  const ControlLayout* layout = nullptr;
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  bool imeAssociated = true;
  std::string text;
  int32_t limit = kEditMaxLimit;
  int32_t caret = 0;
  int32_t anchor = 0;  // the other end of the selection; none when at the caret
  int32_t scroll = 0;  // first character shown
  int32_t low = 0, high = 100, pos = 0;
};

// One running dialog. Controls keep the order of the layout, and focus and pressed are indices
// into them, with -1 for none; ids are used only at the public functions and in messages.
struct OpenDialog {
  WindowId window = kNoWindow;
  WindowId owner = kNoWindow;
  int ownerWasEnabled = 0;
  const DialogLayout* layout = nullptr;
  DialogProc proc = nullptr;
  int32_t x = 0, y = 0;
  std::string caption;
  std::vector<ControlState> controls;
  int32_t focus = -1;    // control index
  int32_t pressed = -1;  // control the left button went down on
  // Set from the press on a trackbar until the release; pressed then holds that trackbar's index,
  // wherever the pointer goes.
  bool dragging = false;
  // Set once by EndDialog. The record stays on the stack until DialogRun has left its loop and
  // read the result.
  bool ended = false;
  intptr_t result = 0;
};

// State shared by all dialogs: open[0] to open[depth - 1] are in use, and the last of them is the
// innermost, drawn on top and shown as active.
struct DialogModule {
  OpenDialog open[kMaxOpen];
  int32_t depth = 0;
  DialogBackdropFn backdrop = nullptr;
  DialogOpenHook openHook = nullptr;
  void* openHookContext = nullptr;
  int failCreates = 0;
  int savedTextEntry = -1;  // text entry before an edit field took it
  // Shift and Ctrl as the dialogs' own key messages report them: the key
  // state runs ahead of the messages still waiting in the queue.
  bool shiftDown = false;
  bool ctrlDown = false;
};
DialogModule m;

OpenDialog* Find(WindowId window) {
  for (int32_t i = 0; i < m.depth; ++i)
    if (m.open[i].window == window && window != kNoWindow) return &m.open[i];
  return nullptr;
}

// Gives the index of the first control with this id, so among controls that share an id only the
// first can be reached by id.
int32_t IndexOf(const OpenDialog& d, int32_t id) {
  for (size_t i = 0; i < d.controls.size(); ++i)
    if (d.controls[i].layout->id == id) return int32_t(i);
  return -1;
}

ControlState* Item(WindowId window, int32_t id) {
  OpenDialog* d = Find(window);
  if (!d) return nullptr;
  const int32_t i = IndexOf(*d, id);
  return i < 0 ? nullptr : &d->controls[size_t(i)];
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// There is a title bar when either the current caption or the layout's own one is set, so clearing
// the caption of a dialog laid out with one does not change its frame.
DialogPainterFrame Geometry(const OpenDialog& d) {
  return DialogPainterGeometry(d.x, d.y, d.layout->width, d.layout->height, !d.caption.empty() || d.layout->caption);
}

// Layout positions are relative to the client area. Painting, hit testing and trackbar mapping all
// use this rectangle, so they agree after a move. Right and bottom lie just outside the control.
DialogRect ControlRect(const OpenDialog& d, const ControlState& c) {
  const DialogPainterFrame f = Geometry(d);
  const ControlLayout& l = *c.layout;
  return {f.clientX + l.x, f.clientY + l.y, f.clientX + l.x + l.width, f.clientY + l.y + l.height};
}

bool Focusable(const ControlState& c) {
  const ControlKind k = c.layout->kind;
  return c.enabled && c.visible && k != ControlKind::Group && k != ControlKind::Static;
}

// Without a procedure the answer is 0, which DialogWindowProc takes as "not handled".
LResult CallProc(OpenDialog& d, uint32_t message, WParam w, LParam l) {
  return d.proc ? d.proc(d.window, message, w, l) : 0;
}

// The low word of wParam holds just 16 bits of the id, so lParam carries the whole id as well; a
// control has no window handle to put there.
void Notify(OpenDialog& d, int32_t id, uint32_t code) {
  CallProc(d, WM_COMMAND, MakeWParam(uint32_t(id) & 0xFFFFu, code), LParam(id));
}

// Typed text is switched on while an edit field has the focus and put back to its earlier setting
// afterwards. The setting is saved only when none is held, so moving from one edit field to
// another does not save the dialog's own "on" as the earlier value.
void TextEntryFollowFocus(const OpenDialog& d) {
  const bool edit = d.focus >= 0 && d.controls[size_t(d.focus)].layout->kind == ControlKind::Edit;
  if (edit) {
    if (m.savedTextEntry < 0) m.savedTextEntry = InputTextEntryOn();
    InputTextEntry(1);
  } else if (m.savedTextEntry >= 0) {
    InputTextEntry(m.savedTextEntry);
    m.savedTextEntry = -1;
  }
}

// The one place where a running dialog's focus changes. The new index is stored before
// EN_KILLFOCUS goes out, so a procedure that asks for the focus sees the new control. A call for
// the control that already has it does nothing, so clicking again in a field does not select all
// of it. An index of -1 leaves no focus.
void FocusIndex(OpenDialog& d, int32_t index) {
  if (index == d.focus) return;
  const int32_t old = d.focus;
  d.focus = index;
  if (old >= 0 && d.controls[size_t(old)].layout->kind == ControlKind::Edit)
    Notify(d, d.controls[size_t(old)].layout->id, EN_KILLFOCUS);
  TextEntryFollowFocus(d);
  if (index >= 0) {
    ControlState& c = d.controls[size_t(index)];
    if (c.layout->kind == ControlKind::Edit) {
      // A field the dialog gives the focus to (its first focus, Tab, a
      // mnemonic) is all selected, so typing replaces what it held; a click
      // places the caret afterwards instead.
      c.anchor = 0;
      c.caret = int32_t(c.text.size());
      Notify(d, c.layout->id, EN_SETFOCUS);
    }
  }
}

// The radio group of control i: [first, last] indices.
void RadioGroup(const OpenDialog& d, int32_t i, int32_t* first, int32_t* last) {
  // A group is a run of neighbouring radio buttons cut at each CtlGroupStart. With radios 0 to 3
  // and the style on 0 and 2, control 1 gives 0..1 and control 3 gives 2..3.
  int32_t a = i;
  while (a > 0 && !(d.controls[size_t(a)].layout->style & CtlGroupStart) &&
         d.controls[size_t(a - 1)].layout->kind == ControlKind::Radio)
    --a;
  int32_t b = i;
  while (b + 1 < int32_t(d.controls.size()) && d.controls[size_t(b + 1)].layout->kind == ControlKind::Radio &&
         !(d.controls[size_t(b + 1)].layout->style & CtlGroupStart))
    ++b;
  *first = a;
  *last = b;
}

// The tab stops in order; a radio group counts once, at its checked button
// (the first usable one when none is checked).
std::vector<int32_t> TabStops(const OpenDialog& d) {
  std::vector<int32_t> stops;
  for (int32_t i = 0; i < int32_t(d.controls.size()); ++i) {
    const ControlState& c = d.controls[size_t(i)];
    if (c.layout->kind == ControlKind::Radio) {
      int32_t a = 0, b = 0;
      RadioGroup(d, i, &a, &b);
      // The checked button is taken if it can have the focus; otherwise the first one that can. A
      // group with no usable button gives no stop.
      int32_t pick = -1;
      for (int32_t j = a; j <= b; ++j)
        if (Focusable(d.controls[size_t(j)]) && d.controls[size_t(j)].checked) pick = j;
      if (pick < 0)
        for (int32_t j = a; j <= b && pick < 0; ++j)
          if (Focusable(d.controls[size_t(j)])) pick = j;
      // The tab-stop style is read from the group's first button, whichever button was picked.
      if (pick >= 0 && (d.controls[size_t(a)].layout->style & CtlTabStop)) stops.push_back(pick);
      // Jumps over the rest of the group, which would otherwise add the same stop once per button.
      i = b;
      continue;
    }
    if ((c.layout->style & CtlTabStop) && Focusable(c)) stops.push_back(i);
  }
  return stops;
}

void TabMove(OpenDialog& d, int backwards) {
  const std::vector<int32_t> stops = TabStops(d);
  if (stops.empty()) return;
  int32_t at = -1;
  for (size_t k = 0; k < stops.size(); ++k)
    if (stops[k] == d.focus) at = int32_t(k);
  if (at < 0) {
    // Inside a radio group the focus may sit on a button that is not the
    // group's stop: take the stop of its group.
    if (d.focus >= 0 && d.controls[size_t(d.focus)].layout->kind == ControlKind::Radio) {
      int32_t a = 0, b = 0;
      RadioGroup(d, d.focus, &a, &b);
      for (size_t k = 0; k < stops.size(); ++k)
        if (stops[k] >= a && stops[k] <= b) at = int32_t(k);
    }
  }
  const int32_t n = int32_t(stops.size());
  // Wraps at both ends; adding n - 1 steps back without a negative remainder. With 4 stops, going
  // back from stop 0 gives (0 + 3) % 4 = 3. With no current stop, Tab starts at the first and
  // Shift+Tab at the last.
  int32_t next = at < 0 ? (backwards ? n - 1 : 0) : (at + (backwards ? n - 1 : 1)) % n;
  FocusIndex(d, stops[size_t(next)]);
}

void Press(OpenDialog& d, int32_t index);

// Reports a move as a scroll message with the position in the high word and the control's id in
// lParam. A single step is followed at once by TB_ENDTRACK; during a drag that message waits until
// Mouse sees the button released.
void TrackbarMoved(OpenDialog& d, ControlState& c, uint32_t code) {
  const uint32_t message = (c.layout->style & CtlVertical) ? WM_VSCROLL : WM_HSCROLL;
  CallProc(d, message, MakeWParam(code, uint32_t(c.pos)), LParam(c.layout->id));
  if (code != TB_THUMBTRACK && code != TB_ENDTRACK)
    CallProc(d, message, MakeWParam(TB_ENDTRACK, 0), LParam(c.layout->id));
}

void TrackbarStep(OpenDialog& d, ControlState& c, int32_t delta, uint32_t code) {
  const int32_t before = c.pos;
  c.pos = Clamp(c.pos + delta, c.low, c.high);
  // A step against the end of the range is silent, but Home and End report even when the position
  // did not change.
  if (c.pos != before || code == TB_TOP || code == TB_BOTTOM) TrackbarMoved(d, c, code);
}

// A fifth of the range, at least 1: the range 0..100 gives 20, while 0..3 would give 0 and still
// moves by 1.
int32_t TrackbarPage(const ControlState& c) { return std::max(1, (c.high - c.low) / 5); }

void RadioArrow(OpenDialog& d, int32_t index, int32_t step) {
  int32_t a = 0, b = 0;
  RadioGroup(d, index, &a, &b);
  const int32_t n = b - a + 1;
  for (int32_t k = 1; k < n; ++k) {
    // Steps around the group and past buttons that cannot take the focus. The second "+ n" mends
    // C++'s negative remainder: from the first of 3 buttons, step -1 gives (-1 + 3) % 3 = 2, the
    // last one.
    const int32_t j = a + ((index - a + step * k) % n + n) % n;
    if (Focusable(d.controls[size_t(j)])) {
      FocusIndex(d, j);
      Press(d, j);
      return;
    }
  }
}

// A click on a button, check box, radio or notifying static: the auto
// controls change their state first, then the procedure hears of it.
void Press(OpenDialog& d, int32_t index) {
  ControlState& c = d.controls[size_t(index)];
  if (!c.enabled || !c.visible) return;
  switch (c.layout->kind) {
    case ControlKind::CheckBox:
      c.checked = !c.checked;
      break;
    case ControlKind::Radio: {
      int32_t a = 0, b = 0;
      RadioGroup(d, index, &a, &b);
      // Checks this button and clears the others of its group in one pass, so the procedure never
      // hears of the click with two of them checked.
      for (int32_t j = a; j <= b; ++j) d.controls[size_t(j)].checked = j == index;
      break;
    }
    case ControlKind::Static:
      if (!(c.layout->style & CtlNotify)) return;
      break;
    case ControlKind::Button:
      break;
    default:
      return;
  }
  Notify(d, c.layout->id, c.layout->kind == ControlKind::Static ? STN_CLICKED : BN_CLICKED);
}

// The mnemonic letter of a text ("&Music" gives 'm'), 0 when none.
char Mnemonic(const char* text) {
  for (const char* p = text; p && *p; ++p) {
    if (*p != '&') continue;
    if (p[1] == '&') {
      // "&&" stands for a literal ampersand, so both characters are passed over: "Save && &Quit"
      // gives 'q'.
      ++p;
      continue;
    }
    const char ch = p[1];
    return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch;
  }
  return 0;
}

// Tries the controls in layout order and acts on the first visible match. Fields and trackbars
// just take the focus; buttons, check boxes and radios are pressed as well. True means the key was
// used, not that something changed.
bool MnemonicKey(OpenDialog& d, uint32_t vk) {
  char want = 0;
  if (vk >= 'A' && vk <= 'Z') want = char(vk - 'A' + 'a');
  else if (vk >= '0' && vk <= '9') want = char(vk);
  if (!want) return false;
  for (int32_t i = 0; i < int32_t(d.controls.size()); ++i) {
    ControlState& c = d.controls[size_t(i)];
    if (!c.visible || Mnemonic(c.text.c_str()) != want) continue;
    const ControlKind k = c.layout->kind;
    if (k == ControlKind::Static || k == ControlKind::Group) {
      // A label's mnemonic takes the focus to the control after it.
      for (int32_t j = i + 1; j < int32_t(d.controls.size()); ++j)
        if (Focusable(d.controls[size_t(j)])) {
          FocusIndex(d, j);
          return true;
        }
      // The label's letter counts as used even when no control after it can take the focus.
      return true;
    }
    // A disabled control does not claim its letter, so a later control with the same one can still
    // answer.
    if (!c.enabled) continue;
    if (k == ControlKind::Edit || k == ControlKind::Trackbar) {
      FocusIndex(d, i);
      return true;
    }
    FocusIndex(d, i);
    Press(d, i);
    return true;
  }
  return false;
}

// A focused button takes over from the one styled as default. This decides both what Return
// presses and which button is drawn as the default.
int32_t DefaultButton(const OpenDialog& d) {
  if (d.focus >= 0 && d.controls[size_t(d.focus)].layout->kind == ControlKind::Button) return d.focus;
  for (int32_t i = 0; i < int32_t(d.controls.size()); ++i)
    if (d.controls[size_t(i)].layout->kind == ControlKind::Button && (d.controls[size_t(i)].layout->style & CtlDefault))
      return i;
  return -1;
}

// Keeps the caret inside the shown part of an edit field.
void EditScroll(const OpenDialog& d, ControlState& c) {
  const int32_t inner = c.layout->width - 2 * DialogPainterEditPadding;
  // A caret left of the shown part pulls the view back to it; one too far right moves the view on
  // until the text up to the caret fits. One pixel of the inner width is kept free for the caret.
  if (c.caret < c.scroll) c.scroll = c.caret;
  while (c.scroll < c.caret &&
         DialogFontTextWidth(c.text.c_str() + c.scroll, c.caret - c.scroll) > inner - 1)
    ++c.scroll;
  (void)d;
}

bool EditHasSelection(const ControlState& c) { return c.anchor != c.caret; }

// Removes the selected text; the caret stays where it began.
void EditDeleteSelection(ControlState& c) {
  const int32_t from = std::min(c.anchor, c.caret), to = std::max(c.anchor, c.caret);
  c.text.erase(size_t(from), size_t(to - from));
  c.caret = c.anchor = from;
}

bool EditKey(OpenDialog& d, ControlState& c, uint32_t vk) {
  const int32_t n = int32_t(c.text.size());
  const int32_t from = std::min(c.anchor, c.caret), to = std::max(c.anchor, c.caret);
  const bool selection = EditHasSelection(c);
  switch (vk) {
    // With a selection, Left and Right go to its near end instead of moving by a character: for
    // anchor 1 and caret 3, Left gives 1 and Right gives 3.
    case VK_LEFT: c.caret = selection ? from : std::max(0, c.caret - 1); break;
    case VK_RIGHT: c.caret = selection ? to : std::min(n, c.caret + 1); break;
    case VK_HOME: c.caret = 0; break;
    case VK_END: c.caret = n; break;
    case VK_DELETE:
      if (selection) {
        EditDeleteSelection(c);
        Notify(d, c.layout->id, EN_CHANGE);
      } else if (c.caret < n) {
        c.text.erase(size_t(c.caret), 1);
        Notify(d, c.layout->id, EN_CHANGE);
      }
      break;
    default: return false;
  }
  // Each handled key ends with no selection; Shift does not extend one here.
  c.anchor = c.caret;
  EditScroll(d, c);
  return true;
}

void EditSelectAll(OpenDialog& d, ControlState& c) {
  c.anchor = 0;
  c.caret = int32_t(c.text.size());
  EditScroll(d, c);
}

void EditChar(OpenDialog& d, ControlState& c, uint32_t ch) {
  if (ch == 8) {  // Backspace arrives as a character
    if (EditHasSelection(c)) {
      EditDeleteSelection(c);
      Notify(d, c.layout->id, EN_CHANGE);
    } else if (c.caret > 0) {
      c.text.erase(size_t(c.caret - 1), 1);
      --c.caret;
      c.anchor = c.caret;
      Notify(d, c.layout->id, EN_CHANGE);
    }
  } else {
    // Only printable single-byte characters: a name never holds a part of
    // a multi-byte character, and the limit counts bytes.
    if (ch < 32 || ch > 126) return;
    // Removing the selection first makes room, so typing over selected text works in a full field.
    const bool replaced = EditHasSelection(c);
    if (replaced) EditDeleteSelection(c);
    if (int32_t(c.text.size()) < c.limit) {
      c.text.insert(size_t(c.caret), 1, char(ch));
      ++c.caret;
      c.anchor = c.caret;
    } else if (!replaced) {
      // A full field ignores the key without EN_CHANGE. If a selection was removed, the text did
      // change and the notice below still goes out, even when a lowered limit leaves no room for
      // the new character.
      return;
    }
    Notify(d, c.layout->id, EN_CHANGE);
  }
  EditScroll(d, c);
}

// Alt combinations come first, then Tab, Escape and Return, which work the same whatever has the
// focus. The focused control gets the rest, and a key it does not use is tried as a mnemonic
// without Alt. An edit field never lets keys through to the mnemonics, since its letters are text.
void KeyDown(OpenDialog& d, uint32_t vk, bool alt) {
  const bool shift = m.shiftDown;
  ControlState* focused = d.focus >= 0 ? &d.controls[size_t(d.focus)] : nullptr;
  if (alt) {
    if (vk == VK_F4) Notify(d, IDCANCEL, BN_CLICKED);
    else MnemonicKey(d, vk);
    return;
  }
  switch (vk) {
    case VK_TAB:
      TabMove(d, shift);
      return;
    case VK_ESCAPE:
      Notify(d, IDCANCEL, BN_CLICKED);
      return;
    case VK_RETURN: {
      const int32_t b = DefaultButton(d);
      if (b >= 0) {
        // A disabled default button swallows Return; IDOK is sent only when the dialog has no
        // default button at all.
        if (d.controls[size_t(b)].enabled) Notify(d, d.controls[size_t(b)].layout->id, BN_CLICKED);
      } else {
        Notify(d, IDOK, BN_CLICKED);
      }
      return;
    }
    default:
      break;
  }
  if (!focused) {
    MnemonicKey(d, vk);
    return;
  }
  switch (focused->layout->kind) {
    case ControlKind::Edit:
      if (m.ctrlDown && vk == 'A') return EditSelectAll(d, *focused);
      EditKey(d, *focused, vk);
      return;
    case ControlKind::Trackbar:
      switch (vk) {
        case VK_LEFT: case VK_UP: TrackbarStep(d, *focused, -1, TB_LINEUP); return;
        case VK_RIGHT: case VK_DOWN: TrackbarStep(d, *focused, 1, TB_LINEDOWN); return;
        case VK_PRIOR: TrackbarStep(d, *focused, -TrackbarPage(*focused), TB_PAGEUP); return;
        case VK_NEXT: TrackbarStep(d, *focused, TrackbarPage(*focused), TB_PAGEDOWN); return;
        // The delta is the exact distance to the end of the range, so the clamped step lands on
        // it.
        case VK_HOME: TrackbarStep(d, *focused, focused->low - focused->pos, TB_TOP); return;
        case VK_END: TrackbarStep(d, *focused, focused->high - focused->pos, TB_BOTTOM); return;
        default: break;
      }
      break;
    case ControlKind::Radio:
      if (vk == VK_LEFT || vk == VK_UP) return RadioArrow(d, d.focus, -1);
      if (vk == VK_RIGHT || vk == VK_DOWN) return RadioArrow(d, d.focus, 1);
      if (vk == VK_SPACE) return Press(d, d.focus);
      break;
    case ControlKind::Button:
    case ControlKind::CheckBox:
      if (vk == VK_SPACE) return Press(d, d.focus);
      if (vk == VK_LEFT || vk == VK_UP) return TabMove(d, 1);
      if (vk == VK_RIGHT || vk == VK_DOWN) return TabMove(d, 0);
      break;
    default:
      break;
  }
  MnemonicKey(d, vk);
}

int32_t HitTest(const OpenDialog& d, int32_t x, int32_t y) {
  // Later controls lie over earlier ones (group boxes come first).
  for (int32_t i = int32_t(d.controls.size()); i-- > 0;) {
    const ControlState& c = d.controls[size_t(i)];
    // Group boxes are passed over so a click in their area cannot hit them. Disabled controls are
    // still hit, and so shield whatever lies beneath them.
    if (!c.visible || c.layout->kind == ControlKind::Group) continue;
    const DialogRect r = ControlRect(d, c);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

void TrackbarFromPoint(OpenDialog& d, ControlState& c, int32_t x, int32_t y, uint32_t code) {
  const DialogRect r = ControlRect(d, c);
  const bool vertical = (c.layout->style & CtlVertical) != 0;
  const int32_t a = vertical ? r.top : r.left;
  const int32_t len = (vertical ? r.bottom - r.top : r.right - r.left) - 2 * DialogPainterTrackInset;
  const int32_t at = (vertical ? y : x) - a - DialogPainterTrackInset;
  const int32_t span = c.high - c.low;
  int32_t pos = c.low;
  // Maps the pixel to the nearest position; adding len / 2 rounds. For the range 0..100 on a track
  // of 200 pixels, pixel 51 gives (5100 + 100) / 200 = 26. Points beyond the track clamp to its
  // ends, and a track without length or range gives low.
  if (len > 0 && span > 0) pos = c.low + (Clamp(at, 0, len) * span + len / 2) / len;
  pos = Clamp(pos, c.low, c.high);
  // Mouse moves that stay on the same position send nothing, so the procedure hears only of real
  // changes during a drag.
  if (pos == c.pos && code == TB_THUMBTRACK) return;
  c.pos = pos;
  TrackbarMoved(d, c, code);
}

void Mouse(OpenDialog& d, uint32_t message, int32_t x, int32_t y) {
  const int32_t hit = HitTest(d, x, y);
  if (message == WM_LBUTTONDOWN) {
    d.pressed = hit;
    if (hit < 0) return;
    ControlState& c = d.controls[size_t(hit)];
    if (!c.enabled) {
      d.pressed = -1;
      return;
    }
    // The focus must move before the caret is placed below, because taking the focus selects the
    // whole field.
    if (Focusable(c)) FocusIndex(d, hit);
    if (c.layout->kind == ControlKind::Trackbar) {
      d.dragging = true;
      TrackbarFromPoint(d, c, x, y, TB_THUMBTRACK);
    } else if (c.layout->kind == ControlKind::Edit) {
      const DialogRect r = ControlRect(d, c);
      int32_t px = r.left + DialogPainterEditPadding;
      int32_t k = c.scroll;
      while (k < int32_t(c.text.size())) {
        const int32_t adv = DialogFontGlyph(static_cast<unsigned char>(c.text[size_t(k)])).advance;
        // The caret goes to the nearer side of the character. For one that is 10 wide and starts
        // at 100, a click at 104 lands before it and a click at 105 after it.
        if (px + adv / 2 > x) break;
        px += adv;
        ++k;
      }
      c.caret = c.anchor = k;
    }
    return;
  }
  if (message == WM_MOUSEMOVE) {
    if (d.dragging && d.pressed >= 0) TrackbarFromPoint(d, d.controls[size_t(d.pressed)], x, y, TB_THUMBTRACK);
    return;
  }
  if (message == WM_LBUTTONUP) {
    const int32_t down = d.pressed;
    d.pressed = -1;
    if (d.dragging) {
      d.dragging = false;
      if (down >= 0) {
        ControlState& c = d.controls[size_t(down)];
        // Releasing a trackbar sends its final position and then TB_ENDTRACK, even when the
        // pointer has left the control or the position never changed.
        CallProc(d, (c.layout->style & CtlVertical) ? WM_VSCROLL : WM_HSCROLL, MakeWParam(TB_THUMBPOSITION, uint32_t(c.pos)),
                 LParam(c.layout->id));
        CallProc(d, (c.layout->style & CtlVertical) ? WM_VSCROLL : WM_HSCROLL, MakeWParam(TB_ENDTRACK, 0),
                 LParam(c.layout->id));
      }
      return;
    }
    // A click counts only when press and release hit the same control, so sliding off a button
    // before letting go cancels it.
    if (down >= 0 && down == hit) Press(d, hit);
  }
}

// The window procedure shared by all open dialogs. Input is handled here and reaches the dialog's
// own procedure as notifications; messages without a case go to it directly and then, if it
// returns 0, to DefaultWindowProc. A result of 1 means handled.
LResult DialogWindowProc(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
  OpenDialog* d = Find(window);
  if (!d) return DefaultWindowProc(window, message, wParam, lParam);
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Shift, Ctrl and Alt on their own only update the held state, if any, and return without a
      // repaint.
      if (wParam == VK_SHIFT) {
        m.shiftDown = true;
        return 1;
      }
      if (wParam == VK_CONTROL) {
        m.ctrlDown = true;
        return 1;
      }
      if (wParam == VK_MENU) return 1;
      KeyDown(*d, uint32_t(wParam), message == WM_SYSKEYDOWN);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (wParam == VK_SHIFT) m.shiftDown = false;
      if (wParam == VK_CONTROL) m.ctrlDown = false;
      return 1;
    case WM_CHAR:
      if (d->focus >= 0 && d->controls[size_t(d->focus)].layout->kind == ControlKind::Edit)
        EditChar(*d, d->controls[size_t(d->focus)], uint32_t(wParam));
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
      // The coordinates are signed 16-bit values: without the int16_t step, -5 would arrive as
      // 65531 and a drag past the left edge would jump to the far end.
      Mouse(*d, message, int32_t(int16_t(LoWord(uintptr_t(lParam)))), int32_t(int16_t(HiWord(uintptr_t(lParam)))));
      break;
    case WM_CLOSE:
      // Closing is only a request: the procedure gets IDCANCEL and must call EndDialog itself for
      // the dialog to go away.
      Notify(*d, IDCANCEL, BN_CLICKED);
      break;
    case WM_PAINT:
      break;
    case WM_SETCURSOR:
      return DefaultWindowProc(window, message, wParam, lParam);
    default:
      if (!CallProc(*d, message, wParam, lParam)) return DefaultWindowProc(window, message, wParam, lParam);
      break;
  }
  // The procedure may have ended the dialog; whatever is open is shown.
  DialogsPaint();
  return 1;
}

void DrawDialog(DialogCanvas& canvas, const OpenDialog& d) {
  const DialogPainterFrame f = Geometry(d);
  // Only the top dialog counts as active, and only it shows a focused control; those beneath keep
  // their focus index for later.
  const bool active = &d == &m.open[m.depth - 1];
  DialogPaintFrame(canvas, f, d.caption.empty() ? (d.layout->caption ? d.layout->caption : "") : d.caption.c_str(),
                   active);
  const int32_t defaultButton = DefaultButton(d);
  for (size_t i = 0; i < d.controls.size(); ++i) {
    const ControlState& c = d.controls[i];
    if (!c.visible) continue;
    const DialogRect r = ControlRect(d, c);
    DialogControlLook look{};
    look.kind = c.layout->kind;
    look.left = r.left;
    look.top = r.top;
    look.right = r.right;
    look.bottom = r.bottom;
    look.text = c.text.c_str();
    look.style = c.layout->style;
    look.enabled = c.enabled;
    look.checked = c.checked;
    look.focused = active && int32_t(i) == d.focus;
    look.isDefault = int32_t(i) == defaultButton;
    look.pressed = int32_t(i) == d.pressed && c.layout->kind == ControlKind::Button;
    look.caret = c.caret;
    look.selectionStart = std::min(c.anchor, c.caret);
    look.selectionEnd = std::max(c.anchor, c.caret);
    look.scroll = c.scroll;
    look.low = c.low;
    look.high = c.high;
    look.pos = c.pos;
    DialogPaintControl(canvas, look);
  }
}

// Takes the top dialog off the stack; it must be given the innermost one. Window and owner are
// copied first because clearing the record erases them.
void CloseTop(OpenDialog& d) {
  const WindowId window = d.window;
  const WindowId owner = d.owner;
  const int ownerWasEnabled = d.ownerWasEnabled;
  if (d.focus >= 0) {
    // The focus is dropped directly, not through FocusIndex, so the procedure gets no EN_KILLFOCUS
    // while its dialog is being torn down.
    d.focus = -1;
    TextEntryFollowFocus(d);
  }
  d = OpenDialog{};
  --m.depth;
  WindowProcRemove(window);
  // Restores the owner's earlier state instead of simply enabling it, so an owner that was already
  // disabled stays so.
  WindowEnable(owner, ownerWasEnabled);
  // The dialog now on top may have an edit field in focus, which needs typed text switched on
  // again.
  if (m.depth > 0) TextEntryFollowFocus(m.open[m.depth - 1]);
}

}  // namespace

// Returns the value given to EndDialog, or -1 when the dialog could not open or its loop stopped
// without EndDialog. The layout is used by pointer, so it and its controls must stay alive until
// the call returns.
intptr_t DialogRun(const DialogLayout& layout, WindowId owner, DialogProc proc, LParam param) {
  if (m.failCreates > 0) {
    --m.failCreates;
    return -1;
  }
  int sw = 0, sh = 0;
  WindowScreenSize(&sw, &sh);
  if (m.depth >= kMaxOpen || layout.count < 0 || layout.count > kMaxControls || (layout.count && !layout.controls))
    return -1;
  // Measured at 0,0, the frame's right and bottom are its full outer size, used here for the fit
  // check and below for centring. An unknown screen size skips the fit check.
  const DialogPainterFrame probe = DialogPainterGeometry(0, 0, layout.width, layout.height, layout.caption != nullptr);
  if (sw > 0 && (probe.right > sw || probe.bottom > sh)) return -1;
  // The window is registered before a slot is taken, so a failure here leaves the stack and the
  // owner untouched.
  const WindowId window = WindowProcAdd(DialogWindowProc);
  if (window == kNoWindow) return -1;

  OpenDialog& d = m.open[m.depth++];
  d = OpenDialog{};
  d.window = window;
  d.owner = owner;
  d.ownerWasEnabled = WindowIsEnabled(owner);
  d.layout = &layout;
  d.proc = proc;
  if (layout.caption) d.caption = layout.caption;
  d.controls.resize(size_t(layout.count));
  for (int32_t i = 0; i < layout.count; ++i) {
    ControlState& c = d.controls[size_t(i)];
    c.layout = &layout.controls[i];
    c.text = c.layout->text ? c.layout->text : "";
    c.enabled = !(c.layout->style & CtlDisabled);
    c.visible = !(c.layout->style & CtlHidden);
    // An edit field starts empty whatever its layout text says; the procedure fills it with
    // DialogItemSetText.
    if (c.layout->kind == ControlKind::Edit) c.text.clear();
  }
  // Placed in the middle of the screen until the procedure moves it.
  d.x = sw > 0 ? (sw - probe.right) / 2 : 0;
  d.y = sh > 0 ? (sh - probe.bottom) / 2 : 0;
  WindowEnable(owner, 0);

  CallProc(d, WM_INITDIALOG, 0, param);
  // The procedure may have ended the dialog or reset the module, so the record is looked up again
  // here and after each later step that runs outside code.
  OpenDialog* self = Find(window);
  if (self && !self->ended) {
    // A focus set during WM_INITDIALOG is kept; otherwise the first tab stop gets it.
    if (self->focus < 0) {
      const std::vector<int32_t> stops = TabStops(*self);
      if (!stops.empty()) FocusIndex(*self, stops.front());
    }
    DialogsPaint();
    if (m.openHook) m.openHook(window, layout, m.openHookContext);
    self = Find(window);
    if (self && !self->ended) ModalLoopRun(window);
  }
  self = Find(window);
  intptr_t result = -1;
  if (self) {
    if (self->ended) result = self->result;
    // Dialogs opened over this one and left open by an abandoned loop go first.
    while (m.depth > 0 && &m.open[m.depth - 1] != self) CloseTop(m.open[m.depth - 1]);
    CloseTop(*self);
  }
  DialogsPaint();
  return result;
}

// The first result counts; later calls for the same dialog are ignored.
void EndDialog(WindowId dialog, intptr_t result) {
  OpenDialog* d = Find(dialog);
  if (!d || d->ended) return;
  d->ended = true;
  d->result = result;
  ModalLoopEnd(dialog, result);
}

DialogRect DialogWindowRect(WindowId dialog) {
  const OpenDialog* d = Find(dialog);
  if (!d) return {0, 0, 0, 0};
  const DialogPainterFrame f = Geometry(*d);
  return {f.left, f.top, f.right, f.bottom};
}

void DialogMove(WindowId dialog, int32_t x, int32_t y) {
  if (OpenDialog* d = Find(dialog)) {
    d->x = x;
    d->y = y;
  }
}

WindowId DialogOwner(WindowId dialog) {
  const OpenDialog* d = Find(dialog);
  return d ? d->owner : kNoWindow;
}

const DialogLayout* DialogLayoutOf(WindowId dialog) {
  const OpenDialog* d = Find(dialog);
  return d ? d->layout : nullptr;
}

void DialogSetCaption(WindowId dialog, const char* caption) {
  if (OpenDialog* d = Find(dialog)) d->caption = caption ? caption : "";
}

int DialogIsOpen(WindowId dialog) { return Find(dialog) != nullptr; }

WindowId DialogInnermost() { return m.depth > 0 ? m.open[m.depth - 1].window : kNoWindow; }

int DialogHasItem(WindowId dialog, int32_t id) { return Item(dialog, id) != nullptr; }

void DialogItemEnable(WindowId dialog, int32_t id, int enabled) {
  OpenDialog* d = Find(dialog);
  ControlState* c = Item(dialog, id);
  if (!c) return;
  c->enabled = enabled != 0;
  // A control that can no longer be used gives up the focus, and nothing takes its place; the next
  // Tab then starts at the first stop. Hiding a control does the same.
  if (!c->enabled && d->focus >= 0 && &d->controls[size_t(d->focus)] == c) FocusIndex(*d, -1);
}

int DialogItemIsEnabled(WindowId dialog, int32_t id) {
  const ControlState* c = Item(dialog, id);
  return c && c->enabled;
}

void DialogItemShow(WindowId dialog, int32_t id, int visible) {
  OpenDialog* d = Find(dialog);
  ControlState* c = Item(dialog, id);
  if (!c) return;
  c->visible = visible != 0;
  if (!c->visible && d->focus >= 0 && &d->controls[size_t(d->focus)] == c) FocusIndex(*d, -1);
}

int DialogItemIsVisible(WindowId dialog, int32_t id) {
  const ControlState* c = Item(dialog, id);
  return c && c->visible;
}

void DialogItemSetText(WindowId dialog, int32_t id, const char* text) {
  OpenDialog* d = Find(dialog);
  ControlState* c = Item(dialog, id);
  if (!c) return;
  c->text = text ? text : "";
  if (c->layout->kind == ControlKind::Edit) {
    // Text set by the program obeys the limit and the character rule too.
    std::string kept;
    for (char ch : c->text)
      if (static_cast<unsigned char>(ch) >= 32 && static_cast<unsigned char>(ch) <= 126 &&
          int32_t(kept.size()) < c->limit)
        kept.push_back(ch);
    c->text = kept;
    // The caret goes to the end with no selection, and the view is worked out afresh. No EN_CHANGE
    // is sent for text set by the program.
    c->caret = c->anchor = int32_t(c->text.size());
    c->scroll = 0;
    EditScroll(*d, *c);
  }
}

// Copies at most size - 1 bytes and always ends them with a zero: "Music" into a buffer of 4 gives
// "Mus" and returns 3. A missing control leaves an empty string.
size_t DialogItemGetText(WindowId dialog, int32_t id, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  const ControlState* c = Item(dialog, id);
  if (!c) return 0;
  const size_t n = std::min(size - 1, c->text.size());
  std::memcpy(buffer, c->text.data(), n);
  buffer[n] = 0;
  return n;
}

void DialogCheck(WindowId dialog, int32_t id, int checked) {
  if (ControlState* c = Item(dialog, id)) c->checked = checked != 0;
}

int DialogIsChecked(WindowId dialog, int32_t id) {
  const ControlState* c = Item(dialog, id);
  return c && c->checked;
}

// Works on the ids first to last, not on the layout's radio groups. Ids in the range without a
// control are skipped, and no click is reported.
void DialogCheckRadio(WindowId dialog, int32_t first, int32_t last, int32_t id) {
  for (int32_t k = first; k <= last; ++k) DialogCheck(dialog, k, k == id);
}

void DialogSetFocus(WindowId dialog, int32_t id) {
  OpenDialog* d = Find(dialog);
  if (!d) return;
  const int32_t i = IndexOf(*d, id);
  if (i >= 0 && Focusable(d->controls[size_t(i)])) FocusIndex(*d, i);
}

// 0 stands for no focus as well as for a dialog that is not open.
int32_t DialogFocus(WindowId dialog) {
  const OpenDialog* d = Find(dialog);
  return d && d->focus >= 0 ? d->controls[size_t(d->focus)].layout->id : 0;
}

void DialogEditSetLimit(WindowId dialog, int32_t id, int32_t limit) {
  // Applies to later typing and setting; text already in the field is not cut.
  if (ControlState* c = Item(dialog, id)) c->limit = limit <= 0 ? kEditMaxLimit : std::min(limit, kEditMaxLimit);
}

void DialogEditImeAssociate(WindowId dialog, int32_t id, int associated) {
  if (ControlState* c = Item(dialog, id)) c->imeAssociated = associated != 0;
}

int DialogEditImeAssociated(WindowId dialog, int32_t id) {
  const ControlState* c = Item(dialog, id);
  return c && c->imeAssociated;
}

void TrackbarSetRange(WindowId dialog, int32_t id, int32_t low, int32_t high) {
  if (ControlState* c = Item(dialog, id)) {
    c->low = low;
    // A reversed range collapses to the single position low, which keeps the clamp below valid.
    c->high = std::max(low, high);
    c->pos = Clamp(c->pos, c->low, c->high);
  }
}

void TrackbarSetPos(WindowId dialog, int32_t id, int32_t pos) {
  if (ControlState* c = Item(dialog, id)) c->pos = Clamp(pos, c->low, c->high);
}

int32_t TrackbarGetPos(WindowId dialog, int32_t id) {
  const ControlState* c = Item(dialog, id);
  return c ? c->pos : 0;
}

DialogRect DialogItemRect(WindowId dialog, int32_t id) {
  const OpenDialog* d = Find(dialog);
  const ControlState* c = Item(dialog, id);
  return d && c ? ControlRect(*d, *c) : DialogRect{0, 0, 0, 0};
}

// The counterpart of TrackbarFromPoint: gives the screen point of a position, centred across the
// track. On a 200 pixel track with the range 0..100, position 26 lies 52 pixels along, and a click
// there gives 26 again. Either output may be null.
void TrackbarPointForPos(WindowId dialog, int32_t id, int32_t pos, int32_t* x, int32_t* y) {
  const ControlState* c = Item(dialog, id);
  const DialogRect r = DialogItemRect(dialog, id);
  int32_t px = (r.left + r.right) / 2, py = (r.top + r.bottom) / 2;
  if (c) {
    const bool vertical = (c->layout->style & CtlVertical) != 0;
    const int32_t len = (vertical ? r.bottom - r.top : r.right - r.left) - 2 * DialogPainterTrackInset;
    const int32_t span = c->high - c->low;
    const int32_t along = span > 0 ? (Clamp(pos, c->low, c->high) - c->low) * len / span : 0;
    if (vertical) py = r.top + DialogPainterTrackInset + along;
    else px = r.left + DialogPainterTrackInset + along;
  }
  if (x) *x = px;
  if (y) *y = py;
}

void DialogSetBackdrop(DialogBackdropFn backdrop) { m.backdrop = backdrop; }

void DialogsRender(std::vector<uint8_t>* rgb, int32_t* width, int32_t* height) {
  int sw = 0, sh = 0;
  WindowScreenSize(&sw, &sh);
  const GdiBitmap* back = m.backdrop ? m.backdrop() : nullptr;
  // A usable backdrop sets the picture's size ahead of the screen; with neither, 640 x 480 is
  // used.
  if (back && back->width > 0 && back->height > 0) {
    sw = back->width;
    sh = back->height;
  }
  if (sw <= 0 || sh <= 0) {
    sw = 640;
    sh = 480;
  }
  DialogCanvas canvas{rgb, sw, sh};
  rgb->assign(size_t(sw) * size_t(sh) * 3, 0);
  // The backdrop is copied only if it holds enough bytes for the whole picture; otherwise a plain
  // desktop is painted. Dialogs then go on top from the outermost to the innermost.
  if (back && back->width == sw && back->height == sh && back->rgb.size() >= rgb->size())
    std::memcpy(rgb->data(), back->rgb.data(), rgb->size());
  else
    DialogPaintDesktop(canvas);
  for (int32_t i = 0; i < m.depth; ++i) DrawDialog(canvas, m.open[i]);
  if (width) *width = sw;
  if (height) *height = sh;
}

void DialogsPaint() {
  DisplayDevice* device = DisplayDeviceGet();
  if (!device) return;
  // With no dialog open nothing is shown, so closing the last one leaves the display for its owner
  // to repaint.
  if (m.depth == 0) return;
  std::vector<uint8_t> rgb;
  int32_t w = 0, h = 0;
  DialogsRender(&rgb, &w, &h);
  device->ShowRgb(rgb.data(), w, h, w * 3);
}

void DialogSetOpenHook(DialogOpenHook hook, void* context) {
  m.openHook = hook;
  m.openHookContext = context;
}

// Makes the next n calls of DialogRun return -1 before they touch anything, so callers' failure
// paths can be exercised.
void DialogFailNextCreates(int n) { m.failCreates = n; }

// Drops the open dialogs without telling their procedures or changing their owners' enabled state.
// A DialogRun still waiting then finds no record and returns -1.
void DialogsReset() {
  while (m.depth > 0) {
    OpenDialog& d = m.open[m.depth - 1];
    WindowProcRemove(d.window);
    d = OpenDialog{};
    --m.depth;
  }
  // The saved setting must be put back before the module state is overwritten, as it is kept
  // nowhere else.
  if (m.savedTextEntry >= 0) InputTextEntry(m.savedTextEntry);
  m = DialogModule{};
}
