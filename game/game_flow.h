// Game flow: screens, missions, waves, the attract demo, the game in
// progress.
//
// The flow itself is not written yet. Until it lands its operations do the
// least they can: starting the demo does nothing, a mission advance only
// counts the missions, the pictures are not shown and the high-score entry
// is skipped. The flow's own state and the game-in-progress record are in
// place for the game step.
#pragma once
#include <cstdint>

// The game in progress as the score file stores it.
struct ContinueRecord {
  uint32_t valid;
  uint32_t version;
  int32_t score;
  int32_t missionCounter;
  int32_t lives;
  int32_t wave;
  int32_t missionInWave;
  int32_t skill;
  int32_t background;
  uint32_t reserved[64];
  uint32_t crc;
};
static_assert(sizeof(ContinueRecord) == 296);

// The full-screen pictures the flow shows.
enum GamePicture : int32_t {
  GamePictureMenu = 0,
  GamePictureGameOver = 1,
};

// State of the flow outside the GameStateBlock.
struct GameFlowState {
  uint32_t briefingUp;  // 1 while a mission briefing waits for the player
  uint32_t demoTime;    // ms of game time the attract demo has run
  ContinueRecord live;    // kept current by the flow
  ContinueRecord loaded;  // as read from the score file
  // Placeholder counters and the option read here until the shell's
  // options land.
  int32_t displayNudge;  // the display-nudge option: the table may shake
  uint32_t missionAdvances;
  uint32_t fieldClears;
  uint32_t highScoreEntries;
  uint32_t demoStops;
  int32_t shownPicture;  // the last picture asked for, -1 none
};
GameFlowState& GameFlow();
// Back to program start: no briefing, no demo, both records empty, the
// display-nudge option on.
void GameFlowReset();

// Starts the attract demo from the main menu.
void DemoStart();
// 1 when a demo was stopped.
int DemoStop();
// The next mission; silent 0 shows the mission-complete picture.
void GameAdvanceMission(uint32_t silent);
void GameClearField();
void GameEnterHighScore();
// 1 when the background picture n was loaded.
int BackgroundLoad(int32_t n);
// 1 when the picture was shown.
int ScreenShowPicture(int32_t picture);
// The shell's display-nudge option.
int32_t OptionsDisplayNudge();
