// Form-pair overlap: every table family at touching, overlapping and separated placements.

#include <gtest/gtest.h>

#include "engine/maths/collision/form_pair.h"
#include "engine/maths/collision/tests/form_builders.h"

namespace XK {
namespace {

using FormTest::ShapePtr;

// All three angles are zero, so the axes of both frames stay parallel and the offset alone decides
// the case.
xkM34 Move(float x, float y = 0, float z = 0) { return FormTest::Placement(0, 0, 0, {x, y, z}); }

// One table row, owning both of its shapes. The expected answer must hold for a against b and for
// b against a, since the test asks both ways.
struct PairCase {
  const char* name;
  ShapePtr a;
  ShapePtr b;
  xkM34 placeB;  // b's frame in a's
  bool overlap;
};

// Half extents of 0.5, so this is the same solid as Box() but of polyhedron kind. The two can
// share distances while exercising different pair tests.
ShapePtr UnitCube() { return FormTest::PolyShape(xkFormKind::Polyhedron, FormTest::BoxPoints({0, 0, 0}, {0.5f, 0.5f, 0.5f})); }
ShapePtr Rounded(float r) {
  return FormTest::PolyShape(xkFormKind::RoundedPolyhedron, FormTest::BoxPoints({0, 0, 0}, {0.5f, 0.5f, 0.5f}), r);
}
// The placement is stored inside the form, so a case's placeB applies on top of it. A crate can
// therefore be turned while the shapes' frames stay parallel.
ShapePtr Crate(const xkM34& placement) { return FormTest::Cuboid({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, placement); }
// The axis runs along y from -1 to 1 and the caps add r, so Rod(0.5f) ends at y = 1.5 and -1.5.
ShapePtr Rod(float r) { return FormTest::TicTac({0, -1, 0}, {0, 1, 0}, r); }
ShapePtr Box() { return FormTest::AlignedCuboid({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}); }

// Most cases come in pairs just inside and just outside the contact distance, so a small error in
// a test flips one of them. When changing an offset, work out the contact distance again and keep
// the two on either side of it.
std::vector<PairCase> Cases() {
  // A 45 degree turn about z points an edge of the unit box along x and y, at 0.7071 from the
  // centre instead of 0.5. Many of the limits below come from that number.
  const xkM34 turned = FormTest::Placement(0, 0, 45, {0, 0, 0});
  std::vector<PairCase> c;
  auto add = [&](const char* name, ShapePtr a, ShapePtr b, const xkM34& place, bool overlap) {
    c.push_back({name, std::move(a), std::move(b), place, overlap});
  };
  // Box against box: closed faces.
  add("boxes touch on a face", Box(), Box(), Move(1.0f), true);
  // The faces stand at 0.5 and 0.51. Contact at exactly 1.0 counts as overlap for boxes, so the
  // gap has to be a real one.
  add("boxes apart", Box(), Box(), Move(1.01f), false);
  // The limit is 0.5 + 0.7071 = 1.2071: an offset of 1.2 overlaps by 0.007, and 1.25 in the next
  // case leaves 0.043 free.
  add("box and turned box", Box(), Box(), FormTest::Placement(0, 0, 45, {1.2f, 0, 0}), true);
  add("box and turned box apart", Box(), Box(), FormTest::Placement(0, 0, 45, {1.25f, 0, 0}), false);
  // Edge crossing.
  add("cube and turned cube", UnitCube(), UnitCube(), FormTest::Placement(0, 0, 45, {1.2f, 0, 0}), true);
  add("cube and turned cube apart", UnitCube(), UnitCube(), FormTest::Placement(0, 0, 45, {1.25f, 0, 0}), false);
  // The small cube lies wholly within the large one and no surfaces cross, so a test that looked
  // for crossing edges alone would miss it.
  add("cube inside a larger one", FormTest::PolyShape(xkFormKind::Polyhedron, FormTest::BoxPoints({0, 0, 0}, {3, 3, 3})),
      UnitCube(), Move(0.2f, 0.1f), true);
  // The turn is about x here, which puts the box's lowest edge at 1.2 - 0.7071 = 0.493, just under
  // the cube's top face at 0.5.
  add("cube against box edge on edge", UnitCube(), Box(), FormTest::Placement(45, 0, 0, {0, 1.2f, 0}), true);
  // The polygon's corners all lie outside the cube and the cube's corners all lie off its plane.
  // The overlap shows only where the cube passes through the polygon's interior.
  add("polygon across a cube", UnitCube(),
      FormTest::PolyShape(xkFormKind::Polygon, {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}}), Move(0, 0.3f), true);
  add("polygon above a cube", UnitCube(),
      FormTest::PolyShape(xkFormKind::Polygon, {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}}), Move(0, 0.6f), false);
  // Both ends of the wire are outside the cube at x = -3 and 3, so testing its vertices for
  // containment would not find the overlap.
  add("wire through a cube", UnitCube(), FormTest::WireFrame({{-3, 0, 0}, {3, 0, 0}}, {{0, 1}}), Move(0, 0.4f), true);
  // Spheres.
  add("spheres at 1.9", FormTest::Sphere({0, 0, 0}, 1), FormTest::Sphere({0, 0, 0}, 1), Move(1.9f), true);
  // Two spheres at exactly the sum of their radii count as separated, whereas a sphere at exactly
  // its radius from a box, in the next case, counts as touching.
  add("spheres at 2.0", FormTest::Sphere({0, 0, 0}, 1), FormTest::Sphere({0, 0, 0}, 1), Move(2.0f), false);
  add("sphere touches a box", Box(), FormTest::Sphere({0, 0, 0}, 1), Move(1.5f), true);
  // The centre is 0.7 past the corner on each axis, less than the radius, so the bounds overlap.
  // The true distance is sqrt(3 * 0.49) = 1.21, which is more than 1.
  add("sphere by a box corner", Box(), FormTest::Sphere({0, 0, 0}, 1), Move(1.2f, 1.2f, 1.2f), false);
  // The centre is 0.3 past the edge on two axes, a distance of 0.424 against a radius of 0.5. In
  // the next case 0.4 on each axis gives 0.566, though each axis alone is still within the radius.
  add("sphere by a cube edge", UnitCube(), FormTest::Sphere({0, 0, 0}, 0.5f), Move(0.8f, 0.8f), true);
  add("sphere past a cube edge", UnitCube(), FormTest::Sphere({0, 0, 0}, 0.5f), Move(0.9f, 0.9f), false);
  // A sharp apex pointing at a sphere, 0.05 short of it: no face, no corner inside the cube
  // round the sphere, no edge across it; only the nearest-vertex axis separates them.
  add("sharp apex short of a sphere", FormTest::Sphere({0, 0, 0}, 1),
      FormTest::PolyShape(xkFormKind::Polyhedron,
                      {{1.05f, 0, 0}, {5, 0.3f, 0.3f}, {5, -0.3f, 0.3f}, {5, 0.3f, -0.3f}, {5, -0.3f, -0.3f}}),
      Move(0), false);
  // Capsules.
  add("capsules crossed", Rod(0.5f), Rod(0.5f), FormTest::Placement(90, 0, 0, {1.0f, 0, 0}), true);
  add("capsules crossed apart", Rod(0.5f), Rod(0.5f), FormTest::Placement(90, 0, 0, {1.01f, 0, 0}), false);
  // The rods reach 1.5 each along y, so they meet up to a distance of 3.0.
  add("capsules end to end", Rod(0.5f), Rod(0.5f), Move(0, 2.9f), true);
  // The nearest point of the axis is its end at y = 1, so the distance is that of (0.6, 0.7), or
  // 0.92, against radii that add up to 1.0. The next case gives 1.06.
  add("capsule and sphere", Rod(0.5f), FormTest::Sphere({0, 0, 0}, 0.5f), Move(0.6f, 1.7f), true);
  add("capsule and sphere apart", Rod(0.5f), FormTest::Sphere({0, 0, 0}, 0.5f), Move(0.75f, 1.75f), false);
  // The turn about z lays the rod along x. Its underside is at 0.75 - 0.25 = 0.5, exactly on the
  // box's top face, and that contact counts.
  add("capsule lying on a box", Box(), Rod(0.25f), FormTest::Placement(0, 0, 90, {0, 0.75f, 0}), true);
  // The rod stands parallel to a vertical edge, 0.2 away on x and on z: a distance of 0.283
  // against a radius of 0.25.
  add("capsule beside a box edge", Box(), Rod(0.25f), FormTest::Placement(0, 0, 0, {0.7f, 0, 0.7f}), false);
  // Turned about x, the rod runs along z beside an edge of the cube. An offset of 0.15 on two axes
  // is 0.212, within the radius of 0.25; 0.2 in the next case is 0.283.
  add("capsule across a cube edge", UnitCube(), Rod(0.25f), FormTest::Placement(90, 0, 0, {0.65f, 0.65f, 0}), true);
  add("capsule past a cube edge", UnitCube(), Rod(0.25f), FormTest::Placement(90, 0, 0, {0.7f, 0.7f, 0}), false);
  // Oriented boxes.
  add("crate on a box", Box(), Crate(turned), Move(0, 0.5f + 0.7f), true);
  add("crate above a box", Box(), Crate(turned), Move(0, 0.5f + 0.72f), false);
  // Both crates point an edge along x, so the limit is 2 * 0.7071 = 1.414, between 1.4 here and
  // 1.42 in the next case.
  add("crates", Crate(turned), Crate(turned), Move(1.4f), true);
  add("crates apart", Crate(turned), Crate(turned), Move(1.42f), false);
  add("crate and sphere", Crate(turned), FormTest::Sphere({0, 0, 0}, 0.3f), Move(0, 1.0f), true);
  add("crate and sphere apart", Crate(turned), FormTest::Sphere({0, 0, 0}, 0.3f), Move(0, 1.02f), false);
  // The rod runs along z, parallel to the crate's edge, so the limit is 0.7071 + 0.25 = 0.957.
  add("crate and capsule", Crate(turned), Rod(0.25f), FormTest::Placement(90, 0, 0, {0.9f, 0, 0}), true);
  add("crate and capsule apart", Crate(turned), Rod(0.25f), FormTest::Placement(90, 0, 0, {0.97f, 0, 0}), false);
  add("crate and cube", Crate(turned), UnitCube(), Move(1.2f), true);
  add("crate and cube apart", Crate(turned), UnitCube(), Move(1.25f), false);
  // Half-spaces: the solid lies behind the plane.
  add("capsule axis 0.3 above a floor", FormTest::HalfSpace({0, 1, 0}, 0), Rod(0.5f), FormTest::Placement(0, 0, 90, {0, 0.3f, 0}),
      true);
  add("capsule above a floor", FormTest::HalfSpace({0, 1, 0}, 0), Rod(0.5f), FormTest::Placement(0, 0, 90, {0, 0.6f, 0}),
      false);
  // A sphere whose lowest point lies exactly on the plane counts as touching.
  add("sphere on an aligned floor", FormTest::AlignedHalfSpace(xkHalfSpaceAxis::YPlus, 0), FormTest::Sphere({0, 0, 0}, 1),
      Move(0, 1), true);
  add("sphere above an aligned floor", FormTest::AlignedHalfSpace(xkHalfSpaceAxis::YPlus, 0), FormTest::Sphere({0, 0, 0}, 1),
      Move(0, 1.01f), false);
  // The normal points down with a value of 2, so the solid is -y <= 2, that is y >= -2. The box
  // spans -2.5 + 0.5 to -1 in y and touches it; in the next case its top is at -2.1, below the
  // solid.
  add("upper half-space reaches a box", FormTest::AlignedHalfSpace(xkHalfSpaceAxis::YMinus, 2), Box(), Move(0, -1.5f), true);
  add("box below the upper half-space", FormTest::AlignedHalfSpace(xkHalfSpaceAxis::YMinus, 2), Box(), Move(0, -2.6f), false);
  // The lowest edge is at 0.7 - 0.7071, just below zero. Raised to 0.72 in the next case, it
  // clears the plane by 0.013.
  add("turned box corner below a floor", FormTest::HalfSpace({0, 1, 0}, 0), Box(), FormTest::Placement(0, 0, 45, {0, 0.7f, 0}),
      true);
  add("turned box above a floor", FormTest::HalfSpace({0, 1, 0}, 0), Box(), FormTest::Placement(0, 0, 45, {0, 0.72f, 0}),
      false);
  add("crate corner below a floor", FormTest::HalfSpace({0, 1, 0}, 0), Crate(turned), Move(0, 0.7f), true);
  add("turned cube above a floor", FormTest::HalfSpace({0, 1, 0}, 0), UnitCube(), FormTest::Placement(0, 0, 45, {0, 0.72f, 0}),
      false);
  // The first solid is y <= 0 and the second y >= 1, which leaves an empty slab between them.
  // Moving the second to -1 in the next case makes them share the slab from -1 to 0.
  add("opposite floors apart", FormTest::HalfSpace({0, 1, 0}, 0), FormTest::HalfSpace({0, -1, 0}, 0), Move(0, 1), false);
  add("opposite floors overlap", FormTest::HalfSpace({0, 1, 0}, 0), FormTest::HalfSpace({0, -1, 0}, 0), Move(0, -1), true);
  add("aligned lower and upper half-spaces apart", FormTest::AlignedHalfSpace(xkHalfSpaceAxis::YPlus, 0),
      FormTest::AlignedHalfSpace(xkHalfSpaceAxis::YMinus, -1), Move(0), false);
  // Planes that are not parallel cross somewhere, so the two solids overlap however far apart they
  // are moved; the offset of 5 must not matter.
  add("tilted floors always meet", FormTest::HalfSpace({0, 1, 0}, 0), FormTest::HalfSpace({0, -1, 0}, 0),
      FormTest::Placement(0, 0, 10, {0, 5, 0}), true);
  // Rounded polyhedra: the rounding counts.
  add("rounded on a box", Box(), Rounded(0.2f), Move(1.19f), true);
  add("rounded beside a box", Box(), Rounded(0.2f), Move(1.21f), false);
  // Near an edge the rounding is measured as a distance: 0.1 on two axes is 0.141, within 0.2. The
  // next case has 0.15 on each, or 0.212, and would wrongly overlap if the faces were merely
  // pushed out by the radius.
  add("rounded by a box edge", Box(), Rounded(0.2f), Move(1.1f, 1.1f), true);
  add("rounded past a box edge", Box(), Rounded(0.2f), Move(1.15f, 1.15f), false);
  add("rounded and cube", UnitCube(), Rounded(0.2f), FormTest::Placement(0, 0, 45, {1.39f, 0, 0}), true);
  add("rounded and cube apart", UnitCube(), Rounded(0.2f), FormTest::Placement(0, 0, 45, {1.41f, 0, 0}), false);
  // The turned cube's lowest edge lies parallel to the other's top edge and 0.29 above it. The
  // radii add up to 0.3, so both must be counted; 0.31 in the next case is apart.
  add("rounded pair edge to edge", Rounded(0.1f), Rounded(0.2f), FormTest::Placement(45, 0, 0, {0, 0.5f + 0.7071f + 0.29f, 0.5f}),
      true);
  add("rounded pair edge to edge apart", Rounded(0.1f), Rounded(0.2f),
      FormTest::Placement(45, 0, 0, {0, 0.5f + 0.7071f + 0.31f, 0.5f}), false);
  add("rounded and sphere", Rounded(0.2f), FormTest::Sphere({0, 0, 0}, 0.3f), Move(0.99f), true);
  add("rounded and sphere apart", Rounded(0.2f), FormTest::Sphere({0, 0, 0}, 0.3f), Move(1.01f), false);
  add("rounded and capsule", Rounded(0.2f), Rod(0.3f), FormTest::Placement(90, 0, 0, {0.99f, 0, 0}), true);
  add("rounded and capsule apart", Rounded(0.2f), Rod(0.3f), FormTest::Placement(90, 0, 0, {1.01f, 0, 0}), false);
  // Pairs without a test, even where the solids overlap: physics tests a rounded body against
  // cuboids and half-spaces through its own entries (RoundedEntries below).
  add("rounded and wire frame", Rounded(0.2f), FormTest::WireFrame({{-3, 0, 0}, {3, 0, 0}}, {{0, 1}}), Move(0), false);
  // The solids do overlap here. The expected false records that the table has no test for this
  // pair, so it must change if one is added.
  add("rounded in a crate", Crate(turned), Rounded(0.2f), Move(0.5f), false);
  add("rounded on a floor", FormTest::HalfSpace({0, 1, 0}, 0), Rounded(0.2f), Move(0, 0.3f), false);
  add("rounded on an aligned floor", FormTest::AlignedHalfSpace(xkHalfSpaceAxis::YPlus, 0), Rounded(0.2f), Move(0, 0.3f), false);
  return c;
}

TEST(PairTable, TouchingOverlappingAndSeparated) {
  for (const PairCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xk_Shape_Intersects(*c.a, nullptr, *c.b, &c.placeB), c.overlap);
    EXPECT_EQ(xk_Shape_Intersects(*c.b, &c.placeB, *c.a, nullptr), c.overlap);
    // The same pair through the physics entry, both ways round.
    xkM34 inverse;
    // The physics entry takes the second form's frame in the first's. Swapping the forms therefore
    // needs the inverse placement, or the two calls would describe different scenes.
    xk_M34_Invert(&inverse, c.placeB);
    EXPECT_EQ(xk_Form_IntersectsCurrentPair({c.a->forms, c.b->forms, c.placeB}), c.overlap);
    EXPECT_EQ(xk_Form_IntersectsCurrentPair({c.b->forms, c.a->forms, inverse}), c.overlap);
  }
}

