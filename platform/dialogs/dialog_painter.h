// The software painter of the dialogs: a classic flat look (grey faces,
// white and dark-grey bevels, a dark-blue caption bar, sunken white fields
// whose selection shows white on dark blue, the default button's black
// outline, underlined mnemonics, greyed text on disabled controls) drawn
// into an RGB picture with the dialog font.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/dialogs/dialog_font.h"
#include "platform/dialogs/dialog_manager.h"

struct DialogCanvas {
  std::vector<uint8_t>* rgb;  // width x height, 3 bytes a pixel
  int32_t width, height;
};

// Where a dialog's parts lie for a client area at (x, y) of the frame.
struct DialogPainterFrame {
  int32_t left, top, right, bottom;  // the whole window, right/bottom one past
  int32_t clientX, clientY;          // the client area's origin
  int32_t captionBottom;             // == top when there is no caption
};
inline constexpr int32_t DialogPainterBorder = 3;
inline constexpr int32_t DialogPainterCaption = 18;
inline constexpr int32_t DialogPainterEditPadding = 3;
inline constexpr int32_t DialogPainterTrackInset = 6;  // thumb centre's travel starts here
DialogPainterFrame DialogPainterGeometry(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, bool caption);

// What a control looks like right now.
struct DialogControlLook {
  ControlKind kind;
  int32_t left, top, right, bottom;
  const char* text;
  uint32_t style;
  bool enabled, checked, focused, isDefault, pressed;
  int32_t caret, scroll;
  int32_t selectionStart, selectionEnd;  // edit fields: the selected characters, none when equal
  int32_t low, high, pos;
};

void DialogPaintDesktop(DialogCanvas& canvas);
void DialogPaintFrame(DialogCanvas& canvas, const DialogPainterFrame& frame, const char* caption, bool active);
void DialogPaintControl(DialogCanvas& canvas, const DialogControlLook& look);

// Text with "&" mnemonics ("&&" is one "&"), its mnemonic underlined;
// clipped to the rectangle. Returns the pen's x after the text.
struct DialogColour {
  uint8_t r, g, b;
};
int32_t DialogPaintText(DialogCanvas& canvas, int32_t x, int32_t baseline, const char* text, DialogColour colour,
                        const DialogRect& clip, bool mnemonics);
