// The game's modal dialogs and their launchers: OPTIONS (sound, nudge and the
// screen mode), NEWVIDEOMODE, TOPDIALOG (the high-score table with name
// entry), RESETSCORE, ABOUT, SENDSCORE, and the controls dialogs
// KEYBOARDDIALOG, KEYSDIALOG, RESTOREKEYS and DEBUG_VIDEO_MODE, which nothing
// opens. Also the window of each open dialog, the centring every dialog
// does, and the names of key bindings.
//
// Every launcher answers what its dialog ended with, or -1 when it could not
// be shown (callers take that as Cancel).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/messages.h"

enum DialogTemplate : int32_t {
  DialogAbout, DialogResetScore, DialogTop, DialogKeys, DialogRestoreKeys, DialogKeyboard, DialogNewVideoMode,
  DialogOptions, DialogSendScore, DialogDebugVideoMode, DialogCount
};
// The window of a dialog that is open, kNoWindow when it is not (the order
// AppOnActivate brings them forward in).
WindowId DialogWindow(DialogTemplate dialog);

// OPTIONS over owner; graphics 1 lets the screen mode be changed (no game
// runs). Sets the restart request when a new video mode was confirmed.
int32_t OptionsDialogShow(WindowId owner, int32_t graphics);
// 1 OK, 2 Cancel.
int32_t NewVideoModeDialogShow(WindowId parent);
// The high-score table; row 0..9 with a score asks for the name there, -1
// only shows it; a row above 9 shows nothing (0).
int32_t TopDialogShow(WindowId owner, int32_t row, int32_t score);
int32_t ResetScoreDialogShow(WindowId parent);
int32_t AboutDialogShow(WindowId owner);
// 1 (Yes) when the player wants the score report sent.
int32_t SendScoreDialogShow(WindowId owner, int32_t score);
// 1 OK, 0 Cancel; the binding table is put back unless the answer is 1.
int32_t KeyboardDialogShow(WindowId parent);
int32_t KeysDialogShow(WindowId parent, int32_t player, int32_t action);
int32_t RestoreKeysDialogShow(WindowId parent);
// The chosen mode index 0..14, or -1.
int32_t DebugVideoModeDialogShow(WindowId parent);

// Centres the dialog over its owner (the screen when it has none), but only
// when the centred rectangle lies on the screen.
void DialogCenter(WindowId dialog);
// Checks and enables the graphics radios of OPTIONS for a resolution (0 or
// 1) and quality (0 low, 1 medium, 2 high).
void OptionsDialogUpdateGraphics(WindowId dialog, int32_t resolution, int32_t quality);

// The name of a keyboard scan code: 1 when named, 0 with "Unknown" or an
// empty name.
int KeyScanCodeName(uint32_t code, char* buffer, size_t size);
// A binding as the controls dialog shows it ("Keyboard 'Space'"), into a
// buffer of size bytes; empty for an unknown device.
void KeyBindingDescribe(uint32_t device, uint32_t code, char* buffer, size_t size);

// The dialogs' pictures are drawn over the captured screen; set at start-up.
void DialogsConnect();
// Forgets the open-dialog windows (tests).
void DialogsStateReset();
