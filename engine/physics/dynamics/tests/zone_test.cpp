/*
 * Tests how a body's passage through a wall face becomes calls to a zone's callbacks. The fixture
 * builds a wall that takes no contacts and whose material names the one global zone; Throw adds a
 * ball, joins it to that zone and follows every physics step with a zone update. The callbacks
 * append words to a shared string, so comparing it checks both which were called and in what
 * order. Other tests call the zone functions directly on hand-made faces and memberships, or let
 * the frame-end timer slot run the update.
 */
#include "engine/physics/dynamics/media/zones.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/materials/material.h"
#include "engine/maths/matrix.h"
#include "engine/physics/coll_model.h"
#include "engine/foundation/time/timers.h"
#include "engine/physics/dynamics/attributes/behaviours.h"
#include "engine/physics/dynamics/attributes/deferred_links.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/dynamics/tests/test_sandbox.h"
#include "engine/physics/substance.h"
#include "engine/physics/tests/coll_test_mesh.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

// The callbacks are lambdas without captures, so they can report only through a global; it
// outlives each test, which is why SetUp clears it.
std::string g_calls;
xkZone g_zone{};

// A wall in the plane x = 0 facing -x, taking no contacts.
TestMesh Wall() {
  TestMesh mesh;
  TestTriangle t{{{0, 10, -10}, {0, -10, 10}, {0, -10, -10}}};
  t.materialFlags = COLL_MATERIAL_NO_CONTACTS;
  t.hasMaterial = true;
  mesh.triangles.push_back(t);
  return mesh;
}

struct ZoneScene : ::testing::Test {
  void SetUp() override {
    g_calls.clear();
    g_zone = {};
    g_zone.enter = [](xkZone*, Lump*) { g_calls += "enter "; };
    g_zone.crossing = [](xkZone*, Lump*) { g_calls += "crossing "; };
    g_zone.through = [](xkZone*, Lump*) { g_calls += "through "; };
    g_zone.back = [](xkZone*, Lump*) { g_calls += "back "; };
    material.zone = &g_zone;
    mesh.triangles[0].material = &material;
    xk_TestMesh_InstallAccess();
    wall.reset(xk_TestMesh_MakeLump(&mesh, "wall"));
    sandbox.UseSceneGeometry(wall.get());
  }

  // A ball moving along +x through the wall, the zone updated after every tick.
  xkDynObject* Throw(float speed, int ticks) {
    xkM34 pose = *xk_M34_GetIdentity();
    // The wall triangle covers the part of its plane where y + z <= 0. At y = z = -1 the sum is
    // -2, so a ball of radius 0.25 meets it well inside the slanted edge.
    pose.t = {-1.5f, -1, -1};
    xkDynObject* ball = sandbox.AddSphere(0.25f, 1.0f, pose);
    ball->physicsFlags |= XK_PHYS_NEVER_REST;
    sandbox.Place(ball, pose, {speed, 0, 0}, {});
    EXPECT_NE(xk_Zone_Join(ball, &g_zone), nullptr);
    for (int i = 0; i < ticks; ++i) {
      sandbox.Step(1);
      xk_Zone_UpdateAll();
    }
    return ball;
  }

  // Members are destroyed in reverse order: the sandbox goes before the wall lump it uses as scene
  // geometry, and the lump before the mesh it was made from.
  TestMesh mesh = Wall();
  std::unique_ptr<Lump> wall;
  TestSandbox sandbox;
  Material material{"wall"};
};

TEST_F(ZoneScene, ABallPassingThroughCallsEnterCrossingAndThroughOnce) {
  // No gravity is set, so the ball flies straight: 40 ticks of 0.04 s at speed 2 take it 3.2
  // units, from x = -1.5 to about 1.7, wholly behind the wall.
  xkDynObject* ball = Throw(2.0f, 40);
  EXPECT_EQ(g_calls, "enter crossing through ");
  EXPECT_GT(ball->dynamicsMatrix.t.x, 1.0f);
  xkZoneMembership state{};
  ASSERT_TRUE(xk_Zone_GetState(ball->lump, &g_zone, &state));
  EXPECT_EQ(state.currentState, XK_ZONE_THROUGH);
  EXPECT_FLOAT_EQ(state.fraction, 1.0f);
}

