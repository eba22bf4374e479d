#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/narrow_sweeps.h"
#include "engine/physics/dynamics/collision/object_coll.h"
#include "engine/physics/dynamics/collision/pair_local.h"
#include "engine/physics/dynamics/collision/pair_sweeps.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/tests/phys_errors_fixture.h"
#include "engine/physics/phys_error.h"
#include "engine/physics/dynamics/tests/poses.h"

namespace XK {
namespace {

using Test::At;

// A body of one form moving in a straight line from `start` to `end` over the tick.
struct Body {
  xkShape shape{};
  xkDynObject object{};
  Body(xkForm* form, const xkBox& bounds, float mass, const xkM34& start, const xkM34& end) {
    shape.forms = form;
    shape.bounds = bounds;
    object.shape = &shape;
    object.mass = mass;
    object.inverseMass = mass > 0.0f ? 1.0f / mass : 0.0f;
    object.dynamicsMatrix = start;
    object.step.workingMatrix = end;
  }
  void Lock() {
    object.physicsFlags |= XK_PHYS_TRANSLATION_LOCKED | XK_PHYS_ROTATION_LOCKED;
    object.inverseMass = 0.0f;
  }
};

struct Cube {
  xkPolyForm form{};
  explicit Cube(float half) {
    form.kind = xkFormKind::AlignedCuboid;
    form.poly.bounds = {{-half, -half, -half}, {half, half, half}};
  }
};

struct Ball {
  xkSphereForm form{};
  explicit Ball(float radius) {
    form.kind = xkFormKind::Sphere;
    form.radius = radius;
    form.radiusSquared = radius * radius;
  }
  xkBox Bounds() const { return {{-form.radius, -form.radius, -form.radius}, {form.radius, form.radius, form.radius}}; }
};

// A cube of core half extent `half` rounded by `radius`.
struct RoundedCube {
  xkPlane planes[6];
  xkV3 vertices[8];
  xkPolyEdge edges[12];
  xkPolyForm form{};
  RoundedCube(float half, float radius) {
    const xkBox box = {{-half, -half, -half}, {half, half, half}};
    const xkV3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 6; ++i) {
      const xkV3& a = axes[i / 2];
      const float sign = (i & 1) ? -1.0f : 1.0f;
      planes[i] = {{sign * a.x, sign * a.y, sign * a.z}, half};
    }
    for (int i = 0; i < 8; ++i) vertices[i] = xk_Box_Corner(box, i);
    for (int i = 0; i < 12; ++i) edges[i] = xk_Box_SharedEdges()[i];
    form.kind = xkFormKind::RoundedPolyhedron;
    form.poly.bounds = box;
    form.poly.vertexCount = 8;
    form.poly.edgeCount = 12;
    form.poly.faceCount = 6;
    form.poly.vertices = vertices;
    form.poly.edges = edges;
    form.poly.planes = planes;
    form.poly.radius = radius;
  }
  xkBox Bounds() const {
    const float h = form.poly.bounds.max.x + form.poly.radius;
    return {{-h, -h, -h}, {h, h, h}};
  }
};

// A unit cube dropping 0.3 onto a fixed one: its bottom meets the other's top at 2/3 of the tick.
struct Drop {
  Cube top{0.5f}, ground{0.5f};
  Body falling{&top.form, top.form.poly.bounds, 1.0f, At(0, 1.2f, 0), At(0, 0.9f, 0)};
  Body floor{&ground.form, ground.form.poly.bounds, 1.0f, At(0, 0, 0), At(0, 0, 0)};
  xkConstraintRow buffer[XK_ROW_BUFFER_ROWS] = {};
  Drop() { floor.Lock(); }
};

TEST(ObjectColl, ABoxDroppedOnABoxMeetsItWhereverTheCallerStarts) {
  for (bool swapped : {false, true}) {
    Drop d;
    const int n = swapped ? xk_PhysObject_CollidePair(&d.floor.object, &d.falling.object, d.buffer, 0)
                          : xk_PhysObject_CollidePair(&d.falling.object, &d.floor.object, d.buffer, 0);
    ASSERT_EQ(n, 4) << swapped;
    for (int i = 0; i < n; ++i) {
      const xkConstraintRow& c = d.buffer[i];
      EXPECT_EQ(c.kind, XK_CONTACT_VERTEX_FACE);
      EXPECT_NEAR(c.fraction, 2.0f / 3.0f, 1e-4f);
      const float up = c.bodyA == &d.falling.object ? 1.0f : -1.0f;
      EXPECT_NEAR(c.directionA.y, up, 1e-5f) << i;
      EXPECT_NEAR(c.directionB.y, up, 1e-5f) << i;
      EXPECT_NEAR(std::fabs(c.armA.x), 0.5f, 1e-5f);
    }
  }
}

TEST(ObjectColl, PairsThatGiveNoContacts) {
  Drop full;
  EXPECT_EQ(xk_PhysObject_CollidePair(&full.falling.object, &full.floor.object, full.buffer, 253), 0);
  Drop locked;
  locked.falling.Lock();
  EXPECT_EQ(xk_PhysObject_CollidePair(&locked.falling.object, &locked.floor.object, locked.buffer, 0), 0);
  Drop apart;
  apart.falling.object.dynamicsMatrix = At(3, 1.2f, 0);
  apart.falling.object.step.workingMatrix = At(3, 0.9f, 0);
  EXPECT_EQ(xk_PhysObject_CollidePair(&apart.falling.object, &apart.floor.object, apart.buffer, 0), 0);
}

TEST(ObjectColl, RoundFormsMeetAtTheirSurfaces) {
  xkConstraintRow buffer[XK_ROW_BUFFER_ROWS] = {};
  Ball a(0.5f), b(0.25f);
  // The small ball falls from 2 to 0: it meets the big one (centre at 0) at y 0.75, five eighths in.
  Body big(&a.form, a.Bounds(), 0.0f, At(0, 0, 0), At(0, 0, 0));
  big.Lock();
  Body small(&b.form, b.Bounds(), 1.0f, At(0, 2, 0), At(0, 0, 0));
  ASSERT_EQ(xk_PhysObject_CollidePair(&big.object, &small.object, buffer, 0), 1);
  EXPECT_EQ(buffer[0].kind, XK_CONTACT_ROUND_ROUND);
  EXPECT_NEAR(buffer[0].fraction, 0.625f, 1e-5f);
  const float up = buffer[0].bodyA == &small.object ? 1.0f : -1.0f;
  EXPECT_NEAR(buffer[0].directionA.y, up, 1e-5f);
  EXPECT_NEAR(std::fabs(buffer[0].armA.y), buffer[0].bodyA == &small.object ? 0.25f : 0.5f, 1e-5f);

  // The ball dropped on a box instead: a sphere-face contact.
  Cube cube(0.5f);
  Body box(&cube.form, cube.form.poly.bounds, 0.0f, At(0, 0, 0), At(0, 0, 0));
  box.Lock();
  ASSERT_EQ(xk_PhysObject_CollidePair(&small.object, &box.object, buffer, 0), 1);
  EXPECT_EQ(buffer[0].kind, XK_CONTACT_ROUND_FORM);
  EXPECT_NEAR(buffer[0].fraction, 0.625f, 1e-5f);
}

// Balls turning a quarter turn over the tick: the contact point on body B lies where the normal
// meets it at the time of impact, not where its start pose would put it.
TEST(ObjectColl, ATurningBallIsMetWhereItHasTurnedTo) {
  xkConstraintRow buffer[XK_ROW_BUFFER_ROWS] = {};
  Ball a(0.5f), b(0.25f);
  Cube cube(0.5f);
  xkM34 turned = *xk_M34_GetIdentity();
  xk_M34_SetRotationZ(&turned, 90.0f);
  turned.t = {0, 0, 0};
  Body big(&a.form, a.Bounds(), 2.0f, At(0, 0, 0), turned);
  Body box(&cube.form, cube.form.poly.bounds, 0.0f, At(0, 0, 0), At(0, 0, 0));
  box.Lock();
  Body small(&b.form, b.Bounds(), 1.0f, At(0, 2, 0), turned);
  const float t = 0.625f;
  for (Body* other : {&big, &box}) {
    for (bool swapped : {false, true}) {
      const int n = swapped ? xk_PhysObject_CollidePair(&small.object, &other->object, buffer, 0)
                            : xk_PhysObject_CollidePair(&other->object, &small.object, buffer, 0);
      ASSERT_EQ(n, 1);
      const xkConstraintRow& c = buffer[0];
      ASSERT_NEAR(c.fraction, t, 1e-5f);
      const float radius = c.bodyB == &small.object ? 0.25f : 0.5f;
      xkV3 world, start, end;
      xk_M34_RotateVector(&world, c.directionB, c.bodyB->dynamicsMatrix);
      xk_M34_InverseRotateVector(&start, world, c.bodyB->dynamicsMatrix);
      xk_M34_InverseRotateVector(&end, world, c.bodyB->step.workingMatrix);
      xkV3 expected = {(1 - t) * start.x + t * end.x, (1 - t) * start.y + t * end.y, 0};
      xk_V3_Normalise(&expected);
      EXPECT_NEAR(c.armB.x, radius * expected.x, 1e-4f) << swapped;
      EXPECT_NEAR(c.armB.y, radius * expected.y, 1e-4f) << swapped;
      EXPECT_GT(xk_V3_Distance(expected, start), 0.5f);  // the start pose would put it elsewhere
    }
  }
}

TEST(ObjectColl, CapsuleLyingDownOnABox) {
  xkConstraintRow buffer[XK_ROW_BUFFER_ROWS] = {};
  xkTicTacForm capsule{};
  capsule.kind = xkFormKind::TicTac;
  capsule.radius = 0.1f;
  capsule.a = {-0.3f, 0, 0};
  capsule.b = {0.3f, 0, 0};
  Cube cube(0.5f);
  Body box(&cube.form, cube.form.poly.bounds, 0.0f, At(0, 0, 0), At(0, 0, 0));
  box.Lock();
  Body rod(reinterpret_cast<xkForm*>(&capsule), {{-0.4f, -0.1f, -0.1f}, {0.4f, 0.1f, 0.1f}}, 1.0f, At(0, 1, 0), At(0, 0.5f, 0));
  const int n = xk_PhysObject_CollidePair(&rod.object, &box.object, buffer, 0);
  ASSERT_GE(n, 1);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(buffer[i].fraction, 0.8f, 1e-4f) << i;
    const float up = buffer[i].bodyA == &rod.object ? 1.0f : -1.0f;
    EXPECT_NEAR(buffer[i].directionA.y, up, 1e-4f) << i;
  }
}

