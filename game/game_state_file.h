// The game-state file: the whole GameStateBlock written to an open file and
// read back from one, as its 6912-byte image with the size word first and a
// CRC-32 of the other bytes last, every byte XORed with a key stream. A
// loaded image never replaces the live block: it goes to a side copy that
// nothing else reads. The game registers the two operations as hooks at
// start-up and never calls them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "game/state.h"

inline constexpr uint32_t GameStateImageSize = sizeof(GameStateBlock);
static_assert(GameStateImageSize == 6912);

// The key-stream byte for file position i.
uint8_t GameStateScrambleByte(uint32_t position, uint32_t key);

// Stamps the live block's size word and CRC, then writes its scrambled
// image; 1 when all 6912 bytes were written (0 for no file).
int GameStateSave(std::FILE* file);
// 1 when an image was read and accepted into the side copy. Before anything
// is read the side copy becomes the live block with screen 0, which is what
// it stays when the file is missing, short, or fails its size word or CRC.
int GameStateLoad(std::FILE* file);
// The same on bytes in memory: the first 6912 of them count.
int GameStateLoadBytes(const uint8_t* bytes, size_t length);

// The side copy a load fills.
const GameStateBlock& GameStateSideCopyView();

// The two hook slots of the game-state file, empty until registered.
struct GameStateFileHooks {
  int (*load)(std::FILE*);
  int (*save)(std::FILE*);
};
// Installs the slots; returns the ones they held.
GameStateFileHooks GameStateFileSetHooks(const GameStateFileHooks& hooks);
// Side copy zeroed, hook slots empty (program start).
void GameStateFileReset();
// Puts GameStateLoad and GameStateSave into the slots (the game's
// configuration does this at start-up).
void GameStateRegisterHooks();
