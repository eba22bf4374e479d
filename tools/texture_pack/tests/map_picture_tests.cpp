// A board's loading picture drawn from its map source.
#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/temp_dir.h"
#include "tools/map_builder/map_source.h"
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

// A continent's picture holds its countries alone, the box round its cells fitted to the picture
// and centred; the description writes one a continent, named by the continent.
TEST(MapPicture, EachContinentIsDrawnAloneUnderItsName) {
  XK::Test::TempDir dir;
  dir.Write("pair.txt", kSource);
  MapSource::Map map;
  std::string error;
  ASSERT_TRUE(ReadMapSource((dir.Path() / "pair.txt").string(), &map, &error)) << error;
  Picture clear;
  clear.width = 16;
  clear.height = 8;
  clear.argb.assign(16 * 8, 0u);
  for (int continent : {0, 1}) {
    SCOPED_TRACE(continent);
    Picture alone = clear;
    ASSERT_TRUE(DrawMap(map, continent, &alone, &error)) << error;
    // Two cells square, four pixels a cell, from x 4 to 11.
    EXPECT_EQ(At(alone, 8, 4) >> 24, 0xFFu);
    EXPECT_EQ(At(alone, 8, 4) == 0xFFA08040u, continent == 0) << "the first continent's colour";
    EXPECT_EQ(At(alone, 2, 4), 0u);
    EXPECT_EQ(At(alone, 13, 4), 0u) << "the other continent was drawn too";
  }
  EXPECT_FALSE(DrawMap(map, 2, &clear, &error));
  dir.Write("d.txt", "size 16 8\nfill 00000000\ncontinents pair.txt A4R4G4B4\n");
  ASSERT_EQ(PackDescription((dir.Path() / "d.txt").string(), (dir.Path() / "out").string(), &error), 0) << error;
  for (const char* name : {"C_A.tdx", "C_B.tdx"})
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "out" / name)) << name;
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
      {"size 8 4\ncontinents pair.txt\n", "continents FILE FORMAT"},
      {"size 8 4\ncontinents missing.txt A8R8G8B8\n", "cannot be read"},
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