TEST(ObjectColl, RoundedCubesMeetAtTheirRoundedSurfaces) {
  RoundedCube die(0.4f, 0.1f), other(0.4f, 0.1f);
  Cube cube(0.5f);
  Body plain(&cube.form, cube.form.poly.bounds, 0.0f, At(0, 0, 0), At(0, 0, 0));
  Body rounded(&other.form, other.Bounds(), 0.0f, At(0, 0, 0), At(0, 0, 0));
  plain.Lock();
  rounded.Lock();
  for (Body* below : {&plain, &rounded}) {
    // The die's surface lies 0.5 from its centre: it meets the top at 0.5 when its centre is at 1.
    Body falling(&die.form, die.Bounds(), 1.0f, At(0.05f, 1.2f, 0), At(0.05f, 0.9f, 0));
    xkConstraintRow buffer[XK_ROW_BUFFER_ROWS] = {};
    const int n = xk_PhysObject_CollidePair(&falling.object, &below->object, buffer, 0);
    ASSERT_GE(n, 1);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(buffer[i].fraction, 2.0f / 3.0f, 1e-3f) << i;
      const float up = buffer[i].bodyA == &falling.object ? 1.0f : -1.0f;
      EXPECT_NEAR(buffer[i].directionA.y, up, 1e-3f) << i;
    }
  }
}

