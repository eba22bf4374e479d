// Point containment and segment casts against forms.

#include <gtest/gtest.h>

#include "engine/maths/box.h"
#include "engine/maths/collision/form_query.h"
#include "engine/maths/collision/tests/form_builders.h"
#include "engine/maths/tests/maths_test_util.h"

namespace XK {
namespace {

using Test::Near;
using FormTest::ShapePtr;

// One point tested against a shape of a single form, with the expected answer.
struct ContainCase {
  const char* name;
  ShapePtr shape;
  xkV3 point;
  bool inside;
};

TEST(Containment, ByKind) {
  // Turned 45 degrees about Z, the cuboid's corner reaches x = 10 + 1.414, so 11.4 is inside,
  // while (11, 1) lies beyond the slanted face.
  const xkM34 turn = FormTest::Placement(0, 0, 45, {10, 0, 0});
  const std::vector<xkV3> cube = FormTest::BoxPoints({0, 0, 0}, {1, 1, 1});
  ContainCase cases[] = {
      {"box boundary counts", FormTest::AlignedCuboid({0, 0, 0}, {1, 1, 1}), {1, 0.5f, 0}, true},
      {"box outside", FormTest::AlignedCuboid({0, 0, 0}, {1, 1, 1}), {1.001f, 0.5f, 0}, false},
      {"polyhedron face", FormTest::PolyShape(xkFormKind::Polyhedron, cube), {1, 0, 0}, true},
      {"polyhedron outside", FormTest::PolyShape(xkFormKind::Polyhedron, cube), {1.01f, 0, 0}, false},
      {"sphere surface", FormTest::Sphere({0, 0, 0}, 2), {0, 2, 0}, true},
      {"capsule side", FormTest::TicTac({0, 0, 0}, {0, 4, 0}, 1), {0.99f, 2, 0}, true},
      {"capsule past its end", FormTest::TicTac({0, 0, 0}, {0, 4, 0}, 1), {0.8f, 4.8f, 0}, false},
      {"cuboid turned corner", FormTest::Cuboid({{-1, -1, -1}, {1, 1, 1}}, turn), {11.4f, 0, 0}, true},
      {"cuboid turned outside", FormTest::Cuboid({{-1, -1, -1}, {1, 1, 1}}, turn), {11, 1, 0}, false},
      {"half-space boundary is outside", FormTest::HalfSpace({0, 1, 0}, 0), {5, 0, 5}, false},
      {"half-space behind", FormTest::HalfSpace({0, 1, 0}, 0), {5, -0.01f, 5}, true},
      {"aligned XPlus holds x below value", FormTest::AlignedHalfSpace(xkHalfSpaceAxis::XPlus, 2), {1.9f, 0, 0}, true},
      {"aligned XMinus holds x above -value", FormTest::AlignedHalfSpace(xkHalfSpaceAxis::XMinus, 2), {-1.9f, 0, 0}, true},
      {"aligned XMinus", FormTest::AlignedHalfSpace(xkHalfSpaceAxis::XMinus, 2), {-2.1f, 0, 0}, false},
      {"rounded edge region", FormTest::PolyShape(xkFormKind::RoundedPolyhedron, cube, 0.5f), {1.3f, 1.3f, 0}, true},
      {"rounded corner gap", FormTest::PolyShape(xkFormKind::RoundedPolyhedron, cube, 0.5f), {1.4f, 1.4f, 0}, false},
      {"polygon is no solid", FormTest::PolyShape(xkFormKind::Polygon, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}), {0.1f, 0, 0.1f},
       false},
  };
  for (const ContainCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xk_Form_ContainsPoint(c.point, *c.shape->forms), c.inside);
    // The shape holds this one form, so both calls must agree. Note that their arguments come in
    // opposite orders.
    EXPECT_EQ(xk_Shape_ContainsPoint(*c.shape, c.point), c.inside);
  }
}

// Expected answer of a face hit whose face index depends on the hull's face order.
constexpr int kAnyFace = 1000;

struct CastCase {
  const char* name;
  ShapePtr shape;
  xkRay segment;
  int answer;
  float fraction;
  xkV3 point;
  xkV3 normal;
};

