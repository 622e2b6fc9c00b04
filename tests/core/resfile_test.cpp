#include <gtest/gtest.h>

#include "core/resfile.h"

TEST(ResFile, EmptyNameIsNeverFound) {
  ArchiveTableReset();
  ResFile f;
  EXPECT_EQ(ResFileOpen("", "rb", &f), 0);
  EXPECT_EQ(ResFileOpen(nullptr, "rb", &f), 0);
}
