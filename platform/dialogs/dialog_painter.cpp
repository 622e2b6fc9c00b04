/*
 * Draws dialogs in software into an RGB canvas: desktop colour, window frame with caption,
 * controls and their text. It keeps no state between calls; each call works from the canvas,
 * geometry and control look passed in. Every write ends in Pixel or Blend, which drop coordinates
 * outside the canvas, so shapes above them may hang over its edges. DialogPaintFrame fills the
 * whole window rectangle, so it has to run before the controls of that dialog are painted.
 * Rectangles are half-open throughout: right and bottom lie one past the last pixel.
 */
#include "platform/dialogs/dialog_painter.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Besides the dialog surface, this is the background of disabled edits, check boxes and radios,
// and the title text of an inactive caption.
constexpr DialogColour kFace{192, 192, 192};
constexpr DialogColour kLight{255, 255, 255};
constexpr DialogColour kShadow{128, 128, 128};
constexpr DialogColour kDark{0, 0, 0};
constexpr DialogColour kWindow{255, 255, 255};
constexpr DialogColour kText{0, 0, 0};
// Also the highlight behind selected text in an edit field.
constexpr DialogColour kCaption{0, 0, 128};
constexpr DialogColour kCaptionInactive{128, 128, 128};
constexpr DialogColour kDesktop{0, 128, 128};
constexpr DialogColour kLink{0, 0, 224};

// The buffer behind c.rgb must already hold width * height * 3 bytes: rows are packed without
// padding, and only the coordinates are checked here.
void Pixel(DialogCanvas& c, int32_t x, int32_t y, DialogColour col) {
  if (x < 0 || y < 0 || x >= c.width || y >= c.height) return;
  uint8_t* p = c.rgb->data() + (size_t(y) * size_t(c.width) + size_t(x)) * 3;
  p[0] = col.r;
  p[1] = col.g;
  p[2] = col.b;
}

// Mixes col over the existing pixel. Alpha runs from 0 to 255, and the 127 rounds to nearest:
// black at alpha 128 over 192 gives (192 * 127 + 127) / 255 = 96. Alpha 255 yields col exactly. A
// larger alpha would wrap the unsigned 255 - alpha.
void Blend(DialogCanvas& c, int32_t x, int32_t y, DialogColour col, uint32_t alpha) {
  if (x < 0 || y < 0 || x >= c.width || y >= c.height || alpha == 0) return;
  uint8_t* p = c.rgb->data() + (size_t(y) * size_t(c.width) + size_t(x)) * 3;
  p[0] = uint8_t((p[0] * (255 - alpha) + col.r * alpha + 127) / 255);
  p[1] = uint8_t((p[1] * (255 - alpha) + col.g * alpha + 127) / 255);
  p[2] = uint8_t((p[2] * (255 - alpha) + col.b * alpha + 127) / 255);
}

// Clamping first keeps the loops short for rectangles far off the canvas; an empty or inverted
// rectangle draws nothing.
void Fill(DialogCanvas& c, int32_t l, int32_t t, int32_t r, int32_t b, DialogColour col) {
  l = std::max(l, 0);
  t = std::max(t, 0);
  r = std::min(r, c.width);
  b = std::min(b, c.height);
  for (int32_t y = t; y < b; ++y)
    for (int32_t x = l; x < r; ++x) Pixel(c, x, y, col);
}

void HLine(DialogCanvas& c, int32_t x0, int32_t x1, int32_t y, DialogColour col) { Fill(c, x0, y, x1, y + 1, col); }
void VLine(DialogCanvas& c, int32_t x, int32_t y0, int32_t y1, DialogColour col) { Fill(c, x, y0, x + 1, y1, col); }

// One bevel ring: top-left colour, bottom-right colour.
void Ring(DialogCanvas& c, int32_t l, int32_t t, int32_t r, int32_t b, DialogColour tl, DialogColour br) {
  // The top and left lines stop one pixel short, so the top-right and bottom-left corners belong
  // to the bottom-right colour.
  HLine(c, l, r - 1, t, tl);
  VLine(c, l, t, b - 1, tl);
  HLine(c, l, r, b - 1, br);
  VLine(c, r - 1, t, b, br);
}

// Draws only the two-pixel border; the interior is left as it was, so callers fill it beforehand.
void Raised(DialogCanvas& c, int32_t l, int32_t t, int32_t r, int32_t b) {
  Ring(c, l, t, r, b, kLight, kDark);
  Ring(c, l + 1, t + 1, r - 1, b - 1, kFace, kShadow);
}

