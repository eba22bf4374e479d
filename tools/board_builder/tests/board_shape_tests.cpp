// The board's shapes on the shipped maps: tiles cover their cells, never overlap, are closed
// surfaces, and the label points lie inside their countries.
#include <gtest/gtest.h>

#include "tools/board_builder/board_scene.h"
#include "tools/board_builder/board_shape.h"
#include "tools/board_builder/board_warp.h"
#include "tools/board_builder/tests/board_fixture.h"

#include <cmath>
#include <map>
#include <tuple>

namespace BoardBuilder::Test {
namespace {

// The country's tile and rim with its walls, as one mesh.
Mesh CountryMesh(const MapSource::Map& map, const Layout& layout, char cell) {
  Mesh tile, rim;
  CountryShape(map, layout, cell, &tile, &rim);
  const int shift = int(tile.vertices.size());
  tile.vertices.insert(tile.vertices.end(), rim.vertices.begin(), rim.vertices.end());
  for (Mesh::Face f : rim.faces) {
    for (int& k : f.index) k += shift;
    tile.faces.push_back(f);
  }
  return tile;
}

float Side(const xkV3& a, const xkV3& b, float x, float z) { return (b.x - a.x) * (z - a.z) - (b.z - a.z) * (x - a.x); }

// Whether a face seen from above covers (x, z); faces standing on edge (walls) cover nothing.
bool Covers(const Mesh& mesh, const Mesh::Face& f, float x, float z) {
  const xkV3 &a = mesh.vertices[size_t(f.index[0])], &b = mesh.vertices[size_t(f.index[1])],
             &c = mesh.vertices[size_t(f.index[2])];
  const float s0 = Side(a, b, x, z), s1 = Side(b, c, x, z), s2 = Side(c, a, x, z);
  const float area = Side(a, b, c.x, c.z);
  if (std::fabs(area) < 1e-9f) return false;
  return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

// The grid point the warp takes to (u, v): the warp stretches by less than a half, so taking
// away its offset again and again converges.
std::pair<float, float> Shown(const Layout& layout, float u, float v) {
  float x = u, y = v;
  for (int step = 0; step < 40; ++step) {
    const auto [wu, wv] = WarpPoint(layout, x, y);
    x -= wu - u;
    y -= wv - v;
  }
  return {x, y};
}

TEST(BoardShape, TilesCoverTheirCellsNeverOverlapAndAreClosed) {
  for (const char* source : kShippedMaps) {
    SCOPED_TRACE(source);
    const MapSource::Map map = ShippedMap(source);
    const Layout layout = MakeLayout(map);
    // Sample points a quarter cell apart (offset so that none lies on a lattice line), and how
    // many tiles cover each.
    std::map<std::pair<int, int>, int> covered;
    for (const MapSource::Country& country : map.countries) {
      SCOPED_TRACE(country.nameId);
      const Mesh mesh = CountryMesh(map, layout, country.cell);
      std::map<std::pair<int, int>, bool> mine;
      for (const Mesh::Face& f : mesh.faces) {
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (int k : f.index) {
          const xkV3& v = mesh.vertices[size_t(k)];
          lo[0] = std::min(lo[0], v.x), hi[0] = std::max(hi[0], v.x);
          lo[1] = std::min(lo[1], v.z), hi[1] = std::max(hi[1], v.z);
        }
        const float step = layout.cell / 4;
        for (int i = int(std::floor(lo[0] / step)); i <= int(std::ceil(hi[0] / step)); ++i)
          for (int j = int(std::floor(lo[1] / step)); j <= int(std::ceil(hi[1] / step)); ++j)
            if (Covers(mesh, f, (float(i) + 0.37f) * step, (float(j) + 0.41f) * step)) mine[{i, j}] = true;
      }
      for (const auto& [point, yes] : mine) ++covered[point];
      // Every cell centre of the country, where the warp shows it, lies on its tile.
      for (int r = 0; r < layout.rows; ++r)
        for (int c = 0; c < layout.columns; ++c) {
          if (CellAt(map, layout, r, c) != country.cell) continue;
          const auto [u, v] = Shown(layout, float(c) + 0.5f, float(r) + 0.5f);
          const float x = layout.X(u), z = layout.Z(v);
          bool hit = false;
          for (const Mesh::Face& f : mesh.faces) hit = hit || Covers(mesh, f, x, z);
          EXPECT_TRUE(hit) << "cell " << r << "," << c << " is not covered";
        }
      // Closed: every edge is shared by two faces, except the walls' bottom edges.
      std::map<std::tuple<long, long, long, long, long, long>, int> edges;
      // Welded by position to a millionth of a unit: the warped fields put a level's crossing
      // anywhere on a lattice edge, some within a ten-thousandth of a lattice point.
      const auto key = [](const xkV3& v) { return std::tuple{std::lround(v.x * 1e6), std::lround(v.y * 1e6), std::lround(v.z * 1e6)}; };
      for (const Mesh::Face& f : mesh.faces)
        for (int k = 0; k < 3; ++k) {
          auto a = key(mesh.vertices[size_t(f.index[k])]), b = key(mesh.vertices[size_t(f.index[(k + 1) % 3])]);
          if (b < a) std::swap(a, b);
          ++edges[std::tuple_cat(a, b)];
        }
      int open = 0;
      for (const auto& [edge, uses] : edges) {
        const bool bottom = std::get<1>(edge) == std::lround(kWallBottom * 1e6) && std::get<4>(edge) == std::lround(kWallBottom * 1e6);
        if (uses != 2 && !bottom) ++open;
      }
      EXPECT_EQ(open, 0) << "edges not shared by two faces";
    }
    int overlaps = 0;
    for (const auto& [point, count] : covered) overlaps += count > 1;
    EXPECT_EQ(overlaps, 0);
  }
}

// A board's frame cost follows its triangles: a tile's flat top is as many faces as its outline
// needs, not two for every lattice square of its area, and the coarse faces still close the
// tile (the closure check above runs on every shipped map).
TEST(BoardShape, FlatTopsTakeFacesByTheirOutlineNotTheirArea) {
  MapSource::Map map;
  std::string error;
  std::string source = "SCENE Square\nCONTINENT 0 CONTINENT_A\nCOUNTRY a 0 COUNTRY_A\nGRID\n";
  const std::string sea(14, '.');
  source += sea + "\n" + sea + "\n";
  for (int row = 0; row < 10; ++row)
    source += "..aaaaaaaaaa..\n";
  source += sea + "\n" + sea + "\nEND\n";
  ASSERT_TRUE(MapSource::Parse(source, &map, &error)) << error;
  const Layout layout = MakeLayout(map);
  Mesh tile, rim;
  CountryShape(map, layout, 'a', &tile, &rim);
  // Ten cells a side are 40 x 40 lattice squares: over 3,200 triangles drawn square by square;
  // the band along the outline stays fine, the middle takes a few dozen.
  EXPECT_LT(tile.faces.size(), 1600u);
  float area = 0;
  for (const Mesh::Face& f : tile.faces) {
    const xkV3 &a = tile.vertices[size_t(f.index[0])], &b = tile.vertices[size_t(f.index[1])],
               &c = tile.vertices[size_t(f.index[2])];
    EXPECT_FLOAT_EQ(a.y, kTileY);
    area += 0.5f * std::fabs(Side(a, b, c.x, c.z));
  }
  // The top still spans the square less its rounded rim: most of the ten cells a side.
  EXPECT_GT(area, 0.8f * 100.0f * layout.cell * layout.cell);
  EXPECT_LT(area, 100.0f * layout.cell * layout.cell);
}

TEST(BoardShape, FieldsOfAllCountriesAddUpToAtMostOneAndWrapAcrossTheSeam) {
  const MapSource::Map map = ShippedMap("world.txt");
  const Layout layout = MakeLayout(map);
  ASSERT_TRUE(layout.wraps);
  for (float u = -1.0f; u < float(layout.columns) + 1; u += 0.37f)
    for (float v = -1.0f; v < float(layout.rows) + 1; v += 0.41f) {
      float sum = 0;
      for (const MapSource::Country& country : map.countries)
        sum += Membership(map, layout, [&](char c) { return c == country.cell; }, u, v);
      ASSERT_LE(sum, 1.0001f) << u << "," << v;
    }
  const CellTest land = [](char c) { return c != '.'; };
  for (float v = 0.25f; v < float(layout.rows); v += 0.5f)
    EXPECT_NEAR(Membership(map, layout, land, 0.0f, v), Membership(map, layout, land, float(layout.columns), v), 1e-5f);
}

TEST(BoardShape, PlacesLieDeepInsideTheirCountry) {
  for (const char* source : kShippedMaps) {
    SCOPED_TRACE(source);
    const MapSource::Map map = ShippedMap(source);
    const Layout layout = MakeLayout(map);
    for (const MapSource::Country& country : map.countries) {
      const auto places = PlacesInside(map, layout, country.cell, 4);
      ASSERT_EQ(places.size(), 4u);
      // The feature models stand on the later places: none may share the troops' place.
      for (size_t k = 1; k < places.size(); ++k)
        EXPECT_GE(std::hypot(places[k].first - places[0].first, places[k].second - places[0].second), 0.5f)
            << country.nameId << " place " << k;
      for (const auto& [u, v] : places) {
        // A place on a cell corner lies in the four cells around it; all must be the country's.
        for (float du : {-0.25f, 0.25f})
          for (float dv : {-0.25f, 0.25f})
            EXPECT_EQ(CellAt(map, layout, int(std::floor(v + dv)), int(std::floor(u + du))), country.cell)
                << country.nameId << " at " << u << "," << v;
      }
    }
  }
}

} // namespace
} // namespace BoardBuilder::Test
