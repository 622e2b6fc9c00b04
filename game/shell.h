// The game's window onto the application shell: the few things the game
// flow, the paddle and the input handlers ask of the menus, the dialogs, the
// score file and the options, which live in the layer above. The game may not
// include that layer, so the shell fills this table at start-up; until it
// does, every entry has a safe default (no dialog is shown and answers
// Cancel, no score reaches the table, the score file is neither read nor
// written, the display-nudge option is on). Flags the frame driver needs too
// (no game running, menus not live, start-up picture, pause menu) stay in
// ShellFlags of game/frame_driver.h; the shell writes them there.
#pragma once
#include <cstdint>

// Answers of the modal dialogs, as the dialog launchers return them: OK and
// Yes end a dialog with 1, Cancel and No with 2.
enum ShellDialogResult : int32_t {
  ShellDialogOk = 1,
  ShellDialogCancel = 2,
  ShellDialogYes = 1,
  ShellDialogNo = 2,
};

// The row ScoreTableRank gives for a score that does not reach the table.
inline constexpr int32_t ShellScoreRows = 10;

struct GameShell {
  // Pause menu. Open with the sound of opening (1) or silently (0).
  void (*pauseMenuOpen)(int32_t withSound);
  void (*pauseMenuClose)();

  // The high-score table: the row 0..9 a score would take, ShellScoreRows
  // when it does not reach the table; insert a score with a tag.
  int32_t (*scoreTableRank)(int32_t score);
  void (*scoreTableInsert)(int32_t score, const char* tag);

  // Player names: copy the first remembered name into the current name, and
  // the current name back into the first remembered name; the current name.
  void (*playerNameRecall)();
  void (*playerNameRemember)();
  const char* (*playerNameCurrent)();

  // Modal dialogs (each sets the modal-dialog flag and hands the screen to
  // the desktop around itself): the high-score name entry for a row and a
  // score, and the offer to send a new first place. Both return a
  // ShellDialogResult.
  int32_t (*topDialogShow)(int32_t row, int32_t score);
  int32_t (*sendScoreDialogShow)();
  // Sends the score report of a score and a name (opens the score page).
  void (*scoreReportSend)(int32_t score, const char* name);

  // The score file: save everything (options, names, scores, the live
  // continue record), and load it again (which refills the loaded continue
  // record, LoadedContinue()).
  void (*scoreFileSave)();
  void (*scoreFileLoad)();

  // Option words: the highest wave reached (0 none yet) and the skill
  // (SkillLevel), read and written; the display-nudge option (nonzero: the
  // table may shake).
  int32_t (*optionHighestWave)();
  void (*optionSetHighestWave)(int32_t wave);
  int32_t (*optionSkill)();
  void (*optionSetSkill)(int32_t skill);
  int32_t (*optionDisplayNudge)();

  // 1 while a modal dialog is open.
  int32_t (*modalDialogOpen)();
};

// The one table. The shell installs the entries it serves; returns the
// table they replace.
GameShell ShellSetHooks(const GameShell& hooks);

// The calls, through whichever table is installed.
void GameShellPauseMenuOpen(int32_t withSound);
void GameShellPauseMenuClose();
int32_t GameShellScoreTableRank(int32_t score);
void GameShellScoreTableInsert(int32_t score, const char* tag);
void GameShellPlayerNameRecall();
void GameShellPlayerNameRemember();
const char* GameShellPlayerNameCurrent();
int32_t GameShellTopDialogShow(int32_t row, int32_t score);
int32_t GameShellSendScoreDialogShow();
void GameShellScoreReportSend(int32_t score, const char* name);
void GameShellScoreFileSave();
void GameShellScoreFileLoad();
int32_t GameShellOptionHighestWave();
void GameShellOptionSetHighestWave(int32_t wave);
int32_t GameShellOptionSkill();
void GameShellOptionSetSkill(int32_t skill);
int32_t GameShellOptionDisplayNudge();
int32_t GameShellModalDialogOpen();
// Every entry back to its safe default (tests, and before the shell fills it).
void ShellReset();
