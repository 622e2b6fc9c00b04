// The play table with a level list written as plain text, and a shell whose
// score file is a byte image in memory: enough to run the game flow, the
// paddle and the input handlers through whole screens.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "balls_play_table.h"
#include "core/resfile.h"
#include "game/game_flow.h"
#include "game/input_handlers.h"
#include "game/play_links.h"
#include "game/shell.h"
#include "support/temp_dir.h"

namespace flow_table {

// The shell's side as the tests see it: a ten-row score table, the highest
// wave, and the score file as the bytes last saved.
struct FakeShell {
  int32_t scores[ShellScoreRows];
  int32_t highestWave;
  std::vector<uint8_t> file;  // scores, highest wave, continue record
  int saves, loads, nameDialogs, sendDialogs, pauseOpens, pauseCloses, modal;
};
inline FakeShell gShell;

inline std::vector<uint8_t> FileImage() {
  std::vector<uint8_t> bytes(sizeof gShell.scores + sizeof gShell.highestWave + sizeof(ContinueRecord));
  uint8_t* p = bytes.data();
  std::memcpy(p, gShell.scores, sizeof gShell.scores);
  std::memcpy(p + sizeof gShell.scores, &gShell.highestWave, sizeof gShell.highestWave);
  std::memcpy(p + sizeof gShell.scores + sizeof gShell.highestWave, &LiveContinue(), sizeof(ContinueRecord));
  return bytes;
}

inline void InstallFakeShell() {
  gShell = FakeShell{};
  gShell.file = FileImage();
  GameShell s = ShellSetHooks(GameShell{});
  s.scoreTableRank = [](int32_t score) {
    for (int32_t r = 0; r < ShellScoreRows; ++r)
      if (score > gShell.scores[r]) return r;
    return ShellScoreRows;
  };
  s.scoreTableInsert = [](int32_t score, const char*) {
    for (int32_t r = 0; r < ShellScoreRows; ++r)
      if (score > gShell.scores[r]) {
        std::memmove(&gShell.scores[r + 1], &gShell.scores[r], sizeof(int32_t) * size_t(ShellScoreRows - 1 - r));
        gShell.scores[r] = score;
        return;
      }
  };
  s.topDialogShow = [](int32_t, int32_t) {
    ++gShell.nameDialogs;
    return int32_t(ShellDialogOk);
  };
  s.sendScoreDialogShow = [] {
    ++gShell.sendDialogs;
    return int32_t(ShellDialogNo);
  };
  s.scoreFileSave = [] {
    ++gShell.saves;
    gShell.file = FileImage();
  };
  s.scoreFileLoad = [] {
    ++gShell.loads;
    const uint8_t* p = gShell.file.data();
    std::memcpy(gShell.scores, p, sizeof gShell.scores);
    std::memcpy(&gShell.highestWave, p + sizeof gShell.scores, sizeof gShell.highestWave);
    std::memcpy(&LoadedContinue(), p + sizeof gShell.scores + sizeof gShell.highestWave, sizeof(ContinueRecord));
  };
  s.optionHighestWave = [] { return gShell.highestWave; };
  s.optionSetHighestWave = [](int32_t w) { gShell.highestWave = w; };
  s.pauseMenuOpen = [](int32_t) {
    ++gShell.pauseOpens;
    ShellFlagsSetPauseMenu(1);
  };
  s.pauseMenuClose = [] { ++gShell.pauseCloses; };
  s.modalDialogOpen = [] { return int32_t(gShell.modal); };
  ShellSetHooks(s);
}

class FlowTable : public play_table::PlayTable {
 protected:
  void SetUp() override {
    PlayTable::SetUp();
    ArchiveTableReset();
    LevelScriptsReset();
    ASSERT_EQ(SequenceBufferAlloc(), 1);
    InstallFakeShell();
    GameState().NumLives0 = 3;
    GameState().screen = GameScreenMainMenu;
    ShellFlagsSetNoGameRunning(1);
  }
  void TearDown() override {
    LevelScriptsReset();
    PlayTable::TearDown();
  }

  // One level file per entry, level 0 first; each entry holds the list lines
  // that follow the level's LEVEL line (BACKGROUND, BOSSLEVEL). Every level
  // waits long and carries its number as its name.
  void Levels(const std::vector<std::string>& entries) {
    std::string list;
    for (size_t i = 0; i < entries.size(); ++i) {
      const std::string n = std::to_string(i);
      WriteFile("L" + n + ".SCC", std::string("ACTIONS\nWAIT 100000\nENDLEVEL\n"));
      list += "LEVEL l" + n + ".scb\nNAME L" + n + "\n" + entries[i] + "\n";
    }
    WriteFile("list.scc", list);
    ASSERT_EQ(LevelScriptLoadFrom("list.scc"), 1);
    for (size_t i = 0; i < entries.size(); ++i) ASSERT_EQ(LevelScriptsView().levelTable[i].valid, 1);
  }

  // Nine waves of two levels, the second a boss level.
  void NineWaves() {
    std::vector<std::string> e{""};
    for (int w = 0; w < 9; ++w) {
      e.push_back("BACKGROUND " + std::to_string(w));
      e.push_back("BOSSLEVEL");
    }
    Levels(e);
  }

  std::string LevelName() { return GameState().levelName; }

  TempDir dir;
};

}  // namespace flow_table