// Expected fractions are the distance to the surface over the length of delta: the capsule is met
// at y = 1 from y = 5 with a delta of -10, so 4 / 10 = 0.4, and the rounded face at y = 1.5 from 4
// with -4, so 2.5 / 4 = 0.625. The two start-inside cases differ by kind: the polyhedron reports
// 2.0, the box 0.0 and its start point.
TEST(SegmentCast, ByKind) {
  const std::vector<xkV3> cube = FormTest::BoxPoints({0, 0, 0}, {1, 1, 1});
  // A quarter turn about Z takes local +Y to world -X. That is why the turned cuboid case expects
  // the face of maximum Y with a world normal of (-1, 0, 0).
  const xkM34 quarter = FormTest::Placement(0, 0, 90, {0, 5, 0});
  CastCase cases[] = {
      {"polyhedron start inside", FormTest::PolyShape(xkFormKind::Polyhedron, cube), {{0, 0, 0}, {5, 0, 0}, 0},
       XK_CAST_STARTS_INSIDE, 2.0f, {0, 0, 0}, {}},
      {"box start inside", FormTest::AlignedCuboid({0, 0, 0}, {1, 1, 1}), {{0.5f, 0.5f, 0.5f}, {1, 0, 0}, 0},
       XK_BOX_START_INSIDE, 0.0f, {0.5f, 0.5f, 0.5f}, {-1, 0, 0}},
      {"ray reaches a far box", FormTest::AlignedCuboid({10, 0, 0}, {11, 1, 1}), {{0, 0.5f, 0.5f}, {1, 0, 0}, 1},
       XK_BOX_FACE_MIN_X, 10.0f, {10, 0.5f, 0.5f}, {-1, 0, 0}},
      {"segment stops short of it", FormTest::AlignedCuboid({10, 0, 0}, {11, 1, 1}), {{0, 0.5f, 0.5f}, {1, 0, 0}, 0},
       XK_CAST_MISS, 2.0f, {}, {}},
      {"half-space", FormTest::HalfSpace({0, 1, 0}, 0), {{0, 2, 0}, {0, -4, 0}, 0}, XK_CAST_HIT, 0.5f, {0, 0, 0},
       {0, 1, 0}},
      {"aligned YMinus from below", FormTest::AlignedHalfSpace(xkHalfSpaceAxis::YMinus, 1), {{0, -3, 0}, {0, 4, 0}, 0},
       XK_CAST_HIT, 0.5f, {0, -1, 0}, {0, -1, 0}},
      {"sphere from its surface inwards", FormTest::Sphere({0, 0, 0}, 1), {{0, 1, 0}, {0, -1, 0}, 0}, XK_CAST_HIT, 0.0f,
       {0, 1, 0}, {0, 1, 0}},
      {"sphere tiny delta", FormTest::Sphere({0, 0, 0}, 1), {{0, 2, 0}, {0, -1e-4f, 0}, 0}, XK_CAST_MISS, 2.0f, {}, {}},
      {"polyhedron face", FormTest::PolyShape(xkFormKind::Polyhedron, cube), {{-3, 0.5f, 0}, {4, 0, 0}, 0}, kAnyFace, 0.5f,
       {-1, 0.5f, 0}, {-1, 0, 0}},
      {"capsule side", FormTest::TicTac({0, 0, 0}, {10, 0, 0}, 1), {{5, 5, 0}, {0, -10, 0}, 0}, XK_CAST_HIT, 0.4f,
       {5, 1, 0}, {0, 1, 0}},
      {"turned cuboid", FormTest::Cuboid({{-1, -2, -1}, {1, 2, 1}}, quarter), {{-6, 5, 0}, {8, 0, 0}, 0},
       XK_BOX_FACE_MAX_Y, 0.5f, {-2, 5, 0}, {-1, 0, 0}},
      {"rounded face", FormTest::PolyShape(xkFormKind::RoundedPolyhedron, cube, 0.5f), {{0, 4, 0}, {0, -4, 0}, 0},
       kAnyFace, 0.625f, {0, 1.5f, 0}, {0, 1, 0}},
      {"wire frame never", FormTest::WireFrame(cube, {{0, 7}}), {{-3, -3, -3}, {6, 6, 6}, 0}, XK_CAST_MISS, 2.0f, {}, {}},
  };
  for (const CastCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting values that no case expects, so an output the cast fails to write shows up in the
    // checks below.
    float fraction = -5;
    xkV3 point = {9, 9, 9}, normal = {9, 9, 9};
    const int answer = xk_Form_CastSegment(c.segment, *c.shape->forms, &point, &fraction, &normal);
    // Face answers count from 1 to the face count, so any value in that range passes; the normal
    // below tells which side was hit.
    if (c.answer == kAnyFace) {
      EXPECT_GT(answer, 0);
      EXPECT_LE(answer, xk_Form_As<xkPolyForm>(c.shape->forms)->poly.faceCount);
    } else {
      EXPECT_EQ(answer, c.answer);
    }
    // Checked for misses too: a miss must still write the fraction 2.0.
    EXPECT_NEAR(fraction, c.fraction, 1e-5f);
    if (answer != XK_CAST_MISS) {
      EXPECT_TRUE(Near(point, c.point, 1e-5f));
    }
    // Only a positive answer has its normal compared; for other answers the normal in the table is
    // not tested.
    if (answer > 0) {
      EXPECT_TRUE(Near(normal, c.normal, 1e-5f));
    }
    // Takes two end points instead of a start and delta, so it cannot see past the end. An
    // unbounded cast that lands beyond fraction 1, such as the far box at 10, must therefore come
    // back false here.
    EXPECT_EQ(xk_Form_SegmentHits(c.segment.start, {c.segment.start.x + c.segment.delta.x,
                                                   c.segment.start.y + c.segment.delta.y,
                                                   c.segment.start.z + c.segment.delta.z},
                                  *c.shape->forms),
              answer != XK_CAST_MISS && !(c.segment.unbounded && fraction > 1.0f));
  }
}

