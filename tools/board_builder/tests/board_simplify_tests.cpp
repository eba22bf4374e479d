// Thinning cut surfaces: flat runs lose their inner vertices but keep their outline, curved ones
// move no further than the tolerance, and meshes that meet along an edge (a tile and its rim)
// or at a crease keep meeting there.
#include <gtest/gtest.h>

#include "tools/board_builder/board_simplify.h"

#include <cmath>
#include <functional>
#include <set>
#include <tuple>

namespace BoardBuilder::Test {
namespace {

constexpr float kTolerance = 0.002f;

// A lattice of n x n squares, `step` apart from (x0, z0), at the heights `y` gives; each square
// two triangles facing up.
Mesh Lattice(int n, float step, float x0, float z0, const std::function<float(float, float)>& y, uint16_t group = 1) {
  Mesh mesh;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float x = x0 + float(i) * step, z = z0 + float(j) * step;
      mesh.vertices.push_back({x, y(x, z), z});
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      mesh.faces.push_back({{a, c, b}, group});
      mesh.faces.push_back({{a, d, c}, group});
    }
  return mesh;
}

float Flat(float, float) { return 0.0f; }

float Area(const Mesh& mesh) {
  float area = 0;
  for (const Mesh::Face& f : mesh.faces)
    area += 0.5f * std::sqrt(Dot(Cross(Sub(mesh.vertices[size_t(f.index[1])], mesh.vertices[size_t(f.index[0])]),
                                       Sub(mesh.vertices[size_t(f.index[2])], mesh.vertices[size_t(f.index[0])])),
                                 Cross(Sub(mesh.vertices[size_t(f.index[1])], mesh.vertices[size_t(f.index[0])]),
                                       Sub(mesh.vertices[size_t(f.index[2])], mesh.vertices[size_t(f.index[0])]))));
  return area;
}

// The height of the mesh's surface above (x, z), from the face seen from above that covers it.
bool HeightAt(const Mesh& mesh, float x, float z, float* y) {
  for (const Mesh::Face& f : mesh.faces) {
    const xkV3 &a = mesh.vertices[size_t(f.index[0])], &b = mesh.vertices[size_t(f.index[1])],
               &c = mesh.vertices[size_t(f.index[2])];
    const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
    if (std::fabs(d) < 1e-12f) continue;
    const float l1 = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
    const float l2 = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
    const float l3 = 1 - l1 - l2;
    if (l1 < -1e-5f || l2 < -1e-5f || l3 < -1e-5f) continue;
    *y = l1 * a.y + l2 * b.y + l3 * c.y;
    return true;
  }
  return false;
}

using Point = std::tuple<float, float, float>;
std::set<Point> Points(const Mesh& mesh) {
  std::set<Point> points;
  for (const xkV3& v : mesh.vertices) points.insert({v.x, v.y, v.z});
  return points;
}

TEST(BoardSimplify, FlatRunsKeepTheirOutlineAndAreaWithAFractionOfTheFaces) {
  Mesh mesh = Lattice(30, 0.05f, 0, 0, Flat);
  const std::set<Point> before = Points(mesh);
  Simplify({&mesh}, kTolerance);
  EXPECT_LT(mesh.faces.size(), 1800u / 10);
  EXPECT_NEAR(Area(mesh), 1.5f * 1.5f, 1e-4f);
  // Nothing moved off the lattice, the corners stayed, and no face turned over.
  for (const Point& p : Points(mesh)) EXPECT_TRUE(before.count(p));
  for (const Point& corner : {Point{0, 0, 0}, Point{1.5f, 0, 0}, Point{0, 0, 1.5f}, Point{1.5f, 0, 1.5f}})
    EXPECT_TRUE(Points(mesh).count(corner));
  for (const Mesh::Face& f : mesh.faces)
    EXPECT_GT(Cross(Sub(mesh.vertices[size_t(f.index[1])], mesh.vertices[size_t(f.index[0])]),
                    Sub(mesh.vertices[size_t(f.index[2])], mesh.vertices[size_t(f.index[0])])).y, 0.0f);
}

TEST(BoardSimplify, CurvedSurfacesMoveNoFurtherThanTheTolerance) {
  // Gentle waves (thinned a good deal) and a steep bump (barely).
  const std::function<float(float, float)> shapes[] = {
      [](float x, float z) { return 0.01f * std::sin(2.0f * x) * std::cos(3.0f * z); },
      [](float x, float z) { return 0.05f * std::exp(-20.0f * ((x - 0.75f) * (x - 0.75f) + (z - 0.75f) * (z - 0.75f))); },
  };
  for (const auto& shape : shapes) {
    const Mesh original = Lattice(30, 0.05f, 0, 0, shape);
    Mesh mesh = original;
    Simplify({&mesh}, kTolerance);
    EXPECT_LT(mesh.faces.size(), original.faces.size());
    EXPECT_NEAR(Area(mesh), Area(original), 0.01f);
    for (const xkV3& v : original.vertices) {
      float y = 0;
      ASSERT_TRUE(HeightAt(mesh, v.x, v.z, &y)) << v.x << "," << v.z << " is no longer covered";
      EXPECT_LE(std::fabs(y - v.y), kTolerance + 1e-5f) << v.x << "," << v.z;
    }
  }
}

TEST(BoardSimplify, MeshesMeetWhereTheyMetAndCreasesStay) {
  // Two flat meshes side by side sharing the line x = 1; and a third, 2 x 2, folded up along z = 1.
  Mesh left = Lattice(20, 0.05f, 0, 0, Flat), right = Lattice(20, 0.05f, 1, 0, Flat);
  Mesh fold = Lattice(40, 0.05f, 0, 0, [](float, float z) { return z < 1.0f ? 0.0f : 0.5f * (z - 1.0f); });
  Simplify({&left, &right}, kTolerance);
  Simplify({&fold}, kTolerance);
  std::set<float> leftSeam, rightSeam;
  for (const xkV3& v : left.vertices)
    if (v.x == 1.0f) leftSeam.insert(v.z);
  for (const xkV3& v : right.vertices)
    if (v.x == 1.0f) rightSeam.insert(v.z);
  EXPECT_EQ(leftSeam, rightSeam) << "the two meshes no longer meet point for point";
  EXPECT_GE(leftSeam.size(), 2u);
  // Every face of the fold lies wholly on one side of it.
  for (const Mesh::Face& f : fold.faces) {
    bool below = false, above = false;
    for (const int k : f.index) {
      below |= fold.vertices[size_t(k)].z < 1.0f - 1e-6f;
      above |= fold.vertices[size_t(k)].z > 1.0f + 1e-6f;
    }
    EXPECT_FALSE(below && above) << "a face spans the crease";
  }
  EXPECT_NEAR(Area(fold), 2.0f + 2.0f * std::sqrt(1.25f), 1e-3f);
}

} // namespace
} // namespace BoardBuilder::Test
