#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/materials/material.h"
#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/objects/die_throw.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/dynamics/step/phys_contact_pass.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/step/phys_island_contacts.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/dynamics/tests/test_sandbox.h"
#include "engine/physics/substance.h"
#include "engine/physics/tests/coll_test_mesh.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

constexpr xkV3 kGravity = {0, -9.81f, 0};

// A square floor of two triangles facing up, at height y, half size h, of the material (none
// when null).
TestMesh Floor(float y, float h, const Material* material = nullptr) {
  TestMesh mesh;
  mesh.triangles.push_back({{{h, y, -h}, {-h, y, h}, {-h, y, -h}}});
  mesh.triangles.push_back({{{h, y, -h}, {h, y, h}, {-h, y, h}}});
  for (TestTriangle& t : mesh.triangles) {
    t.hasMaterial = material != nullptr;
    t.material = material;
    t.substance = material ? xk_Material_GetSubstance(material) : 0;
  }
  return mesh;
}

float UpAxis(const xkM34& m) { return std::max({std::fabs(m.m[0][1]), std::fabs(m.m[1][1]), std::fabs(m.m[2][1])}); }

struct MeshScene {
  MeshScene(TestMesh m) : mesh(std::move(m)) {
    xk_TestMesh_InstallAccess();
    lump.reset(xk_TestMesh_MakeLump(&mesh, "floor"));
  }
  TestMesh mesh;
  std::unique_ptr<Lump> lump;
};

TEST(WorldScenes, BoxDroppedOnAMeshFloorComesToRestOnAFace) {
  MeshScene scene(Floor(0.0f, 10.0f));
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  sandbox.UseSceneGeometry(scene.lump.get());
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0.3f, 2, 0.2f, 20));
  sandbox.SetGravity(box, kGravity);
  int ticks = 0;
  while (!box->atRest && ticks < 300) {
    sandbox.Step(1);
    ++ticks;
  }
  EXPECT_LT(ticks, 300);
  EXPECT_NEAR(box->dynamicsMatrix.t.y, 0.5f, 0.02f);
  EXPECT_NEAR(UpAxis(box->dynamicsMatrix), 1.0f, 1e-3f);
  ASSERT_NE(box->faceCache, nullptr);
  EXPECT_EQ(box->faceCache->list->count, 2);
}

TEST(WorldScenes, DieThrownOnAMeshFloorComesToRestOnAFace) {
  MeshScene scene(Floor(0.0f, 10.0f));
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  sandbox.UseSceneGeometry(scene.lump.get());
  xkDynObject* die = sandbox.AddRoundedCube(0.5f, 0.08f, 1.0f, xk_Sandbox_Pose(0, 1.5f, 0, 30));
  sandbox.Place(die, xk_Sandbox_Pose(0, 1.5f, 0, 30), {1, 0, 0.5f}, {3, -2, 5});
  sandbox.SetGravity(die, kGravity);
  int ticks = 0;
  while (!die->atRest && ticks < 400) {
    sandbox.Step(1);
    ++ticks;
  }
  EXPECT_LT(ticks, 400);
  EXPECT_NEAR(die->dynamicsMatrix.t.y, 0.5f, 0.02f);
  EXPECT_NEAR(UpAxis(die->dynamicsMatrix), 1.0f, 1e-3f);
}

TEST(WorldScenes, FastBoxDoesNotPassThroughAThinFloor) {
  MeshScene scene(Floor(0.0f, 10.0f));
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  sandbox.UseSceneGeometry(scene.lump.get());
  xkDynObject* box = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 1.5f, 0));
  // 60 m/s downwards: 2.4 units a tick, far more than the box is deep.
  sandbox.Place(box, xk_Sandbox_Pose(0, 1.5f, 0), {0, -60, 0}, {0, 0, 0});
  sandbox.SetGravity(box, kGravity);
  sandbox.Step(100);
  EXPECT_GT(box->dynamicsMatrix.t.y, 0.2f);
  EXPECT_LT(box->dynamicsMatrix.t.y, 0.3f);
}

