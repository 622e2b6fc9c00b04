/*
 * Carries out menu and accelerator commands. Each one is offered to the game first; what it does
 * not take is mapped to a dialog, a game start, a web page or closing the program, using the
 * options, names and score table as shared state.
 */
#include "app/commands.h"

#include <cstring>

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/menus.h"
#include "app/score_file.h"
#include "app/score_report.h"
#include "app/window_proc.h"
#include "game/game_flow.h"
#include "game/state.h"

namespace {

void NewScore(WindowId window, int32_t score) {
  int32_t row = 0;
  // A score without a place in the table ends here, with no dialog and no save.
  if (!ScoreTableRank(score, &row)) return;
  PlayerNames& names = Names();
  std::memcpy(names.current, names.remembered[0], PlayerNameSize);
  TopDialogShow(window, row, score);
  // The dialog's result is not looked at: after Cancel the recalled name stands and the score is
  // still entered.
  std::memcpy(names.remembered[0], names.current, PlayerNameSize);
  ScoreTableInsert(score, "", 0, 0);
  ScoreFileSave();
  // Sending is offered only for a new first place with at least 1 point; 1 is the OK button.
  if (row == 0 && score >= 1 && SendScoreDialogShow(window, score) == 1) ScoreReportSend(score, names.current);
}

void OptionsCommand(WindowId window) {
  // The graphics choices are open only while no game is running.
  OptionsDialogShow(window, ShellFlagsView().noGameRunning);
  if (AppView().restartRequested) {
    // Set first, so that closing the menu and the program already finds no game running.
    ShellFlagsSetNoGameRunning(1);
    PauseMenuClose();
    AppSaveAndClose();
  }
}

}  // namespace

void AppOnCommand(WindowId window, uint32_t, WParam wParam, LParam lParam) {
  const uint32_t command = LoWord(wParam);
  // Also the way for SelectWave, CycleSkill and AbandonGame, which have no case below.
  if (GameOnCommand(uint16_t(command), uint32_t(uintptr_t(lParam)))) return;
  switch (command) {
    case AppCommandNewGame: {
      GameNew();
      // Read after GameNew, so the live record gets the new game's starting values.
      const GameStateBlock& g = GameState();
      ContinueRecord& live = LiveContinue();
      live.skill = Options().skill;
      live.lives = g.lives;
      live.score = g.score;
      live.missionCounter = g.missionCounter;
      live.wave = g.wave;
      live.missionInWave = g.missionInWave;
      live.valid = 0;
      break;
    }
    case AppCommandOptions:
    case AppCommandPauseOptions:
      OptionsCommand(window);
      break;
    case AppCommandHighScores:
      TopDialogShow(window, -1, 0);
      break;
    case AppCommandHelp:
      UrlOpenMinimised(WebPage::Help, nullptr);
      break;
    case AppCommandQuit:
      AppSaveAndClose();
      break;
    case AppCommandNewScore:
      NewScore(window, int32_t(lParam));
      break;
    case AppCommandAbout:
      AboutDialogShow(window);
      break;
    case AppCommandContinue:
      if (LoadedContinue().valid != 0) GameContinue();
      break;
    case AppCommandReturnToGame:
      PauseMenuClose();
      break;
    case AppCommandPauseQuit:
      ShellFlagsSetNoGameRunning(1);
      PauseMenuClose();
      AppSaveAndClose();
      break;
    case AppCommandMoreGames:
      UrlOpenMinimised(WebPage::MoreGames, nullptr);
      break;
    default:
      break;
  }
}
