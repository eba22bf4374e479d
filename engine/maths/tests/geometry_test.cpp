/*
 * Checks the box, plane, segment, triangle, sphere, capsule and cone queries against answers
 * worked out by hand, many of them placed on or just beside a boundary so that touching is seen to
 * count as meeting. Tables of named cases feed one loop, with SCOPED_TRACE putting the case name
 * into a failure. In the cast tables the outputs start from values no case expects, which makes an
 * unwritten result show. For boxes under random transforms, two routes to the same answer are
 * compared instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/maths/box.h"
#include "engine/maths/matrix.h"
#include "engine/maths/plane.h"
#include "engine/maths/queries.h"
#include "engine/maths/tests/maths_test_util.h"
#include "engine/maths/vector.h"

using namespace XK;
using XK::Test::Near;

namespace {

const xkBox kUnit = {{0, 0, 0}, {1, 1, 1}};

}  // namespace

TEST(Box, SegmentCastFaceCodes) {
  struct Case {
    const char* name;
    xkV3 start, delta;
    // 1 lets the line run on past start + delta, with t still counted in lengths of delta: from x
    // = -3 with delta 2 the face at 0 is met at t = 1.5.
    uint8_t unbounded;
    int code;
    float t;
    // For a start inside, the expected normal is the reversed unit direction, (0, 3, 4) / 5 giving
    // (0, -0.6, -0.8), and zero without motion. The corner entry reaches x and y together at t =
    // 0.5 and must report the x face.
    xkV3 point, normal;
  } const cases[] = {
      {"-X face", {-1, 0.5f, 0.5f}, {2, 0, 0}, 0, XK_BOX_FACE_MIN_X, 0.5f, {0, 0.5f, 0.5f}, {-1, 0, 0}},
      {"+X face", {2, 0.5f, 0.5f}, {-2, 0, 0}, 0, XK_BOX_FACE_MAX_X, 0.5f, {1, 0.5f, 0.5f}, {1, 0, 0}},
      {"+Y face", {0.5f, 3, 0.5f}, {0, -4, 0}, 0, XK_BOX_FACE_MAX_Y, 0.5f, {0.5f, 1, 0.5f}, {0, 1, 0}},
      {"-Z face", {0.25f, 0.75f, -1}, {0, 0, 2}, 0, XK_BOX_FACE_MIN_Z, 0.5f, {0.25f, 0.75f, 0}, {0, 0, -1}},
      {"inside", {0.5f, 0.5f, 0.5f}, {0, 3, 4}, 0, XK_BOX_START_INSIDE, 0, {0.5f, 0.5f, 0.5f}, {0, -0.6f, -0.8f}},
      {"inside, no motion", {0.5f, 0.5f, 0.5f}, {0, 0, 0}, 0, XK_BOX_START_INSIDE, 0, {0.5f, 0.5f, 0.5f}, {0, 0, 0}},
      {"too short", {-3, 0.5f, 0.5f}, {2, 0, 0}, 0, XK_BOX_MISS, 0, {}, {}},
      {"ray reaches", {-3, 0.5f, 0.5f}, {2, 0, 0}, 1, XK_BOX_FACE_MIN_X, 1.5f, {0, 0.5f, 0.5f}, {-1, 0, 0}},
      {"moving away", {2, 0.5f, 0.5f}, {1, 0, 0}, 1, XK_BOX_MISS, 0, {}, {}},
      {"passes beside", {-1, 2, 0.5f}, {3, 0, 0}, 0, XK_BOX_MISS, 0, {}, {}},
      {"edge touch", {-1, 1, 0.5f}, {2, 0, 0}, 0, XK_BOX_FACE_MIN_X, 0.5f, {0, 1, 0.5f}, {-1, 0, 0}},
      {"corner entry, tie to later axis", {-1, -1, 0.5f}, {2, 2, 0}, 0, XK_BOX_FACE_MIN_X, 0.5f, {0, 0, 0.5f},
       {-1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float t = -9;
    xkV3 point = {9, 9, 9}, normal = {9, 9, 9};
    const int code = xk_Box_IntersectSegment(kUnit, {c.start, c.delta, c.unbounded}, &t, &point, &normal);
    EXPECT_EQ(code, c.code);
    if (code == XK_BOX_MISS) {
      EXPECT_EQ(t, -9.0f);  // outputs untouched on a miss
      continue;
    }
    EXPECT_NEAR(t, c.t, 1e-6f);
    EXPECT_TRUE(Near(point, c.point, 1e-6f));
    EXPECT_TRUE(Near(normal, c.normal, 1e-6f));
  }
  // These two take end points, not a start and a delta: the first ends exactly on the face, the
  // second 0.01 short of it.
  EXPECT_TRUE(xk_Box_SegmentHits(kUnit, {-1, 0.5f, 0.5f}, {0, 0.5f, 0.5f}));
  EXPECT_FALSE(xk_Box_SegmentHits(kUnit, {-1, 0.5f, 0.5f}, {-0.01f, 0.5f, 0.5f}));
}

TEST(Box, OverlapsAndTransforms) {
  EXPECT_TRUE(xk_Box_Overlaps(kUnit, {{1, 0, 0}, {2, 1, 1}}));
  EXPECT_FALSE(xk_Box_Overlaps(kUnit, {{1.001f, 0, 0}, {2, 1, 1}}));
  const xkBox half = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  xkM34 m;
  xk_M34_SetRotationZ(&m, 45);
  // Turned by 45 degrees, the cube reaches sqrt(0.5) = 0.7071 along x and the fixed one 0.5, so
  // they part at 1.2071: 1.2 overlaps and 1.25 does not.
  xk_M34_Translate(&m, 1.2f, 0, 0);
  EXPECT_TRUE(xk_Box_OverlapsTransformed(m, half, half));
  xk_M34_SetRotationZ(&m, 45);
  xk_M34_Translate(&m, 1.25f, 0, 0);
  EXPECT_FALSE(xk_Box_OverlapsTransformed(m, half, half));
  // Diagonally apart: the carried bounds overlap, only the turned box's own edge axis
  // separates them.
  xkM34 diagonal;
  xk_M34_SetRotationZ(&diagonal, 45);
  // On x and y the offset 0.95 is below 1.2071, so the bounds meet. Along the diagonal the centres
  // are 1.3435 apart while the cubes reach 0.5 + 0.7071, which leaves a gap.
  xk_M34_Translate(&diagonal, 0.95f, 0.95f, 0);
  xkBox carried;
  xk_Box_Transform(&carried, half, diagonal);
  EXPECT_TRUE(xk_Box_Overlaps(carried, half));
  EXPECT_FALSE(xk_Box_OverlapsTransformed(diagonal, half, half));

  // The fixed seed makes a failing iteration repeatable; its index is printed by the assertion
  // that streams i.
  std::mt19937 rng(61);
  std::uniform_real_distribution<float> d(-1.5f, 1.5f), angle(-180, 180);
  for (int i = 0; i < 2000; ++i) {
    xkM34 r;
    xk_M34_SetAxisRotation(&r, {d(rng), d(rng), d(rng) + 0.01f}, angle(rng));
    xk_M34_Translate(&r, d(rng), d(rng), d(rng));
    // Carried bounds hold every carried corner, touching at least one on each side.
    xkBox bounds;
    xk_Box_Transform(&bounds, half, r);
    for (int k = 0; k < 8; ++k) {
      xkV3 corner = {(k & 1) ? 0.5f : -0.5f, (k & 2) ? 0.5f : -0.5f, (k & 4) ? 0.5f : -0.5f};
      xk_M34_TransformPointInPlace(&corner, r);
      ASSERT_TRUE(xk_Box_ContainsPoint(corner, {{bounds.min.x - 1e-5f, bounds.min.y - 1e-5f, bounds.min.z - 1e-5f},
                                                {bounds.max.x + 1e-5f, bounds.max.y + 1e-5f, bounds.max.z + 1e-5f}}));
    }
    // The separating-axis answer agrees with the answer in the other box's frame.
    xkM34 inverse;
    xk_M34_InvertOrthonormal(&inverse, r);
    ASSERT_EQ(xk_Box_OverlapsTransformed(r, half, half), xk_Box_OverlapsTransformed(inverse, half, half)) << i;
    // A null matrix leaves its box where it is. Moving either cube by r gives the same answer
    // because overlap is symmetric and the cubes are equal.
    ASSERT_EQ(xk_Box_OverlapsUnderMatrices(half, &r, half, nullptr), xk_Box_OverlapsTransformed(r, half, half));
    ASSERT_EQ(xk_Box_OverlapsUnderMatrices(half, nullptr, half, &r), xk_Box_OverlapsTransformed(r, half, half));
    // Carrying both boxes by one more matrix changes nothing.
    xkM34 extra, both;
    xk_M34_SetRotationY(&extra, 30);
    xk_M34_Translate(&extra, 5, 0, 0);
    // The product applies r first and extra second, so relative to the box under extra the other
    // is still displaced by r.
    xk_M34_Mul(&both, r, extra);
    ASSERT_EQ(xk_Box_OverlapsUnderMatrices(half, &both, half, &extra), xk_Box_OverlapsTransformed(r, half, half));
  }
}

TEST(Box, PlanesSpheresAndCones) {
  EXPECT_TRUE(xk_Box_CrossesPlane(kUnit, {{1, 0, 0}, 1}));
  EXPECT_FALSE(xk_Box_CrossesPlane(kUnit, {{1, 0, 0}, 1.5f}));
  // With the normal along -y, behind means y above 1; the box reaches that plane and no further,
  // which is enough. For d = -2 the plane is at y = 2, out of reach.
  EXPECT_TRUE(xk_Box_ReachesBehindPlane({{0, -1, 0}, -1}, kUnit));
  EXPECT_FALSE(xk_Box_ReachesBehindPlane({{0, -1, 0}, -2}, kUnit));
  EXPECT_TRUE(xk_Box_IntersectsSphere(kUnit, {2, 0.5f, 0.5f}, 1));
  // The nearest point is on the edge x = y = 1, sqrt(2) = 1.414 away, although the gaps along x
  // and y are 1 and within the radius.
  EXPECT_FALSE(xk_Box_IntersectsSphere(kUnit, {2, 2, 0.5f}, 1.4f));

  // A narrow cone whose axis passes through a face without reaching a corner.
  const float cos5 = std::cos(5 * kDegToRad);
  EXPECT_TRUE(xk_Box_IntersectsCone(kUnit, {0.5f, 0.5f, -3}, {0, 0, 1}, 10, cos5));
  EXPECT_FALSE(xk_Box_IntersectsCone(kUnit, {0.5f, 0.5f, -3}, {0, 0, -1}, 10, cos5));
  EXPECT_FALSE(xk_Box_IntersectsCone(kUnit, {0.5f, 0.5f, -3}, {0, 0, 1}, 2, cos5));
  // A wide cone from the side crossing an edge of the box.
  EXPECT_TRUE(xk_Box_IntersectsCone(kUnit, {-1, 0.5f, 0.5f}, {0.9805807f, 0.1961161f, 0}, 5, std::cos(12 * kDegToRad)));

  xkBox box;
  xk_Box_FromCorners(3, -1, 2, 1, 4, 2, &box);
  EXPECT_TRUE(Near(box.min, {1, -1, 2}, 0) && Near(box.max, {3, 4, 2}, 0));
  box = {{5, 0, 1}, {2, 1, 0}};
  xk_Box_Repair(&box);
  EXPECT_TRUE(Near(box.min, {2, 0, 0}, 0) && Near(box.max, {5, 1, 1}, 0));
}

TEST(Plane, ConstructionAndIntersections) {
  xkPlane p;
  // Collinear points span no plane; the expected normal is then the fixed fallback (1, 0, 0).
  xk_Plane_FromPoints(&p, {0, 0, 0}, {1, 1, 1}, {2, 2, 2});
  EXPECT_TRUE(Near(p.n, {1, 0, 0}, 0));
  // The order of the points decides the side: (b - a) x (c - a) = (0, 0, 1) x (1, 0, 0) = (0, 1,
  // 0).
  xk_Plane_FromPoints(&p, {0, 2, 0}, {0, 2, 1}, {1, 2, 0});
  EXPECT_TRUE(Near(p.n, {0, 1, 0}, 1e-7f));
  EXPECT_NEAR(p.d, 2.0f, 1e-6f);

  xkV3 point;
  EXPECT_NEAR(xk_Plane_ProjectPoint(p, &point, {3, 5, -1}), 3.0f, 1e-6f);
  EXPECT_TRUE(Near(point, {3, 2, -1}, 1e-6f));
  EXPECT_FALSE(xk_Plane_IntersectDirection(p, {0, 0, 0}, {1, 0, 0}, &point));
  ASSERT_TRUE(xk_Plane_IntersectDirection(p, {1, 0, 1}, {0, 4, 0}, &point));
  EXPECT_TRUE(Near(point, {1, 2, 1}, 1e-6f));

  const xkPlane x1 = {{1, 0, 0}, 1}, y2 = {{0, 1, 0}, 2}, z3 = {{0, 0, 1}, 3};
  xkV3 dir;
  ASSERT_TRUE(xk_Plane_IntersectLine(&point, &dir, x1, y2));
  EXPECT_NEAR(xk_Plane_Distance(x1, point), 0.0f, 1e-6f);
  EXPECT_NEAR(xk_Plane_Distance(y2, point), 0.0f, 1e-6f);
  // The line may run either way along z, and point may be anywhere on it, so the sign and the
  // exact position are left open.
  EXPECT_NEAR(std::fabs(dir.z), 1.0f, 1e-6f);
  EXPECT_FALSE(xk_Plane_IntersectLine(&point, &dir, x1, {{-1, 0, 0}, 4}));
  ASSERT_TRUE(xk_Plane_Intersect3(&point, x1, y2, z3));
  EXPECT_TRUE(Near(point, {1, 2, 3}, 1e-5f));
  EXPECT_FALSE(xk_Plane_Intersect3(&point, x1, y2, {{0, 1, 0}, 5}));

  // The half-spaces are the sides behind the planes: x <= 1 and x >= 0.5 share a slab, x <= 1 and
  // x >= 2 share nothing.
  EXPECT_TRUE(xk_Plane_HalfSpacesMeet(x1, {{-1, 0, 0}, -0.5f}));
  EXPECT_FALSE(xk_Plane_HalfSpacesMeet(x1, {{-1, 0, 0}, -2}));

  // The thickness of the plane is bracketed: 5e-6 off counts as on it, 2e-5 off to either side
  // does not.
  EXPECT_EQ(xk_Plane_ClassifyPoint(x1, {1.00002f, 0, 0}), XK_PLANE_FRONT);
  EXPECT_EQ(xk_Plane_ClassifyPoint(x1, {1.000005f, 0, 0}), XK_PLANE_ON);
  EXPECT_EQ(xk_Plane_ClassifyPoint(x1, {0.99998f, 0, 0}), XK_PLANE_BEHIND);
}

TEST(Plane, CarriedByMatrices) {
  xkM34 m;
  xk_M34_SetRotationZ(&m, 90);
  xk_M34_Translate(&m, 0, 0, 5);
  xkPlane p = {{1, 0, 0}, 2};
  // A point on the plane stays on the carried plane.
  xkV3 on = {2, 7, -3};
  xk_M34_TransformPointInPlace(&on, m);
  xkPlane carried = p;
  xk_Plane_Transform(&carried, m);
  EXPECT_NEAR(xk_Plane_Distance(carried, on), 0.0f, 1e-5f);
  xkPlane back;
  xk_Plane_ToLocal(&back, carried, m);
  EXPECT_TRUE(Near(back.n, p.n, 1e-6f));
  EXPECT_NEAR(back.d, p.d, 1e-5f);

  // Shear and unequal scaling do not keep right angles, so a normal cannot be carried like a
  // direction, and its length must be restored afterwards. Three points that are not collinear pin
  // the carried plane down.
  xkM34 sheared = XK::Test::MakeM34({2, 0.5f, 0}, {0, 1, 0}, {0, 0, 3}, {1, 1, 1});
  xkPlane general = {{0.6f, 0.8f, 0}, 1};
  const xkV3 points[3] = {{1.0f / 0.6f, 0, 0}, {0, 1.25f, 0}, {1.0f / 0.6f, 0, 4}};
  xk_Plane_TransformGeneral(&general, sheared);
  EXPECT_NEAR(xk_V3_Length(general.n), 1.0f, 1e-6f);
  for (xkV3 q : points) {
    xk_M34_TransformPointInPlace(&q, sheared);
    EXPECT_NEAR(xk_Plane_Distance(general, q), 0.0f, 1e-5f);
  }
}

TEST(Queries, ClosestPoints) {
  xkV3 out;
  EXPECT_NEAR(xk_Segment_ClosestPoint(&out, {0.5f, 2, 0}, {0, 0, 0}, {1, 0, 0}), 2.0f, 1e-6f);
  EXPECT_TRUE(Near(out, {0.5f, 0, 0}, 1e-6f));
  EXPECT_NEAR(xk_Segment_ClosestPoint(&out, {3, 0, 4}, {0, 0, 0}, {0, 0, 0}), 5.0f, 1e-6f);

  const xkV3 a = {0, 0, 0}, b = {2, 0, 0}, c = {0, 2, 0};
  struct Case {
    const char* name;
    xkV3 p, closest;
  } const cases[] = {
      {"above the face", {0.5f, 0.5f, 3}, {0.5f, 0.5f, 0}}, {"beyond a-b", {1, -2, 0}, {1, 0, 0}},
      {"beyond a-c", {-1, 1, 1}, {0, 1, 0}},                {"beyond b-c", {2, 2, 0}, {1, 1, 0}},
      {"at a vertex", {-1, -1, 0}, {0, 0, 0}},              {"on b-c", {1, 1, 0}, {1, 1, 0}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const float dist = xk_Triangle_ClosestPoint(&out, k.p, a, b, c);
    EXPECT_TRUE(Near(out, k.closest, 1e-5f));
    EXPECT_NEAR(dist, xk_V3_Distance(k.p, k.closest), 1e-5f);
  }
  EXPECT_NEAR(xk_Triangle_Area(a, b, c), 2.0f, 1e-6f);

  xkV3 onA, onB;
  EXPECT_NEAR(xk_Segment_ClosestPoints({0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {1, 1, 1}, &onA, &onB), 1.0f, 1e-6f);
  EXPECT_TRUE(Near(onA, {1, 0, 0}, 1e-6f) && Near(onB, {1, 0, 1}, 1e-6f));
  // The segments are parallel and overlap for x from 1 to 2, so the closest pair is not unique and
  // the distance alone is checked.
  EXPECT_NEAR(xk_Segment_ClosestPoints({0, 0, 0}, {2, 0, 0}, {1, 3, 0}, {5, 3, 0}, &onA, &onB), 3.0f, 1e-6f);
}

TEST(Queries, TrianglePlaneAreaFraction) {
  const xkPlane plane = {{0, 0, 1}, 0};
  float f = -1;
  // Both cut edges are halved, so the front piece is the triangle at half scale with a quarter of
  // the area; the next case is its complement.
  const xkV3 oneFront[3] = {{0, 0, 1}, {1, 0, -1}, {0, 1, -1}};
  ASSERT_TRUE(xk_Triangle_PlaneAreaFraction(plane, oneFront, nullptr, nullptr, &f));
  EXPECT_NEAR(f, 0.25f, 1e-6f);
  const xkV3 oneBehind[3] = {{0, 0, -1}, {1, 0, 1}, {0, 1, 1}};
  ASSERT_TRUE(xk_Triangle_PlaneAreaFraction(plane, &oneBehind[0], &oneBehind[1], &oneBehind[2], &f));
  EXPECT_NEAR(f, 0.75f, 1e-6f);
  const xkV3 behind[3] = {{0, 0, -1}, {1, 0, -1}, {0, 1, -2}};
  EXPECT_FALSE(xk_Triangle_PlaneAreaFraction(plane, behind, nullptr, nullptr, &f));
  EXPECT_EQ(f, 0.0f);
}

TEST(Queries, SphereAndCapsuleCasts) {
  float t = -1;
  EXPECT_TRUE(xk_Sphere_IntersectRay({0, 0, 0}, {{0.2f, 0, 0}, {5, 0, 0}, 0}, 1, &t));
  EXPECT_EQ(t, 0.0f);
  EXPECT_TRUE(xk_Sphere_IntersectRay({0, 0, 0}, {{-5, 0, 0}, {10, 0, 0}, 0}, 1, &t));
  EXPECT_NEAR(t, 0.4f, 1e-6f);
  // The motion ends at x = -3, short of the sphere; unbounded, the same ray meets x = -1 at t = 2.
  EXPECT_FALSE(xk_Sphere_IntersectRay({0, 0, 0}, {{-5, 0, 0}, {2, 0, 0}, 0}, 1, &t));
  EXPECT_TRUE(xk_Sphere_IntersectRay({0, 0, 0}, {{-5, 0, 0}, {2, 0, 0}, 1}, 1, &t));
  EXPECT_NEAR(t, 2.0f, 1e-6f);
  EXPECT_FALSE(xk_Sphere_IntersectRay({0, 0, 0}, {{2, 0, 0}, {1, 0, 0}, 1}, 1, &t));

  const xkV3 a = {0, 0, 0}, b = {10, 0, 0};
  // The radius is 1. Past the end at x = 10.5 the contact is on the cap: height sqrt(1 - 0.25) =
  // 0.866, reached from y = 5 at (5 - 0.866) / 10 = 0.413.
  struct Case {
    const char* name;
    xkV3 start, delta;
    int result;
    float t;
    xkV3 point, normal;
  } const cases[] = {
      {"side", {5, 5, 0}, {0, -10, 0}, XK_CAST_HIT, 0.4f, {5, 1, 0}, {0, 1, 0}},
      {"inside the cylinder", {5, 0.5f, 0}, {0, -10, 0}, XK_CAST_STARTS_INSIDE, 0, {5, 0.5f, 0}, {0, 0, 0}},
      {"along the axis onto the end", {-5, 0, 0}, {10, 0, 0}, XK_CAST_HIT, 0.4f, {-1, 0, 0}, {-1, 0, 0}},
      {"parallel, inside", {3, 0.5f, 0}, {1, 0, 0}, XK_CAST_STARTS_INSIDE, 0, {3, 0.5f, 0}, {0, 0, 0}},
      {"parallel, too far", {3, 2, 0}, {1, 0, 0}, XK_CAST_MISS, 0, {}, {}},
      {"falls short", {5, 5, 0}, {0, -3, 0}, XK_CAST_MISS, 0, {}, {}},
      {"past the end onto the sphere", {10.5f, 5, 0}, {0, -10, 0}, XK_CAST_HIT, 0.5f - std::sqrt(0.0075f),
       {10.5f, std::sqrt(0.75f), 0}, {0.5f, std::sqrt(0.75f), 0}},
      {"inside the end sphere", {-0.5f, 0.2f, 0}, {0, 1, 0}, XK_CAST_STARTS_INSIDE, 0, {-0.5f, 0.2f, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xkV3 point = {9, 9, 9}, normal = {9, 9, 9};
    float hit = -1;
    EXPECT_EQ(xk_Capsule_CastSegment(&point, c.delta, &normal, c.start, a, b, 1, &hit), c.result);
    if (c.result == XK_CAST_MISS) continue;
    EXPECT_TRUE(Near(point, c.point, 1e-5f));
    EXPECT_TRUE(Near(normal, c.normal, 1e-5f));
    if (c.result == XK_CAST_HIT) {
      EXPECT_NEAR(hit, c.t, 1e-5f);
    }
  }
}

TEST(Queries, SphereSweptAgainstASegment) {
  const xkV3 a = {0, 0, 0}, b = {2, 0, 0};
  // The radius is 0.5. Beyond the end by 0.3 the centre stops at height sqrt(0.25 - 0.09) = 0.4,
  // so the fraction is (2 - 0.4) / 3 and the normal (0.3, 0.4) / 0.5.
  struct Case {
    const char* name;
    xkV3 start, motion;
    float before;  // the fraction passed in
    int result;
    float fraction;
    xkV3 point, normal;
  } const cases[] = {
      {"onto the side", {1, 2, 0}, {0, -3, 0}, 1, 1, 0.5f, {1, 0, 0}, {0, 1, 0}},
      {"onto the end", {2.3f, 2, 0}, {0, -3, 0}, 1, 1, 1.6f / 3.0f, {2, 0, 0}, {0.6f, 0.8f, 0}},
      {"not before the fraction passed in", {1, 2, 0}, {0, -3, 0}, 0.4f, 0, 0.4f, {}, {}},
      {"touching from the start", {1, 0.3f, 0}, {0, 1, 0}, 1, 1, 0, {1, 0, 0}, {0, 0, 0}},
      {"passing by", {1, 2, 0}, {3, 0, 0}, 1, 0, 1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xkV3 point = {9, 9, 9}, normal = {9, 9, 9};
    float fraction = c.before;
    EXPECT_EQ(xk_Triangle_SweepSphere(&point, c.motion, &normal, c.start, a, b, 0.5f, &fraction), c.result);
    // Checked for misses too: there the fraction must keep the value passed in.
    EXPECT_NEAR(fraction, c.fraction, 1e-5f);
    if (c.result == 0) continue;
    EXPECT_TRUE(Near(point, c.point, 1e-5f));
    EXPECT_TRUE(Near(normal, c.normal, 1e-5f));
  }
}

TEST(Queries, Cones) {
  const xkV3 apex = {0, 0, 0}, axis = {0, 0, 1};
  const float cos30 = std::cos(30 * kDegToRad);
  EXPECT_TRUE(xk_Cone_ContainsPoint({0.5f, 0, 1}, apex, axis, cos30));
  EXPECT_FALSE(xk_Cone_ContainsPoint({0.6f, 0, 1}, apex, axis, cos30));
  EXPECT_FALSE(xk_Cone_ContainsPoint({0, 0, -1}, apex, axis, cos30));

  // Triangle crossing the cone through an edge only, and one the axis passes through.
  EXPECT_TRUE(xk_Triangle_IntersectsCone(apex, axis, cos30, {-5, 0.1f, 2}, {5, 0.1f, 2}, {0, 9, 2}));
  // At z = 2 the cone's radius is 1.155 and the edges stay farther than that from the axis, so
  // contact is in the triangle's interior.
  EXPECT_TRUE(xk_Triangle_IntersectsCone(apex, axis, cos30, {-5, -5, 2}, {5, -5, 2}, {0, 9, 2}));
  EXPECT_FALSE(xk_Triangle_IntersectsCone(apex, axis, cos30, {-5, -5, -2}, {5, -5, -2}, {0, 9, -2}));
  EXPECT_FALSE(xk_Triangle_IntersectsCone(apex, axis, cos30, {3, 0, 1}, {4, 0, 1}, {3, 1, 1}));

  EXPECT_TRUE(xk_Sphere_IntersectsCone(apex, {0, 0, 5}, axis, 0.5f, 10, 30));
  EXPECT_FALSE(xk_Sphere_IntersectsCone(apex, {0, 0, 20}, axis, 0.5f, 10, 30));
  EXPECT_FALSE(xk_Sphere_IntersectsCone(apex, {0, 0, -3}, axis, 0.5f, 10, 30));
  // Centre outside the cone, sphere reaching over its side: the side lies at distance
  // 5*sin(10 degrees) from a centre 40 degrees off the axis at distance 5.
  const xkV3 centre = {5 * std::sin(40 * kDegToRad), 0, 5 * std::cos(40 * kDegToRad)};
  // This is 0.868. The nearest point lies 5*cos(10 degrees) = 4.92 along the side, clear of the
  // apex and the far end, so the side decides.
  const float gap = 5 * std::sin(10 * kDegToRad);
  EXPECT_TRUE(xk_Sphere_IntersectsCone(apex, centre, axis, gap + 0.01f, 10, 30));
  EXPECT_FALSE(xk_Sphere_IntersectsCone(apex, centre, axis, gap - 0.01f, 10, 30));
}
