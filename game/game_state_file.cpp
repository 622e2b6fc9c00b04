/*
 * Converts the live GameStateBlock to its file image and back. Saving stamps the live block itself
 * but scrambles only a stack copy, so play goes on with readable state. Loading unscrambles a copy
 * and replaces the side copy only after both checks pass.
 */
#include "game/game_state_file.h"

#include <bit>
#include <cstring>

#include "core/cdata.h"
#include "core/keys.h"

// The image is the block's bytes as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the game-state image is little-endian");

namespace {

constexpr size_t CrcOffset = offsetof(GameStateBlock, crc);
static_assert(CrcOffset == GameStateImageSize - 4);

struct GameStateFileModule {
  GameStateBlock side;
  GameStateFileHooks hooks;
};
GameStateFileModule gFile{};

// XOR undoes itself, so the same call scrambles and unscrambles. The key stream depends on the
// position, so bytes must point at the start of the image.
void Scramble(uint8_t* bytes) {
  for (uint32_t i = 0; i < GameStateImageSize; ++i) bytes[i] ^= GameStateScrambleByte(i, keys::GameStateKeyWord);
}

uint32_t ImageCrc(const uint8_t* bytes) { return Crc32(bytes, int32_t(CrcOffset), 0); }

}  // namespace

uint8_t GameStateScrambleByte(uint32_t i, uint32_t key) {
  const uint32_t r = i % 4;
  const unsigned s = keys::GameStateShift[r];
  const uint32_t m = keys::GameStateMask[r];
  // Only the low byte of v is returned, so at positions divisible by 4 just the key's lowest byte
  // counts.
  uint32_t v = i ^ (i >> s);
  if (r == 0)
    v ^= key;
  else
    v ^= ((key >> s) & m) ^ ((key >> (s + 8)) & m);
  return uint8_t(v & 0xFFu);
}

int GameStateSave(std::FILE* file) {
  if (!file) return 0;
  GameStateBlock& live = GameState();
  // The size word goes in before the CRC, which covers it.
  live.sizeWord = GameStateImageSize;
  live.crc = ImageCrc(reinterpret_cast<const uint8_t*>(&live));
  uint8_t image[GameStateImageSize];
  std::memcpy(image, &live, GameStateImageSize);
  Scramble(image);
  return std::fwrite(image, 1, GameStateImageSize, file) == GameStateImageSize ? 1 : 0;
}

int GameStateLoadBytes(const uint8_t* bytes, size_t length) {
  gFile.side = GameState();
  gFile.side.screen = GameScreenStartup;
  if (!bytes || length < GameStateImageSize) return 0;
  uint8_t image[GameStateImageSize];
  std::memcpy(image, bytes, GameStateImageSize);
  Scramble(image);
  uint32_t size = 0, crc = 0;
  std::memcpy(&size, image, 4);
  std::memcpy(&crc, image + CrcOffset, 4);
  if (size != GameStateImageSize || crc != ImageCrc(image)) return 0;
  // An accepted image brings its own screen value, replacing the startup one set above.
  std::memcpy(&gFile.side, image, GameStateImageSize);
  return 1;
}

int GameStateLoad(std::FILE* file) {
  uint8_t image[GameStateImageSize];
  size_t got = file ? std::fread(image, 1, GameStateImageSize, file) : 0;
  // After a short read the unfilled tail is never looked at, because got fails the length test
  // first.
  return GameStateLoadBytes(file ? image : nullptr, got);
}

const GameStateBlock& GameStateSideCopyView() { return gFile.side; }

GameStateFileHooks GameStateFileSetHooks(const GameStateFileHooks& hooks) {
  const GameStateFileHooks previous = gFile.hooks;
  gFile.hooks = hooks;
  return previous;
}

void GameStateFileReset() {
  gFile.side = GameStateBlock{};
  gFile.hooks = GameStateFileHooks{};
}

void GameStateRegisterHooks() {
  gFile.hooks.load = GameStateLoad;
  gFile.hooks.save = GameStateSave;
}
