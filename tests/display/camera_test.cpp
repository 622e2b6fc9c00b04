/*
 * Builds small camera, mask, picture and depth-map files byte by byte, loads them, and checks both
 * the decoded values and the refusal of damaged variants. The same camera bytes then drive the
 * projection of points with known results, and the placement of ball sprites from play-field
 * positions. The code under test works on global game, screen and archive state, so the base
 * fixture resets these before each test. The ball fixture builds on that reset with a screen,
 * sprite objects, a frame set and a play camera, which must exist before the balls are updated.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/rdc.h"
#include "core/resfile.h"
#include "display/camera.h"
#include "display/screen.h"
#include "display/small_pictures.h"
#include "display/sprite_objects.h"
#include "display/sprite_set.h"
#include "game/balls.h"
#include "game/effects.h"
#include "game/frame_driver.h"
#include "game/projection.h"
#include "game/projection_testing.h"
#include "game/state.h"
#include "support/temp_dir.h"
#include "display/screen_testing.h"

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
// Copies the float's bit pattern, not its value, so that 500 is stored as an IEEE number and not
// as the integer 500.
void PutF(std::vector<uint8_t>& b, size_t at, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  Put32(b, at, u);
}

// A 92-byte camera: a 16-byte name, focal lengths 500 and 400, centre 320, 240, a 3 x 3 identity
// followed by the translation 0, 0, -1000, and the far and near depths. Camera z is thus world z -
// 1000, and points in front of the camera have a negative z.
std::vector<uint8_t> CameraBytes(const char* magic) {
  std::vector<uint8_t> b(92, 0);
  // At most 16 bytes are copied, so a long name can't run into the focal length at 16.
  std::memcpy(b.data(), magic, std::min<size_t>(16, std::strlen(magic)));
  PutF(b, 16, 500);
  PutF(b, 20, 400);
  PutF(b, 24, 320);
  PutF(b, 28, 240);
  const float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1000};
  for (int i = 0; i < 12; ++i) PutF(b, 32 + 4 * i, m[i]);
  PutF(b, 84, -2000);
  PutF(b, 88, -10);
  return b;
}

class CameraFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ArchiveTableReset();
    ScreenStateReset();
    GameStateInit();
  }
  TempDir dir;
};

TEST_F(CameraFiles, LoadAndRefusals) {
  WriteFile("cam.zca", CameraBytes("CAMERA"));
  CameraRecord c{};
  ASSERT_EQ(CameraLoad("cam.zca", &c), 1);
  EXPECT_FLOAT_EQ(c.fx, 500);
  EXPECT_FLOAT_EQ(c.cy, 240);
  EXPECT_FLOAT_EQ(c.m[11], -1000);
  EXPECT_FLOAT_EQ(c.farDepth, -2000);
  EXPECT_FLOAT_EQ(c.nearDepth, -10);

  std::vector<uint8_t> shortFile = CameraBytes("CAMERA");
  shortFile.pop_back();
  WriteFile("short.zca", shortFile);
  EXPECT_EQ(CameraLoad("short.zca", &c), 0);
  // The wrong name begins with the right one, so comparing only the first six letters would accept
  // it.
  WriteFile("long.zca", CameraBytes("CAMERAS"));
  CameraRecord l{};
  EXPECT_EQ(CameraLoad("long.zca", &l), 0);
  EXPECT_FLOAT_EQ(l.fx, 500);  // the record stays filled
  EXPECT_EQ(CameraLoad("missing.zca", &c), 0);
  std::vector<uint8_t> b = CameraBytes("CAMERA");
  EXPECT_EQ(CameraParse(b.data(), 92, &c), 1);
  EXPECT_EQ(CameraParse(b.data(), 91, &c), 0);
}

TEST_F(CameraFiles, ProjectionOfKnownPoints) {
  std::vector<uint8_t> b = CameraBytes("CAMERA");
  CameraRecord c{};
  ASSERT_EQ(CameraParse(b.data(), 92, &c), 1);
  int32_t x, y, d;
  // zc = 20 - 1000 = -980: x' = 98 * 500 / -980 + 320 = 270.
  CameraProjectPoint(WorldPoint{98, -49, 20}, c, &x, &y, &d);
  EXPECT_EQ(x, 270);
  // y' = -49 * 400 / -980 + 240 = 260.
  EXPECT_EQ(y, 260);
  // Depth runs linearly from 0 at the near depth -10 to 16384 at the far depth -2000: 970 / 1990
  // of the range gives 7986.
  EXPECT_EQ(d, int32_t((-980.0f + 10.0f) * 16384.0f / (-2000.0f + 10.0f)));
  GameState().CameraXCFake = 7;
  CameraProjectPoint(WorldPoint{98, -49, 20}, c, &x, &y, &d);
  EXPECT_EQ(x, 277);
  GameState().CameraXCFake = 0;
  // Exactly -0.1 and beyond count as behind the camera.
  CameraProjectPoint(WorldPoint{0, 0, 999.9f}, c, &x, &y, &d);
  // Points behind the camera get this fixed triple instead of a projected position.
  EXPECT_EQ(x, -100);
  EXPECT_EQ(y, -110);
  EXPECT_EQ(d, -120);
  CameraProjectTwin(WorldPoint{0, 0, 1500}, c, &x, &y, &d);
  EXPECT_EQ(d, -120);
  // Equal near and far depths leave no range to divide by.
  c.farDepth = c.nearDepth = -10;
  CameraProjectPoint(WorldPoint{98, -49, 20}, c, &x, &y, &d);
  EXPECT_EQ(x, 270);
  EXPECT_EQ(d, 0);
  // A point very near the camera plane saturates instead of overflowing.
  c.farDepth = -2000;
  // 999.8 gives a camera z of about -0.2, just enough to count as in front. x' is then about
  // -2.5e33, far below what an int32_t holds.
  CameraProjectPoint(WorldPoint{1e30f, 0, 999.8f}, c, &x, &y, &d);
  EXPECT_EQ(x, INT32_MIN);
}

TEST_F(CameraFiles, PlayPlaneCornersToWorld) {
  // Two opposite corners pin down the linear map on both axes: 909 play units in x run from
  // -906.215 to 788.68, and 1930 units in y, from -669 to 1261, run from 3034.822 down to
  // -566.636.
  WorldPoint a = PlayfieldToWorld(24, -669, 5);
  EXPECT_NEAR(a.x, -906.215f, 1e-3);
  EXPECT_NEAR(a.y, 3034.822f, 1e-3);
  EXPECT_FLOAT_EQ(a.z, 25);
  WorldPoint b = PlayfieldToWorld(933, 1261, 0);
  EXPECT_NEAR(b.x, 788.68f, 1e-2);
  EXPECT_NEAR(b.y, -566.636f, 1e-2);
  // The shift is added to the play x before mapping: 24 + 909 = 933, so the left edge lands on the
  // right one.
  GameState().PlaneXCFake = 909;
  EXPECT_NEAR(PlayfieldToWorld(24, 0, 0).x, 788.68f, 1e-2);
}

class BallViews : public CameraFiles {
 protected:
  // The base reset has to run first, since it clears the screen and game state that the rest fills
  // in. The effect log and the ball views are reset last, so that the counts in a test start from
  // zero.
  void SetUp() override {
    CameraFiles::SetUp();
    SpriteSetModuleReset();
    ScreenSetUp(800, 600, Rgb565);
    SpriteObjectsInit();
    SpriteSet& set = SpriteSetTable()[0];
    ASSERT_EQ(SpriteSetAllocFrames(&set, 28), 1);
    set.frameCount = 28;
    for (int n = 0; n < BallCount; ++n) SpriteObjectSetSprite(&set, SpriteObjectAt(n));
    std::vector<uint8_t> b = CameraBytes("CAMERA");
    ASSERT_EQ(CameraParse(b.data(), 92, &PlayCameraStateForTest()), 1);
    ShellFlagsSetNoGameRunning(0);
    GameState().screen = GameScreenPlaying;
    EffectLogReset();
    BallViewsReset();
  }
  void TearDown() override { SpriteSetModuleReset(); }
  // A ball at the play point whose world y is wy.
  BallRecord& BallAtWorldY(int n, float wy) {
    BallRecord& b = GameState().BallTable[n];
    b.active = 1;
    b.x = 500;
    // The inverse of the play plane's y mapping. World y falls by about 1.866 per play unit, so a
    // world y of 1700 gives 1334.822 / 1.866 - 669, about 46.3.
    b.y = (wy - 3034.822f) / ((-566.636f - 3034.822f) / 1930.0f) - 669.0f;
    return b;
  }
};

TEST_F(BallViews, PerspectiveFramesTrailsAndHiding) {
  // These two heights select frames near the opposite ends of the 28: 1700 gives frame 0 and
  // -375.263 gives frame 26.
  BallAtWorldY(0, 1700.0f);
  BallAtWorldY(1, -375.263f);
  BallRecord& riding = BallAtWorldY(2, 0);
  // A lock time together with a pending paddle appear time hides the ball, which shows as layer -1
  // below. Clearing the appear time alone brings it back.
  riding.lockTime = 100;
  GameState().paddleAppearTime = 50;
  BallRecord& fire = BallAtWorldY(3, 0);
  fire.fireballTime = 1000;
  GameState().clockNowRounded = 1000;
  BallUpdateSprites();
  EXPECT_EQ(SpriteObjectAt(0)->frame, 0);
  EXPECT_EQ(SpriteObjectAt(1)->frame, 26);
  EXPECT_EQ(SpriteObjectAt(2)->layer, -1);
  const BallRecord& b0 = GameState().BallTable[0];
  EXPECT_EQ(SpriteObjectAt(0)->x, b0.screenX - 47);
  EXPECT_EQ(SpriteObjectAt(0)->layer, b0.depth);
  EXPECT_EQ(SpriteObjectAt(3)->ballMap.textureSlot, 1);
  EXPECT_EQ(SpriteObjectAt(3)->ballMap.radius, 8);
  EXPECT_EQ(SpriteObjectAt(3)->ballMap.centreX, 46);
  // Four balls are active, yet one update logs three effects, two of kind 18 and one of kind 19.
  // The timing checks below count in steps of three for that reason.
  EXPECT_EQ(EffectLogCount(18), 2);
  EXPECT_EQ(EffectLogCount(19), 1);
  // The next trail comes only after more than 100 ms.
  GameState().clockNowRounded = 1100;
  BallUpdateSprites();
  EXPECT_EQ(EffectLogView().count, 3u);
  GameState().clockNowRounded = 1101;
  BallUpdateSprites();
  EXPECT_EQ(EffectLogView().count, 6u);
  // Once the paddle is there the riding ball shows.
  GameState().paddleAppearTime = 0;
  BallUpdateSprites();
  EXPECT_GT(SpriteObjectAt(2)->layer, 0);
  // Nothing on the wave-select screen.
  GameState().screen = GameScreenWaveMenu;
  GameState().BallTable[0].x = 100;
  // The ball's x has just moved from 500 to 100. An update that did its work would store the world
  // x of 100, so a differing worldX shows that the update left the ball alone.
  BallUpdateSprites();
  EXPECT_NE(GameState().BallTable[0].worldX, PlayfieldToWorld(100, 0, 0).x);
}

class Pictures : public CameraFiles {};

// Puts a 44-byte header before the data: version at 8, width at 12, height at 16, data size at 20,
// packed flag at 24. A negative sizeField means the true data size; other values let a test lie
// about it.
std::vector<uint8_t> MaskFile(int32_t w, int32_t h, int32_t packed, const std::vector<uint8_t>& data,
                              int32_t sizeField = -1) {
  std::vector<uint8_t> b;
  b.reserve(44 + data.size());
  b.resize(44, 0);
  std::memcpy(b.data(), "IMMASK", 6);
  Put32(b, 8, 1);
  Put32(b, 12, uint32_t(w));
  Put32(b, 16, uint32_t(h));
  Put32(b, 20, uint32_t(sizeField >= 0 ? sizeField : int32_t(data.size())));
  Put32(b, 24, uint32_t(packed));
  for (uint8_t v : data) b.push_back(v);
  return b;
}

TEST_F(Pictures, MasksRawPackedAndRefused) {
  std::vector<uint8_t> plain(64 * 4, 0);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i / 64);
  WriteFile("raw.msk", MaskFile(64, 4, 0, plain));
  ImageMask m{};
  ASSERT_EQ(ImageMaskLoad(&m, "raw.msk"), 1);
  EXPECT_EQ(m.width, 64);
  EXPECT_EQ(std::memcmp(m.bytes, plain.data(), plain.size()), 0);

  // The extra 1024 bytes leave the compressor room should its output outgrow the input; the buffer
  // is cut to the returned size afterwards.
  std::vector<uint8_t> packed(plain.size() + 1024);
  int32_t n = RdcCompress(plain.data(), uint32_t(plain.size()), packed.data());
  ASSERT_GT(n, 0);
  packed.resize(size_t(n));
  WriteFile("packed.msk", MaskFile(64, 4, 1, packed));
  ASSERT_EQ(ImageMaskLoad(&m, "packed.msk"), 1);
  EXPECT_EQ(std::memcmp(m.bytes, plain.data(), plain.size()), 0);

  // One byte short after unpacking; a raw data size that is not the area; a
  // size beyond the file; a bad version.
  std::vector<uint8_t> shorter(plain.begin(), plain.end() - 1);
  std::vector<uint8_t> shortPacked(shorter.size() + 1024);
  n = RdcCompress(shorter.data(), uint32_t(shorter.size()), shortPacked.data());
  shortPacked.resize(size_t(n));
  WriteFile("short.msk", MaskFile(64, 4, 1, shortPacked));
  EXPECT_EQ(ImageMaskLoad(&m, "short.msk"), 0);
  // The mask held a loaded picture before this call, so a failed load must also clear the pointer.
  EXPECT_EQ(m.bytes, nullptr);
  WriteFile("odd.msk", MaskFile(64, 4, 0, shorter));
  EXPECT_EQ(ImageMaskLoad(&m, "odd.msk"), 0);
  WriteFile("huge.msk", MaskFile(30000, 30000, 1, packed, 0x7FFFFFFF));
  EXPECT_EQ(ImageMaskLoad(&m, "huge.msk"), 0);
  std::vector<uint8_t> v2 = MaskFile(64, 4, 0, plain);
  v2[8] = 2;
  WriteFile("v2.msk", v2);
  EXPECT_EQ(ImageMaskLoad(&m, "v2.msk"), 0);
}

TEST_F(Pictures, MaskSaveFallsBackToRaw) {
  ImageMask m{};
  m.width = 5;
  m.height = 1;
  m.bytes = static_cast<uint8_t*>(MemAlloc(5));
  // Five different bytes leave the packer nothing to gain. The save below asks for packing but
  // stores 44 + 5 = 49 bytes with the packed flag at 0.
  const uint8_t noise[5] = {9, 200, 3, 77, 150};
  std::memcpy(m.bytes, noise, 5);
  ASSERT_EQ(ImageMaskSave(&m, "saved.msk", 1), 1);
  std::vector<uint8_t> b = ReadFile("saved.msk");
  ASSERT_EQ(b.size(), 49u);
  EXPECT_EQ(b[24], 0);  // stored raw
  ImageMask back{};
  ASSERT_EQ(ImageMaskLoad(&back, "saved.msk"), 1);
  EXPECT_EQ(std::memcmp(back.bytes, noise, 5), 0);
  EXPECT_EQ(ImageMaskSave(&m, "bad.msk", 2), 0);
  // Rescaled by the art scale at 640 x 480 (nearest pixel).
  ScreenStateForTest().width = 640;
  ScreenSetArtScaled(1);
  ScreenStateForTest().artScale = 0.8;
  ScreenStateForTest().artScaleInverse = 1.25;
  // The width becomes 5 * 0.8 = 4, and target pixel x takes source pixel x * 1.25 rounded down: 0,
  // 1, 2, 3. Pixel 3 reads from 3.75 and gets 77; rounding to nearest would give 150.
  ASSERT_EQ(ImageMaskRescale(&back, &ScreenView()), 1);
  EXPECT_EQ(back.width, 4);
  EXPECT_EQ(back.bytes[1], 200);
  EXPECT_EQ(back.bytes[3], 77);
  ImageMaskFree(&m);
  ImageMaskFree(&back);
}

// A 68-byte header, w * h pixels counting up from 1, then 768 palette bytes of 7. The palette
// offset and size field come from the caller so that they can be wrong; for 3 x 2 the right values
// are 68 + 6 = 74 and 6.
std::vector<uint8_t> ScreenFile(uint16_t w, uint16_t h, uint32_t sizeField, uint32_t paletteAt) {
  std::vector<uint8_t> b(68, 0);
  std::memcpy(b.data() + 1, "SCREEN", 7);
  b[16] = uint8_t(w), b[17] = uint8_t(w >> 8);
  b[18] = uint8_t(h), b[19] = uint8_t(h >> 8);
  Put32(b, 20, paletteAt);
  Put32(b, 28, 68);
  Put32(b, 32, sizeField);
  for (uint32_t i = 0; i < uint32_t(w) * h; ++i) b.push_back(uint8_t(i + 1));
  std::vector<uint8_t> pal(768, 7);
  b.insert(b.end(), pal.begin(), pal.end());
  return b;
}

TEST_F(Pictures, IndexedPictures) {
  WriteFile("pic.scr", ScreenFile(3, 2, 6, 74));
  IndexedImage p{};
  uint8_t palette[768] = {};
  ASSERT_EQ(IndexedImageLoad("pic.scr", palette, &p), 1);
  EXPECT_EQ(p.byteSize, 6);
  EXPECT_EQ(p.pixels[5], 6);
  EXPECT_EQ(palette[767], 7);
  IndexedImageFree(&p);
  // Without a palette buffer the palette offset is never used.
  WriteFile("nopal.scr", ScreenFile(3, 2, 6, 0x7FFFFFF0));
  ASSERT_EQ(IndexedImageLoad("nopal.scr", nullptr, &p), 1);
  // The same file fails once a palette is wanted. The offset lies far past the end, and adding 768
  // to it would leave the signed 32-bit range.
  EXPECT_EQ(IndexedImageLoad("nopal.scr", palette, &p), 0);
  IndexedImageFree(&p);
  WriteFile("wrong.scr", ScreenFile(3, 2, 5, 74));
  EXPECT_EQ(IndexedImageLoad("wrong.scr", nullptr, &p), 0);
  ASSERT_EQ(IndexedImageCreate(&p, 4, 4), 1);
  EXPECT_EQ(p.byteSize, 16);
  IndexedImageFree(&p);
  EXPECT_EQ(IndexedImageCreate(&p, 0, 4), 0);
}

// With layers the count sits at 24 and pushes the fields behind it 4 bytes on, in a header of 128
// bytes instead of 108. Zero layers selects the single-map form, which has no count.
std::vector<uint8_t> DepthHeader(const char* magic, int32_t w, int32_t h, int32_t layers, int32_t ox, int32_t oy) {
  bool multi = layers > 0;
  std::vector<uint8_t> b(multi ? 128 : 108, 0);
  std::memcpy(b.data(), magic, std::strlen(magic));
  Put32(b, 16, uint32_t(w));
  Put32(b, 20, uint32_t(h));
  size_t at = 24;
  if (multi) Put32(b, at, uint32_t(layers)), at = 28;
  PutF(b, at, 500);  // fx
  PutF(b, at + 68, -2000);
  PutF(b, at + 72, -10);
  Put32(b, at + 76, uint32_t(ox));
  Put32(b, at + 80, uint32_t(oy));
  return b;
}

TEST_F(Pictures, DepthMapsLoadPasteAndConvert) {
  std::vector<uint8_t> z = DepthHeader("Z-BUFFER", 2, 2, 0, 1, 1);
  for (uint16_t v : {10, 20, 30, 40}) z.push_back(uint8_t(v)), z.push_back(uint8_t(v >> 8));
  WriteFile("d.zbf", z);
  ZBuffer map{};
  ASSERT_EQ(ZBufferLoad("d.zbf", &map), 1);
  EXPECT_EQ(map.depths[3], 40);
  EXPECT_FLOAT_EQ(map.camera.values[0], 500);
  EXPECT_FLOAT_EQ(map.farDepth, -2000);
  EXPECT_EQ(map.originX, 1);

  ZBuffer screenMap{};
  screenMap.width = 4;
  screenMap.height = 4;
  screenMap.depths = static_cast<uint16_t*>(MemAlloc(32));
  std::memset(screenMap.depths, 0, 32);
  // Map cell (0, 0) goes to (1, 1), index 1 * 4 + 1 = 5, and cell (1, 1) to (2, 2), index 10. A
  // 2-wide map at origin 3 would need column 4 of a 4-wide target and is refused whole, as is a
  // negative origin.
  ASSERT_EQ(ZBufferPaste(&screenMap, &map), 1);
  EXPECT_EQ(screenMap.depths[5], 10);
  EXPECT_EQ(screenMap.depths[10], 40);
  map.originX = 3;
  EXPECT_EQ(ZBufferPaste(&screenMap, &map), 0);
  map.originX = -1;
  EXPECT_EQ(ZBufferPaste(&screenMap, &map), 0);

  std::vector<uint8_t> zs = DepthHeader("Z-BUFFERS", 1, 1, 2, 0, 0);
  for (uint16_t v : {5, 6}) zs.push_back(uint8_t(v)), zs.push_back(uint8_t(v >> 8));
  WriteFile("d.zbs", zs);
  ZBuffers layers{};
  ASSERT_EQ(ZBuffersLoad("d.zbs", &layers), 1);
  EXPECT_EQ(layers.layerCount, 2);
  EXPECT_EQ(ZBuffersPasteLayer(&screenMap, &layers, 1), 1);
  EXPECT_EQ(screenMap.depths[0], 6);
  EXPECT_EQ(ZBuffersPasteLayer(&screenMap, &layers, 2), 0);
  EXPECT_EQ(ZBuffersPasteLayer(&screenMap, &layers, -1), 0);
  // The return value is the sum of the depths in both layers, 5 + 6.
  EXPECT_EQ(ZBuffersTouch(&layers), 11u);
  // A layer count outside 1..64 and a map larger than its file are refused.
  zs[24] = 65;
  WriteFile("bad.zbs", zs);
  EXPECT_EQ(ZBuffersLoad("bad.zbs", &layers), 0);
  std::vector<uint8_t> big = DepthHeader("Z-BUFFER", 40000, 40000, 0, 0, 0);
  WriteFile("big.zbf", big);
  EXPECT_EQ(ZBufferLoad("big.zbf", &map), 0);
  WriteFile("max.zbf", DepthHeader("Z-BUFFER", INT32_MAX, INT32_MAX, 0, 0, 0));
  EXPECT_EQ(ZBufferLoad("max.zbf", &map), 0);
  // Width * height * 2 bytes just fits in a signed 64-bit number at these sizes; 64 layers push
  // the product past it, so the size check must hold up without relying on that product.
  WriteFile("max.zbs", DepthHeader("Z-BUFFERS", INT32_MAX, INT32_MAX, 64, 0, 0));
  EXPECT_EQ(ZBuffersLoad("max.zbs", &layers), 0);

  // Float depths to the 16-bit form: the nearest value maps to 0, 0 to 16384.
  std::vector<uint8_t> f = DepthHeader("Z-BUFFER", 3, 1, 0, 0, 0);
  // The smallest value sets the near end of the scale; 2e29 comes out as 32768, outside the 0 to
  // 16384 span.
  for (float v : {-20000.0f, 0.0f, 2e29f}) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    for (int i = 0; i < 4; ++i) f.push_back(uint8_t(u >> (8 * i)));
  }
  WriteFile("f.zbf", f);
  ZBuffer conv{};
  ASSERT_EQ(ZBufferSave("f.zbf", "out.zbf", &conv), 1);
  EXPECT_EQ(conv.depths[0], 0);
  EXPECT_EQ(conv.depths[1], 16384);
  EXPECT_EQ(conv.depths[2], 32768);
  // The near depth is taken from the data, replacing the header's -10.
  EXPECT_FLOAT_EQ(conv.nearDepth, -20000);
  ZBuffer reread{};
  ASSERT_EQ(ZBufferLoad("out.zbf", &reread), 1);
  EXPECT_EQ(reread.depths[1], 16384);
  EXPECT_FLOAT_EQ(reread.nearDepth, -20000);

  ZBufferFree(&map);
  ZBufferFree(&screenMap);
  ZBuffersFree(&layers);
  ZBufferFree(&conv);
  ZBufferFree(&reread);
}

}  // namespace
