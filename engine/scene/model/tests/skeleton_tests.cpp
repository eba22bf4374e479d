// Poses: identity bones, frame selection and posed positions.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/maths/quat.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/model/skeleton.h"
#include "engine/scene/model/skinned_model.h"
#include "engine/scene/model/tests/model_fixtures.h"

namespace XK::Test {
namespace {

AnimationClip TwoFrameClip(float secondAngle) {
  AnimationClip clip;
  clip.frameCount = 2;
  clip.tracks = 2;
  clip.root = {{0, 0, 0}, {0, 0, 0}};
  const float s = std::sin(secondAngle * 0.5f), c = std::cos(secondAngle * 0.5f);
  clip.rotations = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, s, c}};
  return clip;
}

TEST(Skeleton, IdentityBonesKeepPositions) {
  Model* model = MakeSkinnedBar(4);
  Lump lump(XK_LUMP_TYPE_SKINNED_MODEL, "bar");
  Lump_SetNewSkinnedModel(&lump, model);
  const AnimationClip clip = TwoFrameClip(0.0f);
  SkinnedModel* skinned = xk_SkinnedModel_FromLump(&lump);
  skinned->clip = &clip;
  skinned->frame = 0;
  for (int v = 0; v < model->geometry->vertexCount; ++v) {
    xkV3 posed;
    xk_SkinMesh_ComputeVertexPosition(&lump, model, v, &posed);
    const xkV3& rest = model->geometry->positions[0][size_t(v)];
    EXPECT_NEAR(posed.x, rest.x, 1e-5f);
    EXPECT_NEAR(posed.y, rest.y, 1e-5f);
  }
  model->Release();
}

TEST(Skeleton, FrameEqualToCountPlaysFrameZero) {
  Model* model = MakeSkinnedBar(4);
  Lump lump(XK_LUMP_TYPE_SKINNED_MODEL, "bar");
  Lump_SetNewSkinnedModel(&lump, model);
  const AnimationClip clip = TwoFrameClip(1.5707964f);
  SkinnedModel* skinned = xk_SkinnedModel_FromLump(&lump);
  skinned->clip = &clip;
  std::vector<xkQuatPos> atCount = skinned->pose, atZero = skinned->pose, atOne = skinned->pose;
  xk_Pose_EvaluateFrame(&lump, model, 2, &atCount);
  xk_Pose_EvaluateFrame(&lump, model, 0, &atZero);
  xk_Pose_EvaluateFrame(&lump, model, 1, &atOne);
  EXPECT_FLOAT_EQ(atCount[1].q.z, atZero[1].q.z);
  EXPECT_NE(atOne[1].q.z, atZero[1].q.z);
  // The second bone turned a quarter about z moves the bar's far end up to (1, 1).
  skinned->frame = 1;
  skinned->poseFlags |= XK_POSE_OUT_OF_DATE;
  const int last = model->geometry->vertexCount - 1;
  xkV3 farEnd;
  for (int v = 0; v <= last; ++v) {
    const xkV3& rest = model->geometry->positions[0][size_t(v)];
    if (rest.x == 2.0f && rest.y == 0.0f) {
      xk_SkinMesh_ComputeVertexPosition(&lump, model, v, &farEnd);
      EXPECT_NEAR(farEnd.x, 1.0f, 1e-5f);
      EXPECT_NEAR(farEnd.y, 1.0f, 1e-5f);
    }
  }
  model->Release();
}

} // namespace
} // namespace XK::Test
