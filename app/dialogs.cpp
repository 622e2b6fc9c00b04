/*
 * Runs the game's modal dialogs, from the options and the score table to the key bindings and the
 * small confirmations. A Show function puts its inputs into the shared module d, runs a template
 * with its window procedure, and returns the value the procedure passed to EndDialog. Dialogs
 * opened over the main window go through AroundModal, while those opened from another dialog are
 * run directly. The procedures work on the live options, names, scores and key bindings, and save
 * the score file when the options are accepted or the scores are cleared. DialogsConnect has to
 * run before the sound probes can work.
 */
#include "app/dialogs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/app_state.h"
#include "app/res/dialog_templates.h"
#include "app/res/strings.h"
#include "app/score_file.h"
#include "app/window_proc.h"
#include "audio/sound_system.h"
#include "core/text.h"
#include "display/display.h"
#include "game/sound_ids.h"
#include "platform/dialogs/dialog_manager.h"
#include "platform/window.h"

namespace {

constexpr uint32_t StringVersion = 110;
constexpr uint32_t StringBindingKeyboard = 900;
constexpr uint32_t StringBindingJoypad1 = 901;
constexpr uint32_t StringKeyNames = 1000;
// Equals StringKeyNames + 255, so scan code 255 shares its string with the unknown key;
// KeyScanCodeName therefore treats 255 as having no name.
constexpr uint32_t StringKeyUnknown = 1255;
constexpr uint32_t StringJoypadCodes = 2000;
// Equals StringJoypadCodes + 64: codes 0 to 63 have ids 2000 to 2063, and this is the next one.
constexpr uint32_t StringJoypadUnknown = 2064;
constexpr uint32_t StringKeysActions = 400;
constexpr uint32_t SoundEffectsProbe = 50;
constexpr int32_t TopNameLimit = 20;
constexpr size_t TopNameRead = 21;

// DialogRun is given 0 as its last argument, so the procedures find their inputs here instead. The
// Show functions must fill them in before DialogRun, because WM_INITDIALOG already reads them.
struct DialogsModule {
  // Set by CommonInit when a dialog opens and put back to kNoWindow by Ended.
  WindowId windows[DialogCount];
  // OPTIONS working values.
  int32_t resolution, depth, quality, graphicsAllowed;
  // TOPDIALOG inputs.
  int32_t entryRow, newScore;
  // Controls dialogs.
  int32_t keysPlayer, keysAction;
  int32_t debugMode;
  // Forces one option on for a single sound request (the trackbars' probes).
  int32_t forceMusicOn, forceEffectsOn;
};
DialogsModule d{};

WindowId MainWindow() { return kMainWindow; }

std::string LoadString(uint32_t id) {
  char buffer[256];
  AppLoadString(id, buffer, sizeof buffer);
  return buffer;
}

void Remember(DialogTemplate which, WindowId window) { d.windows[which] = window; }

// What every procedure does first at WM_INITDIALOG.
void CommonInit(DialogTemplate which, WindowId dialog) {
  DialogCenter(dialog);
  Remember(which, dialog);
}

// The palette messages: realize the screen's palette; the dialogs are
// repainted with the main window.
int PaletteMessage(uint32_t message, WParam wParam, WindowId dialog) {
  // For WM_PALETTECHANGED, wParam is the window that caused the change. Reacting to the dialog's
  // own change would realize the palette again and set off the next message.
  if (message == WM_QUERYNEWPALETTE || (message == WM_PALETTECHANGED && WindowId(wParam) != dialog)) {
    if (WindowPaletteRealize() > 0) WindowInvalidate(kMainWindow);
    return 1;
  }
  return 0;
}

void HelpPage() { UrlOpenMinimised(WebPage::Help, nullptr); }

// Around every dialog opened from the main window: the modal flag and the
// screen handed to GDI.
template <typename Run>
intptr_t AroundModal(Run run) {
  // Flag and handover are switched back as soon as run returns. They do not count levels, so a
  // nested dialog must not use this: its end would clear the flag while the outer dialog is still
  // open.
  AppSetModalDialog(1);
  DisplayGdiHandover(1);
  const intptr_t result = run();
  AppSetModalDialog(0);
  DisplayGdiHandover(0);
  return result;
}

// The DialogRun call stands in the argument list, so the dialog has already ended when this clears
// its window.
int32_t Ended(DialogTemplate which, intptr_t result) {
  d.windows[which] = kNoWindow;
  return int32_t(result);
}

// Depth 0 is low, 1 and 2 are medium, 3 and above are high; the quality buttons in OptionsProc
// choose their depths from the same groups.
int32_t QualityFromDepth(int32_t depth) { return depth <= 0 ? 0 : (depth <= 2 ? 1 : 2); }

// ---- OPTIONS ----

// The sound options as the score file holds them, with music or effects
// forced on for the one request of a trackbar probe.
SoundOptions ForcedOptions() {
  // Works on a copy, so forcing leaves the stored options alone. The levels are passed on as they
  // are, which lets a probe sound at the level just set.
  const OptionsBlock& o = Options();
  SoundOptions s{o.musicOn, o.effectsOn, o.effectsLevel, o.musicLevel};
  if (d.forceMusicOn) s.musicOn = 1;
  if (d.forceEffectsOn) s.effectsOn = 1;
  return s;
}

// The flag has to be up while SoundPlayAt runs, because the sound system asks ForcedOptions for
// its options. The music is stopped first so that it starts afresh, and the menu music is stopped
// so that the two do not play together.
void ProbeMusic() {
  d.forceMusicOn = 1;
  SoundStop(SoundInGameMusic);
  SoundPlayAt(SoundInGameMusic, UiSoundX, UiSoundY, 0.0f, 1, 0);
  d.forceMusicOn = 0;
  SoundStop(SoundMenuMusic);
}

void ProbeEffects() {
  d.forceEffectsOn = 1;
  SoundPlayAt(SoundEffectsProbe, UiSoundX, UiSoundY, 0.0f, 1, 0);
  d.forceEffectsOn = 0;
}

// Validation may move both resolution and depth, so the quality is worked out again before the
// buttons are updated. Otherwise they could show a combination that the display does not offer.
void OptionsRepair(WindowId dialog) {
  DisplayModeValidate(&d.resolution, &d.depth);
  d.quality = QualityFromDepth(d.depth);
  OptionsDialogUpdateGraphics(dialog, d.resolution, d.quality);
}

void OptionsInit(WindowId dialog) {
  const OptionsBlock& o = Options();
  DialogCheck(dialog, IdcMusicOn, o.musicOn);
  DialogCheck(dialog, IdcEffectsOn, o.effectsOn);
  DialogCheck(dialog, IdcDisplayNudge, o.displayNudge);
  d.resolution = o.resolution;
  d.depth = o.colourDepth;
  OptionsRepair(dialog);
  TrackbarSetRange(dialog, IdcMusicLevel, 0, 9);
  TrackbarSetRange(dialog, IdcEffectsLevel, 0, 9);
  TrackbarSetPos(dialog, IdcMusicLevel, o.musicLevel);
  TrackbarSetPos(dialog, IdcEffectsLevel, o.effectsLevel);
  // Must follow OptionsRepair, which enables the available graphics buttons and would undo this.
  if (!d.graphicsAllowed)
    for (int32_t id : {IdcResolutionLow, IdcResolutionHigh, IdcQualityLow, IdcQualityMedium, IdcQualityHigh})
      DialogItemEnable(dialog, id, 0);
}

void OptionsOk(WindowId dialog) {
  OptionsBlock& o = Options();
  o.musicOn = DialogIsChecked(dialog, IdcMusicOn);
  o.effectsOn = DialogIsChecked(dialog, IdcEffectsOn);
  o.displayNudge = DialogIsChecked(dialog, IdcDisplayNudge);
  o.musicLevel = TrackbarGetPos(dialog, IdcMusicLevel);
  o.effectsLevel = TrackbarGetPos(dialog, IdcEffectsLevel);
  // The radio buttons are read as they stand: resolution 1 for high and 0 for low, and low quality
  // if neither high nor medium is checked.
  int32_t resolution = DialogIsChecked(dialog, IdcResolutionHigh) ? 1 : 0;
  int32_t quality = DialogIsChecked(dialog, IdcQualityHigh) ? 2 : (DialogIsChecked(dialog, IdcQualityMedium) ? 1 : 0);
  int32_t depth = d.depth;
  // A 0 means that this quality has no mode at this resolution; resolution and depth are then
  // moved to a valid pair.
  if (!DisplayModeDepthForQuality(resolution, quality, &depth)) DisplayModeValidate(&resolution, &depth);
  DisplayModeValidate(&resolution, &depth);
  // A changed video mode is stored only after the player confirms it, and Run then restarts the
  // program at exit. If the player declines, the old mode stays, but the sound and display
  // settings taken above are still saved.
  if (resolution != o.resolution || depth != o.colourDepth) {
    if (NewVideoModeDialogShow(dialog) == int32_t(IDOK)) {
      o.resolution = resolution;
      o.colourDepth = depth;
      AppSetRestartRequested(1);
    }
  }
  ScoreFileSave();
  EndDialog(dialog, IDOK);
}

LResult OptionsProc(WindowId dialog, uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_INITDIALOG:
      CommonInit(DialogOptions, dialog);
      OptionsInit(dialog);
      return 1;
    case WM_HELP:
      HelpPage();
      return 1;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      // The scroll messages carry the id of the trackbar in lParam here, not a window handle.
      const int32_t id = int32_t(lParam);
      if (id == IdcMusicLevel) {
        // Stored before the probe, because ForcedOptions reads the level from the options; the
        // other order would play the old level.
        Options().musicLevel = TrackbarGetPos(dialog, id);
        ProbeMusic();
      } else if (id == IdcEffectsLevel) {
        Options().effectsLevel = TrackbarGetPos(dialog, id);
        ProbeEffects();
      }
      return 1;
    }
    case WM_COMMAND:
      switch (int32_t(LoWord(wParam))) {
        case IdcResolutionLow:
        case IdcResolutionHigh:
          // Turns the button into 0 or 1, which relies on the id of the high button following that
          // of the low one.
          d.resolution = int32_t(LoWord(wParam)) - IdcResolutionLow;
          OptionsRepair(dialog);
          return 1;
        case IdcQualityLow:
          d.quality = 0;
          d.depth = 0;
          OptionsRepair(dialog);
          return 1;
        case IdcQualityMedium:
          d.quality = 1;
          // A depth that is already medium is kept, so clicking the selected button again does not
          // change the mode. From depth 4 it becomes 2, which OptionsRepair may still replace.
          if (d.depth != 1 && d.depth != 2) d.depth = 2;
          OptionsRepair(dialog);
          return 1;
        case IdcQualityHigh:
          d.quality = 2;
          // The same rule for high quality: 3 and 4 stay, anything else becomes 4.
          if (d.depth != 3 && d.depth != 4) d.depth = 4;
          OptionsRepair(dialog);
          return 1;
        case int32_t(IDOK):
          OptionsOk(dialog);
          return 1;
        case int32_t(IDCANCEL):
          EndDialog(dialog, IDCANCEL);
          return 1;
        case IdcHelp:
          HelpPage();
          return 1;
        default:
          return 0;
      }
    default:
      return PaletteMessage(message, wParam, dialog);
  }
}