// Takes two pixels on each side, which is why the edit field insets its text clip by 2.
void Sunken(DialogCanvas& c, int32_t l, int32_t t, int32_t r, int32_t b) {
  Ring(c, l, t, r, b, kShadow, kLight);
  Ring(c, l + 1, t + 1, r - 1, b - 1, kDark, kFace);
}

// Both pairs of sides start their steps at l and t, so every other pixel is set whatever lies
// beneath.
void Dotted(DialogCanvas& c, int32_t l, int32_t t, int32_t r, int32_t b) {
  for (int32_t x = l; x < r; x += 2) {
    Pixel(c, x, t, kDark);
    Pixel(c, x, b - 1, kDark);
  }
  for (int32_t y = t; y < b; y += 2) {
    Pixel(c, l, y, kDark);
    Pixel(c, r - 1, y, kDark);
  }
}

// Strips mnemonic marks and reports where the marked character lands in the result, or -1. "&Save
// && E&xit" becomes "Save & Exit" with index 0: the doubled mark is a literal ampersand, and only
// the first single mark counts. A trailing single mark is dropped, and null text gives an empty
// string.
std::string Plain(const char* text, int32_t* mnemonicAt) {
  std::string out;
  *mnemonicAt = -1;
  for (const char* p = text; p && *p; ++p) {
    if (*p == '&') {
      if (p[1] == '&') {
        out.push_back('&');
        ++p;
        continue;
      }
      if (p[1] && *mnemonicAt < 0) *mnemonicAt = int32_t(out.size());
      continue;
    }
    out.push_back(*p);
  }
  return out;
}

// Measures what is really shown, so marks do not push centred labels or focus frames off.
int32_t TextWidth(const char* text) {
  int32_t at = 0;
  return DialogFontTextWidth(Plain(text, &at).c_str());
}

// Enabled text, or the greyed pair of a disabled control.
void Label(DialogCanvas& c, int32_t x, int32_t baseline, const char* text, bool enabled, const DialogRect& clip,
           DialogColour colour = kText) {
  if (enabled) {
    DialogPaintText(c, x, baseline, text, colour, clip, true);
  } else {
    // The light copy goes first, one pixel down and right, so the grey text lies on top and looks
    // engraved. The colour argument has no effect when disabled.
    DialogPaintText(c, x + 1, baseline + 1, text, kLight, clip, true);
    DialogPaintText(c, x, baseline, text, kShadow, clip, true);
  }
}

// Centres the font's line height, then steps down to the baseline. With height 13 and ascent 10, a
// box from 10 to 33 gives 10 + 5 + 10 = 25.
int32_t BaselineCentred(int32_t top, int32_t bottom) {
  return top + (bottom - top - DialogFontHeight()) / 2 + DialogFontAscent();
}

// Word-wrapped lines of a static's text within width.
std::vector<std::string> Wrap(const std::string& text, int32_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  // The <= lets empty text make one pass, and i = j + 1 then ends the loop after the last word.
  // The result always has at least one line.
  while (i <= text.size()) {
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    const std::string word = text.substr(i, j - i);
    const std::string tryLine = line.empty() ? word : line + " " + word;
    // A line breaks only when it already holds something, so a single word wider than the width
    // gets its own line uncut, left to the caller's clip.
    if (!line.empty() && DialogFontTextWidth(tryLine.c_str()) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = tryLine;
    }
    i = j + 1;
  }
  lines.push_back(line);
  return lines;
}

// Tests squared distances against radius² + radius, which rounds the outline better than radius²
// alone. For radius 6, distances up to 42 are inside and 30 to 42 form the ring. For radius 2, the
// limit of 6 keeps a 5 x 5 dot without its corners (distance 8).
void Circle(DialogCanvas& c, int32_t cx, int32_t cy, int32_t radius, DialogColour col, bool filled, DialogColour ring) {
  for (int32_t dy = -radius; dy <= radius; ++dy)
    for (int32_t dx = -radius; dx <= radius; ++dx) {
      const int32_t d2 = dx * dx + dy * dy;
      if (d2 > radius * radius + radius) continue;
      const bool edge = d2 > (radius - 1) * (radius - 1) + (radius - 1) - 1;
      if (edge) Pixel(c, cx + dx, cy + dy, ring);
      else if (filled) Pixel(c, cx + dx, cy + dy, col);
    }
}

void Check(DialogCanvas& c, int32_t x, int32_t y, DialogColour col) {
  // A tick of three-pixel strokes in a 7 x 7 cell.
  static const int8_t kTick[][2] = {{0, 2}, {1, 3}, {2, 4}, {3, 3}, {4, 2}, {5, 1}, {6, 0}};
  for (const auto& p : kTick)
    for (int k = 0; k < 3; ++k) Pixel(c, x + p[0], y + p[1] + k, col);
}

}  // namespace

