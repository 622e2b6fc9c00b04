/*
 * Runs whole frames of the unit update and checks what they leave in units, sprites and the
 * projectile log. A frame advances the level script, the motion, the animation and firing, and
 * then places each visible sprite through the camera with its row, layer and palette lookup. SetUp
 * loads a script with a long wait and runs one frame, so that the script stays out of the way of
 * the units put in afterwards. A few tests call the animation, bank and pixel lookup steps
 * directly, without a frame.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "units_world.h"

namespace {

TEST(UnitAnimStep, PingPongAndRepeats) {
  AnimDescriptor d{1, 3, 100, 1, 0};
  int32_t timer = 0, loops = 0, frame = 1, back = 0, finished = 0;
  std::vector<int32_t> shown;
  for (int ms = 0; ms < 2000 && !finished; ms += 100) {
    shown.push_back(frame);
    AnimStep(&timer, &loops, &frame, &back, d, 100, &finished);
  }
  // The turning frame is shown for two intervals, since the step that reverses the direction does
  // not move the frame.
  EXPECT_EQ(shown, std::vector<int32_t>({1, 2, 3, 3, 2, 1}));

  // The repeat count is the number of runs after the first, so 1 gives two full runs and the type
  // table's 10 gives eleven.
  d.repeats = 1;
  timer = loops = back = finished = 0;
  frame = 1;
  shown.clear();
  for (int ms = 0; ms < 3000 && !finished; ms += 100) {
    shown.push_back(frame);
    AnimStep(&timer, &loops, &frame, &back, d, 100, &finished);
  }
  EXPECT_EQ(shown, std::vector<int32_t>({1, 2, 3, 3, 2, 1, 1, 2, 3, 3, 2, 1}));

  // An interval below 1 means 50 ms; a negative frame ends at the first step.
  AnimDescriptor z{0, 2, 0, 0, 0};
  timer = loops = back = 0;
  frame = 0;
  // The timer carries over between calls: 49 ms changes nothing, and 1 ms more completes the 50.
  EXPECT_EQ(AnimStep(&timer, &loops, &frame, &back, z, 49, &finished), 1);
  EXPECT_EQ(frame, 0);
  EXPECT_EQ(AnimStep(&timer, &loops, &frame, &back, z, 1, &finished), 1);
  EXPECT_EQ(frame, 1);
  frame = -3;
  EXPECT_EQ(AnimStep(&timer, &loops, &frame, &back, z, 50, &finished), 0);
  EXPECT_EQ(finished, 1);
}

class UnitUpdate : public UnitWorld {
 protected:
  void SetUp() override {
    UnitWorld::SetUp();
    Level("ACTIONS\nWAIT 100000\nENDLEVEL\n");
    Frame();  // the script now waits
  }
  // Runs frames of dt ms until the unit stops firing; returns the anim frames seen.
  std::vector<int32_t> FireThrough(UnitRecord& u, uint32_t dt, int limit = 1000) {
    std::vector<int32_t> seen;
    // The limit ends the loop even if the unit would go on firing for ever.
    for (int i = 0; i < limit && (u.firing || u.fireStarting); ++i) {
      if (seen.empty() || seen.back() != u.animFrame) seen.push_back(u.animFrame);
      Frame(dt);
    }
    return seen;
  }
};

TEST_F(UnitUpdate, FiringSequenceEndsInOneShot) {
  UnitRecord& u = Put(0, 0, 1, 300, 200);
  UnitGroupStartFiring(1);
  ASSERT_EQ(u.fireStarting, 1);
  std::vector<int32_t> seen = FireThrough(u, 10);
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[0], 2);
  EXPECT_EQ(seen[1], 3);
  EXPECT_EQ(seen[2], 4);
  int cycles = 0;
  // A cycle boundary is a 5 followed by a 4, so eleven cycles have ten of them.
  for (size_t i = 1; i < seen.size(); ++i) cycles += seen[i - 1] == 5 && seen[i] == 4;
  EXPECT_EQ(cycles, 10);  // eleven cycles of 4, 5
  EXPECT_EQ(u.animFrame, 1);
  ASSERT_EQ(ProjectileLogView().count, 1u);
  EXPECT_FLOAT_EQ(ProjectileLogView().entries[0].targetX, 300);  // straight down
  // The loop stops right after the frame that ended the firing, so the cooldown still has its full
  // value.
  EXPECT_EQ(u.shotCooldown, UnitShotCooldownMs);
}

TEST_F(UnitUpdate, DragonHeadFiresFiveTimes) {
  UnitRecord& u = Put(0, 56, 1, 300, 200);
  UnitGroupStartFiring(1);
  // Type 56 has no start animation and goes straight into its firing one.
  EXPECT_EQ(u.fireStarting, 0);
  FireThrough(u, 10);
  // The shots are tied to frames of the animation, the last of them to frame 14, although the
  // animation runs on to 19.
  EXPECT_EQ(ProjectileLogView().count, 5u);
  EXPECT_EQ(UnitUpdateView().lastHeadShotFrame, 14);
}

TEST_F(UnitUpdate, SwitchHeadFramesFollowThePath) {
  Square(0);
  UnitRecord& u = Put(0, 70, 1, 300, 200);
  u.pathIndex = 0;
  UnitMotionSetPathTime(8.0f);
  ASSERT_EQ(UnitPathStart(&u, 0), 1);
  Frame(20);
  EXPECT_EQ(SpriteObjectAt(u.spriteObject)->frame, 0);
  int firstShotFrame = -1;
  for (int i = 1; i < 400; ++i) {
    Frame(20);
    if (firstShotFrame < 0 && ProjectileLogView().count > 0) firstShotFrame = i;
  }
  EXPECT_EQ(ProjectileLogView().count, 1u);
  // The shot comes 4.2 s into the 8 s flight. The index leaves out the 20 ms frame run before the
  // loop, which the tolerance of 0.05 s covers.
  EXPECT_NEAR(firstShotFrame * 0.02, 4.2, 0.05);
}

TEST_F(UnitUpdate, SequenceFramesByPathProgress) {
  Level("CSEQUENCE 3\nSHOWFRAME 2 500\nSHOWFRAME 5 500\nENDCSEQUENCE\nACTIONS\nSETCSEQ 1 3\nPATHTIME 4\n"
        "MOVECPATH 1\nWAIT 100000\nENDLEVEL\n");
  Square(0);
  UnitRecord& u = Put(0, 1, 1, 300, 200);
  // The path and its index must be set before the next frame, because that frame runs the script
  // down to MOVECPATH.
  u.pathIndex = 0;
  Frame();
  ASSERT_EQ(u.sequenceOn, 1);
  ASSERT_EQ(u.state, UnitPathByMoveCPath);
  Frames(50);
  // Both entries last 500, so each takes half of the path: the first check falls in the first half
  // and the second in the other.
  EXPECT_EQ(u.animFrame, 2);
  Frames(100);
  EXPECT_EQ(u.animFrame, 5);
}

TEST_F(UnitUpdate, FreezeStopsScriptMotionAndTime) {
  UnitRecord& u = Put(0, 1, 1, 100, 100);
  UnitMotionSetPathTime(2.0f);
  UnitMoveToStart(&u, 500, 100);
  u.queuedDamageDelay = 30;
  u.queuedDamageAmount = 5;
  GameState().freezeTime = 1000;
  int32_t timeLeft = GameState().levelTimeLeft;
  int32_t waitLeft = CurrentLevelView().waitTime;
  Frames(2);
  EXPECT_FLOAT_EQ(u.x, 100);
  EXPECT_EQ(GameState().levelTimeLeft, timeLeft);
  EXPECT_EQ(CurrentLevelView().waitTime, waitLeft);
  // Queued damage is not frozen: its delay of 30 ms runs out within these two frames and the
  // amount is spent, while motion, level time and the script's wait stand still.
  EXPECT_EQ(u.queuedDamageDelay, 0u);
  EXPECT_FLOAT_EQ(u.queuedDamageAmount, 0);
  EXPECT_EQ(SpriteObjectAt(u.spriteObject)->paletteLut, UnitTypeTable()[1].hueLuts16);
  Frames(50);
  EXPECT_GT(u.x, 100);
  EXPECT_LT(GameState().levelTimeLeft, timeLeft);
}

TEST_F(UnitUpdate, EightBitScreenSetsNoLookup) {
  Build(1);
  Level("ACTIONS\nWAIT 100000\nENDLEVEL\n");
  UnitRecord& u = Put(0, 1, 1, 100, 100);
  Frames(5);
  EXPECT_EQ(SpriteObjectAt(u.spriteObject)->paletteLut, nullptr);
}

TEST_F(UnitUpdate, RowsByHeightAndPlacement) {
  UnitRecord& nearUnit = Put(0, 1, 1, 500, 1261);
  UnitRecord& farUnit = Put(1, 1, 1, 500, -669);
  Frame();
  // The sprite frame is the row times the five frames of a row plus the animation frame. The near
  // unit gets row 17 and the far one row 0.
  EXPECT_EQ(SpriteObjectAt(nearUnit.spriteObject)->frame, 17 * 5);
  EXPECT_EQ(SpriteObjectAt(farUnit.spriteObject)->frame, 0);
  int32_t sx, sy, depth;
  CameraProjectPoint(PlayfieldToWorld(500, 1261, 0), PlayCameraView(), &sx, &sy, &depth);
  const SpriteObject* o = SpriteObjectAt(nearUnit.spriteObject);
  EXPECT_EQ(o->x, sx);
  EXPECT_EQ(o->y, sy);
  EXPECT_EQ(o->layer, depth);
  EXPECT_EQ(nearUnit.screenX, sx);
}

TEST_F(UnitUpdate, SixPartBoss) {
  UnitRecord& boss = Put(0, 60, 1, 500, 100);
  for (int k = 0; k < 6; ++k) {
    boss.partState[k] = 1;
    boss.partActive[k] = 1;
    boss.partFrame[k] = 13;
  }
  boss.partState[5] = 2;  // broken: neither steps nor shows
  Frames(9, 20);          // three part steps: 14, 15, past 15
  for (int k = 0; k < 5; ++k) {
    // A part that steps past 15 goes back to frame 8, becomes inactive and fires one shot, so five
    // working parts give five shots.
    EXPECT_EQ(boss.partFrame[k], 8) << k;
    EXPECT_EQ(boss.partActive[k], 0) << k;
    // The parts use the six sprite objects after the boss's own. These are the objects of the next
    // six slots, so those slots must stay empty beside a boss.
    EXPECT_EQ(SpriteObjectAt(boss.spriteObject + 1 + k)->frame, 8) << k;
  }
  EXPECT_EQ(boss.partFrame[5], 13);
  ASSERT_EQ(ProjectileLogView().count, 5u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_FLOAT_EQ(ProjectileLogView().entries[k].x, 85.0f + 170.0f * k);
    EXPECT_FLOAT_EQ(ProjectileLogView().entries[k].y, 60.0f);
  }
  const int32_t partX[6] = {13, 89, 166, 242, 308, 374};
  const SpriteObject* own = SpriteObjectAt(boss.spriteObject);
  EXPECT_EQ(own->x, boss.screenX - 241);
  EXPECT_EQ(own->y, boss.screenY - 35);
  // The body lies one layer away from its parts, which keep the depth of the boss itself.
  EXPECT_EQ(own->layer, boss.depth - 1);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(SpriteObjectAt(boss.spriteObject + 1 + k)->x, boss.screenX + partX[k] - 241);
    EXPECT_EQ(SpriteObjectAt(boss.spriteObject + 1 + k)->layer, boss.depth);
  }
  EXPECT_EQ(SpriteObjectAt(boss.spriteObject + 6)->layer, -1);

  // In boss phase a raised part at rest shows 15, and a trigger opens one.
  boss.bossPhase = 1;
  ProjectileLogReset();
  Frames(60, 20);
  int opened = 0;
  for (int k = 0; k < 5; ++k) opened += boss.partActive[k] || boss.partFrame[k] != 15;
  // Which part opens is not fixed, and one may have opened, fired and come to rest again by now.
  // Adding the shots to the parts seen open covers both outcomes.
  EXPECT_GE(opened + int(ProjectileLogView().count), 1);
}

TEST_F(UnitUpdate, PixelLookup) {
  uint8_t palette[768] = {};
  palette[3] = palette[4] = palette[5] = 255;
  palette[6] = 100;
  uint16_t lut[256];
  EXPECT_EQ(PaletteBuildPixelLut(lut, palette, 0, 0, 0), 1);
  EXPECT_EQ(lut[1], 0xFFFF);
  // The channel is rounded by adding 4 before the shift: 104 >> 3 is 13, where plain cutting would
  // give 12. White would overflow to 32 this way, so the result has to be held at 31.
  EXPECT_EQ(lut[2], ((100 + 4) >> 3) << 11);
  EXPECT_EQ(PaletteBuildPixelLut(lut, palette, -300, 0, 0), 1);
  // A shift of -300 takes red below zero, where it stops at 0 and leaves green and blue full.
  EXPECT_EQ(lut[1], 0x07FF);
  EXPECT_EQ(PaletteBuildPixelLut(nullptr, palette, 0, 0, 0), 0);
}

}  // namespace

namespace {

class UnitHueIndex : public UnitUpdate {};

TEST_F(UnitHueIndex, AngleChoosesTheLookup) {
  UnitRecord& u = Put(0, 1, 1, 100, 100);
  const uint16_t* luts = UnitTypeTable()[1].hueLuts16;
  ASSERT_NE(luts, nullptr);
  struct Case {
    float angle;
    // The index is the angle divided by 4 and cut: 7.9 gives 1, and -4 is first raised to 356,
    // giving 89. An angle of 400 is not wrapped to 40, which would be lookup 10, but falls back to
    // 0, as does -1e30.
    int index;
  } cases[] = {{0, 0}, {7.9f, 1}, {-4, 89}, {359.9f, 89}, {400, 0}, {-1e30f, 0}};
  // An oscillator that holds still: no speed, no swing limit.
  u.hue = HueWobbleRecord{};
  u.hue.amplitude = std::numeric_limits<float>::infinity();
  for (const Case& c : cases) {
    u.hue.angle = c.angle;
    Frame();
    // Lookups lie one after another with 256 entries each, so number 89 starts at entry 22784.
    EXPECT_EQ(SpriteObjectAt(u.spriteObject)->paletteLut, luts + 256 * c.index) << c.angle;
  }
  // Types from 50 up keep their own palette.
  UnitRecord& big = Put(1, 50, 1, 500, 100);
  big.hue.angle = 40;
  Frame();
  EXPECT_EQ(SpriteObjectAt(big.spriteObject)->paletteLut, nullptr);
}

TEST_F(UnitHueIndex, BankStep) {
  UnitRecord& u = Put(0, 1, 1, 100, 100);
  u.bankOffset = 5;
  UnitBankStep(&u, 0.01f);
  // An idle unit waits between steps: one call of 0.01 s is too short, and the second one moves
  // the bank by 1.
  EXPECT_EQ(u.bankOffset, 5);
  UnitBankStep(&u, 0.01f);
  EXPECT_EQ(u.bankOffset, 4);  // idle: towards 3
  u.state = UnitMoveTo;
  u.speedX = 50;
  // A moving unit steps without waiting, even with a time of 0. Positive speed lowers the bank and
  // negative speed raises it.
  UnitBankStep(&u, 0.0f);
  EXPECT_EQ(u.bankOffset, 3);
  u.speedX = -50;
  for (int i = 0; i < 10; ++i) UnitBankStep(&u, 0.0f);
  // Ten calls starting from 3 would reach 13 without a limit, so the bank is held at 6.
  EXPECT_EQ(u.bankOffset, 6);
}

}  // namespace
