// The command ids the menus and the accelerator send as WM_COMMAND (low word
// of wParam), and the handler that carries them out.
#pragma once
#include <cstdint>

#include "platform/messages.h"

enum AppCommand : int32_t {
  AppCommandSelectWave = 101,
  AppCommandNewGame = 102,
  AppCommandOptions = 103,
  AppCommandHighScores = 104,
  AppCommandHelp = 106,
  AppCommandQuit = 107,
  AppCommandNewScore = 108,
  AppCommandAbout = 109,
  AppCommandContinue = 110,
  AppCommandCycleSkill = 111,
  AppCommandReturnToGame = 120,
  AppCommandPauseOptions = 121,
  AppCommandAbandonGame = 122,
  AppCommandPauseQuit = 123,
  AppCommandMoreGames = 140,
};

void AppOnCommand(WindowId window, uint32_t message, WParam wParam, LParam lParam);