// Places the client area inside a frame whose outer corner is x, y. Without a caption
// captionBottom equals top, which is how DialogPaintFrame knows to draw no bar. With one, the
// client area starts right at captionBottom, as the upper border is already counted in it.
DialogPainterFrame DialogPainterGeometry(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, bool caption) {
  DialogPainterFrame f{};
  f.left = x;
  f.top = y;
  f.captionBottom = y + (caption ? DialogPainterBorder + DialogPainterCaption : 0);
  f.clientX = x + DialogPainterBorder;
  f.clientY = (caption ? f.captionBottom : y + DialogPainterBorder);
  f.right = f.clientX + clientWidth + DialogPainterBorder;
  f.bottom = f.clientY + clientHeight + DialogPainterBorder;
  return f;
}

// Returns the pen position after the last character. Clipping hides pixels but never changes the
// advance, so the result is the same for any clip. With mnemonics false, ampersands are drawn as
// they are.
int32_t DialogPaintText(DialogCanvas& canvas, int32_t x, int32_t baseline, const char* text, DialogColour colour,
                        const DialogRect& clip, bool mnemonics) {
  int32_t mnemonicAt = -1;
  const std::string shown = mnemonics ? Plain(text, &mnemonicAt) : std::string(text ? text : "");
  int32_t pen = x;
  for (size_t i = 0; i < shown.size(); ++i) {
    // The cast keeps bytes above 127 from turning into negative glyph indexes where char is
    // signed.
    const GlyphRecord& g = DialogFontGlyph(static_cast<unsigned char>(shown[i]));
    for (uint32_t row = 0; row < g.rows; ++row)
      for (uint32_t col = 0; col < g.width; ++col) {
        const int32_t px = pen + g.left + int32_t(col);
        const int32_t py = baseline - g.top + int32_t(row);
        if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) continue;
        Blend(canvas, px, py, colour, DialogFontCoverage(g, col, row));
      }
    // The index refers to the stripped text, so it matches i directly; the underline leaves out
    // the last pixel of the advance to stay apart from the next letter.
    if (int32_t(i) == mnemonicAt)
      for (int32_t ux = pen; ux < pen + g.advance - 1; ++ux)
        if (ux >= clip.left && ux < clip.right && baseline + 2 < clip.bottom) Pixel(canvas, ux, baseline + 2, colour);
    pen += g.advance;
  }
  return pen;
}

void DialogPaintDesktop(DialogCanvas& canvas) { Fill(canvas, 0, 0, canvas.width, canvas.height, kDesktop); }

void DialogPaintFrame(DialogCanvas& c, const DialogPainterFrame& f, const char* caption, bool active) {
  Fill(c, f.left, f.top, f.right, f.bottom, kFace);
  Ring(c, f.left, f.top, f.right, f.bottom, kFace, kDark);
  Ring(c, f.left + 1, f.top + 1, f.right - 1, f.bottom - 1, kLight, kShadow);
  if (f.captionBottom > f.top) {
    const int32_t l = f.left + DialogPainterBorder, t = f.top + DialogPainterBorder;
    // The bar ends one row above captionBottom, leaving a line of face colour between it and the
    // client area.
    const int32_t r = f.right - DialogPainterBorder, b = f.captionBottom - 1;
    Fill(c, l, t, r, b, active ? kCaption : kCaptionInactive);
    // Mnemonics are off, so an ampersand in a title shows as itself.
    DialogPaintText(c, l + 4, BaselineCentred(t, b), caption, active ? kLight : kFace, DialogRect{l, t, r - 2, b},
                    false);
  }
}

