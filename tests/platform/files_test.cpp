/*
 * Checks that names with backslashes and the wrong case resolve to the real files and folders on
 * disk, for relative and absolute paths alike.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

TEST(PlatformFiles, BackslashNamesFindMixedCaseFilesAndFolders) {
  TempDir dir;
  WriteFile("Res/Tga/Bckg_1.jpg", "pic");
  EXPECT_EQ(PlatformResolvePath("RES\\TGA\\BCKG_1.JPG"), "Res/Tga/Bckg_1.jpg");
  FILE* f = PlatformOpenFile("res\\tga\\bckg_1.JPG", "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // A file about to be created keeps its spelling inside the resolved folder.
  EXPECT_EQ(PlatformResolvePath("RES\\TGA\\NEW.BIN"), "Res/Tga/NEW.BIN");
  // With no folder to match, only the separators change.
  EXPECT_EQ(PlatformResolvePath("NONE\\X"), "NONE/X");
  EXPECT_EQ(PlatformResolvePath((dir.path() + "/RES/tga").c_str()), dir.path() + "/Res/Tga");
  EXPECT_EQ(PlatformOpenFile("", "rb"), nullptr);
}