// ---- The confirmations: OK or Yes 1, Cancel or No 2 ----

template <DialogTemplate Which>
LResult ConfirmProc(WindowId dialog, uint32_t message, WParam wParam, LParam) {
  switch (message) {
    case WM_INITDIALOG:
      CommonInit(Which, dialog);
      if (Which == DialogSendScore) DialogSetCaption(dialog, LoadString(StringGameTitle).c_str());
      return 1;
    case WM_COMMAND:
      if (LoWord(wParam) == IDOK || LoWord(wParam) == IDCANCEL) {
        // The button id is the result, so callers compare it with IDOK.
        EndDialog(dialog, LoWord(wParam));
        return 1;
      }
      return 0;
    default:
      return PaletteMessage(message, wParam, dialog);
  }
}

// ---- TOPDIALOG ----

void TopShowRows(WindowId dialog) {
  const ScoreTable& table = Scores();
  // k is the record to show and r the row on screen; they part at the entry row.
  int32_t k = 0;
  for (int32_t r = 0; r < ScoreRows; ++r) {
    const ScoreRecord& record = table.rows[k < ScoreRows ? k : ScoreRows - 1];
    char name[PlayerNameSize + 1];
    std::memcpy(name, record.name, PlayerNameSize);
    // A stored name may fill its field to the last byte, so the copy gets a terminator of its own.
    name[PlayerNameSize] = 0;
    DialogItemSetText(dialog, IdcTopName + r, name);
    DialogItemSetText(dialog, IdcTopEdit + r, name);
    DialogItemSetText(dialog, IdcTopScore + r, TextFormatGrouped("", record.score));
    ++k;
    const int entry = r == d.entryRow;
    // Each row has a label and an edit field in the same place; the entry row shows the edit
    // field, the others the label.
    DialogItemShow(dialog, IdcTopName + r, !entry);
    DialogItemShow(dialog, IdcTopEdit + r, entry);
    // The entry row takes no record of its own, so the following rows move down by one. With
    // entryRow 2, rows 0 and 1 show records 0 and 1, row 3 shows record 2 and row 4 record 3. The
    // last record drops out, just as it would once the new score is inserted.
    if (entry) --k;
  }
}

