/*
 * Follows one folder from creation to removal.
 */
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(TempDir, WritesReadsAndRemovesItsTree) {
  std::filesystem::path kept;
  {
    XK::Test::TempDir dir;
    kept = dir.Path();
    // The explicit length 3 keeps the zero byte; a bare literal would end at "x".
    dir.Write("A/B/c.txt", std::string_view("x\0y", 3));
    EXPECT_EQ(dir.Read("A/B/c.txt"), std::string("x\0y", 3));
    EXPECT_EQ(dir.Read("missing"), "");
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

} // namespace