TEST(SegmentCast, RoundedEdgeAndCorner) {
  ShapePtr rounded = FormTest::PolyShape(xkFormKind::RoundedPolyhedron, FormTest::BoxPoints({0, 0, 0}, {1, 1, 1}), 0.5f);
  // Along the diagonal of the XY plane onto the rounded Z edge at (1, 1): contact at distance
  // 0.5 from the edge.
  const xkRay diagonal = {{3, 3, 0}, {-2, -2, 0}, 0};
  float t = 0;
  xkV3 point, normal;
  const int answer = xk_Form_CastSegment(diagonal, *rounded->forms, &point, &t, &normal);
  // The cube has 6 faces and face answers run from 1 to 6, so edges are numbered after them.
  EXPECT_GT(answer, 6);  // an edge, not a face
  // The contact is 0.5 from the edge along the diagonal, which is 0.3536 on each axis: x = y =
  // 1.3536.
  const float s = 0.5f / std::sqrt(2.0f);
  EXPECT_TRUE(Near(point, {1 + s, 1 + s, 0}, 1e-5f));
  EXPECT_TRUE(Near(normal, {std::sqrt(0.5f), std::sqrt(0.5f), 0}, 1e-5f));
  // Starting in the gap of the grown planes at the corner, then entering through a face top.
  const xkRay gap = {{1.4f, 1.4f, 0}, {-0.8f, 0, 0}, 0};
  // The start is within the planes moved out to 1.5 but 0.57 from the edge at (1, 1), so it
  // belongs to the gap and not to the solid.
  EXPECT_FALSE(xk_Form_ContainsPoint(gap.start, *rounded->forms));
  EXPECT_GT(xk_Form_CastSegment(gap, *rounded->forms, &point, &t, nullptr), 0);
  // At y = 1.4 the rounding begins at x = 1.3, since 0.3 and 0.4 make 0.5. That is a fraction of
  // 0.1 / 0.8 = 0.125, well below the limit.
  EXPECT_LT(t, 0.5f);
  // Rounding can leave the point just off the solid, so lying on the top plane or at distance 0.5
  // from the edge is accepted as well.
  EXPECT_TRUE(xk_Form_ContainsPoint(point, *rounded->forms) || std::fabs(point.y - 1.5f) < 1e-5f ||
              std::fabs(std::hypot(point.x - 1, point.y - 1) - 0.5f) < 1e-5f);
}