void TopInit(WindowId dialog) {
  DialogSetCaption(dialog, LoadString(StringGameTitle).c_str());
  TopShowRows(dialog);
  if (d.entryRow >= 0) {
    const int32_t edit = IdcTopEdit + d.entryRow;
    DialogEditSetLimit(dialog, edit, TopNameLimit);
    // Overwrites the record's text that TopShowRows has put into this row, so it must come after
    // that call.
    DialogItemSetText(dialog, edit, Names().current);
    DialogItemSetText(dialog, IdcTopScore + d.entryRow, TextFormatGrouped("", d.newScore));
    DialogSetFocus(dialog, edit);
    // Clearing the table would also drop the entry being typed, so reset is not offered meanwhile.
    DialogItemEnable(dialog, IdcResetScores, 0);
  } else {
    DialogSetFocus(dialog, IDOK);
  }
}

LResult TopProc(WindowId dialog, uint32_t message, WParam wParam, LParam) {
  switch (message) {
    case WM_INITDIALOG:
      CommonInit(DialogTop, dialog);
      TopInit(dialog);
      return 1;
    case WM_HELP:
      HelpPage();
      return 1;
    case WM_COMMAND: {
      const int32_t id = int32_t(LoWord(wParam));
      const uint32_t code = HiWord(wParam);
      // The edit fields have consecutive ids, one per row. Their notifications end here, whether
      // or not the code is one of the two focus changes.
      if (id >= IdcTopEdit && id < IdcTopEdit + ScoreRows) {
        // The input method stays away from the name; typed text still
        // reaches the field, which owns text entry while it has the focus.
        if (code == EN_SETFOCUS) DialogEditImeAssociate(dialog, id, 0);
        if (code == EN_KILLFOCUS) DialogEditImeAssociate(dialog, id, 1);
        return 1;
      }
      switch (id) {
        case int32_t(IDOK):
          if (d.entryRow >= 0) {
            char name[TopNameRead + 1];
            DialogItemGetText(dialog, IdcTopEdit + d.entryRow, name, TopNameRead + 1);
            PlayerNames& names = Names();
            // The whole field is cleared first so that no rest of a longer name is left: MAX
            // written over ROBERT would otherwise read MAXERT. Copying at most PlayerNameSize - 1
            // bytes keeps the last byte zero. The score table itself is not changed here.
            std::memset(names.current, 0, PlayerNameSize);
            std::memcpy(names.current, name, strnlen(name, PlayerNameSize - 1));
          }
          EndDialog(dialog, IDOK);
          return 1;
        case int32_t(IDCANCEL):
          EndDialog(dialog, IDCANCEL);
          return 1;
        case IdcResetScores:
          if (ResetScoreDialogShow(dialog) == int32_t(IDOK)) {
            // Set before the rows are drawn, so that they all appear as labels, and so that a
            // later OK does not read a name from an edit field.
            d.entryRow = -1;
            ScoreTableClear();
            TopShowRows(dialog);
            ScoreFileSave();
          }
          return 1;
        case IdcHelp:
          HelpPage();
          return 1;
        default:
          return 0;
      }
    }
    default:
      return PaletteMessage(message, wParam, dialog);
  }
}

