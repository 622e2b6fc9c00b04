// The play state every gameplay module reads and writes: the one
// GameStateBlock (screen state, the five skill rows, the gameplay tunables,
// paddle, shield, timers, counters, the 16 balls, lives, score and the frame
// clock), the BallRecord, the screen and skill enumerations, and the
// play-plane rectangle that lives beside the block.
//
// The block's byte layout is the layout of the game-state file: every field
// sits at a fixed offset (checked below), with reserved words where the file
// keeps room. Add fields only inside the reserved space; never reorder.
#pragma once
#include <cstddef>
#include <cstdint>

#include "display/ball_map.h"

enum GameScreen : int32_t {
  GameScreenStartup = 0,
  GameScreenMainMenu = 1,
  GameScreenWaveMenu = 2,
  GameScreenPlaying = 3,
  GameScreenGameOver = 4,  // the transient game-over sequence
  GameScreenDemo = 5,      // the attract demo
};

enum SkillLevel : int32_t {
  SkillBeginner = 0,
  SkillNormal = 1,
  SkillExpert = 2,
  SkillHero = 3,
  SkillCrazy = 4,
};
inline constexpr int SkillCount = 5;
// Display names, indexed by SkillLevel.
extern const char* const SkillNames[SkillCount];

// One row of per-skill tunables; the tunable names carry the row's digit.
struct SkillRow {
  float GameSpeedMin;
  float GameSpeedNorm;
  float GameSpeedMax;
  float GameSpeedStart;
  float GameSpeedGrow;
  float GameSpeedGrowFast;
  float BonusProbMult;
  int32_t ScoreMult;
  float HitEnergyMult;
};
static_assert(sizeof(SkillRow) == 36);


struct BallRecord {
  int32_t active;     // 0 free slot, 1 in play
  uint32_t lockTime;  // ms; above 0 the ball rides the paddle
  float x, y;         // play plane
  float lockOffset;   // x offset from the paddle centre while riding
  float vx, vy;       // per second of game time; vy < 0 moves up the table
  float previousX, previousY;
  float radius;
  uint32_t fireballTime;  // ms
  float worldX, worldY, worldZ;
  int32_t screenX, screenY, depth;
  float spinX, spinY, spinZ;
  BallMapBlock ballMap;
};
static_assert(sizeof(BallRecord) == 108);
static_assert(offsetof(BallRecord, ballMap) == 80);

inline constexpr int BallCount = 16;
inline constexpr int LevelNameSize = 64;
inline constexpr int MissionTextCount = 4;
inline constexpr int MissionTextSize = 64;
inline constexpr int PaddleLevelCount = 7;
// The level time left that stands for "no limit".
inline constexpr int32_t LevelTimeUnlimited = 1000000000;

struct GameStateBlock {
  uint32_t sizeWord;  // sizeof(GameStateBlock), stamped by the game-state file
  GameScreen screen;
  SkillRow skillRows[SkillCount];
  int32_t background;  // 0..15
  float gameSpeed;     // real to game time
  float targetSpeed;

  int32_t NumLives0;
  int32_t MaxBalls0;
  int32_t AIMoveStepDX;
  int32_t AITime0;
  int32_t PongShotTime;
  int32_t StartLockTime;
  float Shield0;
  float shield;           // 0..100; the paddle size follows it
  uint32_t safetyBumper;  // 1 while the bumper is up
  float NudgeAmpl0;
  float NudgeAmplK;
  float NudgePhaseSpeed;
  float NudgePhase0;
  float NudgePhaseAdd;
  float NudgeAmplDecay;
  float shakeAmplitude;
  float shakePhase;
  float KamikazePower;
  uint32_t KamikazeSelfExplode;
  float KamikazeExplodeDY;
  float KamikazeSelfExplodeY;

