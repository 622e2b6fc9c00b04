/*
 * Checks the unit type table, the hue lookups built from palettes, and the slot rules that depend
 * on a type. The table gives each type its sprites, animations, box and damage groups, and loading
 * adds hue lookups in the pixel format of the current screen. The screen must therefore be set up
 * before lookups are built, and the 16-bit and 32-bit builders refuse a screen that is not theirs.
 * The slot tests then show how the type and the state together decide what is reset or counted.
 */
#include <gtest/gtest.h>

#include "core/colour_space.h"
#include "units_world.h"
#include "display/screen_testing.h"

namespace {

TEST(UnitTypes, TableRowsAsTabulated) {
  UnitTypesResetTable();
  int defined = 0;
  for (int t = 0; t < UnitTypeCount; ++t) {
    const UnitTypeRecord* r = UnitTypeRow(t);
    // A row can be empty in two ways, with the marker set as in row 18 or with sprite set 0 as in
    // row 77, and neither counts as defined.
    if (r->spriteSet != UnitTypeEmptySet && r->spriteSet != 0) ++defined;
  }
  EXPECT_EQ(defined, 47);
  EXPECT_EQ(UnitTypeRow(80), nullptr);
  EXPECT_EQ(UnitTypeRow(-1), nullptr);
  EXPECT_EQ(UnitTypeRow(18)->spriteSet, UnitTypeEmptySet);
  EXPECT_EQ(UnitTypeRow(77)->spriteSet, 0);
  EXPECT_EQ(UnitTypeRow(77)->boxHalfWidth, 0.0f);

  const UnitTypeRecord& t0 = *UnitTypeRow(0);
  EXPECT_EQ(t0.spriteSet, 30);
  EXPECT_EQ(t0.framesPerRow, 6);
  EXPECT_EQ(t0.rows, 18);
  EXPECT_EQ(t0.periodicInterval, 40000);
  EXPECT_EQ(t0.anims[UnitAnimFire].first, 4);
  EXPECT_EQ(t0.anims[UnitAnimFire].repeats, 10);
  EXPECT_EQ(t0.anims[UnitAnimPathMove].interval, 25);
  EXPECT_EQ(t0.reservedInt, 12);
  EXPECT_EQ(t0.boxHalfWidth, 40.0f);
  EXPECT_EQ(t0.hitEffect, 3);
  EXPECT_EQ(t0.damage[0].factor, 1.0f);
  // A negative frame ends a group's frame list, so a negative first entry means that the group
  // names no frames, even where its factor is set.
  EXPECT_LT(t0.damage[0].frames[0], 0);
  EXPECT_LT(t0.damage[1].frames[0], 0);

  EXPECT_EQ(UnitTypeRow(20)->notATarget, 1);
  EXPECT_GE(UnitTypeRow(20)->baseEnergy, 1e30f);
  EXPECT_EQ(UnitTypeRow(17)->spriteSet, 47);
  EXPECT_EQ(UnitTypeRow(34)->sound, 85);
  EXPECT_EQ(UnitTypeRow(33)->baseEnergy, 40.0f);
  EXPECT_EQ(UnitTypeRow(50)->shotDx, -63);
  EXPECT_EQ(UnitTypeRow(50)->shotDy, 83);
  EXPECT_EQ(UnitTypeRow(72)->aspect, 2.0f);
  EXPECT_EQ(UnitTypeRow(72)->ballSpeedFactor, 1.5f);
  EXPECT_EQ(UnitTypeRow(75)->spriteSet, 254);
  EXPECT_EQ(UnitTypeRow(75)->ballSpeedFactor, 0.0f);
  EXPECT_EQ(UnitTypeRow(70)->hitEffect, 1);
  EXPECT_EQ(UnitTypeRow(56)->anims[UnitAnimFire].last, 19);
  EXPECT_EQ(UnitTypeRow(56)->anims[UnitAnimFireStart].interval, 0);

  // The x5 zone comes first, the plain group second.
  const UnitTypeRecord& t53 = *UnitTypeRow(53);
  EXPECT_EQ(t53.damage[0].factor, 5.0f);
  EXPECT_EQ(t53.damage[0].frames[0], 27);
  // Frames 27 to 46 are 20 entries, so index 19 holds the last one and index 20 the end mark.
  EXPECT_EQ(t53.damage[0].frames[19], 46);
  EXPECT_LT(t53.damage[0].frames[20], 0);
  EXPECT_EQ(t53.damage[1].factor, 1.0f);
  EXPECT_LT(t53.damage[2].frames[0], 0);
  EXPECT_EQ(UnitTypeRow(54)->damage[0].frames[7], 32);
}

class UnitHue : public UnitWorld {};

TEST_F(UnitHue, SixteenAndFifteenBitPacking) {
  uint8_t palette[768] = {};
  palette[3] = 255;  // index 1: red
  palette[7] = 255;  // index 2: green
  // Palette entries are three bytes in the order red, green, blue, so index 3 starts at byte 9.
  palette[11] = 0x84, palette[9] = 0x08, palette[10] = 0x10;  // index 3
  uint16_t lut[256];
  ASSERT_EQ(UnitTypeBuildHueLuts16(lut, palette, 0), 1);
  EXPECT_EQ(lut[1], 0xF800);
  EXPECT_EQ(lut[2], 0x07E0);
  // The low bits are cut off without rounding: 1 << 11, 4 << 5 and 16 make 0x0890.
  // PaletteBuildPixelLut rounds instead, so the two do not agree on every colour.
  EXPECT_EQ(lut[3], (0x08 >> 3) << 11 | (0x10 >> 2) << 5 | (0x84 >> 3));

  ScreenDescriptor& s = ScreenStateForTest();
  // The format has to be in place before ScreenDescriptorInit runs, and the same palette then
  // packs with five bits of green.
  s.pixelFormat = Rgb555;
  ScreenDescriptorInit(&s);
  ASSERT_EQ(UnitTypeBuildHueLuts16(lut, palette, 0), 1);
  EXPECT_EQ(lut[1], 0x7C00);
  EXPECT_EQ(lut[2], 0x03E0);
  uint32_t lut32[256];
  // The 32-bit builder returns 0 here because the screen is a 16-bit one.
  EXPECT_EQ(UnitTypeBuildHueLuts32(lut32, palette, 0), 0);
}

TEST_F(UnitHue, ShiftsRotateTheHue) {
  Build(4);
  uint8_t palette[768] = {};
  palette[3] = 255;                   // red
  palette[6] = 0, palette[7] = 0, palette[8] = 255;  // blue
  uint32_t lut[256];
  ASSERT_EQ(UnitTypeBuildHueLuts32(lut, palette, 0), 1);
  EXPECT_EQ(lut[1], 0xFF0000u);
  EXPECT_EQ(lut[2], 0x0000FFu);
  // Lookup 45 is the shift of 180 degrees: red becomes cyan, blue yellow.
  ASSERT_EQ(UnitTypeBuildHueLuts32(lut, palette, 4.0f * 45), 1);
  EXPECT_EQ(lut[1], 0x00FFFFu);
  EXPECT_EQ(lut[2], 0xFFFF00u);
  // The type table's lookups: the same, 90 of them per loaded type.
  const UnitTypeRecord& t0 = UnitTypeTableView()[0];
  EXPECT_EQ(t0.loaded, 1);
  // A loaded type holds lookups for the current pixel size, and the pointer for the other size
  // stays null.
  ASSERT_NE(t0.hueLuts32, nullptr);
  EXPECT_EQ(t0.hueLuts16, nullptr);
  EXPECT_EQ(UnitTypeTableView()[18].loaded, 0);
}

TEST_F(UnitHue, EightBitScreenHasNoLookups) {
  Build(1);
  for (int t = 0; t < UnitTypeCount; ++t) {
    EXPECT_EQ(UnitTypeTableView()[t].hueLuts16, nullptr);
    EXPECT_EQ(UnitTypeTableView()[t].hueLuts32, nullptr);
  }
  uint16_t lut[256];
  uint8_t palette[768] = {};
  EXPECT_EQ(UnitTypeBuildHueLuts16(lut, palette, 0), 0);
}

class UnitSlots : public UnitWorld {};

TEST_F(UnitSlots, InitAndResetKeepsNonTargets) {
  // A unit's sprite object is its slot plus 500, so slot 399 uses object 899.
  EXPECT_EQ(UnitTableStateForTest().units[7].spriteObject, 507);
  EXPECT_EQ(UnitTableStateForTest().units[399].spriteObject, 899);
  EXPECT_EQ(UnitTableStateForTest().units[7].bonus, -1);
  EXPECT_EQ(UnitTableStateForTest().units[7].pathIndex, -1);
  UnitRecord& keeper = Put(0, 20, 1, 100, 100);
  UnitRecord& other = Put(1, 1, 1, 200, 100);
  // Placing the sprite on layer 5 first makes the -1 after the reset proof that it was taken off
  // the screen.
  SpriteObjectPlace(SpriteObjectAt(other.spriteObject), 10, 10, 5);
  // With 0 the reset spares units whose type is not a target, such as type 20; with 1 it clears
  // them as well.
  UnitsReset(0);
  EXPECT_EQ(keeper.active, 1);
  EXPECT_EQ(other.active, 0);
  EXPECT_EQ(SpriteObjectAt(other.spriteObject)->layer, -1);
  UnitsReset(1);
  EXPECT_EQ(keeper.active, 0);
}

TEST_F(UnitSlots, Predicates) {
  UnitRecord& u = Put(0, 1, 3, 0, 0);
  EXPECT_TRUE(UnitIsLive(u));
  EXPECT_TRUE(UnitIsDestructible(u));
  EXPECT_FALSE(UnitIsLooped(u));
  u.loopMark = 1;
  EXPECT_TRUE(UnitIsLooped(u));
  u.state = UnitRemoved;
  EXPECT_FALSE(UnitIsLive(u));
  // The mark is still 1, so it is the removed state that makes the unit no longer count as looped.
  EXPECT_FALSE(UnitIsLooped(u));
  EXPECT_FALSE(UnitIsDestructible(Put(1, 20, 3, 0, 0)));
  EXPECT_EQ(UnitsCountAliveNonDefenders(), 0);  // type 20 is not a target
  Put(2, 19, 3, 0, 0);
  EXPECT_EQ(UnitsCountAliveNonDefenders(), 0);
  Put(3, 2, 3, 0, 0);
  EXPECT_EQ(UnitsCountAliveNonDefenders(), 1);
  // The two are the defender in slot 2 and the unit in slot 3. Slot 0 is removed and slot 1 is not
  // a target, while a defender can be destroyed and so counts here.
  EXPECT_EQ(UnitGroupCountDestructible(3), 2);
}

}  // namespace
