// The game-state file: the round trip through a real file, the key stream
// on the bytes written, and the images refused (short, wrong size word,
// wrong CRC) with the side copy left as the live block with screen 0.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cdata.h"
#include "core/keys.h"
#include "game/game_state_file.h"

namespace {

class GameStateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    GameStateInit();
    GameStateBlock& g = GameState();
    g.screen = GameScreenPlaying;
    g.score = 123456;
    g.lives = 4;
    g.wave = 7;
    g.gameSpeed = 1.25f;
    g.clockNow = 98765.5;
    g.BallTable[3].active = 1;
    g.BallTable[3].x = 321.5f;
    std::strcpy(g.levelName, "LEVEL 7-3");
    g.reserved2[500] = 0xDEADBEEFu;
    GameStateFileReset();
  }

  // The bytes GameStateSave writes.
  std::vector<uint8_t> Saved() {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    if (!f) return {};
    EXPECT_EQ(GameStateSave(f), 1);
    std::vector<uint8_t> bytes(GameStateImageSize + 16);
    std::rewind(f);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    return bytes;
  }

  int Load(const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    if (!f) return -1;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    int r = GameStateLoad(f);
    std::fclose(f);
    return r;
  }

  static void Rescramble(std::vector<uint8_t>* bytes) {
    for (uint32_t i = 0; i < GameStateImageSize; ++i)
      (*bytes)[i] ^= GameStateScrambleByte(i, keys::GameStateKeyWord);
  }

  // The side copy is the live block with only the screen word set to 0.
  static bool SideIsLiveWithScreenZero() {
    GameStateBlock want = GameState();
    want.screen = GameScreenStartup;
    return std::memcmp(&want, &GameStateSideCopyView(), sizeof want) == 0;
  }
};

TEST_F(GameStateFile, SaveAndLoadGiveTheSameBytesInTheSideCopy) {
  std::vector<uint8_t> file = Saved();
  ASSERT_EQ(file.size(), size_t(GameStateImageSize));
  const GameStateBlock& live = GameState();
  EXPECT_EQ(live.sizeWord, 6912u);
  EXPECT_EQ(live.crc, Crc32(&live, 6908, 0));
  // Every byte is the block's byte under the key stream.
  const uint8_t* plain = reinterpret_cast<const uint8_t*>(&live);
  int same = 0;
  for (uint32_t i = 0; i < GameStateImageSize; ++i) {
    ASSERT_EQ(file[i], plain[i] ^ GameStateScrambleByte(i, keys::GameStateKeyWord)) << i;
    same += file[i] == plain[i];
  }
  EXPECT_LT(same, 200);

  EXPECT_EQ(Load(file), 1);
  EXPECT_EQ(std::memcmp(&GameStateSideCopyView(), &live, sizeof live), 0);
  EXPECT_EQ(GameState().screen, GameScreenPlaying);  // the live block is untouched
  // Bytes past the image do not matter.
  file.push_back(0x55);
  EXPECT_EQ(Load(file), 1);
}

TEST_F(GameStateFile, ShortOrDamagedImagesAreRefused) {
  const std::vector<uint8_t> good = Saved();
  ASSERT_EQ(good.size(), size_t(GameStateImageSize));
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>*);
  } cases[] = {
      {"one byte short", [](std::vector<uint8_t>* b) { b->pop_back(); }},
      {"empty", [](std::vector<uint8_t>* b) { b->clear(); }},
      {"a flipped byte", [](std::vector<uint8_t>* b) { (*b)[3000] ^= 0x01; }},
      {"a flipped CRC byte", [](std::vector<uint8_t>* b) { (*b)[6911] ^= 0x80; }},
      {"a size word of 6911 with a matching CRC",
       [](std::vector<uint8_t>* b) {
         Rescramble(b);
         uint32_t size = 6911;
         std::memcpy(b->data(), &size, 4);
         uint32_t crc = Crc32(b->data(), 6908, 0);
         std::memcpy(b->data() + 6908, &crc, 4);
         Rescramble(b);
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(&bytes);
    GameStateFileReset();
    GameState().score = 777;  // the live block changed since the save
    EXPECT_EQ(Load(bytes), 0) << c.what;
    EXPECT_TRUE(SideIsLiveWithScreenZero()) << c.what;
  }
  EXPECT_EQ(GameStateLoad(nullptr), 0);
  EXPECT_TRUE(SideIsLiveWithScreenZero());
  EXPECT_EQ(GameStateSave(nullptr), 0);
}

TEST_F(GameStateFile, TheHooksHoldTheTwoOperationsOnceRegistered) {
  GameStateFileReset();
  GameStateRegisterHooks();
  const GameStateFileHooks registered = GameStateFileSetHooks(GameStateFileHooks{});
  EXPECT_EQ(registered.load, &GameStateLoad);
  EXPECT_EQ(registered.save, &GameStateSave);
}

}  // namespace