  int32_t paddleLevel;      // 0..6; 0 no paddle
  uint32_t magnetTime;      // ms
  uint32_t startLockTime;   // ms before riding balls launch by themselves
  uint32_t fireballTime;    // ms, the paddle's; balls take it over
  uint32_t reservedTimer;   // counted down, never set
  int32_t laserShotsLeft;
  uint32_t laserSalvoTimer;   // ms; 0 idle
  int32_t rocketsLeft;
  uint32_t rocketSalvoTimer;  // ms; 0 idle
  int32_t leftThruster;       // ms, 0..400
  int32_t rightThruster;
  int32_t leftBrakeReserve;   // ms handed to the opposite thruster on a stop
  int32_t rightBrakeReserve;
  int32_t sidePanelStep;      // 0..4
  uint32_t sidePanelTimer;    // ms since the last panel step
  uint32_t fireHeld;          // 1 between a left-button press and release

  int32_t PaddleW20;
  int32_t PaddleW21;
  int32_t PaddleW22;
  int32_t PaddleW23;
  int32_t PaddleW24;
  int32_t PaddleW25;
  int32_t PaddleW26;
  int32_t PaddleWBorder;
  int32_t halfWidth;  // current paddle half width; 0 no paddle
  uint32_t ReflectionRect;

  float OneSideEnegyFactor;
  float DragonHeadTailAliveEnegyFactor;
  float DragonTailTailAliveEnegyFactor;
  float StartLevelEnegyFactor;
  float BombHitEnergy;
  float BombHitRadius;
  float BombHitDelayK;
  float RocketHitEnergy;
  float RocketHitRadius;
  float RocketHitDelayK;
  float ShooterHitEnergy;
  float ShooterHitRadius;
  float BrickShapeXYK;
  float BrickCornerRelMin;
  float BallRadius0;
  float MaxBallSpeed;
  float MaxBallSpeedGrowKMax;
  float MaxBallSpeedGrowKMin;
  float BallRandomReflK;
  float PaddleRandomStart;
  float MinBallSpeedX;
  float MinBallSpeedY;
  float BallSpeedXAdd;
  float BallSpeedYAdd;
  float BallRotSpeedDecay;
  float BallRotSpeedDecayWall;
  float BallRotSpeedDecayPaddle;
  float BallRotSpeedDecayTarget;
  float BallRotSpeedFactorX;
  float BallRotSpeedFactorY;
  float BallRotSpeedFactorZ;
  float BallDXAdAngleK;
  float BallDYAdAngleK;
  float BallDZAdAngleK;
  float BallSplitRandK;

  int32_t DefPaddleY0;
  int32_t SafetyY0;
  int32_t SafetyDY;
  int32_t SafetyZ;
  float CameraXCFake;
  float PlaneXCFake;
  int32_t BallLockDY;
  int32_t PaddleDX;
  int32_t PaddleDY;
  int32_t PaddleDZ;
  int32_t PaddleAnimDelay;
  float PaddleSpeed;
  float BallSpeedFakeK;

  int32_t wave;            // from 1
  int32_t missionInWave;   // from 1
  BallRecord BallTable[BallCount];  // slot 0 is the main ball

  float wantedPaddleX;
  float paddleX, paddleY;
  float previousPaddleX;
  int32_t paddleScreenX, paddleScreenY, paddleDepth;
  float BoundKX;
  float BoundKY;
  float MinBoundKY;
  int32_t lives;           // spare lives
  int32_t missionCounter;  // missions started since the game began
  int32_t score;

  double clockNow;       // ms
  double clockPrevious;  // ms
  double gameFrameMs;
  float gameFrameSeconds;
  uint32_t gameFrameWholeMs;
  double realFrameMs;
  float realFrameSeconds;
  uint32_t realFrameWholeMs;
  uint32_t clockNowRounded;
  uint32_t clockPreviousRounded;
  uint32_t reserved0[2];

  int32_t mouseX, mouseY;  // design pixels
  float cursorFraction;    // mouse x / design width
  char levelName[LevelNameSize];
  uint32_t missionTime;    // ms of real time since the mission began
  int32_t levelTime;       // ms, -1 none; kept, never enforced
  int32_t levelTimeLeft;   // ms; LevelTimeUnlimited for no limit
  uint32_t freezeTime;     // ms
  char missionTexts[MissionTextCount][MissionTextSize];
  float bonusChance;
  uint32_t continuedGame;
  uint32_t defenderAimFlag;
  float defenderRowX, defenderRowY;
  float defenderTargetX;
  uint32_t defenderPeriod;  // ms
  uint32_t reserved1;
  int32_t paddleAppearTime;  // ms
  int32_t gameOverDelay;     // ms of real time since the last life was lost
  uint32_t reserved2[1022];
  uint32_t crc;  // CRC-32 of every byte before it
};