TEST(WorldScenes, SphereRollsDownAMeshRamp) {
  // A ramp falling towards +x, one unit over four.
  TestMesh ramp;
  ramp.triangles.push_back({{{4, -1, -4}, {-4, 1, 4}, {-4, 1, -4}}});
  ramp.triangles.push_back({{{4, -1, -4}, {4, -1, 4}, {-4, 1, 4}}});
  MeshScene scene(std::move(ramp));
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  sandbox.UseSceneGeometry(scene.lump.get());
  xkDynObject* ball = sandbox.AddSphere(0.3f, 1.0f, xk_Sandbox_Pose(-2, 1.2f, 0));
  sandbox.SetGravity(ball, kGravity);
  const xkV3 start = ball->dynamicsMatrix.t;
  sandbox.Step(50);
  // Rolling without slipping: 5/7 of the slope's pull, over two seconds.
  const float slope = std::atan(0.25f);
  const float rolled = 0.5f * (5.0f / 7.0f) * 9.81f * std::sin(slope) * 4.0f;
  EXPECT_NEAR(ball->dynamicsMatrix.t.x - start.x, rolled * std::cos(slope), 0.05f * rolled);
  // On the ramp, not in it: the centre stays a radius above the surface.
  const float surface = -0.25f * ball->dynamicsMatrix.t.x;
  EXPECT_NEAR((ball->dynamicsMatrix.t.y - surface) * 4.0f / std::sqrt(17.0f), 0.3f, 0.02f);
}

TEST(WorldScenes, StackOfThreeBoxesStaysUpOnAMeshFloor) {
  MeshScene scene(Floor(0.0f, 10.0f));
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  sandbox.AddGround(-5.0f);
  sandbox.UseSceneGeometry(scene.lump.get());
  std::vector<xkDynObject*> boxes;
  for (int i = 0; i < 3; ++i) {
    boxes.push_back(sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0.5f + i * 1.0f, 0)));
    sandbox.SetGravity(boxes.back(), kGravity);
  }
  sandbox.Step(300);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(boxes[i]->dynamicsMatrix.t.y, 0.5f + i * 1.0f, 0.05f);
    EXPECT_NEAR(boxes[i]->dynamicsMatrix.t.x, 0.0f, 0.05f);
  }
}

// A child moved by an impulse in one pass is swept against the world again in the next, although
// its root was searched and not itself moved: the child's stamp reaches the root.
TEST(WorldScenes, AChildMovedInAPassIsSweptAgainInTheNext) {
  MeshScene scene(Floor(0.0f, 10.0f));
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* root = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 3.0f, 0));
  xk_CollisionParam_EnsureWorldStore(root->world);
  xkDynObject* child = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 0.26f, 0));
  ASSERT_EQ(xk_DynObject_RemoveFromWorld(child->lump), 0);
  ASSERT_EQ(xk_DynObject_AttachChild(root->lump, child->lump), 0);
  xk_DynObject_SetMechanicsFlags(child->lump, XK_MECH_SIMULATED | XK_MECH_DRIVEN);
  ASSERT_EQ(child->parent, root);
  sandbox.UseSceneGeometry(scene.lump.get());
  sandbox.Place(root, xk_Sandbox_Pose(0, 3.0f, 0), {}, {});
  child->linearVelocity = {0, -1.0f, 0};  // into the floor over the tick

  struct Passes {
    Passes() { xk_PhysCore_BeginPasses(); }
    ~Passes() { xk_PhysCore_PassState().passNumber = 0; }
  } passes;
  xk_PhysCore_PrepareBody(root);
  xkConstraintRow rows[XK_ROW_BUFFER_ROWS];
  xk_PhysCore_PassState().passNumber = 1;
  ASSERT_GT(xk_PhysCore_DetectIsland(rows, root->world, root), 0);
  // The pass's impulse reaches the child alone.
  xk_PhysForce_ApplyToBody(child, {0, 1.0f, 0}, child->inverseMass, {}, 0.0f);
  xk_PhysCore_PassState().passNumber = 2;
  EXPECT_GT(xk_PhysCore_DetectIsland(rows, root->world, root), 0);
}