TEST_F(ZoneScene, TheFractionIsTheShareOfTheBallBehindTheFace) {
  xkDynObject* ball = Throw(0.0f, 0);
  xkDynFace face{};
  face.corners[0] = {0, 10, -10};
  face.corners[1] = {0, -10, 10};
  face.corners[2] = {0, -10, -10};
  face.plane = {{-1, 0, 0}, 0};
  ball->dynamicsMatrix.t = {0, -1, -1};
  xkPlane plane;
  float fraction = -1.0f;
  EXPECT_EQ(xk_Zone_Test(&plane, ball, &g_zone, face, &fraction), XK_ZONE_CROSSING);
  EXPECT_FLOAT_EQ(fraction, 0.5f);
  // Without the through-directly flag a near ball cannot jump to through; with it, it can.
  xkZoneMembership* m = xk_Zone_FindMembership(ball, &g_zone);
  // A centre one unit behind the face with a radius of 0.25 is entirely through, so only the flag
  // decides between the two results below.
  ball->dynamicsMatrix.t = {1, -1, -1};
  m->previousState = XK_ZONE_NEAR;
  m->currentState = XK_ZONE_AWAY;
  xk_Zone_TestFace(ball, &g_zone, face);
  EXPECT_EQ(m->currentState, XK_ZONE_AWAY);
  g_zone.flags |= XK_ZONE_THROUGH_DIRECT;
  xk_Zone_TestFace(ball, &g_zone, face);
  EXPECT_EQ(m->currentState, XK_ZONE_THROUGH);
  xk_Zone_FireCallbacks(ball);
  EXPECT_EQ(g_calls, "crossing through ");
}

// A face names the zone of its material, else the zone of its material's substance.
TEST_F(ZoneScene, AFaceNamesItsMaterialsZoneOrItsSubstances) {
  xkZone other{};
  const int32_t rock = xk_SurfaceType_FromName("ROCK");
  xk_Substance_Record(rock)->zone = &other;
  // Substance 0 gets a zone as well, to show that a face of substance 0 still names none.
  xk_Substance_Record(0)->zone = &other;
  struct Case {
    bool hasMaterial;
    xkZone* own;
    int32_t substance;
    xkZone* named;
  } cases[] = {
      {false, nullptr, 0, nullptr}, {true, &g_zone, rock, &g_zone}, {true, nullptr, rock, &other},
      {true, nullptr, 0, nullptr},  {true, nullptr, 7, nullptr},
  };
  for (const Case& c : cases) {
    Material face{"face"};
    face.zone = c.own;
    xk_Material_SetSubstance(c.substance, &face);
    xkDynFace record{};
    record.material = c.hasMaterial ? &face : nullptr;
    EXPECT_EQ(xk_Zone_OfFace(record), c.named) << c.hasMaterial << " " << c.substance;
  }
  // The substance records outlive the test while the zone they point to is a local, so the
  // pointers are taken back before it goes.
  xk_Substance_Record(rock)->zone = nullptr;
  xk_Substance_Record(0)->zone = nullptr;
}

// At the end of a frame the zones are updated before the frame-end links run.
TEST_F(ZoneScene, FrameEndUpdatesZonesBeforeItsLinks) {
  xkDynObject* ball = Throw(0.0f, 0);
  sandbox.Place(ball, xk_Sandbox_Pose(0, -1, -1), {}, {});
  sandbox.Step(1);
  g_calls.clear();
  xkDeferredCall call = [](xkDynHandle, xkAttrTriggerType*) {
    g_calls += "link ";
    return false;
  };
  // The link's data is the function's address itself, not the address of the variable holding it.
  xk_AttrLink_Create(&ball->lump->element, xk_Behaviours_Trigger(XK_TRIGGER_FRAME_END),
                     xk_Behaviours_Type(XK_BEHAVIOUR_DEFERRED_CALL), reinterpret_cast<const void*>(call));
  xk_Mechanics_TimerSlot()->end(10, false, false);
  EXPECT_EQ(g_calls, "enter crossing link ");
}

}  // namespace
}  // namespace XK