// The nearer box is appended second, so a cast that stopped at the first form hit in list order
// would report 0.7 instead of 0.4.
TEST(RayCastNearest, KeepsTheNearerBox) {
  ShapePtr shape = FormTest::AlignedCuboid({-1, 7, -1}, {1, 8, 1});
  xkForm* nearer = xk_Form_Create(shape.get(), xkFormKind::AlignedCuboid);
  xk_Form_As<xkPolyForm>(nearer)->poly.bounds = {{-1, 4, -1}, {1, 5, 1}};
  xk_Shape_AppendForm(shape.get(), nearer);
  // The builder updated the bounds for the first box alone; they have to be taken again to cover
  // the appended one.
  xk_Shape_UpdateBounds(shape.get());
  xkV3 normal;
  float fraction = 0;
  EXPECT_TRUE(xk_Shape_RayCastNearest(*shape, {{0, 0, 0}, {0, 10, 0}, 0}, &normal, &fraction));
  EXPECT_NEAR(fraction, 0.4f, 1e-6f);
  EXPECT_TRUE(Near(normal, {0, -1, 0}, 0));
  EXPECT_FALSE(xk_Shape_RayCastNearest(*shape, {{0, 0, 0}, {0, 0, 10}, 0}, &normal, &fraction));
  // A start inside a form is the nearest hit there is.
  EXPECT_TRUE(xk_Shape_RayCastNearest(*shape, {{0, 4.5f, 0}, {20, 0, 0}, 0}, &normal, &fraction));
  EXPECT_EQ(fraction, 0.0f);
}

// Clips against solids grown by a margin, where only the part of the grown region straight out
// from a real face counts. The points beside an edge or corner, out of range on two axes at once,
// give 0.
TEST(MarginClips, BoxAndPolyhedron) {
  const xkBox box = {{0, 0, 0}, {1, 1, 1}};
  // The start is 0.2 past the +X face, within the margin of 0.25, and in range on Y and Z, so it
  // already counts as inside.
  EXPECT_EQ(xk_Box_ClipSegmentMargin(box, {1.2f, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, 0.25f), XK_CAST_STARTS_INSIDE);
  EXPECT_EQ(xk_Box_ClipSegmentMargin(box, {1.2f, 1.2f, 0.5f}, {3, 0.5f, 0.5f}, 0.25f), 0);  // corner region
  // Ends at x = 2, short of the grown face at 1.25.
  EXPECT_EQ(xk_Box_ClipSegmentMargin(box, {3, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, 0.25f), 0);
  EXPECT_EQ(xk_Box_ClipSegmentMargin(box, {3, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 0.25f), 1);   // +X
  EXPECT_EQ(xk_Box_ClipSegmentMargin(box, {0.5f, -2, 0.5f}, {0.5f, 0.5f, 0.5f}, 0.25f), 4);  // -Y
  // Entering the grown box beside the real box (its corner region) is no entry.
  EXPECT_EQ(xk_Box_ClipSegmentMargin(box, {1.2f, 3, 0.5f}, {1.2f, -3, 0.5f}, 0.25f), 0);

  ShapePtr cube = FormTest::PolyShape(xkFormKind::Polyhedron, FormTest::BoxPoints({0, 0, 0}, {1, 1, 1}));
  const xkPolyhedron& poly = xk_Form_As<xkPolyForm>(cube->forms)->poly;
  float t = 0;
  xkV3 point;
  // x = 1.2 is inside the planes moved out to 1.25, so the plain plane clip reports an entry. The
  // margin clip on the next line refuses it, because the real top face ends at x = 1.
  EXPECT_GT(xk_Form_ClipSegmentPlanes({{1.2f, 3, 0}, {0, -6, 0}, 0}, poly, 0.25f, &t, &point), 0);
  EXPECT_EQ(xk_Polyhedron_ClipSegmentMargin({{1.2f, 3, 0}, {0, -6, 0}, 0}, poly, 0.25f, &t, &point), 0);
  EXPECT_GT(xk_Polyhedron_ClipSegmentMargin({{0.9f, 3, 0}, {0, -6, 0}, 0}, poly, 0.25f, &t, &point), 0);
  // With x = 0.9 the segment comes down over the real face and enters at y = 1.25, after 1.75 of
  // its 6 units.
  EXPECT_NEAR(t, 1.75f / 6.0f, 1e-6f);
  // Starts 0.1 past the +X face, so within the margin; the direction away from the cube does not
  // matter.
  EXPECT_EQ(xk_Polyhedron_ClipSegmentMargin({{1.1f, 0, 0}, {5, 0, 0}, 0}, poly, 0.25f, &t, &point),
            XK_CAST_STARTS_INSIDE);
  // Out by 0.2 on both X and Y, the start is in an edge region and is not taken as inside.
  EXPECT_EQ(xk_Polyhedron_ClipSegmentMargin({{1.2f, 1.2f, 0}, {5, 0, 0}, 0}, poly, 0.25f, &t, &point), 0);
}

}  // namespace
}  // namespace XK
