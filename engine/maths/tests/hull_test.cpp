/*
 * Builds convex hulls from point clouds and checks the result code, the counts and the geometry.
 * Each Cloud owns the arrays that its polyhedron points into, Build turns them into a hull in
 * place, and ExpectConsistentSolid then measures the hull against the input points kept aside.
 * Small clouds with known answers cover solid, flat, segment and point results. Random clouds and
 * one very large cloud cover rounding and capacity limits. The last test uses a built cube to
 * check the edge-face table, then tests the mass helpers on their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/maths/plane.h"
#include "engine/maths/polyhedron.h"
#include "engine/maths/tests/maths_test_util.h"
#include "engine/maths/vector.h"

using namespace XK;
using XK::Test::Near;

namespace {

// A polyhedron over arrays sized with the default capacities, as the form library makes
// them, so the sanitizer build catches any write past them.
struct Cloud {
  // Members initialise in declaration order, so vertices must stay declared first: the capacities
  // and the copy in original read it after the move. The polyhedron holds raw pointers into these
  // vectors, so a copied Cloud would still point at the arrays of its source.
  explicit Cloud(std::vector<xkV3> points)
      : vertices(std::move(points)),
        edges(xk_Polyhedron_EdgeCapacity(static_cast<int>(vertices.size()))),
        planes(xk_Polyhedron_FaceCapacity(static_cast<int>(vertices.size()))),
        edgeFaces(edges.size()),
        original(vertices) {
    poly.vertexCount = static_cast<int16_t>(vertices.size());
    poly.vertices = vertices.data();
    poly.edges = edges.data();
    poly.planes = planes.data();
    poly.edgeFaces = edgeFaces.data();
  }

  int Build() { return xk_Polyhedron_BuildHull(&poly, poly.edgeFaces); }

  std::vector<xkV3> vertices;
  std::vector<xkPolyEdge> edges;
  std::vector<xkPlane> planes;
  std::vector<xkEdgeFaces> edgeFaces;
  // Copied before Build, which leaves the hull's own points at the front of vertices. The
  // containment check needs the dropped points too.
  std::vector<xkV3> original;
  xkPolyhedron poly{};
};

std::vector<xkV3> CubeCorners() {
  std::vector<xkV3> c;
  // Bits 0, 1 and 2 of i choose x, y and z, so i = 5 gives (1, 0, 1).
  for (int i = 0; i < 8; ++i) c.push_back({(i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f, (i & 4) ? 1.0f : 0.0f});
  return c;
}

// Every input point on or behind every face; every edge's end points on both its faces;
// vertices - edges + faces = 2.
void ExpectConsistentSolid(const Cloud& c, float tol) {
  const xkPolyhedron& p = c.poly;
  // A positive distance means in front of the face. A failed ASSERT returns from this function
  // only, and the calling test carries on.
  for (const xkV3& q : c.original)
    for (int f = 0; f < p.faceCount; ++f) ASSERT_LE(xk_Plane_Distance(p.planes[f], q), tol) << "face " << f;
  for (int e = 0; e < p.edgeCount; ++e) {
    const xkEdgeFaces ef = c.edgeFaces[e];
    // Both indices are checked before they are used to look up planes below.
    ASSERT_LT(ef.first, p.faceCount);
    ASSERT_LT(ef.second, p.faceCount);
    ASSERT_NE(ef.first, ef.second);
    for (uint16_t f : {ef.first, ef.second}) {
      ASSERT_NEAR(xk_Plane_Distance(p.planes[f], p.vertices[p.edges[e].a]), 0.0f, tol);
      ASSERT_NEAR(xk_Plane_Distance(p.planes[f], p.vertices[p.edges[e].b]), 0.0f, tol);
    }
  }
  // Distances are true lengths only for unit normals, and the tolerances above depend on that.
  for (int f = 0; f < p.faceCount; ++f) ASSERT_NEAR(xk_V3_Length(p.planes[f].n), 1.0f, 1e-5f);
  ASSERT_EQ(p.vertexCount - p.edgeCount + p.faceCount, 2);
}

}  // namespace

TEST(Hull, CubeHasEightCornersAndSixOutwardFaces) {
  std::vector<xkV3> points = CubeCorners();
  // Interior points and points on faces add nothing.
  points.push_back({0.5f, 0.5f, 0.5f});
  points.push_back({0.5f, 0.5f, 1.0f});
  points.push_back({0.25f, 0.0f, 0.75f});
  Cloud c(points);
  ASSERT_EQ(c.Build(), XK_HULL_SOLID);
  EXPECT_EQ(c.poly.vertexCount, 8);
  EXPECT_EQ(c.poly.edgeCount, 12);
  EXPECT_EQ(c.poly.faceCount, 6);
  // The absolute components of a unit normal sum to 1 only when it lies along an axis; (0.6, 0.8,
  // 0) would give 1.4. The centre is 0.5 behind each face, so an inward normal would show as +0.5.
  for (int f = 0; f < c.poly.faceCount; ++f) {
    const xkPlane& p = c.poly.planes[f];
    // One of the six planes, pointing away from the centre.
    EXPECT_NEAR(std::fabs(p.n.x) + std::fabs(p.n.y) + std::fabs(p.n.z), 1.0f, 1e-6f);
    EXPECT_LT(xk_Plane_Distance(p, {0.5f, 0.5f, 0.5f}), -0.49f);
  }
  for (const xkV3& corner : CubeCorners()) {
    int found = 0;
    // Zero tolerance asks for unchanged input coordinates, and a count of exactly one rules out
    // missing and doubled corners whatever their order.
    for (int v = 0; v < 8; ++v) found += Near(c.vertices[v], corner, 0) ? 1 : 0;
    EXPECT_EQ(found, 1);
  }
  ExpectConsistentSolid(c, 1e-5f);
}

TEST(Hull, FlatAndDegenerateClouds) {
  // The fifth point is the centre of the square and has to be dropped.
  Cloud square({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 0}});
  ASSERT_EQ(square.Build(), XK_HULL_FLAT);
  EXPECT_EQ(square.poly.vertexCount, 4);
  EXPECT_EQ(square.poly.edgeCount, 4);
  // A flat hull has two opposite sides plus one plane for each edge: 2 + 4 = 6 here, and 2 + 3 = 5
  // for the triangle below. Planes 0 and 1 are the sides, so the edge planes start at 2.
  EXPECT_EQ(square.poly.faceCount, 6);
  for (int f = 2; f < 6; ++f) EXPECT_NEAR(xk_Plane_Distance(square.poly.planes[f], {0.5f, 0.5f, 0}), -0.5f, 1e-6f);
  EXPECT_NEAR(square.poly.planes[0].n.z, -square.poly.planes[1].n.z, 0);

  Cloud line({{2, 2, 2}, {1, 1, 1}, {3, 3, 3}, {0, 0, 0}, {1.5f, 1.5f, 1.5f}});
  ASSERT_EQ(line.Build(), XK_HULL_SEGMENT);
  EXPECT_EQ(line.poly.vertexCount, 2);
  EXPECT_EQ(line.poly.edgeCount, 1);
  // The ends are (0, 0, 0) and (3, 3, 3), so the squared length is 9 + 9 + 9 = 27. Their order is
  // left open.
  EXPECT_EQ(xk_V3_Distance(line.vertices[0], line.vertices[1]), std::sqrt(27.0f));

  Cloud same({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
  ASSERT_EQ(same.Build(), XK_HULL_POINT);
  EXPECT_EQ(same.poly.vertexCount, 1);
  EXPECT_EQ(same.poly.edgeCount, 0);

  Cloud triangle({{0, 0, 0}, {0, 0, 1}, {0, 1, 0}});
  ASSERT_EQ(triangle.Build(), XK_HULL_FLAT);
  EXPECT_EQ(triangle.poly.faceCount, 5);
}

TEST(Hull, RandomCloudsGiveConsistentHulls) {
  std::mt19937 rng(97);
  std::uniform_real_distribution<float> d(-10.0f, 10.0f);
  std::uniform_int_distribution<int> size(4, 500);
  int solid = 0;
  for (int i = 0; i < 300; ++i) {
    std::vector<xkV3> points(size(rng));
    const int kind = i % 3;
    for (xkV3& p : points) {
      p = {d(rng), d(rng), d(rng)};
      if (kind == 1) p = {std::round(p.x), std::round(p.y), std::round(p.z)};  // on a lattice: many ties
      // With y between -10 and 10 the last term stays within 0.1 of the sloping plane, so these
      // clouds are very thin.
      if (kind == 2) p.z = 0.25f * p.x + 0.01f * std::round(p.y);             // nearly flat
    }
    SCOPED_TRACE(i);
    Cloud c(points);
    const int result = c.Build();
    ASSERT_TRUE(result == XK_HULL_SOLID || result == XK_HULL_FLAT || result == XK_HULL_FAILED) << result;
    if (result == XK_HULL_FAILED) {
      // A failed build must leave the polyhedron empty, not half filled.
      EXPECT_EQ(c.poly.vertexCount + c.poly.edgeCount + c.poly.faceCount, 0);
      continue;
    }
    if (result == XK_HULL_SOLID) {
      ++solid;
      ExpectConsistentSolid(c, 1e-3f);
    }
  }
  // Guards against a loop that passes because most clouds skipped the solid checks.
  EXPECT_GT(solid, 250);
}

TEST(Hull, LargeCloudNeverWritesPastItsArrays) {
  // Points on a sphere are all hull vertices: 11000 of them need more edges than the
  // capped capacity holds, so the build must fail cleanly.
  std::vector<xkV3> points;
  // By Euler's formula a hull of triangles on V points has 3V - 6 edges, which is 32994 for this
  // count.
  const int n = 11000;
  for (int i = 0; i < n; ++i) {
    const float z = 1.0f - 2.0f * (i + 0.5f) / n, r = std::sqrt(1.0f - z * z), a = 2.39996323f * i;
    points.push_back({100 * r * std::cos(a), 100 * r * std::sin(a), 100 * z});
  }
  Cloud c(points);
  EXPECT_EQ(c.Build(), XK_HULL_FAILED);
  EXPECT_EQ(c.poly.edgeCount, 0);
}

TEST(Hull, EdgeFaceTableAndMass) {
  Cloud cube(CubeCorners());
  ASSERT_EQ(cube.Build(), XK_HULL_SOLID);
  ASSERT_EQ(xk_Polyhedron_EdgeFaceTable(cube.poly), 0);
  for (int e = 0; e < cube.poly.edgeCount; ++e) {
    const xkEdgeFaces shared = xk_Polyhedron_SharedEdgeFaces()[e];
    const xkEdgeFaces built = cube.edgeFaces[e];
    // The two tables may name the faces of an edge in either order.
    EXPECT_TRUE((shared.first == built.first && shared.second == built.second) ||
                (shared.first == built.second && shared.second == built.first));
  }
  // This copy shares the cube's arrays, so the planes are copied too before one is moved;
  // otherwise the cube itself would change.
  xkPolyhedron broken = cube.poly;
  xkPlane planes[6];
  for (int f = 0; f < 6; ++f) planes[f] = cube.poly.planes[f];
  planes[0].d += 0.5f;
  broken.planes = planes;
  EXPECT_EQ(xk_Polyhedron_EdgeFaceTable(broken), 1);

  EXPECT_NEAR(xk_ShellMass(2, 3, 0.25f), 3.0f, 1e-6f);
  EXPECT_NEAR(xk_ShellMass(2, 3, 0), 0.06f, 1e-6f);
  EXPECT_NEAR(xk_ShellMass(2, 3, 0.5f), 6.0f, 1e-6f);
  xkV3 moments;
  // A solid box of mass 12 and side 2 has the moment 12 / 12 * (4 + 4) = 8 about each axis.
  xk_Shape_MomentsOfInertia({{-1, -1, -1}, {1, 1, 1}}, {0, 0, 0}, &moments, nullptr, 12);
  EXPECT_TRUE(Near(moments, {8, 8, 8}, 1e-5f));
  // The centre of mass off the middle lowers the moments; the offset is capped at a sixth
  // of the extent.
  xk_Shape_MomentsOfInertia({{-1, -1, -1}, {1, 1, 1}}, {5, 0, 0}, &moments, nullptr, 12);
  // The offset of 5 is capped at 2 / 6 = 1/3. It runs along x, so the x moment stays at 8 while y
  // loses 12 * (1/3)^2 = 12/9.
  EXPECT_NEAR(moments.x, 8.0f, 1e-5f);
  EXPECT_NEAR(moments.y, 8.0f - 12.0f / 9.0f, 1e-5f);
  // A half fill keeps the solid moments.
  const xkV3 half = {0.5f, 0.5f, 0.5f};
  xk_Shape_MomentsOfInertia({{-1, -1, -1}, {1, 1, 1}}, {0, 0, 0}, &moments, &half, 12);
  EXPECT_NEAR(moments.x, 8.0f * 0.5f, 1e-5f);
}
