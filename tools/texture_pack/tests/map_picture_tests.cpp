// A board's loading picture drawn from its map source.
#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"
#include "tools/texture_pack/texture_write.h"

namespace XK::TexturePack::Test {
namespace {

// Two continents of one country each, with sea between them: six cells across, two down.
constexpr const char* kSource =
    "SCENE Pair\nCONTINENT 0 C_A\nCONTINENT 1 C_B\nCOUNTRY a 0 N_A\nCOUNTRY b 1 N_B\nSEA a b\n"
    "GRID\naa..bb\naa..bb\nEND\n";

uint32_t At(const Picture& picture, uint32_t x, uint32_t y) { return picture.argb[size_t(y) * picture.width + x]; }

// Scaled four times (24 x 8): a country's inner pixels take its continent's colour, its edge
// pixels a darker rim, and the sea keeps what the picture held.
TEST(MapPicture, CountriesInContinentColoursOverTheSea) {
  XK::Test::TempDir dir;
  dir.Write("pair.txt", kSource);
  Picture picture;
  picture.width = 24;
  picture.height = 8;
  picture.argb.assign(24 * 8, 0xFF102030u);
  std::string error;
  ASSERT_TRUE(DrawMapSource((dir.Path() / "pair.txt").string(), &picture, &error)) << error;
  const uint32_t a = At(picture, 3, 3), b = At(picture, 20, 3);
  EXPECT_EQ(a, 0xFFA08040u) << "the first continent's colour";
  EXPECT_NE(a, b) << "the two continents look alike";
  EXPECT_EQ(At(picture, 11, 3), 0xFF102030u) << "the sea was painted over";
  const uint32_t rim = At(picture, 0, 0);
  EXPECT_LT(rim & 0xFF, a & 0xFF);
  EXPECT_LT(rim >> 16 & 0xFF, a >> 16 & 0xFF) << "the edge is not darker";
}

// A description that draws a map needs a picture first and a source that parses.
TEST(MapPicture, BadDescriptionsAreRefusedWithTheLine) {
  XK::Test::TempDir dir;
  dir.Write("pair.txt", kSource);
  dir.Write("broken.txt", "SCENE Pair\nGRID\nzz\nEND\n");
  struct Case {
    const char* description;
    const char* message;
  } const cases[] = {
      {"map pair.txt\n", "no picture to draw on"},
      {"size 8 4\nmap missing.txt\n", "cannot be read"},
      {"size 8 4\nmap broken.txt\n", "broken.txt"},
      {"size 8 4\nmap\n", "map FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    dir.Write("d.txt", c.description);
    std::string error;
    EXPECT_EQ(PackDescription((dir.Path() / "d.txt").string(), dir.Path().string(), &error), 1);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace XK::TexturePack::Test
