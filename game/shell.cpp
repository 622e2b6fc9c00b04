#include "game/shell.h"

namespace {

// Without a shell there is no table, no dialog and no file; the highest wave
// reached is kept here so that the wave buttons still unlock as waves are
// reached.
struct ShellDefaults {
  int32_t highestWave;
};
ShellDefaults gDefaults{};

void NoPause(int32_t) {}
void NoPauseClose() {}
int32_t NoRank(int32_t) { return ShellScoreRows; }
void NoInsert(int32_t, const char*) {}
void NoName() {}
const char* EmptyName() { return ""; }
int32_t NoTopDialog(int32_t, int32_t) { return ShellDialogCancel; }
int32_t NoSendDialog() { return ShellDialogCancel; }
void NoReport(int32_t, const char*) {}
void NoFile() {}
int32_t DefaultHighestWave() { return gDefaults.highestWave; }
void DefaultSetHighestWave(int32_t wave) { gDefaults.highestWave = wave; }
int32_t NudgeOn() { return 1; }
int32_t NoModalDialog() { return 0; }

GameShell MakeDefaults() {
  return GameShell{NoPause,       NoPauseClose, NoRank,       NoInsert,
                   NoName,        NoName,       EmptyName,    NoTopDialog,
                   NoSendDialog,  NoReport,     NoFile,       NoFile,
                   DefaultHighestWave, DefaultSetHighestWave, NudgeOn,
                   NoModalDialog};
}

GameShell gShell = MakeDefaults();

}  // namespace

GameShell& Shell() { return gShell; }

void ShellReset() {
  gDefaults = ShellDefaults{};
  gShell = MakeDefaults();
}
