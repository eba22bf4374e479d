// A model lump in the frame: the gather kinds against a camera (also of a skinned lump), swept
// visibility, the capture lists, the view fade and the shadow flags.
#include <gtest/gtest.h>

#include "engine/materials/material.h"
#include "engine/render/scene_capture.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_draw.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/model/model_procedural.h"
#include "engine/scene/model/skeleton.h"
#include "engine/scene/model/skinned_model.h"
#include "engine/scene/model/tests/model_fixtures.h"

namespace XK::Test {
namespace {


// Gives a model's only mesh a material of these flags (the mesh holds a reference).
Material* SetMeshMaterial(Model* model, uint32_t flags, uint32_t flags2 = 0) {
  auto* material = new Material("mesh");
  material->flags = flags;
  material->flags2 = flags2;
  model->geometry->meshes[0].material = material;
  return material;
}

class ModelFrame : public ::testing::Test {
protected:
  void SetUp() override {
    camera_ = Lump_CreateCamera(nullptr, 60.0f);  // at the origin, looking along +z
    frustum_ = *xk_Camera_GetFrustum(static_cast<Camera*>(camera_->object));
    context_ = GatherContext{camera_, nullptr, nullptr, {}};
  }
  void TearDown() override { delete camera_; }
  Lump* camera_ = nullptr;
  Frustum frustum_{};
  GatherContext context_{};
};

TEST_F(ModelFrame, GatherFlagsTheLumpAndACaptureCallbackTakesOver) {
  Lump* inside = ModelLump(xk_Model_CreateCube("inside", 1.0f), {0, 0, 20});
  Lump* crossing = ModelLump(xk_Model_CreateCube("crossing", 1.0f), {0, 0, 1.0f});
  Lump* behind = ModelLump(xk_Model_CreateCube("behind", 1.0f), {0, 0, -20});
  EXPECT_EQ(inside->object->Gather(&context_, inside), 0);
  EXPECT_EQ(crossing->object->GatherThird(&context_, crossing), 0);
  EXPECT_EQ(behind->object->GatherSecond(&context_, behind), 0);
  EXPECT_EQ(inside->flags & (XK_LUMP_FLAG_INSIDE | XK_LUMP_FLAG_CROSSING), XK_LUMP_FLAG_INSIDE);
  EXPECT_EQ(crossing->flags & (XK_LUMP_FLAG_INSIDE | XK_LUMP_FLAG_CROSSING), XK_LUMP_FLAG_CROSSING);
  EXPECT_EQ(behind->flags & (XK_LUMP_FLAG_INSIDE | XK_LUMP_FLAG_CROSSING), 0u);
  inside->captureCallback = [](void*, Lump*) { return 1u; };
  EXPECT_EQ(inside->object->Gather(&context_, inside), 1);
  behind->captureCallback = inside->captureCallback;
  EXPECT_EQ(behind->object->Gather(&context_, behind), 0) << "outside: nothing to hand over";
  for (Lump* l : {inside, crossing, behind}) delete l;
}

// A skinned lump gathers about its root bone: seen by the camera, its pose is brought up to date
// and its bone palette filled before its meshes are handed on; behind the camera, neither.
TEST_F(ModelFrame, ASkinnedLumpIsPosedOnlyWhenSeen) {
  for (const float z : {20.0f, -20.0f}) {
    Model* model = MakeSkinnedBar(4);
    Lump lump(XK_LUMP_TYPE_SKINNED_MODEL, "bar");
    Lump_SetNewSkinnedModel(&lump, model);
    model->Release();
    lump.world.t = {0, 0, z};
    SkinnedModel* skinned = xk_SkinnedModel_FromLump(&lump);
    EXPECT_EQ(lump.object->GatherThird(&context_, &lump), 0);
    const bool seen = z > 0;
    EXPECT_EQ((skinned->poseFlags & XK_POSE_OUT_OF_DATE) == 0, seen) << z;
    EXPECT_EQ(skinned->palette.size(), seen ? skinned->skinning.size() * 8 : 0u) << z;
  }
}

TEST_F(ModelFrame, SweptVisibilityNeedsOnePlaneBehindBothEnds) {
  Lump* lump = ModelLump(xk_Model_CreateCube("swept", 1.0f), {0, 0, -10});
  struct Case {
    xkV3 movement;
    uint32_t expected;
  } cases[] = {
      {{0, 0, 0}, 0},     // behind the near plane, staying there
      {{0, 0, 30}, 2},    // sweeps into view
      {{0, 0, 3000}, 2},  // behind the near plane at the start, beyond the far plane at the end
      {{500, 0, 0}, 0},   // still behind the near plane
  };
  for (const Case& c : cases) {
    uint32_t result = 0;
    EXPECT_EQ(lump->object->TestSweptVisibility(c.movement, &frustum_, lump, &result), c.expected)
        << c.movement.x << " " << c.movement.z;
  }
  delete lump;
}

class ListCapture final : public SceneCaptureBase {
public:
  ListCapture() : SceneCaptureBase({}, {}, nullptr, nullptr, 0) {}
  bool CaptureLump(Lump*) override { return true; }
};

TEST_F(ModelFrame, CaptureSortsMeshesIntoTheListsByMaterial) {
  struct Case {
    uint32_t flags, flags2;
    int list;
  } cases[] = {
      {0, 0, kCaptureOpaque},
      {XK_MATFLAG_TRANSLUCENT | XK_MATFLAG_NO_SORT | XK_MATFLAG_FILE_0200, XK_MATFLAG2_0020, kCaptureTranslucentFirst},
      {XK_MATFLAG_TRANSLUCENT, XK_MATFLAG2_0020, kCaptureTranslucentLast},
      {XK_MATFLAG_TRANSLUCENT | XK_MATFLAG_FILE_0200, 0, kCaptureTranslucentLate},
      {XK_MATFLAG_TRANSLUCENT, 0, kCaptureTranslucentSorted},
  };
  for (const Case& c : cases) {
    Model* model = xk_Model_CreateCube("listed", 1.0f);
    Material* material = SetMeshMaterial(model, c.flags, c.flags2);
    Lump* lump = ModelLump(model, {0, 0, 10});
    ListCapture capture;
    EXPECT_EQ(lump->object->Capture(lump, 0, &capture), 0);
    for (const auto& list : capture.lists) EXPECT_TRUE(list.empty()) << "clip bits 0 capture nothing";
    EXPECT_EQ(lump->object->Capture(lump, XK_CLIP_INSIDE, &capture), 0);
    ASSERT_EQ(capture.lists[c.list].size(), 1u) << "flags " << std::hex << c.flags;
    EXPECT_EQ(capture.lists[c.list][0].objectMaterial, material);
    lump->flags |= XK_LUMP_FLAG_SKIP_CHILDREN;
    EXPECT_EQ(lump->object->Capture(lump, XK_CLIP_CROSSING, &capture), 2);
    delete lump;
  }
}

TEST_F(ModelFrame, ViewFadeByConeByte) {
  Material material("fade");
  material.flags = XK_MATFLAG_FILE_2000;
  xkM34 ahead{};  // straight ahead, facing the camera
  ahead.t = {0, 0, 10};
  ahead.m[0][0] = ahead.m[1][1] = 1;
  ahead.m[2][2] = -1;
  xkM34 draw = ahead;
  material.packedValue = 255;  // cone 0: never drawn
  EXPECT_FALSE(xk_Model_EvaluateViewFade(&material, ahead, &draw));
  material.packedValue = 0;    // cone 360
  EXPECT_TRUE(xk_Model_EvaluateViewFade(&material, ahead, &draw));
  EXPECT_NEAR(material.GetLayer(0)->opacity, 1.0f, 1e-5f);
  EXPECT_NEAR(draw.m[2][2], 1.0f, 1e-5f) << "the rotation becomes the factor times the identity";
  EXPECT_EQ(draw.t.z, 10.0f);
}

TEST_F(ModelFrame, ShadowFlagsFollowTheMaterials) {
  Model* model = xk_Model_CreateCube("shadows", 1.0f);
  Material* material = SetMeshMaterial(model, XK_MATFLAG_NO_CAST_SHADOWS | XK_MATFLAG_NO_RECEIVE_SHADOWS);
  Lump* lump = ModelLump(model, {0, 0, 10});
  lump->flags |= XK_LUMP_FLAG_SHADOW_CASTER | XK_LUMP_FLAG_SHADOW_RECEIVER;
  xk_Model_UpdateLumpShadowFlags(lump, model);
  EXPECT_EQ(lump->flags & (XK_LUMP_FLAG_SHADOW_CASTER | XK_LUMP_FLAG_SHADOW_RECEIVER), 0u);
  material->flags = XK_MATFLAG_NO_RECEIVE_SHADOWS;
  xk_Model_UpdateLumpShadowFlags(lump, model);
  EXPECT_EQ(lump->flags & (XK_LUMP_FLAG_SHADOW_CASTER | XK_LUMP_FLAG_SHADOW_RECEIVER), XK_LUMP_FLAG_SHADOW_CASTER);
  delete lump;
}

} // namespace
} // namespace XK::Test