void DialogPaintControl(DialogCanvas& c, const DialogControlLook& k) {
  const DialogRect clip{k.left, k.top, k.right, k.bottom};
  const int32_t h = k.bottom - k.top;
  switch (k.kind) {
    case ControlKind::Button: {
      Fill(c, k.left, k.top, k.right, k.bottom, kFace);
      int32_t l = k.left, t = k.top, r = k.right, b = k.bottom;
      if (k.isDefault) {
        Ring(c, l, t, r, b, kDark, kDark);
        // The bevel, text clip and focus frame below all use the shrunken rectangle, making room
        // for the black ring of the default button.
        ++l, ++t, --r, --b;
      }
      if (k.pressed) {
        Ring(c, l, t, r, b, kShadow, kShadow);
      } else {
        Raised(c, l, t, r, b);
      }
      // A pressed button moves its text one pixel right and down, while centring still uses the
      // full control rectangle.
      const int32_t shift = k.pressed ? 1 : 0;
      const int32_t x = (k.left + k.right - TextWidth(k.text)) / 2 + shift;
      Label(c, x, BaselineCentred(k.top, k.bottom) + shift, k.text, k.enabled, DialogRect{l + 2, t + 2, r - 2, b - 2});
      if (k.focused) Dotted(c, l + 3, t + 3, r - 3, b - 3);
      break;
    }
    case ControlKind::CheckBox:
    case ControlKind::Radio: {
      const int32_t box = 13;
      // Centres the 13-pixel box in the control's height: for a height of 20 it starts 3 pixels
      // down.
      const int32_t bt = k.top + (h - box) / 2;
      if (k.kind == ControlKind::CheckBox) {
        Fill(c, k.left, bt, k.left + box, bt + box, k.enabled ? kWindow : kFace);
        Sunken(c, k.left, bt, k.left + box, bt + box);
        // The tick cell is 7 pixels wide, so an offset of 3 centres it in the 13.
        if (k.checked) Check(c, k.left + 3, bt + 3, k.enabled ? kText : kShadow);
      } else {
        const int32_t cx = k.left + 6, cy = bt + 6;
        Circle(c, cx, cy, 6, k.enabled ? kWindow : kFace, true, kShadow);
        // Must follow the radius 6 circle, which is filled too and would cover this one. Together
        // they give a two-tone rim.
        Circle(c, cx, cy, 5, k.enabled ? kWindow : kFace, true, kDark);
        if (k.checked) Circle(c, cx, cy, 2, k.enabled ? kText : kShadow, true, k.enabled ? kText : kShadow);
      }
      const int32_t tx = k.left + box + 5;
      Label(c, tx, BaselineCentred(k.top, k.bottom), k.text, k.enabled, clip);
      if (k.focused) Dotted(c, tx - 2, k.top + 1, std::min(k.right, tx + TextWidth(k.text) + 2), k.bottom - 1);
      break;
    }
    case ControlKind::Group: {
      // The frame's top line runs through the middle of the title's height.
      const int32_t mid = k.top + DialogFontHeight() / 2;
      Ring(c, k.left, mid, k.right - 1, k.bottom - 1, kShadow, kShadow);
      // The light ring is offset by one pixel from the grey one, which gives an etched line. Only
      // outlines are drawn, so the inside of the group is not erased.
      Ring(c, k.left + 1, mid + 1, k.right, k.bottom, kLight, kLight);
      const int32_t w = TextWidth(k.text);
      if (w > 0) {
        // Breaks the frame line with two pixels of space on either side of the title; an empty
        // title leaves the line whole.
        Fill(c, k.left + 6, k.top, k.left + 10 + w, k.top + DialogFontHeight(), kFace);
        Label(c, k.left + 8, k.top + DialogFontAscent(), k.text, k.enabled, clip);
      }
      break;
    }
    case ControlKind::Static: {
      int32_t at = 0;
      // Wrapping works on the stripped text, so marks count for no width; the mnemonic index is
      // not needed here.
      const std::vector<std::string> lines = Wrap(Plain(k.text, &at), k.right - k.left);
      const bool wraps = lines.size() > 1;
      // Wrapped text starts at the top, a single line is centred vertically.
      int32_t y = wraps ? k.top + DialogFontAscent() : BaselineCentred(k.top, k.bottom);
      const DialogColour colour = (k.style & CtlLink) ? kLink : kText;
      for (const std::string& line : lines) {
        int32_t x = k.left;
        const int32_t w = DialogFontTextWidth(line.c_str());
        if (k.style & CtlCentre) x = (k.left + k.right - w) / 2;
        else if (k.style & CtlRight) x = k.right - w;
        // Wrapped lines are already stripped, so they are painted with mnemonics off; a second
        // pass would swallow the ampersand that "&&" left behind. A single line uses the raw
        // k.text instead, which keeps its underline and the engraved disabled look.
        if (wraps) {
          if (k.enabled) DialogPaintText(c, x, y, line.c_str(), colour, clip, false);
          else DialogPaintText(c, x, y, line.c_str(), kShadow, clip, false);
        } else {
          Label(c, x, y, k.text, k.enabled, clip, colour);
        }
        if (k.style & CtlLink) HLine(c, x, x + w, y + 2, colour);
        y += DialogFontHeight();
      }
      break;
    }
    case ControlKind::Edit: {
      Fill(c, k.left, k.top, k.right, k.bottom, k.enabled ? kWindow : kFace);
      Sunken(c, k.left, k.top, k.right, k.bottom);
      const DialogRect inner{k.left + 2, k.top + 2, k.right - 2, k.bottom - 2};
      const char* shown = k.text;
      // The text must not be null here, unlike for the other kinds, whose text passes through
      // Plain.
      const size_t n = std::strlen(shown);
      // Scroll is the index of the first visible character; the limit keeps it from pointing past
      // the terminator when the text is shorter.
      const int32_t from = std::min<int32_t>(k.scroll, int32_t(n));
      const int32_t x = k.left + DialogPainterEditPadding;
      const int32_t base = BaselineCentred(k.top, k.bottom);
      DialogPaintText(c, x, base, shown + from, k.enabled ? kText : kShadow, inner, false);
      // The selection shows only while the field has the focus; its text is
      // drawn again, inverted, over the highlight.
      const int32_t selFrom = std::clamp<int32_t>(k.selectionStart, 0, int32_t(n));
      // Using selFrom as the lower bound turns a reversed range into an empty one: start 4 and end
      // 2 give 4 to 4, and nothing is highlighted.
      const int32_t selTo = std::clamp<int32_t>(k.selectionEnd, selFrom, int32_t(n));
      if (k.focused && selTo > selFrom) {
        // Gives the x of character i, also when it is scrolled out: with from = 5 and i = 2 it is
        // x less the width of characters 2 to 4.
        const auto at = [&](int32_t i) {
          return i >= from ? x + DialogFontTextWidth(shown + from, i - from)
                           : x - DialogFontTextWidth(shown + i, from - i);
        };
        const int32_t left = at(selFrom);
        const DialogRect band{std::max(inner.left, left), std::max(inner.top, base - DialogFontAscent() - 1),
                              std::min(inner.right, at(selTo)), std::min(inner.bottom, base + 4)};
        if (band.right > band.left) {
          Fill(c, band.left, band.top, band.right, band.bottom, kCaption);
          const std::string selected(shown + selFrom, size_t(selTo - selFrom));
          // Starts at the unclipped left, not at band.left, so the inverted letters fall on those
          // drawn before even if the selection begins left of the field; the band cuts off the
          // rest.
          DialogPaintText(c, left, base, selected.c_str(), kLight, band, false);
        }
      }
      if (k.focused) {
        // A caret before the first visible character is drawn at the left edge of the text. It
        // comes after the selection so the highlight does not cover it.
        const int32_t cx = x + DialogFontTextWidth(shown + from, std::max(0, k.caret - from));
        if (cx >= inner.left && cx < inner.right) VLine(c, cx, base - DialogFontAscent(), base + 3, kText);
      }
      break;
    }
    case ControlKind::Trackbar: {
      const bool vertical = (k.style & CtlVertical) != 0;
      const int32_t span = k.high - k.low;
      if (vertical) {
        const int32_t cx = (k.left + k.right) / 2;
        Sunken(c, cx - 2, k.top + 2, cx + 2, k.bottom - 2);
        const int32_t len = h - 2 * DialogPainterTrackInset;
        // Low is at the top. An empty range puts the thumb at the start and avoids dividing by
        // zero.
        const int32_t at = k.top + DialogPainterTrackInset + (span > 0 ? (k.pos - k.low) * len / span : 0);
        Fill(c, cx - 9, at - 4, cx + 9, at + 5, kFace);
        Raised(c, cx - 9, at - 4, cx + 9, at + 5);
      } else {
        const int32_t cy = (k.top + k.bottom) / 2;
        Sunken(c, k.left + 2, cy - 2, k.right - 2, cy + 2);
        const int32_t len = (k.right - k.left) - 2 * DialogPainterTrackInset;
        // Ticks appear only on horizontal bars with a range of 1 to 50. They use the thumb's own
        // formula, so its centre stands exactly on a tick: low 0, high 10, pos 3 and len 80 give 3
        // * 80 / 10 = 24 pixels from the inset.
        for (int32_t v = k.low; span > 0 && span <= 50 && v <= k.high; ++v)
          VLine(c, k.left + DialogPainterTrackInset + (v - k.low) * len / span, k.bottom - 4, k.bottom - 1, kText);
        const int32_t at = k.left + DialogPainterTrackInset + (span > 0 ? (k.pos - k.low) * len / span : 0);
        // The thumb is 9 pixels along the track, four on either side of at, and is filled first to
        // hide the groove beneath.
        Fill(c, at - 4, cy - 9, at + 5, cy + 9, kFace);
        Raised(c, at - 4, cy - 9, at + 5, cy + 9);
      }
      if (k.focused) Dotted(c, k.left, k.top, k.right, k.bottom);
      break;
    }
  }
}