// ---- ABOUT ----

LResult AboutProc(WindowId dialog, uint32_t message, WParam wParam, LParam) {
  switch (message) {
    case WM_INITDIALOG: {
      CommonInit(DialogAbout, dialog);
      const std::string title = LoadString(StringGameTitle);
      DialogSetCaption(dialog, ("About " + title).c_str());
      DialogItemSetText(dialog, IdcAboutTitle, title.c_str());
      DialogItemSetText(dialog, IdcAboutVersion, LoadString(StringVersion).c_str());
      return 1;
    }
    case WM_COMMAND:
      switch (int32_t(LoWord(wParam))) {
        case IdcAboutLink:
          UrlOpenMinimised(WebPage::Home, nullptr);
          WindowInvalidate(kMainWindow);
          return 1;
        case int32_t(IDOK):
        case int32_t(IDCANCEL):
          EndDialog(dialog, LoWord(wParam));
          return 1;
        default:
          return 0;
      }
    default:
      return PaletteMessage(message, wParam, dialog);
  }
}

// ---- The controls dialogs ----

void DescribeBinding(WindowId dialog, int32_t player, int32_t action) {
  const KeyBinding& b = KeyBindings().players[player][action];
  char text[128];
  KeyBindingDescribe(b.device, b.code, text, sizeof text);
  // The fields of a player are 10 ids apart: action 3 of the second player is IdcBindingP2 + 30.
  DialogItemSetText(dialog, (player ? IdcBindingP2 : IdcBindingP1) + 10 * action, text);
}

