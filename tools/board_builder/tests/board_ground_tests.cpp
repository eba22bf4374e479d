#include <gtest/gtest.h>

#include "tools/board_builder/tests/board_fixture.h"
#include "tools/board_builder/board_ground.h"

#include <cmath>

namespace BoardBuilder {
namespace {

struct Rgb {
  float r, g, b;
};

Rgb At(const GroundPicture& picture, uint32_t x, uint32_t y) {
  const uint32_t p = picture.argb[size_t(y) * picture.width + x];
  return {float(p >> 16 & 0xFF) / 255.0f, float(p >> 8 & 0xFF) / 255.0f, float(p & 0xFF) / 255.0f};
}

float Distance(const Rgb& a, const std::array<float, 3>& b) {
  return std::hypot(a.r - b[0], a.g - b[1], a.b - b[2]);
}

// The pixel under world point (x, z).
Rgb Under(const GroundPicture& picture, const GroundExtent& e, float x, float z) {
  const auto px = uint32_t((x - e.minX) / (e.maxX - e.minX) * float(picture.width));
  const auto py = uint32_t((z - e.minZ) / (e.maxZ - e.minZ) * float(picture.height));
  return At(picture, px, py);
}

TEST(BoardGround, TheShippedSourceParsesAndBrokenLinesAreNamed) {
  GroundSource ground;
  std::string error;
  ASSERT_TRUE(ParseGround(BoardBuilder::Test::ReadContent("board/ground.txt"), &ground, &error)) << error;
  EXPECT_GE(ground.grounds.size(), 2u) << "continents need tones of their own";
  const std::pair<const char*, const char*> bad[] = {
      {"ground 0.5 0.5\n", "line 1"},
      {"ground 0.5 0.5 0.5\nground 0.5 0.5 1.5\n", "line 2"},
      {"ground 0.5 0.5 0.5\nsea_deep 0.1 0.1 0.1 0.1\n", "line 2"},
      {"ground 0.5 0.5 0.5\ndepth -1\n", "line 2"},
      {"ground 0.5 0.5 0.5\ndepth nan\n", "line 2"},
      {"ground 0.5 0.5 0.5\nmountains 1\n", "unknown key"},
      {"# only a comment\ndepth 0.3\n", "no ground"},
  };
  for (const auto& [text, expected] : bad) {
    EXPECT_FALSE(ParseGround(text, &ground, &error)) << text;
    EXPECT_NE(error.find(expected), std::string::npos) << text << ": " << error;
  }
}

// Two islands of two continents in open sea: deep water far out, shallower water and the shore
// line by the coast, and under each tile a near-white wash of its own continent's tone (the tile
// multiplies its owner's colour by it, so the owner's colour must survive it).
TEST(BoardGround, DeepSeaShallowCoastAndALightWashUnderEachContinentsTiles) {
  MapSource::Map map;
  std::string error;
  std::string source = "SCENE Isles\nCONTINENT 0 CONTINENT_A\nCONTINENT 1 CONTINENT_B\n"
                       "COUNTRY a 0 COUNTRY_A\nCOUNTRY b 1 COUNTRY_B\nSEA a b\nGRID\n";
  const std::string sea(20, '.');
  source += sea + "\n" + sea + "\n";
  for (int row = 0; row < 6; ++row)
    source += "..aaaaaa....bbbbbb..\n";
  source += sea + "\n" + sea + "\nEND\n";
  ASSERT_TRUE(MapSource::Parse(source, &map, &error)) << error;
  const Layout layout = MakeLayout(map);
  GroundSource ground;
  ground.grounds = {{0.7f, 0.5f, 0.3f}, {0.3f, 0.6f, 0.3f}};
  const GroundExtent extent{-layout.Width(), layout.Width(), -1.25f * layout.Depth(), 1.25f * layout.Depth()};
  const GroundPicture picture = PaintGround(map, layout, ground, extent, 512, 256);
  ASSERT_EQ(picture.argb.size(), 512u * 256u);

  EXPECT_LT(Distance(At(picture, 2, 2), ground.seaDeep), 0.1f) << "the open sea is deep";
  // Coming in from the open sea towards a's island, the water turns shallow before the land.
  const float middleZ = layout.Z(5.0f);
  const auto row = uint32_t((middleZ - extent.minZ) / (extent.maxZ - extent.minZ) * float(picture.height));
  uint32_t x = 0;
  while (x < picture.width / 2 && Distance(At(picture, x, row), ground.seaDeep) < 0.1f)
    ++x;
  ASSERT_LT(x, picture.width / 2) << "no coast";
  const Rgb shallow = At(picture, x, row);
  EXPECT_GT(shallow.b, shallow.r) << "the first change from the deep sea is land, not shallow water";

  const Rgb underA = Under(picture, extent, layout.X(5.0f), middleZ);
  const Rgb underB = Under(picture, extent, layout.X(15.0f), middleZ);
  for (const Rgb& wash : {underA, underB})
    EXPECT_GT(std::min({wash.r, wash.g, wash.b}), 0.6f) << "a tile would lose its owner's colour";
  EXPECT_GT(underA.r - underA.g, underB.r - underB.g) << "each continent shows its own tone";
}

// The picture of a wrapping map repeats across its width, so the map's copies meet without a
// seam: painted from half a width further east, it is the same picture turned by half its columns.
TEST(BoardGround, AWrappingMapsPictureRepeatsAcrossItsWidth) {
  const MapSource::Map map = BoardBuilder::Test::ShippedMap("world.txt");
  const Layout layout = MakeLayout(map);
  ASSERT_TRUE(layout.wraps);
  GroundSource ground;
  std::string error;
  ASSERT_TRUE(ParseGround(BoardBuilder::Test::ReadContent("board/ground.txt"), &ground, &error)) << error;
  const float w = layout.Width(), d = layout.Depth();
  const GroundPicture picture = PaintGround(map, layout, ground, {-0.5f * w, 0.5f * w, -1.25f * d, 1.25f * d}, 256, 128);
  const GroundPicture turned = PaintGround(map, layout, ground, {0, w, -1.25f * d, 1.25f * d}, 256, 128);
  float worst = 0;
  for (uint32_t y = 0; y < picture.height; ++y)
    for (uint32_t x = 0; x < picture.width; ++x) {
      const Rgb p = At(picture, (x + picture.width / 2) % picture.width, y), q = At(turned, x, y);
      worst = std::max(worst, std::hypot(p.r - q.r, p.g - q.g, p.b - q.b));
    }
  EXPECT_LT(worst, 0.03f) << "the picture does not repeat: a seam where the map's copies meet";
}

} // namespace
} // namespace BoardBuilder