// The exact tests physics calls for a rounded body against a cuboid or a half-space.
TEST(PairTable, RoundedEntries) {
  const xkM34 turned = FormTest::Placement(0, 0, 45, {0, 0, 0});
  // The cases below keep plain pointers to these shapes' forms, and poly refers into the rounded
  // one, so all three shapes must outlive the loop.
  ShapePtr crate = Crate(turned);
  ShapePtr floor = FormTest::HalfSpace({0, 1, 0}, 0);
  ShapePtr rounded = Rounded(0.2f);
  const xkPolyhedron& poly = xk_Form_As<xkPolyForm>(rounded->forms)->poly;
  struct {
    const char* name;
    const xkForm* other;
    xkM34 roundedPlace;  // the rounded body's frame in the other's
    bool overlap;
  } cases[] = {
    {"rounded and crate", crate->forms, Move(1.39f), true},
    {"rounded and crate apart", crate->forms, Move(1.41f), false},
    {"rounded on a floor", floor->forms, Move(0, 0.69f), true},
    {"rounded above a floor", floor->forms, Move(0, 0.71f), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xkM34 toRounded;
    // The inverse carries the other form's frame into the rounded body's. The cuboid test takes
    // both directions, the half-space test this one alone.
    xk_M34_Invert(&toRounded, c.roundedPlace);
    const bool got = c.other->kind == xkFormKind::Cuboid ? xk_Rounded_OverlapCuboid(poly, *c.other, toRounded, c.roundedPlace)
                                                         : xk_Rounded_OverlapHalfSpace(poly, *c.other, toRounded);
    EXPECT_EQ(got, c.overlap);
  }
  // The half-space does overlap the rounded body at this placement, so false can only mean that
  // the cuboid entry checks the form's kind before using it.
  EXPECT_FALSE(xk_Rounded_OverlapCuboid(poly, *floor->forms, Move(0), Move(0))) << "not a cuboid";
}

TEST(PairTable, BoundsPreTestAndUnboundedShapes) {
  // A far sphere in a shape that also holds a floor: the bounds test must not cut it short.
  ShapePtr shape = FormTest::Sphere({100, 100, 100}, 1);
  // The order matters: the form is created for the shape, given its plane and appended, and then
  // the bounds are updated so that they take the floor into account.
  xkForm* floor = xk_Form_Create(shape.get(), xkFormKind::HalfSpace);
  xk_Form_As<xkHalfSpaceForm>(floor)->plane = {{0, 1, 0}, 0};
  xk_Shape_AppendForm(shape.get(), floor);
  xk_Shape_UpdateBounds(shape.get());
  ShapePtr ball = FormTest::Sphere({0, 0, 0}, 1);
  // At 0.5 the ball's lowest point is at -0.5, inside the floor; at 5 it is at 4, clear of it. The
  // sphere at 100 is out of reach both times, so the floor alone decides.
  const xkM34 near = Move(0, 0.5f), far = Move(0, 5);
  EXPECT_TRUE(xk_Shape_Intersects(*shape, nullptr, *ball, &near));
  EXPECT_FALSE(xk_Shape_Intersects(*shape, nullptr, *ball, &far));

  // A crushable box is tested by its owner, never here.
  ShapePtr crushable(xk_Shape_Create(nullptr, xkFormKind::CrushableCuboid));
  auto* box = xk_Form_As<xkCrushableCuboidForm>(crushable->forms);
  box->bounds = {{-1, -1, -1}, {1, 1, 1}};
  // The shape's bounds are set by hand to enclose the ball's centre, so the bounds test cannot be
  // what gives false below.
  crushable->bounds = box->bounds;
  EXPECT_FALSE(xk_Shape_Intersects(*crushable, nullptr, *ball, nullptr));
}

// The box is a plain xkBox with no shape of its own, and its null placement leaves it at the
// origin. The limits match the pair table: 1.0 for the aligned box, 1.2071 for anything turned by
// 45 degrees, and 1.5 for the sphere.
TEST(PairTable, ShapeAgainstABox) {
  const xkBox box = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  const xkM34 turned = FormTest::Placement(0, 0, 45, {0, 0, 0});
  struct {
    const char* name;
    ShapePtr shape;
    xkM34 place;
    bool overlap;
  } cases[] = {
      {"box", Box(), Move(1.2f), false},
      {"turned box", Box(), FormTest::Placement(0, 0, 45, {1.2f, 0, 0}), true},
      {"sphere", FormTest::Sphere({0, 0, 0}, 1), Move(1.45f), true},
      {"sphere apart", FormTest::Sphere({0, 0, 0}, 1), Move(1.55f), false},
      {"cube", UnitCube(), FormTest::Placement(0, 0, 45, {1.2f, 0, 0}), true},
      {"capsule", Rod(0.25f), FormTest::Placement(0, 0, 90, {0, 0.8f, 0}), false},
      {"crate", Crate(turned), Move(1.2f), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xk_Shape_IntersectsForm(nullptr, box, *c.shape, &c.place), c.overlap);
  }
}

}  // namespace
}  // namespace XK
