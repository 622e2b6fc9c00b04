// Modal dialogs on the message layer: a dialog is run from a constant layout
// (its controls with ids, texts, places and styles) with a procedure and a
// parameter, in a modal loop of its own over its owner, which stays disabled
// until the dialog ends. The manager owns the controls' state (texts, checks,
// enabling, focus, edit contents, trackbar positions), their keyboard and
// mouse behaviour and the drawing of every open dialog over a backdrop; the
// procedure sees the messages a dialog procedure expects (WM_INITDIALOG,
// WM_COMMAND with the control id and notification, WM_HSCROLL / WM_VSCROLL
// from trackbars, WM_HELP) and answers nonzero when it handled one.
//
// Controls are no windows of their own: they are named by (dialog, id).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/display.h"
#include "platform/messages.h"

enum class ControlKind : uint8_t { Button, CheckBox, Radio, Group, Static, Edit, Trackbar };

// Control styles.
inline constexpr uint32_t CtlDefault = 1u << 0;     // the default push button (Enter)
inline constexpr uint32_t CtlTabStop = 1u << 1;
inline constexpr uint32_t CtlGroupStart = 1u << 2;  // first radio of a group
inline constexpr uint32_t CtlNotify = 1u << 3;      // a static that reports clicks
inline constexpr uint32_t CtlVertical = 1u << 4;    // a vertical trackbar
inline constexpr uint32_t CtlHidden = 1u << 5;
inline constexpr uint32_t CtlDisabled = 1u << 6;
inline constexpr uint32_t CtlCentre = 1u << 7;      // statics: centred text
inline constexpr uint32_t CtlRight = 1u << 8;       // statics: right-aligned text
inline constexpr uint32_t CtlLink = 1u << 9;        // statics: drawn as a link

struct ControlLayout {
  ControlKind kind;
  int32_t id;  // -1 for controls nothing addresses
  const char* text;
  int16_t x, y, width, height;  // pixels in the dialog's client area
  uint32_t style;
};

struct DialogLayout {
  const char* name;     // the template's name ("OPTIONS")
  const char* caption;  // null: no caption bar
  int16_t width, height;  // the client area
  const ControlLayout* controls;
  int32_t count;
};

// Notifications (high word of WM_COMMAND's wParam; low word is the id).
inline constexpr uint32_t BN_CLICKED = 0;
inline constexpr uint32_t STN_CLICKED = 0;
inline constexpr uint32_t EN_SETFOCUS = 0x0100;
inline constexpr uint32_t EN_KILLFOCUS = 0x0200;
inline constexpr uint32_t EN_CHANGE = 0x0300;
// Trackbar codes (low word of WM_HSCROLL / WM_VSCROLL; high word the
// position; lParam the control id).
inline constexpr uint32_t TB_LINEUP = 0;
inline constexpr uint32_t TB_LINEDOWN = 1;
inline constexpr uint32_t TB_PAGEUP = 2;
inline constexpr uint32_t TB_PAGEDOWN = 3;
inline constexpr uint32_t TB_THUMBPOSITION = 4;
inline constexpr uint32_t TB_THUMBTRACK = 5;
inline constexpr uint32_t TB_TOP = 6;
inline constexpr uint32_t TB_BOTTOM = 7;
inline constexpr uint32_t TB_ENDTRACK = 8;

using DialogProc = LResult (*)(WindowId dialog, uint32_t message, WParam wParam, LParam lParam);

// Runs the dialog modally over owner (disabled meanwhile) and returns the
// value given to EndDialog; -1 when it cannot be shown (no window slot, too
// many nested, a layout that does not fit the screen), and -1 as well when
// its loop ends without EndDialog (quit, or no message can ever come).
// WM_INITDIALOG carries param in lParam.
intptr_t DialogRun(const DialogLayout& layout, WindowId owner, DialogProc proc, LParam param);
void EndDialog(WindowId dialog, intptr_t result);

// ---- The dialog ----
struct DialogRect {
  int32_t left, top, right, bottom;  // right and bottom one past
};
// The whole dialog (frame and caption) in screen pixels.
DialogRect DialogWindowRect(WindowId dialog);
void DialogMove(WindowId dialog, int32_t x, int32_t y);
WindowId DialogOwner(WindowId dialog);
const DialogLayout* DialogLayoutOf(WindowId dialog);
void DialogSetCaption(WindowId dialog, const char* caption);
// 1 while the window is an open dialog.
int DialogIsOpen(WindowId dialog);
// The innermost open dialog, kNoWindow when none.
WindowId DialogInnermost();

// ---- Its controls (unknown ids are ignored; getters answer 0) ----
int DialogHasItem(WindowId dialog, int32_t id);
void DialogItemEnable(WindowId dialog, int32_t id, int enabled);
int DialogItemIsEnabled(WindowId dialog, int32_t id);
void DialogItemShow(WindowId dialog, int32_t id, int visible);
int DialogItemIsVisible(WindowId dialog, int32_t id);
void DialogItemSetText(WindowId dialog, int32_t id, const char* text);
// Copies at most size - 1 bytes, always terminated; the length copied.
size_t DialogItemGetText(WindowId dialog, int32_t id, char* buffer, size_t size);
void DialogCheck(WindowId dialog, int32_t id, int checked);
int DialogIsChecked(WindowId dialog, int32_t id);
// Checks id and clears the other radios first..last.
void DialogCheckRadio(WindowId dialog, int32_t first, int32_t last, int32_t id);
void DialogSetFocus(WindowId dialog, int32_t id);
// The focused control's id; 0 when none has the focus.
int32_t DialogFocus(WindowId dialog);
// Edit fields: the most characters they take (default 255, at most 255).
void DialogEditSetLimit(WindowId dialog, int32_t id, int32_t limit);
// The input method of an edit field: detached (0) or given back (1). Text
// entry itself stays with the focused field either way.
void DialogEditImeAssociate(WindowId dialog, int32_t id, int associated);
int DialogEditImeAssociated(WindowId dialog, int32_t id);
void TrackbarSetRange(WindowId dialog, int32_t id, int32_t low, int32_t high);
void TrackbarSetPos(WindowId dialog, int32_t id, int32_t pos);
int32_t TrackbarGetPos(WindowId dialog, int32_t id);
// The control's rectangle in screen pixels ({0,0,0,0} when unknown).
DialogRect DialogItemRect(WindowId dialog, int32_t id);
// Where a trackbar shows pos, in screen pixels (a click there selects it).
void TrackbarPointForPos(WindowId dialog, int32_t id, int32_t pos, int32_t* x, int32_t* y);

// ---- Showing ----
// What the dialogs are drawn over: a picture of the screen (the captured
// frame); null draws them over a plain desktop colour.
using DialogBackdropFn = const GdiBitmap* (*)();
void DialogSetBackdrop(DialogBackdropFn backdrop);
// Draws the backdrop and every open dialog, outermost first, into rgb
// (width x height, 3 bytes a pixel, resized), and shows it on the display
// device when one is installed.
void DialogsPaint();
void DialogsRender(std::vector<uint8_t>* rgb, int32_t* width, int32_t* height);

// ---- Tests and tools ----
// Called after WM_INITDIALOG, before the loop runs: the dialog is up.
using DialogOpenHook = void (*)(WindowId dialog, const DialogLayout& layout, void* context);
void DialogSetOpenHook(DialogOpenHook hook, void* context);
// The next n dialogs fail to be created (-1 from DialogRun).
void DialogFailNextCreates(int n);

// Every dialog forgotten, hooks and backdrop cleared.
void DialogsReset();