void DescribeAll(WindowId dialog) {
  for (int32_t p = 0; p < 2; ++p)
    for (int32_t a = 0; a < 6; ++a) DescribeBinding(dialog, p, a);
}

LResult KeyboardProc(WindowId dialog, uint32_t message, WParam wParam, LParam) {
  switch (message) {
    case WM_INITDIALOG:
      CommonInit(DialogKeyboard, dialog);
      DescribeAll(dialog);
      return 1;
    case WM_HELP:
      HelpPage();
      return 1;
    case WM_COMMAND: {
      const int32_t id = int32_t(LoWord(wParam));
      // The buttons that change a binding have ids ending in 1. The tens digit is the action, and
      // the last three digits tell the player: an id ending in 031 means action 3 of player 0, one
      // ending in 131 action 3 of player 1. Renumbering the controls would break this.
      if (id >= IdcBindingP1 && id < IdcBindingP2 + 60 && (id % 10) == 1) {
        const int32_t action = (id / 10) % 10;
        const int32_t player = (id % 1000) > 100 ? 1 : 0;
        if (KeysDialogShow(dialog, player, action) == 1) DescribeBinding(dialog, player, action);
        DialogSetFocus(dialog, id);
        return 1;
      }
      switch (id) {
        case IdcRestoreDefaults:
          if (RestoreKeysDialogShow(dialog) == int32_t(IDOK)) {
            // Goes straight into the live table; if the dialog is then cancelled,
            // KeyboardDialogShow puts the saved bindings back.
            KeyBindings() = ScoreFileDefaultKeyBindings();
            DescribeAll(dialog);
          }
          return 1;
        case int32_t(IDOK):
          // Ends with 1 or 0 rather than with button ids; KeyboardDialogShow keeps the changes for
          // 1 alone.
          EndDialog(dialog, 1);
          return 1;
        case int32_t(IDCANCEL):
          EndDialog(dialog, 0);
          return 1;
        case IdcHelp:
          HelpPage();
          return 1;
        default:
          return 0;
      }
    }
    default:
      return 0;  // the controls dialog leaves the palette alone
  }
}

LResult KeysProc(WindowId dialog, uint32_t message, WParam wParam, LParam) {
  switch (message) {
    case WM_INITDIALOG: {
      CommonInit(DialogKeys, dialog);
      char text[128];
      // No strings 400..405 exist: the text keeps its template wording.
      if (AppLoadString(StringKeysActions + uint32_t(d.keysAction), text, sizeof text))
        DialogItemSetText(dialog, IdcKeysAction, text);
      if (AppLoadString(StringPlayer1 + uint32_t(d.keysPlayer), text, sizeof text))
        DialogItemSetText(dialog, IdcKeysPlayer, text);
      return 1;
    }
    case WM_COMMAND:
      // Gives 1 for OK and 0 for Cancel, and KeyboardProc refreshes the shown binding on a 1.
      if (LoWord(wParam) == IDOK) EndDialog(dialog, 1);
      else if (LoWord(wParam) == IDCANCEL) EndDialog(dialog, 0);
      else return 0;
      return 1;
    default:
      return 0;
  }
}