// A floor's faces without a material take the body's own substance (the sandbox's, friction
// 0.6); with one, its material's: "DEFAULT" (0.3, so 0.42 for the pair) or "ICE" (0). A box
// sliding over each goes further the smoother the pair.
TEST(WorldScenes, ABoxSlidesAsFarAsTheFloorMaterialsSubstanceLetsIt) {
  float last = 0.0f;
  for (const char* surface : {"", "DEFAULT", "ICE"}) {
    SCOPED_TRACE(surface);
    Material material{"floor"};
    xk_Material_SetSubstance(xk_SurfaceType_FromName(surface), &material);
    MeshScene scene(Floor(0.0f, 10.0f, *surface ? &material : nullptr));
    TestSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    sandbox.UseSceneGeometry(scene.lump.get());
    xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(-5.0f, 0.5f, 0));
    sandbox.SetGravity(box, kGravity);
    sandbox.Place(box, xk_Sandbox_Pose(-5.0f, 0.5f, 0), {3.0f, 0, 0}, {});
    sandbox.Step(50);
    const float slid = box->dynamicsMatrix.t.x + 5.0f;
    EXPECT_GT(slid, last + 0.2f);
    EXPECT_NEAR(box->dynamicsMatrix.t.y, 0.5f, 0.02f);
    last = slid;
  }
}

// A box dropped on a floor of a bouncing substance ("GLASS", 0.89, against the sandbox's 0)
// bounces back up; on faces without a material it takes its own substance and stays down.
TEST(WorldScenes, ABoxBouncesOffAFloorWhoseMaterialsSubstanceBounces) {
  for (const bool glass : {false, true}) {
    SCOPED_TRACE(glass);
    Material material{"floor"};
    xk_Material_SetSubstance(xk_SurfaceType_FromName("GLASS"), &material);
    MeshScene scene(Floor(0.0f, 10.0f, glass ? &material : nullptr));
    TestSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    sandbox.UseSceneGeometry(scene.lump.get());
    xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 2.0f, 0));
    sandbox.SetGravity(box, kGravity);
    int ticks = 0;
    while (box->dynamicsMatrix.t.y > 0.55f && ticks++ < 50) sandbox.Step(1);
    ASSERT_LT(ticks, 50);
    float highest = 0.0f;
    for (int i = 0; i < 25; ++i) {
      sandbox.Step(1);
      highest = std::max(highest, box->dynamicsMatrix.t.y);
    }
    if (glass) EXPECT_GT(highest, 0.65f);
    else EXPECT_LT(highest, 0.55f);
  }
}

int g_childAsked = 0;
int CountChildExtras(Lump*, void*) {
  ++g_childAsked;
  return 0;
}

// A level body whose cached faces all lie below its level sweeps no descendant standing wholly
// above that level, and does not ask it for extra contacts; without a level height it does.
TEST(WorldScenes, ALevelBodySkipsTheDescendantsAboveItsLevel) {
  for (const float levelHeight : {0.0f, 0.2f}) {
    MeshScene scene(Floor(0.0f, 10.0f));
    TestSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    sandbox.UseSceneGeometry(scene.lump.get());
    xkDynObject* root = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0.6f, 0));
    xkDynObject* child = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 2.0f, 0));
    ASSERT_EQ(xk_DynObject_RemoveFromWorld(child->lump), 0);
    ASSERT_EQ(xk_DynObject_AttachChild(root->lump, child->lump), 0);
    xk_DynObject_SetMechanicsFlags(child->lump, XK_MECH_SIMULATED);
    ASSERT_EQ(child->parent, root);
    child->extraContactsCallback = CountChildExtras;
    root->physicsFlags |= XK_PHYS_LEVEL;
    root->levelHeight = levelHeight;
    g_childAsked = 0;
    sandbox.Step(1);
    ASSERT_NE(root->faceCache, nullptr);
    EXPECT_GT(root->faceCache->list->count, 0) << levelHeight;
    EXPECT_EQ(g_childAsked > 0, levelHeight == 0.0f) << levelHeight;
  }
}

}  // namespace
}  // namespace XK
