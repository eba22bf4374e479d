#include "engine/physics/dynamics/collision/world_coll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "engine/maths/collision/form.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/dynamics/collision/phys_contacts.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/physics/dynamics/tests/phys_errors_fixture.h"
#include "engine/physics/face_list.h"

namespace XK {
namespace {

xkDynFace Face(const xkV3& c0, const xkV3& c1, const xkV3& c2, uint32_t flags = 0) {
  xkDynFace face{};
  face.corners[0] = c0;
  face.corners[1] = c1;
  face.corners[2] = c2;
  xkV3 e1, e2;
  xk_V3_SubtractInto(&e1, c1, c0);
  xk_V3_SubtractInto(&e2, c2, c0);
  xk_V3_Cross(&face.plane.n, e1, e2);
  xk_V3_Normalise(&face.plane.n);
  face.plane.d = xk_V3_Dot(face.plane.n, c0);
  face.flags = flags;
  return face;
}

// A floor facing up at height 0, covering the square of ten units about the origin.
xkDynFace Floor() { return Face({-10, 0, -10}, {-10, 0, 30}, {30, 0, -10}); }

// A body of one shape against a few world faces, moved from one pose to another over the tick.
struct World {
  xkDynFaceList* list = nullptr;
  xkDynFaceCache cache{};
  xkShape* shape = nullptr;
  xkDynObject object{};
  xkConstraintRow rows[XK_CONTACTS_PER_PAIR];

