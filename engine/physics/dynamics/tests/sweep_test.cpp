/*
 * Checks the segment and sphere sweeps against boxes, polyhedra, spheres, edges and world faces by
 * single calls on shapes whose answers can be worked out by hand. Most calls give a code for what
 * was hit, the fraction of the path at the hit, the contact point and a normal; a few return the
 * fraction itself. A path that ends just short of a surface counts as resting, with fraction 1.
 * The functions do not agree on argument order, on face numbering or on the direction of the
 * normal, so expectations can't be carried over from one to another.
 */
#include "engine/physics/dynamics/collision/narrow_sweeps.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/physics/dynamics/tests/phys_errors_fixture.h"
#include "engine/physics/face_list.h"

namespace XK {
namespace {

// The unit cube about the origin as a polyhedron (faces +x, -x, +y, -y, +z, -z).
struct UnitCube {
  // A hit on a polyhedron is reported as the plane's index plus one, so this order fixes the codes
  // the tests expect: +x is 1, +y is 3 and -y is 4.
  xkPlane planes[6] = {{{1, 0, 0}, 0.5f}, {{-1, 0, 0}, 0.5f}, {{0, 1, 0}, 0.5f},
                       {{0, -1, 0}, 0.5f}, {{0, 0, 1}, 0.5f}, {{0, 0, -1}, 0.5f}};
  xkV3 vertices[8];
  xkPolyEdge edges[12];
  // The form points into the arrays of this same object. A copied UnitCube would have a form that
  // still refers to the original's arrays, so use it in place.
  xkPolyForm form{};
  UnitCube() {
    const xkBox box = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    for (int i = 0; i < 8; ++i) vertices[i] = xk_Box_Corner(box, i);
    for (int i = 0; i < 12; ++i) edges[i] = xk_Box_SharedEdges()[i];
    form.kind = xkFormKind::Polyhedron;
    form.poly.bounds = box;
    form.poly.vertexCount = 8;
    form.poly.edgeCount = 12;
    form.poly.faceCount = 6;
    form.poly.vertices = vertices;
    form.poly.edges = edges;
    form.poly.planes = planes;
  }
};

xkSphereForm Sphere(float radius) {
  xkSphereForm s{};
  s.kind = xkFormKind::Sphere;
  s.radius = radius;
  // Has to match radius, as the two are stored separately.
  s.radiusSquared = radius * radius;
  return s;
}

TEST(SegmentTests, PolyhedronClipTellsInsideEntryAndMiss) {
  const UnitCube cube;
  struct Case {
    const char* name;
    xkV3 start, end;
    int result;
    float fraction;
  };
  const Case cases[] = {
      {"starts inside", {0, 0, 0}, {2, 0, 0}, XK_SEGMENT_INSIDE, 0.0f},
      // A start on a face touches it: met at once when moving in, else not met through it.
      {"starts on a face moving in", {0.5f, 0, 0}, {-1, 0, 0}, 1, 0.0f},
      {"starts on a face leaving it", {0.5f, 0, 0}, {2, 0, 0}, XK_SEGMENT_MISS, 0.0f},
      {"starts on a face sliding along it", {0.5f, 0, 0}, {0.5f, 0.3f, 0}, XK_SEGMENT_MISS, 0.0f},
      {"starts on an edge: the face it moves into fastest", {0.5f, 0.5f, 0}, {0.3f, -0.5f, 0}, 3, 0.0f},
      {"enters the +x face", {1.5f, 0, 0}, {-0.5f, 0, 0}, 1, 0.5f},
      {"enters the -y face", {0, -1.5f, 0}, {0, 0.5f, 0}, 4, 0.5f},
      {"leaves +y before it enters +x", {1.5f, 0.2f, 0}, {0.3f, 1.4f, 0}, XK_SEGMENT_MISS, 0.0f},
      {"stops short", {2.5f, 0, 0}, {0.6f, 0, 0}, XK_SEGMENT_MISS, 0.0f},
      {"parallel outside", {1.5f, 0.8f, 0}, {-1.5f, 0.8f, 0}, XK_SEGMENT_MISS, 0.0f},
  };
  for (const Case& c : cases) {
    xkV3 point{};
    float fraction = -1.0f;
    EXPECT_EQ(xk_Polyhedron_ClipSegment(cube.planes, 6, c.start, c.end, 0.0f, &point, &fraction), c.result) << c.name;
    // A miss has no meaningful fraction, so only the code is compared for it.
    if (c.result != XK_SEGMENT_MISS) {
      EXPECT_NEAR(fraction, c.fraction, 1e-6f) << c.name;
    }
  }
}

TEST(SegmentTests, BoxClipCodesFacesAndTheIntersectingTestRests) {
  const xkBox box = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  xkV3 point, normal;
  float fraction = 0.0f;
  // This function takes the end before the start: the path runs from x = 2 to 0 and meets the face
  // at 0.5, after 1.5 / 2 = 0.75 of the way.
  EXPECT_EQ(xk_AlignedBox_ClipSegment({0, 0, 0}, {2, 0.1f, 0}, box, &point, &fraction), 1);
  EXPECT_NEAR(fraction, 0.75f, 1e-6f);
  // Box faces are numbered differently from polyhedron planes: -y is 6 here and 4 there, and +y is
  // 2 here and 3 there.
  EXPECT_EQ(xk_AlignedBox_ClipSegment({0, 0.1f, 0}, {0, -2, 0}, box, &point, &fraction), 1 + 5);
  EXPECT_EQ(xk_AlignedBox_ClipSegment({0, 3, 0}, {0, 0, 0.2f}, box, &point, &fraction), XK_SEGMENT_INSIDE);
  EXPECT_EQ(xk_AlignedBox_ClipSegment({2, 3, 0}, {2, 0, 0}, box, &point, &fraction), XK_SEGMENT_MISS);
  // Ends 0.005 above the top without touching it: resting, pushed down.
  EXPECT_EQ(xk_AlignedBox_IntersectSegment({0, 0.505f, 0}, {0, 1, 0}, box, &point, &fraction, &normal), XK_SEGMENT_RESTING);
  EXPECT_EQ(fraction, 1.0f);
  EXPECT_NEAR(normal.y, -1.0f, 1e-6f);
  // A gap of 0.02 is a miss while 0.005 rests, so the resting margin lies between the two.
  EXPECT_EQ(xk_AlignedBox_IntersectSegment({0, 0.52f, 0}, {0, 1, 0}, box, &point, &fraction, &normal), XK_SEGMENT_MISS);
}

// A box of the stack placed exactly on the one below has its corners on that box's top face
// and on its side faces at once: they touch it, and are met on the top face as they sink.
TEST(SegmentTests, BoxClipTakesAStartOnAFaceAsTouching) {
  const xkBox box = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  struct Case {
    const char* name;
    xkV3 start, end;
    int result;
  };
  const Case cases[] = {
      {"on the top moving in", {0, 0.5f, 0}, {0, 0, 0}, 2},
      {"on a top corner sinking", {0.5f, 0.5f, 0.5f}, {0.5f, 0.2f, 0.5f}, 2},
      {"on a top edge moving in faster down than sideways", {0.5f, 0.5f, 0}, {0.45f, 0.2f, 0}, 2},
      {"on the top sliding along it", {0, 0.5f, 0}, {0, 0.5f, 0.2f}, XK_SEGMENT_MISS},
      {"on the top leaving it", {0, 0.5f, 0}, {0, 0.7f, 0}, XK_SEGMENT_MISS},
      {"inside", {0, 0.4f, 0}, {0, 0.7f, 0}, XK_SEGMENT_INSIDE},
  };
  for (const Case& c : cases) {
    xkV3 point{};
    float fraction = -1.0f;
    // The table lists start before end, but the call wants the end first.
    EXPECT_EQ(xk_AlignedBox_ClipSegment(c.end, c.start, box, &point, &fraction), c.result) << c.name;
    if (c.result > 0) {
      EXPECT_EQ(fraction, 0.0f) << c.name;
    }
  }
}

TEST(SegmentTests, FormTestsByKind) {
  // Records the errors raised by the calls below, which tells a form kind that is quietly passed
  // over from one that is refused.
  const PhysErrors errors;
  UnitCube cube;
  xkV3 point, normal;
  float fraction = 0.0f;
  // A vertex path ending 0.005 outside the polyhedron rests on it.
  EXPECT_EQ(xk_Form_IntersectSegment(&point, {0, 1, 0}, &fraction, {0, 0.505f, 0}, cube.form, &normal), XK_SEGMENT_RESTING);
  EXPECT_EQ(fraction, 1.0f);
  EXPECT_NEAR(normal.y, -1.0f, 1e-6f);
  // The same path carried on into the cube is a real hit on +y, plane index 2 plus one. The normal
  // again points along the travel, into the form.
  EXPECT_EQ(xk_Form_IntersectSegment(&point, {0, 1, 0}, &fraction, {0, 0, 0}, cube.form, &normal), 3);
  EXPECT_NEAR(normal.y, -1.0f, 1e-6f);
  EXPECT_NEAR(point.y, 0.5f, 1e-6f);

  const xkSphereForm sphere = Sphere(1.0f);
  EXPECT_EQ(xk_Form_IntersectSegment(&point, {3, 0, 0}, &fraction, {0, 0, 0}, sphere, &normal), 1);
  // From x = 3 to 0 the unit sphere's surface is reached at x = 1, after 2 / 3 of the way.
  EXPECT_NEAR(fraction, 2.0f / 3.0f, 1e-5f);
  EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
  EXPECT_EQ(xk_Form_IntersectSegment(&point, {3, 0, 0}, &fraction, {1.005f, 0, 0}, sphere, &normal), 2);
  EXPECT_EQ(fraction, 1.0f);
  // For a resting hit on a sphere the point lies on the surface at 1, not at the segment's end at
  // 1.005.
  EXPECT_NEAR(point.x, 1.0f, 1e-5f);

  // Only the kind changes while the geometry stays, so the results depend on the dispatch alone. A
  // wire frame is missed without an error; a rounded polyhedron is missed too, but raises
  // PHYS_ERR_FORM_KIND.
  cube.form.kind = xkFormKind::WireFrame;
  EXPECT_EQ(xk_Form_IntersectSegment(&point, {0, 1, 0}, &fraction, {0, 0, 0}, cube.form, &normal), XK_SEGMENT_MISS);
  EXPECT_EQ(xk_Form_ClipSegment({0, 0, 0}, {0, 1, 0}, &fraction, cube.form, &point, nullptr), XK_SEGMENT_MISS);
  EXPECT_EQ(PhysErrors::last, 0);
  cube.form.kind = xkFormKind::RoundedPolyhedron;
  EXPECT_EQ(xk_Form_IntersectSegment(&point, {0, 1, 0}, &fraction, {0, 0, 0}, cube.form, &normal), XK_SEGMENT_MISS);
  EXPECT_EQ(PhysErrors::last, PHYS_ERR_FORM_KIND);
}

TEST(SphereSweeps, SphereAgainstABox) {
  const xkBox box = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  xkV3 point, normal;
  float fraction = 0.0f;
  // Here the start comes before the end. The box grown by the radius has its face at -0.6, so the
  // centre gets there after 0.5 / 1.5 = 1 / 3 of the way, while the reported point lies on the box
  // itself at -0.5.
  ASSERT_EQ(xk_AlignedBox_SweepSphere(&point, 0.1f, box, {-1.1f, 0.2f, 0}, {0.4f, 0.2f, 0}, &normal, &fraction), 1);
  EXPECT_NEAR(fraction, 1.0f / 3.0f, 1e-5f);
  EXPECT_EQ(normal.x, 1.0f);
  EXPECT_NEAR(point.x, -0.5f, 1e-6f);
  // The three results are 1 for a hit, -1 for a centre that starts inside and 0 for a path that
  // ends clear of the box.
  EXPECT_EQ(xk_AlignedBox_SweepSphere(&point, 0.1f, box, {0, 0.2f, 0}, {3, 0, 0}, &normal, &fraction), -1);
  EXPECT_EQ(xk_AlignedBox_SweepSphere(&point, 0.1f, box, {0, 2, 0}, {0, 0.8f, 0}, &normal, &fraction), 0);
  // Ending within the margin short of the grown face: a resting hit at the end centre itself.
  ASSERT_EQ(xk_AlignedBox_SweepSphere(&point, 0.1f, box, {0.2f, 0.7f, 0}, {0.2f, 0.605f, 0}, &normal, &fraction), 1);
  EXPECT_EQ(fraction, 1.0f);
  EXPECT_EQ(normal.y, -1.0f);
  EXPECT_FLOAT_EQ(point.y, 0.605f);
}

TEST(SphereSweeps, PolyhedronAndRoundedFormSweeps) {
  const UnitCube cube;
  xkV3 point, normal;
  // Returns the fraction instead of a code: the top plane grown by 0.25 is at 0.75, and (2 - 0.75)
  // / 2 = 0.625.
  const float f = xk_Polyhedron_SweepSphere(&point, cube.planes, 6, 0.25f, {0, 2, 0}, {0, 0, 0}, &normal);
  EXPECT_NEAR(f, 0.625f, 1e-5f);
  EXPECT_NEAR(normal.y, -1.0f, 1e-6f);
  EXPECT_NEAR(point.y, 0.5f, 1e-5f);
  // The sphere passes at x = 2 and reaches in only to 1.75, well outside the cube, so there is no
  // hit at any fraction.
  EXPECT_EQ(xk_Polyhedron_SweepSphere(&point, cube.planes, 6, 0.25f, {2, 2, 0}, {2, 0, 0}, &normal), XK_SWEEP_NONE);

  float fraction = 0.0f;
  // Onto the top face of the cube rounded by 0.1, a point of radius 0.05: the grown plane is at
  // 0.65, reached at a quarter of the way from 1.25 to -1.15.
  EXPECT_EQ(xk_Phys_SweepRoundedForm({0, -1.15f, 0}, &point, 0.05f, 0.1f, {0, 1.25f, 0}, cube.form.poly, &normal,
                                     &fraction, false, nullptr),
            3);
  EXPECT_NEAR(fraction, 0.25f, 1e-5f);
  // The normal points out of the form here, while xk_Polyhedron_SweepSphere gave -1 for the same
  // top face.
  EXPECT_NEAR(normal.y, 1.0f, 1e-6f);
  // The contact is on the rounded surface, 0.5 + 0.1, without the moving point's own radius of
  // 0.05.
  EXPECT_NEAR(point.y, 0.6f, 1e-4f);
  // Past the rounded edge at x = z = 0.5 diagonally: the edge is met.
  EXPECT_EQ(xk_Phys_SweepRoundedForm({0.3f, 0, 0.3f}, &point, 0.0f, 0.1f, {1.3f, 0, 1.3f}, cube.form.poly, &normal,
                                     &fraction, false, nullptr),
            XK_ROUNDED_EDGE);
  // The path is symmetric in x and z, so a normal taken from either neighbouring face instead of
  // the edge would fail this.
  EXPECT_NEAR(normal.x, normal.z, 1e-4f);
  // Inside the form itself: reported only when asked.
  EXPECT_EQ(xk_Phys_SweepRoundedForm({0, 0.1f, 0}, &point, 0.0f, 0.1f, {0, 0, 0}, cube.form.poly, &normal, &fraction,
                                     true, nullptr),
            XK_ROUNDED_DEEP_INSIDE);
  EXPECT_EQ(xk_Phys_SweepRoundedForm({0, 0.1f, 0}, &point, 0.0f, 0.1f, {0, 0, 0}, cube.form.poly, &normal, &fraction,
                                     false, nullptr),
            0);
}

// The arguments are the start, the two edge ends and then the path's end. The sphere is tested
// against the edge's line between its ends and, beyond them, against the corners; the last two
// arguments can mark a corner to be left out.
TEST(SphereSweeps, SphereAgainstAnEdgeAndItsCorners) {
  const xkV3 v0 = {-1, 0, 0}, v1 = {1, 0, 0};
  xkV3 point, normal;
  // Down onto the middle of the edge: touches at y = 0.5.
  float f = xk_Phys_SweepSphereForm({0.2f, 2, 0}, v0, v1, {0.2f, 0, 0}, 0.5f, &point, &normal, 0, 0);
  // The centre is one radius above the edge at y = 0.5, so the fraction is (2 - 0.5) / 2 = 0.75.
  EXPECT_NEAR(f, 0.75f, 1e-5f);
  EXPECT_NEAR(point.x, 0.2f, 1e-5f);
  EXPECT_NEAR(normal.y, -1.0f, 1e-5f);
  // Beyond the end: the corner v1 is met, unless it is marked.
  f = xk_Phys_SweepSphereForm({1.3f, 2, 0}, v0, v1, {1.3f, 0, 0}, 0.5f, &point, &normal, 0, 0);
  // The path is 0.3 past the corner, so contact comes at a height of sqrt(0.25 - 0.09) = 0.4, a
  // fraction of 0.8.
  EXPECT_LT(f, 1.0f);
  EXPECT_EQ(point.x, 1.0f);
  EXPECT_EQ(xk_Phys_SweepSphereForm({1.3f, 2, 0}, v0, v1, {1.3f, 0, 0}, 0.5f, &point, &normal, 0, -1), XK_SWEEP_NONE);
  // Ends 0.004 beyond the radius without meeting it: resting at 1.
  EXPECT_EQ(xk_Phys_SweepSphereForm({0, 2, 0}, v0, v1, {0, 0.504f, 0}, 0.5f, &point, &normal, 0, 0), 1.0f);
}

// A right triangle in the plane y = 0, facing up, that covers x and z from -1 as far as x + z = 1.
// The origin is inside.
xkDynFace Floor(uint32_t flags) {
  xkDynFace face{};
  face.flags = flags;
  face.plane = {{0, 1, 0}, 0};
  face.corners[0] = {-1, 0, -1};
  face.corners[1] = {-1, 0, 2};
  face.corners[2] = {2, 0, -1};
  return face;
}

TEST(FaceSweeps, PointsAndSpheresAgainstAWorldFace) {
  const xkDynFace oneSided = Floor(0), twoSided = Floor(DYNFACE_TWO_SIDED);
  xkV3 point, normal;
  float fraction = 0.0f;
  // The second argument is the displacement, not the end: from y = 1 by -2 the plane is crossed
  // halfway.
  ASSERT_TRUE(xk_Phys_SweepPointFace({0, 1, 0}, {0, -2, 0}, oneSided, &point, &normal, &fraction));
  EXPECT_NEAR(fraction, 0.5f, 1e-6f);
  EXPECT_EQ(normal.y, 1.0f);
  // Both coordinates are within the corners' range of -1 to 2, but x + z = 3 is beyond the slanted
  // side, so a bounding-box test alone would wrongly report a hit.
  EXPECT_FALSE(xk_Phys_SweepPointFace({1.5f, 1, 1.5f}, {0, -2, 0}, oneSided, &point, &normal, &fraction));
  EXPECT_FALSE(xk_Phys_SweepPointFace({0, -1, 0}, {0, 2, 0}, oneSided, &point, &normal, &fraction));
  ASSERT_TRUE(xk_Phys_SweepPointFace({0, -1, 0}, {0, 2, 0}, twoSided, &point, &normal, &fraction));
  // A two-sided face met from below gives its normal turned towards the side the point came from.
  EXPECT_EQ(normal.y, -1.0f);

  // Unlike the point sweep, this one takes the end position. Its result tells the side, 1 for a
  // path that stays above the plane, -1 for one below and 0 for one that meets it; whether the
  // face was hit is read from fraction.
  EXPECT_EQ(xk_Phys_SweepSphereFace({0, 2, 0}, {0, 1, 0}, 0.25f, oneSided, &point, &normal, &fraction), 1);
  EXPECT_EQ(xk_Phys_SweepSphereFace({0, -2, 0}, {0, -1, 0}, 0.25f, oneSided, &point, &normal, &fraction), -1);
  EXPECT_EQ(xk_Phys_SweepSphereFace({0, 1.25f, 0}, {0, -0.75f, 0}, 0.25f, oneSided, &point, &normal, &fraction), 0);
  // The centre is one radius above the plane at y = 0.25, and (1.25 - 0.25) / 2 = 0.5.
  EXPECT_NEAR(fraction, 0.5f, 1e-6f);
  EXPECT_EQ(point.y, 0.0f);
  // Already closer than its radius at the start: not reported.
  xk_Phys_SweepSphereFace({0, 0.2f, 0}, {0, -0.5f, 0}, 0.25f, oneSided, &point, &normal, &fraction);
  EXPECT_EQ(fraction, XK_SWEEP_NONE);
  // The same path that hit above, so only DYNFACE_NO_CONTACTS can be the reason for finding
  // nothing.
  xk_Phys_SweepSphereFace({0, 1.25f, 0}, {0, -0.75f, 0}, 0.25f, Floor(DYNFACE_NO_CONTACTS), &point, &normal, &fraction);
  EXPECT_EQ(fraction, XK_SWEEP_NONE);
}

}  // namespace
}  // namespace XK
