#include "game/shell.h"

namespace {

// Without a shell there is no table, no dialog and no file; the highest wave
// reached and the skill are kept here so that the wave buttons still unlock
// as waves are reached and a chosen skill is played.
struct ShellDefaults {
  int32_t highestWave;
  int32_t skill;
};
ShellDefaults gDefaults{};

void NoPause(int32_t) {}
void NoPauseClose() {}
// The rank ignores the score, so every score gets the same answer.
int32_t NoRank(int32_t) { return ShellScoreRows; }
void NoInsert(int32_t, const char*) {}
void NoName() {}
const char* EmptyName() { return ""; }
int32_t NoTopDialog(int32_t, int32_t) { return ShellDialogCancel; }
int32_t NoSendDialog() { return ShellDialogCancel; }
void NoReport(int32_t, const char*) {}
void NoFile() {}
int32_t DefaultHighestWave() { return gDefaults.highestWave; }
// Stores the wave as given: after 7, a call with 3 leaves 3, so keeping the maximum is up to the
// caller.
void DefaultSetHighestWave(int32_t wave) { gDefaults.highestWave = wave; }
int32_t DefaultSkill() { return gDefaults.skill; }
void DefaultSetSkill(int32_t skill) { gDefaults.skill = skill; }
int32_t NudgeOn() { return 1; }
int32_t NoModalDialog() { return 0; }

GameShell MakeDefaults() {
  // The entries are matched by position, so their order must follow the members of GameShell.
  // NoName serves both recall and remember, NoFile both save and load.
  return GameShell{NoPause,       NoPauseClose, NoRank,       NoInsert,
                   NoName,        NoName,       EmptyName,    NoTopDialog,
                   NoSendDialog,  NoReport,     NoFile,       NoFile,
                   DefaultHighestWave, DefaultSetHighestWave, DefaultSkill,
                   DefaultSetSkill, NudgeOn,      NoModalDialog};
}

GameShell gShell = MakeDefaults();

}  // namespace

GameShell ShellSetHooks(const GameShell& hooks) {
  // Copied before the overwrite, so a caller can pass it back later to restore the earlier table.
  // gDefaults is left alone by the swap.
  const GameShell previous = gShell;
  gShell = hooks;
  return previous;
}

// The forwarders call their entry without a null check, so an installed table must fill every one.
void GameShellPauseMenuOpen(int32_t withSound) { gShell.pauseMenuOpen(withSound); }
void GameShellPauseMenuClose() { gShell.pauseMenuClose(); }
int32_t GameShellScoreTableRank(int32_t score) { return gShell.scoreTableRank(score); }
void GameShellScoreTableInsert(int32_t score, const char* tag) { gShell.scoreTableInsert(score, tag); }
void GameShellPlayerNameRecall() { gShell.playerNameRecall(); }
void GameShellPlayerNameRemember() { gShell.playerNameRemember(); }
const char* GameShellPlayerNameCurrent() { return gShell.playerNameCurrent(); }
int32_t GameShellTopDialogShow(int32_t row, int32_t score) { return gShell.topDialogShow(row, score); }
int32_t GameShellSendScoreDialogShow() { return gShell.sendScoreDialogShow(); }
void GameShellScoreReportSend(int32_t score, const char* name) { gShell.scoreReportSend(score, name); }
void GameShellScoreFileSave() { gShell.scoreFileSave(); }
void GameShellScoreFileLoad() { gShell.scoreFileLoad(); }
int32_t GameShellOptionHighestWave() { return gShell.optionHighestWave(); }
void GameShellOptionSetHighestWave(int32_t wave) { gShell.optionSetHighestWave(wave); }
int32_t GameShellOptionSkill() { return gShell.optionSkill(); }
void GameShellOptionSetSkill(int32_t skill) { gShell.optionSetSkill(skill); }
int32_t GameShellOptionDisplayNudge() { return gShell.optionDisplayNudge(); }
int32_t GameShellModalDialogOpen() { return gShell.modalDialogOpen(); }

void ShellReset() {
  // Clears the stored wave and skill to 0 as well as the table, which ShellSetHooks alone does not
  // do.
  gDefaults = ShellDefaults{};
  gShell = MakeDefaults();
}