  World(xkFormKind kind, std::initializer_list<xkDynFace> faces) {
    list = xk_DynFaceList_Create(8);
    for (const xkDynFace& f : faces) *xk_DynFaceList_At(list, list->count++) = f;
    cache.list = list;
    shape = xk_Shape_Create(nullptr, kind);
    object.shape = shape;
    object.faceCache = &cache;
    object.mass = 1.0f;
    object.inverseMass = 1.0f;
    object.inverseMoments = {1, 1, 1};
  }
  ~World() {
    xk_Shape_Free(shape);
    xk_DynFaceList_Free(list);
  }
  // Start and end poses (translations) and the world velocity that goes with them.
  void Move(const xkV3& from, const xkV3& to) {
    object.dynamicsMatrix = xk_Sandbox_Pose(from.x, from.y, from.z);
    object.step.workingMatrix = xk_Sandbox_Pose(to.x, to.y, to.z);
    xk_V3_SubtractInto(&object.linearVelocity, to, from);
    xk_V3_Scale(&object.linearVelocity, 25.0f);
  }
  int Collide() { return xk_PhysWorld_Collide(0, &object, rows); }
};

void SetBox(xkForm* form, const xkV3& half, const xkV3& centre = {0, 0, 0}) {
  xk_Form_As<xkPolyForm>(form)->poly.bounds = {{centre.x - half.x, centre.y - half.y, centre.z - half.z},
                                               {centre.x + half.x, centre.y + half.y, centre.z + half.z}};
}

void SetSphere(xkForm* form, float radius) {
  xkSphereForm* s = xk_Form_As<xkSphereForm>(form);
  s->centre = {0, 0, 0};
  s->radius = radius;
  s->radiusSquared = radius * radius;
  s->bounds = {{-radius, -radius, -radius}, {radius, radius, radius}};
}

TEST(WorldCollision, ABoxCornerCrossingAFaceIsMetAtTheCrossing) {
  World w(xkFormKind::AlignedCuboid, {Floor()});
  SetBox(w.shape->forms, {0.5f, 0.5f, 0.5f});
  // The bottom starts 0.1 above the floor and ends 0.2 below it: crossed at a third of the tick.
  w.Move({0, 0.6f, 0}, {0, 0.3f, 0});
  ASSERT_EQ(w.Collide(), 4);
  for (const xkConstraintRow& row : w.rows) {
    EXPECT_NEAR(row.fraction, 1.0f / 3.0f, 1e-5f);
    EXPECT_EQ(row.kind, 1);
    EXPECT_EQ(row.bodyA, &w.object);
    EXPECT_EQ(row.bodyB, nullptr);
    EXPECT_EQ(row.face, xk_DynFaceList_At(w.list, 0));
    EXPECT_FLOAT_EQ(row.armA.y, -0.5f);
    EXPECT_FLOAT_EQ(std::fabs(row.armA.x), 0.5f);
    EXPECT_NEAR(row.directionA.y, 1.0f, 1e-6f);
  }
  EXPECT_EQ(w.object.touching, 0);
}

TEST(WorldCollision, ABoxClearOfTheFloorAllTickMeetsNothing) {
  World w(xkFormKind::AlignedCuboid, {Floor()});
  SetBox(w.shape->forms, {0.5f, 0.5f, 0.5f});
  w.Move({0, 0.9f, 0}, {0, 0.6f, 0});
  EXPECT_EQ(w.Collide(), 0);
}

TEST(WorldCollision, AFaceCornerEnteringTheFormIsEmbeddedAtItsFraction) {
  // A wall standing in z = 0 with its top corner at y = 0.5.
  const xkDynFace spike = Face({0, 0.5f, 0}, {-1, -1, 0}, {1, -1, 0}, DYNFACE_TWO_SIDED);
  struct Case {
    const char* name;
    float startY;
    int count;
  };
  const Case cases[] = {
      // The bottom comes down from 0.7 to 0.2: the corner enters at 0.4 of the tick.
      {"enters", 1.2f, 1},
      // The corner is inside from the start.
      {"inside from the start", 0.8f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(xkFormKind::AlignedCuboid, {spike});
    SetBox(w.shape->forms, {0.5f, 0.5f, 0.5f});
    w.Move({0, c.startY, 0}, {0, c.startY - 0.5f, 0});
    ASSERT_EQ(w.Collide(), c.count);
    if (c.count == 0) continue;
    EXPECT_EQ(w.rows[0].kind, 2);
    EXPECT_NEAR(w.rows[0].fraction, 10.4f, 1e-4f);
    EXPECT_NEAR(w.rows[0].directionA.y, 1.0f, 1e-5f);
  }
}

// A cube of core half extent `half` rounded by `radius`, in place of the world's shape.
void UseRoundedCube(World* w, float half, float radius) {
  xk_Shape_Free(w->shape);
  w->shape = w->object.shape = xk_Shape_Create(nullptr, xkFormKind::RoundedPolyhedron, 8, 12, 6);
  xkPolyhedron& poly = xk_Form_As<xkPolyForm>(w->shape->forms)->poly;
  const xkBox box = {{-half, -half, -half}, {half, half, half}};
  for (int i = 0; i < 6; ++i) {
    xkV3 n = {0, 0, 0};
    (&n.x)[i / 2] = (i & 1) ? -1.0f : 1.0f;
    poly.planes[i] = {n, half};
  }
  for (int i = 0; i < 8; ++i) poly.vertices[i] = xk_Box_Corner(box, i);
  for (int i = 0; i < 12; ++i) poly.edges[i] = xk_Box_SharedEdges()[i];
  poly.bounds = box;
  poly.radius = radius;
  xk_Shape_UpdateBounds(w->shape);
}

TEST(WorldCollision, AFaceCornerReachingOnlyARoundedEdgeIsNotEmbedded) {
  // The wall's top corner rises (in the body's frame) into the rounding of the cube's bottom
  // edge, never reaching the core's faces: the corner sweep meets it, the embedded test not.
  World w(xkFormKind::RoundedPolyhedron, {Face({0, 0.5f, 0}, {-1, -1, 0}, {1, -1, 0}, DYNFACE_TWO_SIDED)});
  UseRoundedCube(&w, 0.4f, 0.1f);
  w.Move({-0.45f, 1.15f, 0}, {-0.45f, 0.95f, 0});
  ASSERT_EQ(w.Collide(), 1);
  EXPECT_EQ(w.rows[0].kind, 2);
  EXPECT_LT(w.rows[0].fraction, 1.0f);
}

TEST(WorldCollision, AFallingSphereKeepsItsEarliestContactOnly) {
  // A floor at 0.2 and, beside the sphere's path, the top edge of a wall at 0.5 (edge 0 of its
  // face). The sphere (radius 0.5) falls from 1 to 0: it meets the edge at 0.2 of the tick and
  // the floor at 0.3.
  const xkDynFace floor = Face({-10, 0.2f, -10}, {-10, 0.2f, 30}, {30, 0.2f, -10});
  struct Case {
    const char* name;
    uint32_t wallFlags;
    int32_t kind;
    float fraction;
    int face;
  };
  const Case cases[] = {{"the wall's top edge", 0, 4, 0.2f, 1}, {"that edge not to be tested", 0x20, 3, 0.3f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(xkFormKind::Sphere, {floor, Face({0.4f, 0.5f, -5}, {0.4f, 0.5f, 5}, {0.4f, -5, 0}, c.wallFlags)});
    SetSphere(w.shape->forms, 0.5f);
    w.Move({0, 1, 0}, {0, 0, 0});
    ASSERT_EQ(w.Collide(), 1);
    EXPECT_EQ(w.rows[0].kind, c.kind);
    EXPECT_NEAR(w.rows[0].fraction, c.fraction, 1e-4f);
    EXPECT_EQ(w.rows[0].face, xk_DynFaceList_At(w.list, c.face));
  }
}

TEST(WorldCollision, TheListKeepsTheFourEarliestContactsOfAllForms) {
  World w(xkFormKind::AlignedCuboid, {Floor()});
  SetBox(w.shape->forms, {0.5f, 0.5f, 0.5f});
  // A second box beside the first and 0.1 lower: its corners cross the floor first, at a
  // quarter of the tick (the first box's at half).
  xkForm* lower = xk_Form_Create(w.shape, xkFormKind::AlignedCuboid);
  SetBox(lower, {0.5f, 0.5f, 0.5f}, {2, -0.1f, 0});
  xk_Shape_AppendForm(w.shape, lower);
  w.Move({0, 0.7f, 0}, {0, 0.3f, 0});
  ASSERT_EQ(w.Collide(), 4);
  for (const xkConstraintRow& row : w.rows) {
    EXPECT_NEAR(row.fraction, 0.25f, 1e-5f);
    EXPECT_EQ(row.word0, 1u);
    EXPECT_NEAR(row.armA.x, 2.0f, 0.5001f);
  }
}

TEST(WorldCollision, RestingRoundFormsTouchTheFaceAtEachEnd) {
  // The body was touching at the end of the last tick and sinks 0.01 into the floor over this one.
  struct Case {
    const char* name;
    xkFormKind kind;
    int count;
  };
  const Case cases[] = {{"sphere", xkFormKind::Sphere, 1}, {"capsule lying on its side", xkFormKind::TicTac, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(c.kind, {Floor()});
    if (c.kind == xkFormKind::Sphere) {
      SetSphere(w.shape->forms, 0.3f);
    } else {
      xkTicTacForm* capsule = xk_Form_As<xkTicTacForm>(w.shape->forms);
      capsule->a = {-1, 0, 0};
      capsule->b = {1, 0, 0};
      capsule->radius = 0.3f;
      capsule->bounds = {{-1.3f, -0.3f, -0.3f}, {1.3f, 0.3f, 0.3f}};
    }
    w.object.touching = 1;
    w.Move({0, 0.295f, 0}, {0, 0.285f, 0});
    ASSERT_EQ(w.Collide(), c.count);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(w.rows[i].fraction, 0.0f);
      EXPECT_EQ(w.rows[i].kind, 1);
      EXPECT_NEAR(w.rows[i].directionA.y, 1.0f, 1e-6f);
      EXPECT_NEAR(w.rows[i].armA.y, -0.295f, 1e-5f);
    }
    if (c.count == 2) {
      EXPECT_NEAR(std::fabs(w.rows[0].armA.x - w.rows[1].armA.x), 2.0f, 1e-5f);
    }
    EXPECT_EQ(w.object.touching, 1);
  }
}

TEST(WorldCollision, AFormRestingOnTheWorldLeavesTheOtherFormsSwept) {
  // A sphere resting on the floor and, beside it, a box whose bottom starts 0.34 above the
  // floor and crosses it at 0.85 of the tick.
  World w(xkFormKind::Sphere, {Floor()});
  SetSphere(w.shape->forms, 0.3f);
  xkForm* box = xk_Form_Create(w.shape, xkFormKind::AlignedCuboid);
  SetBox(box, {0.25f, 0.25f, 0.25f}, {2, 0.3f, 0});
  xk_Shape_AppendForm(w.shape, box);
  w.object.touching = 1;
  w.Move({0, 0.29f, 0}, {0, -0.11f, 0});
  ASSERT_EQ(w.Collide(), 4);
  EXPECT_EQ(w.rows[0].fraction, 0.0f);
  EXPECT_EQ(w.rows[0].word0, 0u);
  for (int i = 1; i < 4; ++i) {
    EXPECT_NEAR(w.rows[i].fraction, 0.85f, 1e-4f);
    EXPECT_EQ(w.rows[i].word0, 1u);
  }
  EXPECT_EQ(w.object.touching, 1);
}

TEST(WorldCollision, ARestingSphereBesideACornerTouchesItUnlessLeaving) {
  // A small triangle whose corner 0 is at the origin; the sphere rests beyond that corner.
  const xkDynFace face = Face({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  struct Case {
    const char* name;
    xkV3 velocity;
    int count;
  };
  const Case cases[] = {{"moving towards the corner", {0.5f, -0.5f, 0.5f}, 1},
                        {"moving away from the corner", {-0.5f, 0.5f, -0.5f}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(xkFormKind::Sphere, {face});
    SetSphere(w.shape->forms, 0.3f);
    w.object.touching = 1;
    const xkV3 centre = {-0.1f, 0.2f, -0.1f};
    w.Move(centre, centre);
    w.object.linearVelocity = c.velocity;
    ASSERT_EQ(w.Collide(), c.count);
    // Touching or not, the sphere still rests against the corner.
    EXPECT_EQ(w.object.touching, 1);
    if (c.count == 0) continue;
    xkV3 expected = centre;
    xk_V3_Normalise(&expected);
    EXPECT_EQ(w.rows[0].kind, 1);
    EXPECT_NEAR(w.rows[0].directionA.x, expected.x, 1e-5f);
    EXPECT_NEAR(w.rows[0].directionA.y, expected.y, 1e-5f);
    EXPECT_NEAR(w.rows[0].armA.y, -0.2f, 1e-5f);
  }
}

TEST(WorldCollision, FacesWhollyBelowTheLevelAreNotTested) {
  World w(xkFormKind::AlignedCuboid, {Floor()});
  SetBox(w.shape->forms, {0.5f, 0.5f, 0.5f});
  w.Move({0, 0.6f, 0}, {0, 0.3f, 0});
  w.object.physicsFlags |= XK_PHYS_LEVEL;
  w.object.touching = 1;
  w.object.step.sweptBox = {{-1, 0.5f, -1}, {1, 2, 1}};
  xk_PhysWorld_MarkFacesBelowLevel(&w.object, 0.4f, {{-1, 0, -1}, {1, 1, 1}});
  EXPECT_TRUE(xk_DynFaceList_At(w.list, 0)->flags & DYNFACE_BELOW_LEVEL);
  EXPECT_EQ(w.Collide(), 0);
  EXPECT_EQ(w.object.touching, 1);
  w.object.physicsFlags &= ~XK_PHYS_LEVEL;
  xk_PhysWorld_MarkFacesBelowLevel(&w.object, 0.4f, {{-1, 0, -1}, {1, 1, 1}});
  EXPECT_EQ(w.Collide(), 4);
}

TEST(WorldCollision, AFormKindWithoutWorldTestsIsPhysicsErrorOne) {
  const PhysErrors errors;
  World w(xkFormKind::CrushableCuboid, {Floor()});
  xk_Form_As<xkCrushableCuboidForm>(w.shape->forms)->bounds = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  w.Move({0, 0.6f, 0}, {0, 0.3f, 0});
  EXPECT_EQ(w.Collide(), 0);
  EXPECT_EQ(PhysErrors::last, 1);
}

}  // namespace
}  // namespace XK
