// The dialog launchers the shell calls. The dialogs themselves are built
// elsewhere; until they land every launcher here is a stand-in that opens
// nothing and answers -1, which every caller takes as Cancel.
#pragma once
#include <cstdint>

#include "platform/messages.h"

// OPTIONS; graphics 1 lets the screen mode be changed. The dialog sets the
// restart request when a new video mode was confirmed.
int32_t OptionsDialogShow(WindowId owner, int32_t graphics);
// The high-score table; row 0..9 with a score asks for the name there.
int32_t TopDialogShow(WindowId owner, int32_t row, int32_t score);
int32_t AboutDialogShow(WindowId owner);
// 1 (Yes) sends the score report.
int32_t SendScoreDialogShow(WindowId owner, int32_t score);
// The window of a dialog that is open, kNoWindow when it is not (the order
// AppOnActivate brings them forward in).
enum DialogTemplate : int32_t {
  DialogAbout, DialogResetScore, DialogTop, DialogKeys, DialogRestoreKeys, DialogKeyboard, DialogNewVideoMode,
  DialogOptions, DialogSendScore, DialogCount
};
WindowId DialogWindow(DialogTemplate dialog);