TEST(ObjectColl, ACapsuleCanLeaveItsSecondEndCapOutOfItsTests) {
  // An upright capsule falls with its second end cap first onto a rounded cube or across a capsule
  // lying under another parent (or under the same one).
  RoundedCube die(0.4f, 0.1f);
  xkTicTacForm lying{};
  lying.kind = xkFormKind::TicTac;
  lying.radius = 0.1f;
  lying.a = {-0.5f, 0, 0};
  lying.b = {0.5f, 0, 0};
  xkDynObject otherParent{};
  struct Case {
    bool onCapsule, noSecondEnd, sameParent;
    bool touches;
  };
  for (const Case& c : {Case{false, false, false, true}, Case{false, true, false, false}, Case{true, false, false, true},
                        Case{true, true, false, false}, Case{true, true, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.onCapsule << c.noSecondEnd << c.sameParent);
    xkTicTacForm upright{};
    upright.kind = xkFormKind::TicTac;
    upright.radius = 0.1f;
    upright.a = {0, 0.3f, 0};
    upright.b = {0, -0.3f, 0};
    upright.noSecondEnd = c.noSecondEnd;
    Body below = c.onCapsule ? Body(reinterpret_cast<xkForm*>(&lying), {{-0.6f, -0.1f, -0.1f}, {0.6f, 0.1f, 0.1f}}, 0.0f,
                                    At(0, 0, 0), At(0, 0, 0))
                             : Body(&die.form, die.Bounds(), 0.0f, At(0, 0, 0), At(0, 0, 0));
    below.Lock();
    if (!c.sameParent) below.object.parent = &otherParent;
    Body falling(reinterpret_cast<xkForm*>(&upright), {{-0.1f, -0.4f, -0.1f}, {0.1f, 0.4f, 0.1f}}, 1.0f,
                 At(0.05f, 1.2f, 0.02f), At(0.05f, 0.4f, 0.02f));
    xkConstraintRow buffer[XK_ROW_BUFFER_ROWS] = {};
    EXPECT_EQ(xk_PhysObject_CollidePair(&falling.object, &below.object, buffer, 0) > 0, c.touches);
  }
}

TEST(ObjectColl, BadFormsAndFractionsAreReported) {
  {
    const PhysErrors errors;
    Drop d;
    xkForm null{};
    d.floor.shape.forms = &null;
    EXPECT_EQ(xk_PhysObject_CollidePair(&d.falling.object, &d.floor.object, d.buffer, 0), 0);
    EXPECT_EQ(PhysErrors::fatal.rfind("Physics: Null form", 0), 0u) << PhysErrors::fatal;
  }
  {
    const PhysErrors errors;
    Drop d;
    xkConstraintRow list[4] = {};
    const int n = xk_PhysObject_AddContact(list, std::numeric_limits<float>::quiet_NaN(), {}, {}, {0, 1, 0}, 0,
                                           &d.falling.object, &d.floor.object, XK_CONTACT_VERTEX_FACE);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(PhysErrors::last, PHYS_ERR_NAN);
  }
}

// Each form kind prepares its own vertices (box corners, a sphere's centre, a capsule's ends, a
// polyhedron's vertex array) at both poses; kinds that cannot take part, and forms that do not fit
// the room left, are reported and prepare nothing.
TEST(ObjectColl, PreparationTableCarriesEachKindsVertices) {
  Cube cube{0.5f};
  Ball ball{0.3f};
  ball.form.centre = {0, 1, 0};
  xkTicTacForm capsule{};
  capsule.kind = xkFormKind::TicTac;
  capsule.a = {0, -1, 0};
  capsule.b = {0, 1, 0};
  RoundedCube rounded{0.5f, 0.1f};
  const xkM34 start = At(1, 0, 0), end = At(2, 0, 0);
  const struct {
    const char* name;
    const xkForm* form;
    int count;
    xkV3 last;  // the last record's start position
  } cases[] = {{"box", &cube.form, 8, {1.5f, 0.5f, 0.5f}},
               {"sphere", &ball.form, 1, {1, 1, 0}},
               {"capsule", &capsule, 2, {1, 1, 0}},
               {"rounded polyhedron", &rounded.form, 8, {1.5f, 0.5f, 0.5f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xkPreparedVertex out[8] = {};
    ASSERT_EQ(xk_PhysObject_PrepareTable(c.form->kind)(*c.form, start, end, out, 8), c.count);
    const xkPreparedVertex& last = out[c.count - 1];
    EXPECT_FLOAT_EQ(last.start.x, c.last.x);
    EXPECT_FLOAT_EQ(last.start.y, c.last.y);
    EXPECT_FLOAT_EQ(last.start.z, c.last.z);
    EXPECT_FLOAT_EQ(last.end.x, c.last.x + 1.0f);
  }

  xkPreparedVertex out[8] = {};
  for (const xkFormKind kind : {xkFormKind::Cuboid, xkFormKind::AlignedHalfSpace, xkFormKind::HalfSpace}) {
    const PhysErrors errors;
    EXPECT_EQ(xk_PhysObject_PrepareTable(kind)(cube.form, start, end, out, 8), -1);
    EXPECT_EQ(PhysErrors::fatal.rfind("Physics: Unsupported form", 0), 0u) << PhysErrors::fatal;
  }
  const PhysErrors errors;
  EXPECT_EQ(xk_PhysObject_PrepareTable(xkFormKind::AlignedCuboid)(cube.form, start, end, out, 7), -1);
  EXPECT_EQ(PhysErrors::last, PHYS_ERR_FORM_KIND);
}

TEST(ObjectColl, AnUnresolvedBodyIsTestedForOverlapFirst) {
  Drop d;
  // The top cube already sinks 0.2 into the floor and has been left unresolved.
  d.falling.object.dynamicsMatrix = At(0.1f, 0.8f, 0);
  d.falling.object.step.workingMatrix = At(0.1f, 0.8f, 0);
  d.falling.object.physicsFlags |= XK_PHYS_UNRESOLVED;
  xk_PhysObject_CollidePair(&d.falling.object, &d.floor.object, d.buffer, 0);
  EXPECT_TRUE(d.falling.object.physicsFlags & XK_PHYS_UNRESOLVED_NOW);
  EXPECT_FALSE(d.floor.object.physicsFlags & XK_PHYS_UNRESOLVED_NOW);
  // Siblings overlapping under one parent give none.
  xkDynObject parent{};
  d.falling.object.parent = d.floor.object.parent = &parent;
  EXPECT_EQ(xk_PhysObject_CollidePair(&d.falling.object, &d.floor.object, d.buffer, 0), 0);
}

xkDynObject StillBody() {
  xkDynObject body{};
  body.dynamicsMatrix = body.step.workingMatrix = *xk_M34_GetIdentity();
  return body;
}

TEST(PairSweeps, SpheresRestWithinTheMarginAndTimeTheirImpact) {
  xkV3 normal;
  EXPECT_NEAR(xk_Phys_SweepSphereSphere({0, 3, 0}, {0, 0, 0}, {0, 0, 0}, 1.0f, &normal), 2.0f / 3.0f, 1e-5f);
  EXPECT_NEAR(normal.y, -1.0f, 1e-6f);
  // Ends 0.005 outside the combined radius: resting at 1.
  EXPECT_EQ(xk_Phys_SweepSphereSphere({0, 3, 0}, {0, 1.005f, 0}, {0, 0, 0}, 1.0f, &normal), 1.0f);
  // Grazes within the margin as it passes by.
  EXPECT_EQ(xk_Phys_SweepSphereSphere({-2, 1.005f, 0}, {0.05f, 1.005f, 0}, {0, 0, 0}, 1.0f, &normal), 1.0f);
  EXPECT_EQ(xk_Phys_SweepSphereSphere({-2, 1.5f, 0}, {2, 1.5f, 0}, {0, 0, 0}, 1.0f, &normal), XK_SWEEP_NONE);
}

TEST(PairSweeps, PointsAndSpheresAgainstSegments) {
  xkDynObject fixed = StillBody(), moving = StillBody();
  const xkSweepBodies bodies = {&fixed, &moving};
  xkSweepRecord record{};
  // Starting within the radius of the edge's line: timed where it leaves the grown radius.
  ASSERT_EQ(xk_Phys_SweepPointSegment(bodies, {0, 0.05f, 0}, {0, 1, 0}, {-1, 0, 0}, {2, 0, 0}, 0.1f, &record), 1);
  EXPECT_GT(record.fraction, 0.04f);
  EXPECT_LT(record.fraction, 0.07f);
  // Moving along the segment: the caller tests the end points.
  EXPECT_EQ(xk_Phys_SweepSphereSegment(bodies, {2, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {2, 0, 0}, 0.0f, 0.1f, &record),
            XK_SWEEP_SECOND_END);
  EXPECT_EQ(xk_Phys_SweepSphereSegment(bodies, {-2, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {2, 0, 0}, 0.0f, 0.1f, &record),
            XK_SWEEP_FIRST_END);
  // Down onto the middle of a capsule axis of radius 0.2 with a ball of 0.3.
  record = {XK_SWEEP_EMPTY, {}, {}, {}, {}};
  ASSERT_EQ(xk_Phys_SweepSphereSegment(bodies, {0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {2, 0, 0}, 0.2f, 0.3f, &record), 1);
  EXPECT_NEAR(record.fraction, 0.5f, 1e-5f);
  EXPECT_NEAR(record.normal.y, 1.0f, 1e-5f);
  EXPECT_NEAR(record.pointFixed.y, 0.2f, 1e-5f);
  // The point on the ball is where it was at the start of the tick, in its own frame.
  EXPECT_NEAR(record.pointMoving.y, 0.7f, 1e-5f);
}

TEST(PairSweeps, EdgesCrossingEdges) {
  xkDynObject fixed = StillBody(), moving = StillBody();
  const xkSweepBodies bodies = {&fixed, &moving};
  // A z-edge falling across an x-edge from 1 above to 1 below.
  xkSweepRecord record = {XK_SWEEP_EMPTY, {}, {}, {}, {}};
  ASSERT_EQ(xk_Phys_SweepMovingEdge(bodies, {-1, 0, 0}, {2, 0, 0}, {0, 1, -1}, {0, -2, 0}, {0, 0, 2}, {}, &record), 1);
  EXPECT_NEAR(record.fraction, 0.5f, 1e-5f);
  EXPECT_NEAR(record.normal.y, 1.0f, 1e-5f);
  // Parallel edges never cross.
  record = {XK_SWEEP_EMPTY, {}, {}, {}, {}};
  EXPECT_EQ(xk_Phys_SweepMovingEdge(bodies, {-1, 0, 0}, {2, 0, 0}, {-1, 1, 0}, {0, -2, 0}, {2, 0, 0}, {}, &record), 0);
  // Rounded: radii 0.1 and 0.2 meet when the lines are 0.3 apart.
  record = {XK_SWEEP_EMPTY, {}, {}, {}, {}};
  ASSERT_EQ(xk_Phys_SweepEdgeEdge(bodies, {-1, 0, 0}, {2, 0, 0}, {0, 1, -1}, {0, -2, 0}, {0, 0, 2}, {}, 0.1f, 0.2f, &record), 1);
  EXPECT_NEAR(record.fraction, 0.35f, 1e-4f);
  EXPECT_NEAR(record.normal.y, 1.0f, 1e-4f);
  EXPECT_NEAR(record.pointFixed.y, 0.1f, 1e-4f);
  // Starting closer than the radii: the second root (where they come together again) only.
  record = {XK_SWEEP_EMPTY, {}, {}, {}, {}};
  EXPECT_NE(xk_Phys_SweepEdgeEdge(bodies, {-1, 0, 0}, {2, 0, 0}, {0, 0.1f, -1}, {0, 0.5f, 0}, {0, 0, 2}, {}, 0.1f, 0.2f,
                                  &record),
            1);
}

}  // namespace
}  // namespace XK
