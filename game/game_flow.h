// Game flow: the screens (main menu, wave select, play, briefing, game over,
// attract demo), the three resets the rest of gameplay relies on (the full
// reset, the start of a mission, the clearing of the field), new games,
// starts at a chosen wave, the continue record, mission and wave advance,
// the high-score entry, the game's menu commands, the music rule of the
// 50 ms timer, the full-screen pictures and the background table.
//
// Owns GameFlowState: the briefing and the level waiting behind it, the demo
// time, both ContinueRecords (the live one and the copy loaded from the
// score file) and the full-screen pictures. The blocking screen changes go
// through PresentFramesThenSleep, so a virtual clock drives them in tests.
#pragma once
#include <cstdint>

#include "display/image_buffer.h"

// The game in progress as the score file stores it (296 bytes, little-endian
// words; the score file stamps the version and the CRC when it saves).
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

// The full-screen pictures. All but the background are loaded once at
// start-up; the background is decoded again whenever it changes.
enum GamePicture : int32_t {
  GamePictureMenu = 0,
  GamePictureGameOver = 1,
  GamePictureMissionComplete = 2,
  GamePictureBriefing = 3,
  GamePictureBackground = 4,
  GamePictureTitle = 5,
  GamePictureStartup = 6,
  GamePictureCount = 7,
};

inline constexpr int BackgroundRows = 16;
inline constexpr int BackgroundNameSize = 64;
// Rows 0..8 are the nine wave backgrounds; the rest are empty.
extern const char BackgroundTable[BackgroundRows][BackgroundNameSize];

// A thumbnail or button of the wave-select screen: its image slot, file and
// position (design pixels in the table; the start-up loader scales the wave
// buttons' positions in place to screen pixels).
struct WaveButton {
  int32_t slot;
  const char* file;
  int32_t x, y;
};
inline constexpr int WaveButtonCount = 9;
inline constexpr int SkillButtonCount = 5;
const WaveButton* WaveButtonTableView();  // 9 waves
const WaveButton* SkillButtonTable();  // 5 skills, in SkillLevel order
// The wave buttons' positions from their design pixels to screen pixels at
// the art scale (rounded to the nearest pixel).
void WaveButtonsScale(double artScale);
inline constexpr int32_t WavePanelSlot = 253;

struct GameFlowState {
  uint32_t briefingUp;    // 1 while a mission briefing waits for the player
  int32_t waitingLevel;   // the level whose mission starts when it is dismissed
  uint32_t demoTime;      // ms of game time the attract demo has run
  uint32_t demoUnderWay;  // a demo game runs, also through its game-over screen
  ContinueRecord live;    // kept current by the flow, stored by the score file
  ContinueRecord loaded;  // as read from the score file
  ImageBuffer pictures[GamePictureCount];
};
const GameFlowState& GameFlowView();
// The two continue records are score-file blocks: the score file stores the
// live one and loads into the other, the menus and commands read and clear
// them.
ContinueRecord& LiveContinue();
ContinueRecord& LoadedContinue();
// Back to program start: no briefing, no demo, both records empty. The
// pictures are forgotten, not freed.
void GameFlowReset();

// The blocking screen changes: present n frames, then sleep, through the
// frame driver's calls (the platform's sleep), without handling messages.
void PresentFramesThenSleep(int32_t frames, uint32_t sleepMs);

void GameConfigure();
// 1 when the picture was copied into the background.
int ScreenShowImage(const ImageBuffer& picture);
int ScreenShowPicture(int32_t picture);
// Loads one of the full-screen pictures by its file name (TITLE, FLYER,
// MENU, MISSIONC, MISSIONB, GAMEOVER under RES\TGA) and converts it to the
// screen; with show it is put on the screen and presented once (the full
// redraws it asks for bring it to the other page with the next frames).
// 1 when loaded.
int GamePictureLoad(const char* file, int show);
// The start-up picture as the background.
void ScreenShowStartupPicture();
// Frees every full-screen picture.
void GamePicturesFree();
// 1 when the background picture of row n was decoded and converted.
int BackgroundLoad(int32_t n);

int GameReset();
void GameBeginMission();
void GameClearField();
void GameEnterHighScore();
void GameAdvanceMission(uint32_t silent);
void GameNew();
// 1 when play started; 0 when the level list ended before the asked wave
// (the flow is then back in the main menu).
int GameStartAtWave(uint32_t firstMission, int32_t wave, int32_t mission);
void GameContinue();
int WaveIsUnlocked(int32_t wave);
void MissionBriefingDismiss();
// 1 while a mission briefing waits for a click or key.
int MissionBriefingUp();
int ScreenGoMainMenu();
void WaveMenuShow();
// Command ids the flow answers.
enum GameCommand : uint16_t {
  GameCommandSelectWave = 101,
  GameCommandCycleSkill = 111,
  GameCommandAbandonGame = 122,
};
int GameOnCommand(uint16_t command, uint32_t parameter);
void GameOnTimer();
void DemoStart();
// Adds a frame of game time to the demo's time; the time it has run.
uint32_t DemoTimeAdvance(uint32_t ms);
// 1 when a demo was stopped.
int DemoStop();
int GameHighScoresAllowed();
// Two empty functions: one nothing calls, one behind a flag nothing sets.
void GameNop();
void GameOverlayStub();

// The shell's display-nudge option (the table may shake).
int32_t OptionsDisplayNudge();
