/*
 * Checks the viewport list, the setters' limits, projection, sphere classification, picking and
 * the depth buckets against values worked out by hand. Tests build 200 by 100 pixel viewports
 * through a common fixture, some with a camera lump that the fixture owns. The viewport list is
 * global, so the fixture empties it after each test; the index checks rely on starting from an
 * empty list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/draw_layer.h"
#include "engine/render/scene_capture.h"
#include "engine/render/viewport.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"
#include "engine/scene/world.h"

namespace XK::Test {
namespace {

class Viewports : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so viewports go before the camera lump they
  // use. The loop ends only because destroying a viewport takes it off the list.
  void TearDown() override {
    while (Viewport* v = xk_Viewport_First()) xk_Viewport_Destroy(v);
  }
  Viewport* Make(int32_t key, Lump* camera = nullptr) {
    return xk_Viewport_Create(camera, key, nullptr, 0, 0, 200, 100, 0, true, world);
  }
  // A camera lump at the origin looking down +Z, owned by the test.
  Lump* CameraLump(float fov) {
    // A second call frees the earlier lump, so no viewport may still be using that one.
    cameraLump.reset(Lump_CreateCamera(nullptr, fov));
    return cameraLump.get();
  }
  Camera* CameraOf(Lump* lump) { return static_cast<Camera*>(lump->object); }
  // gtest builds a new fixture for each test, and the world is not destroyed here, so later tests
  // find the one already made.
  World* world = xk_World_Find("ViewportTests") ? xk_World_Find("ViewportTests") : xk_World_Create("ViewportTests");
  std::unique_ptr<Lump> cameraLump;
};

TEST_F(Viewports, TheListIsOrderedByKeyNewFirstAmongEquals) {
  Viewport* a = Make(5);
  Viewport* b = Make(1);
  Viewport* c = Make(5);
  EXPECT_EQ(xk_Viewport_GetByIndex(0), b);
  EXPECT_EQ(xk_Viewport_GetByIndex(1), c);
  EXPECT_EQ(xk_Viewport_GetByIndex(2), a);
  EXPECT_EQ(xk_Viewport_GetByIndex(3), nullptr);
  EXPECT_EQ(xk_Viewport_GetByIndex(-1), nullptr);
}

TEST_F(Viewports, SettersClampAndRefuse) {
  Lump* lump = CameraLump(45.0f);
  Viewport* v = Make(0, lump);
  Camera& camera = *CameraOf(lump);
  xk_Viewport_SetClipPlanes(v, 0.0f, 100.0f);
  EXPECT_FLOAT_EQ(v->nearClip, 0.001f);
  // A far plane in front of the near plane is refused: far stays 100, and the scale far / (far -
  // near) still matches near 0.001.
  xk_Viewport_SetClipPlanes(v, 50.0f, 10.0f);
  EXPECT_FLOAT_EQ(v->farClip, 100.0f);
  EXPECT_FLOAT_EQ(v->depthScale, 100.0f / (100.0f - 0.001f));
  xk_Viewport_SetFieldOfView(v, 120.0f);
  // The angle is measured from the axis to the edge, so the limit just under 90 keeps its tangent
  // finite.
  EXPECT_FLOAT_EQ(camera.fieldOfView, 89.999f);
  xk_Viewport_SetFieldOfView(v, 0.0f);
  EXPECT_FLOAT_EQ(camera.fieldOfView, 0.001f);
  // Either 0x100 or 0x200 stops a viewport being ordinary. 0x400 cancels 0x200 but not 0x100,
  // which is why 0x600 passes and 0x700 does not.
  const struct {
    uint32_t flags;
    bool ordinary;
  } cases[] = {{0, true}, {0x200, false}, {0x600, true}, {0x100, false}, {0x700, false}, {0x2000, true}};
  for (const auto& c : cases) {
    xk_Viewport_SetFlags(v, c.flags);
    EXPECT_EQ(xk_Viewport_IsOrdinary(v), c.ordinary) << c.flags;
  }
}

TEST_F(Viewports, ProjectionAndSphereClassification) {
  Viewport* v = Make(0, CameraLump(45.0f));
  xkM44 p;
  xk_Viewport_ComputeProjection(&p, v);
  EXPECT_NEAR(p.m[0][0], 1.0f, 1e-5f);
  EXPECT_NEAR(p.m[1][1], v->aspect, 1e-5f);
  EXPECT_FLOAT_EQ(p.m[2][3], 1.0f);
  EXPECT_NEAR(p.m[3][2], -v->nearClip * v->depthScale, 1e-6f);

  EXPECT_EQ(xk_Camera_ClassifySphere({0, 0, 50}, v, 1.0f), 0x4000u);
  // A sphere centred on the near plane crosses it, so its result differs from that of one wholly
  // inside.
  EXPECT_EQ(xk_Camera_ClassifySphere({0, 0, v->nearClip}, v, 0.5f), 0x8008u);
  EXPECT_EQ(xk_Camera_ClassifySphere({0, 0, -10}, v, 1.0f), 0u);
  // At depth 50 a 45 degree view reaches 50 to each side, so x = 100 with radius 1 is outside.
  EXPECT_EQ(xk_Camera_ClassifySphere({100, 0, 50}, v, 1.0f), 0u);
  EXPECT_EQ(xk_Camera_ClassifySphere({0, 0, 300}, v, 1.0f), 0u);

  // A pick through the centre pixel goes straight ahead.
  PickRay ray;
  ASSERT_TRUE(xk_Viewport_PickRay(v, 100.0f, 50.0f, &ray));
  EXPECT_NEAR(ray.direction.x, 0.0f, 1e-6f);
  EXPECT_NEAR(ray.direction.z, 1.0f, 1e-6f);
  ASSERT_TRUE(xk_Viewport_PickRay(v, 200.0f, 50.0f, &ray));
  // A unit vector would give about 0.707 here, so the direction is not normalised.
  EXPECT_NEAR(ray.direction.x, 1.0f, 1e-5f);  // the right edge at tan(45) across the width
}

TEST_F(Viewports, DepthBucketsMapNearHighAndAreDrainedEachFrame) {
  Viewport* v = Make(0);
  xk_Viewport_SetClipPlanes(v, 1.0f, 101.0f);
  EXPECT_EQ(xk_DepthSort_BucketIndex(v, 1.0f), 1023u);
  EXPECT_EQ(xk_DepthSort_BucketIndex(v, 101.0f), 0u);
  EXPECT_EQ(xk_DepthSort_BucketIndex(v, 500.0f), 0u);
  xk_DepthSort_Init();
  DepthBucketItem* first = xk_DepthSort_InsertCounted(v, 0, 1.0f);
  DepthBucketItem* second = xk_DepthSort_InsertCounted(v, 0, 1.0f);
  EXPECT_EQ(second->next, first);  // newest first
  EXPECT_EQ(xk_DepthSort_Array(0)->count, 2u);
  // Starting a frame empties the arrays and hands their items back to the pool, which the insert
  // below then draws from.
  xk_DepthSort_BeginFrame();
  EXPECT_EQ(xk_DepthSort_Array(0)->count, 0u);
  EXPECT_EQ(xk_DepthSort_Array(0)->heads[1023], nullptr);
  // Items come back from the pool instead of growing it.
  DepthBucketItem* again = xk_DepthSort_InsertCounted(v, 1, 50.0f);
  EXPECT_TRUE(again == first || again == second);
  xk_DepthSort_Shutdown();
}

}  // namespace
}  // namespace XK::Test