static_assert(sizeof(GameStateBlock) == 6912);
static_assert(offsetof(GameStateBlock, skillRows) == 8);
static_assert(offsetof(GameStateBlock, background) == 188);
static_assert(offsetof(GameStateBlock, NumLives0) == 200);
static_assert(offsetof(GameStateBlock, Shield0) == 224);
static_assert(offsetof(GameStateBlock, NudgeAmpl0) == 236);
static_assert(offsetof(GameStateBlock, shakeAmplitude) == 260);
static_assert(offsetof(GameStateBlock, KamikazePower) == 268);
static_assert(offsetof(GameStateBlock, paddleLevel) == 284);
static_assert(offsetof(GameStateBlock, reservedTimer) == 300);
static_assert(offsetof(GameStateBlock, laserShotsLeft) == 304);
static_assert(offsetof(GameStateBlock, leftThruster) == 320);
static_assert(offsetof(GameStateBlock, sidePanelStep) == 336);
static_assert(offsetof(GameStateBlock, PaddleW20) == 348);
static_assert(offsetof(GameStateBlock, PaddleWBorder) == 376);
static_assert(offsetof(GameStateBlock, ReflectionRect) == 384);
static_assert(offsetof(GameStateBlock, OneSideEnegyFactor) == 388);
static_assert(offsetof(GameStateBlock, DefPaddleY0) == 528);
static_assert(offsetof(GameStateBlock, CameraXCFake) == 544);
static_assert(offsetof(GameStateBlock, BallLockDY) == 552);
static_assert(offsetof(GameStateBlock, PaddleSpeed) == 572);
static_assert(offsetof(GameStateBlock, wave) == 580);
static_assert(offsetof(GameStateBlock, BallTable) == 588);
static_assert(offsetof(GameStateBlock, wantedPaddleX) == 2316);
static_assert(offsetof(GameStateBlock, paddleScreenX) == 2332);
static_assert(offsetof(GameStateBlock, BoundKX) == 2344);
static_assert(offsetof(GameStateBlock, lives) == 2356);
static_assert(offsetof(GameStateBlock, clockNow) == 2368);
static_assert(offsetof(GameStateBlock, gameFrameMs) == 2384);
static_assert(offsetof(GameStateBlock, realFrameMs) == 2400);
static_assert(offsetof(GameStateBlock, clockNowRounded) == 2416);
static_assert(offsetof(GameStateBlock, mouseX) == 2432);
static_assert(offsetof(GameStateBlock, levelName) == 2444);
static_assert(offsetof(GameStateBlock, missionTime) == 2508);
static_assert(offsetof(GameStateBlock, missionTexts) == 2524);
static_assert(offsetof(GameStateBlock, bonusChance) == 2780);
static_assert(offsetof(GameStateBlock, defenderAimFlag) == 2788);
static_assert(offsetof(GameStateBlock, paddleAppearTime) == 2812);
static_assert(offsetof(GameStateBlock, crc) == 6908);

// The one play-state block of the program.
GameStateBlock& GameState();
// Program-start contents: all zero but the size word and GameSpeedMin0 (1.0).
void GameStateInit();

// The play-plane rectangle (left, top, right, bottom), tunables kept beside
// the block because the game-state file does not hold them.
struct PlayPlaneRect {
  int32_t Plane2Dx1;
  int32_t Plane2Dy1;
  int32_t Plane2Dx2;
  int32_t Plane2Dy2;
};
PlayPlaneRect& PlayPlane();

// The current skill is the skill word of the options, which the shell keeps
// (and the score file stores); these read and write it there. The skill row
// of an unknown skill word is the nearest one.
SkillLevel CurrentSkill();
void SetCurrentSkill(SkillLevel skill);
SkillRow& CurrentSkillRow();