LResult DebugModeProc(WindowId dialog, uint32_t message, WParam wParam, LParam) {
  switch (message) {
    case WM_INITDIALOG:
      CommonInit(DialogDebugVideoMode, dialog);
      DialogCheckRadio(dialog, IdcDebugModeFirst, IdcDebugModeFirst + DebugModeCount - 1, IdcDebugModeFirst);
      return 1;
    case WM_COMMAND:
      if (LoWord(wParam) == IDOK || LoWord(wParam) == IDCANCEL) {
        // Stays -1 on Cancel, because the loop condition also asks for IDOK. On OK it becomes the
        // index of the checked button, counted from 0.
        int32_t chosen = -1;
        for (int32_t i = 0; i < DebugModeCount && LoWord(wParam) == IDOK; ++i)
          if (DialogIsChecked(dialog, IdcDebugModeFirst + i)) chosen = i;
        EndDialog(dialog, chosen);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

const GdiBitmap* CaptureBackdrop() { return DisplayView().gdiCaptureBitmap; }

}  // namespace

// Gives kNoWindow for a closed dialog and for a value outside the table, so callers need no range
// check.
WindowId DialogWindow(DialogTemplate dialog) {
  return dialog >= 0 && dialog < DialogCount ? d.windows[dialog] : kNoWindow;
}

int32_t OptionsDialogShow(WindowId owner, int32_t graphics) {
  return int32_t(AroundModal([&] {
    // Cleared before the dialog opens, so that after it the flag tells whether this visit
    // confirmed a new video mode.
    AppSetRestartRequested(0);
    d.graphicsAllowed = graphics;
    return intptr_t(Ended(DialogOptions, DialogRun(OptionsTemplate(), owner, OptionsProc, 0)));
  }));
}

int32_t NewVideoModeDialogShow(WindowId parent) {
  return Ended(DialogNewVideoMode, DialogRun(NewVideoModeTemplate(), parent, ConfirmProc<DialogNewVideoMode>, 0));
}

int32_t TopDialogShow(WindowId owner, int32_t row, int32_t score) {
  // The score has no place in the table, so no dialog opens and the caller gets 0. A negative row
  // opens the table for viewing, without an entry.
  if (row > 9) return 0;
  d.entryRow = row < 0 ? -1 : row;
  d.newScore = score;
  return int32_t(
      AroundModal([&] { return intptr_t(Ended(DialogTop, DialogRun(TopDialogTemplate(), owner, TopProc, 0))); }));
}

int32_t ResetScoreDialogShow(WindowId parent) {
  return Ended(DialogResetScore, DialogRun(ResetScoreTemplate(), parent, ConfirmProc<DialogResetScore>, 0));
}

int32_t AboutDialogShow(WindowId owner) {
  return int32_t(
      AroundModal([&] { return intptr_t(Ended(DialogAbout, DialogRun(AboutTemplate(), owner, AboutProc, 0))); }));
}

int32_t SendScoreDialogShow(WindowId owner, int32_t) {
  return int32_t(AroundModal([&] {
    return intptr_t(Ended(DialogSendScore, DialogRun(SendScoreTemplate(), owner, ConfirmProc<DialogSendScore>, 0)));
  }));
}

int32_t KeyboardDialogShow(WindowId parent) {
  // A full copy, because the dialogs below edit the live table. Any result other than 1 brings it
  // back.
  const KeyBindingTable saved = KeyBindings();
  const int32_t result = Ended(DialogKeyboard, DialogRun(KeyboardDialogTemplate(), parent, KeyboardProc, 0));
  if (result != 1) KeyBindings() = saved;
  return result;
}

int32_t KeysDialogShow(WindowId parent, int32_t player, int32_t action) {
  d.keysPlayer = player;
  d.keysAction = action;
  const int32_t result = Ended(DialogKeys, DialogRun(KeysDialogTemplate(), parent, KeysProc, 0));
  // KEYBOARDDIALOG is the active one again: its input comes back with the
  // end of the inner loop; only its picture has to be shown again.
  DialogsPaint();
  return result;
}

int32_t RestoreKeysDialogShow(WindowId parent) {
  return Ended(DialogRestoreKeys, DialogRun(RestoreKeysTemplate(), parent, ConfirmProc<DialogRestoreKeys>, 0));
}

int32_t DebugVideoModeDialogShow(WindowId parent) {
  return Ended(DialogDebugVideoMode, DialogRun(DebugVideoModeTemplate(), parent, DebugModeProc, 0));
}

// Centres on the owner if that is an open dialog, otherwise on the screen. A 300 x 200 dialog on a
// 1024 x 768 screen goes to 362, 284; a 100 x 100 dialog owned by it goes to 462, 334. If the
// result would reach over a screen edge, the dialog is left where it is.
void DialogCenter(WindowId dialog) {
  const DialogRect r = DialogWindowRect(dialog);
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  int sw = 0, sh = 0;
  WindowScreenSize(&sw, &sh);
  DialogRect parent{0, 0, sw, sh};
  const WindowId owner = DialogOwner(dialog);
  if (owner != kNoWindow && owner != MainWindow() && DialogIsOpen(owner)) parent = DialogWindowRect(owner);
  const int32_t x = parent.left + (parent.right - parent.left - w) / 2;
  const int32_t y = parent.top + (parent.bottom - parent.top - h) / 2;
  if (x >= 0 && y >= 0 && x + w <= sw && y + h <= sh) DialogMove(dialog, x, y);
}

void OptionsDialogUpdateGraphics(WindowId dialog, int32_t resolution, int32_t quality) {
  // The dialog has buttons for these two resolutions alone, and the ids below are computed from
  // the value, so another one would touch the wrong controls.
  if (resolution != 0 && resolution != 1) return;
  // Only receives the depth that the call writes; what counts here is whether a mode exists.
  int32_t depth = 0;
  DialogItemEnable(dialog, IdcResolutionLow + resolution, 1);
  for (int32_t q = 0; q < 3; ++q)
    DialogItemEnable(dialog, IdcQualityLow + q, DisplayModeDepthForQuality(resolution, q, &depth));
  const int32_t other = 1 - resolution;
  // The other resolution can be chosen if at least one of its qualities has a mode. The quality
  // buttons themselves follow the current resolution.
  int any = 0;
  for (int32_t q = 0; q < 3; ++q) any |= DisplayModeDepthForQuality(other, q, &depth);
  DialogItemEnable(dialog, IdcResolutionLow + other, any);
  DialogCheckRadio(dialog, IdcResolutionLow, IdcResolutionHigh, IdcResolutionLow + resolution);
  DialogCheckRadio(dialog, IdcQualityLow, IdcQualityHigh, IdcQualityLow + quality);
}

// Returns 1 when the code has a name, and otherwise 0 with the text for an unknown key in the
// buffer. Codes above 255 are turned away before the lookup, since their ids would run into other
// strings: 1000 is 2000 - 1000, the first joypad text.
int KeyScanCodeName(uint32_t code, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  // The platform has no key-name service of its own: the string table
  // holds the names for every scan code the game knows.
  if (code <= 255 && AppLoadString(StringKeyNames + code, buffer, size) && code != 255) return 1;
  AppLoadString(StringKeyUnknown, buffer, size);
  return 0;
}

// Builds the text from a format string that depends on the device and the name of the key or
// button. Device 3 with code 5 takes its name from string 2005 and its format from string 902. An
// unknown device leaves the buffer empty.
void KeyBindingDescribe(uint32_t device, uint32_t code, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  buffer[0] = 0;
  char name[64];
  std::string format;
  if (device == 1) {
    KeyScanCodeName(code, name, sizeof name);
    format = LoadString(StringBindingKeyboard);
  } else if (device == 2 || device == 3) {
    AppLoadString(code < 64 ? StringJoypadCodes + code : StringJoypadUnknown, name, sizeof name);
    format = LoadString(StringBindingJoypad1 + (device - 2));
  } else {
    return;
  }
  // The name is put in by hand instead of using the loaded string as a printf format, so other
  // percent signs in it do no harm. Without a "%s" the buffer stays empty.
  const size_t at = format.find("%s");
  if (at == std::string::npos) return;
  const std::string text = format.substr(0, at) + name + format.substr(at + 2);
  // Cuts a text that is too long for the buffer and still terminates it.
  std::snprintf(buffer, size, "%s", text.c_str());
}

// While no probe is running, ForcedOptions returns the stored options unchanged, so it can serve
// as the reader for all sounds.
void DialogsConnect() {
  DialogSetBackdrop(CaptureBackdrop);
  SoundSetOptionsReader(ForcedOptions);
}

// Forgets the window ids and working values without closing a dialog; the hooks set by
// DialogsConnect are not touched.
void DialogsStateReset() { d = DialogsModule{}; }
