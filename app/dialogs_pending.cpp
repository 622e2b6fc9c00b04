// Stand-ins: no dialog is built yet; each launcher answers Cancel.
#include "app/dialogs_pending.h"

int32_t OptionsDialogShow(WindowId, int32_t) { return -1; }
int32_t TopDialogShow(WindowId, int32_t, int32_t) { return -1; }
int32_t AboutDialogShow(WindowId) { return -1; }
int32_t SendScoreDialogShow(WindowId, int32_t) { return -1; }
WindowId DialogWindow(DialogTemplate) { return kNoWindow; }
