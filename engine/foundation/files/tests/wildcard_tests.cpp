/*
 * Runs a table of names and patterns through xk_WildcardMatch, pinning down case, negation, sets,
 * alternatives and escapes.
 */
#include "engine/foundation/files/wad.h"

#include <gtest/gtest.h>

namespace {

TEST(Wildcard, Cases) {
  const struct {
    const char* name;
    const char* pattern;
    bool match;
  } kCases[] = {
    {"DATA_CORE.wad", "data_*.wad", false},
    {"data_core.wad", "data_*.wad", true},
    {"X.TXT", "~*.BAK", true},
    {"X.BAK", "~*.BAK", false},
    {"CX", "[~AB]X", true},
    {"AX", "[~AB]X", false},
    {"A.B.TXT", "*.TXT", false},
    {"MAP1.TXT", "MAP?.TXT", true},
    {"MAP12.TXT", "MAP?.TXT", false},
    {"B", "A;B;C", true},
    {"D", "A;B;C", false},
    {"K7", "[A-Z]/d", true},
    {"A;B", "A/;B", true},
    {"AAAB", "/3AB", true},
    {"AAB", "/3AB", false},
    {"AAAAB", "/?AB", true},
    {"anything", "*", true},
  };
  // A.B.TXT failing against *.TXT shows that a star does not run on past the first dot to find a
  // later one.
  for (const auto& c : kCases) {
    EXPECT_EQ(xk_WildcardMatch(c.name, c.pattern), c.match) << c.name << " against " << c.pattern;
  }
}

} // namespace
