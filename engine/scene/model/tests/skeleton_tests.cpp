// Poses: identity bones, frame selection and posed positions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/materials/material_lookup.h"
#include "engine/maths/matrix.h"
#include "engine/maths/quat.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/model/skeleton.h"
#include "engine/scene/model/skeleton_registry.h"
#include "engine/scene/model/skinned_model.h"
#include "engine/scene/model/tests/model_fixtures.h"

namespace XK::Test {
namespace {

// Two frames of two tracks, stored frame by frame, so a rotation sits at frame * 2 + track. Only
// track 1 of frame 1 turns, by secondAngle radians about z; the other three are identity.
AnimationClip TwoFrameClip(float secondAngle) {
  AnimationClip clip;
  clip.frameCount = 2;
  clip.tracks = 2;
  clip.root = {{0, 0, 0}, {0, 0, 0}};
  // A quaternion holds half the angle: a quarter turn gives s = c = 0.7071, and an angle of 0
  // gives the identity.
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
  // The skinned model points at the local clip, so the clip has to live as long as poses are
  // computed from it.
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
  // Copies of the current pose give each result one entry per bone before the frames are evaluated
  // into them.
  std::vector<xkQuatPos> atCount = skinned->pose, atZero = skinned->pose, atOne = skinned->pose;
  // Valid frames are 0 and 1; 2 equals the frame count and has to wrap to 0 rather than read past
  // the rotations.
  xk_Pose_EvaluateFrame(&lump, model, 2, &atCount);
  xk_Pose_EvaluateFrame(&lump, model, 0, &atZero);
  xk_Pose_EvaluateFrame(&lump, model, 1, &atOne);
  EXPECT_FLOAT_EQ(atCount[1].q.z, atZero[1].q.z);
  // Frame 1 has z = 0.7071 against 0, which shows that the match above does not come from all
  // frames being alike.
  EXPECT_NE(atOne[1].q.z, atZero[1].q.z);
  // The second bone turned a quarter about z moves the bar's far end up to (1, 1).
  skinned->frame = 1;
  // The frame was changed by hand, so the stored pose is marked stale before the vertex is posed.
  skinned->poseFlags |= XK_POSE_OUT_OF_DATE;
  const std::vector<xkV3>& rest = model->geometry->positions[0];
  int farEnd = -1;
  for (size_t v = 0; v < rest.size(); ++v) {
    // Seen from the second bone at (1, 0), this corner is at (1, 0); the quarter turn makes that
    // (0, 1), and adding the bone's place gives (1, 1).
    if (rest[v].x == 2.0f && rest[v].y == 0.0f) farEnd = int(v);
  }
  ASSERT_GE(farEnd, 0);
  xkV3 posed;
  xk_SkinMesh_ComputeVertexPosition(&lump, model, farEnd, &posed);
  EXPECT_NEAR(posed.x, 1.0f, 1e-5f);
  EXPECT_NEAR(posed.y, 1.0f, 1e-5f);
  model->Release();
}

// Root 0 with children 1 and 3; 2 under 1.
ModelSkeleton FourBones() {
  ModelSkeleton s;
  s.boneCount = 4;
  s.rootBone = 0;
  s.bones.resize(4);
  // Each row is parent, first child, next sibling, with -1 for none. Row 1, {0, 2, 3}, puts bone 1
  // under 0, with child 2 and sibling 3, so the root reaches bone 3 only through bone 1.
  const int8_t links[4][3] = {{-1, 1, -1}, {0, 2, 3}, {1, -1, -1}, {0, -1, -1}};
  for (size_t b = 0; b < 4; ++b) {
    s.bones[b].parent = links[b][0];
    s.bones[b].firstChild = links[b][1];
    s.bones[b].nextSibling = links[b][2];
  }
  return s;
}

TEST(Skeleton, ValidateRefusesBrokenLinks) {
  // The unbroken skeleton has to pass first, or the refusals below would prove nothing.
  EXPECT_TRUE(xk_ModelSkeleton_Validate(FourBones()));
  struct Case {
    const char* what;
    int bone;
    // A pointer to member, so that a row can name which of the three links it breaks.
    int8_t SkeletonBone::*link;
    int8_t value;
  };
  // Each row breaks one link. Value 4 is one past the last bone and -2 lies below the -1 that
  // means none. In the sibling loop bone 1 leads to 3 and 3 back to 1, so a walk without a check
  // would not end.
  const Case cases[] = {
      {"parent out of range", 2, &SkeletonBone::parent, 4},
      {"parent before the array", 2, &SkeletonBone::parent, -2},
      {"child without a parent", 2, &SkeletonBone::parent, -1},
      {"parent other than the bone listing it", 3, &SkeletonBone::parent, 1},
      {"child listed under its own child", 2, &SkeletonBone::parent, 2},
      {"first child out of range", 1, &SkeletonBone::firstChild, 9},
      {"first child back to the root", 2, &SkeletonBone::firstChild, 0},
      {"sibling loop", 3, &SkeletonBone::nextSibling, 1},
      {"sibling out of range", 3, &SkeletonBone::nextSibling, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps one broken link from hiding the next.
    ModelSkeleton s = FourBones();
    s.bones[size_t(c.bone)].*c.link = c.value;
    EXPECT_FALSE(xk_ModelSkeleton_Validate(s));
  }
  ModelSkeleton badRoot = FourBones();
  badRoot.rootBone = 4;
  EXPECT_FALSE(xk_ModelSkeleton_Validate(badRoot));
  ModelSkeleton badCount = FourBones();
  // The array still has four bones, so the count and the array disagree.
  badCount.boneCount = 3;
  EXPECT_FALSE(xk_ModelSkeleton_Validate(badCount));
}

TEST(Skeleton, VertexWithoutBindPositionPosesToOrigin) {
  Model* model = MakeSkinnedBar(2);
  Lump lump(XK_LUMP_TYPE_SKINNED_MODEL, "bar");
  Lump_SetNewSkinnedModel(&lump, model);
  // Only vertex 0 keeps a bind position; vertex 1, posed below, now lies past the end of the
  // array.
  model->geometry->skeleton->bindPositions.resize(1);
  // Starts away from zero, so the test fails if the function returns without writing.
  xkV3 posed{7, 7, 7};
  xk_SkinMesh_ComputeVertexPosition(&lump, model, 1, &posed);
  EXPECT_EQ(posed.x, 0.0f);
  EXPECT_EQ(posed.y, 0.0f);
  model->Release();
}

TEST(Skeleton, InterpolationTurnsHalfWay) {
  Model* model = MakeSkinnedBar(2);
  Lump lump(XK_LUMP_TYPE_SKINNED_MODEL, "bar");
  Lump_SetNewSkinnedModel(&lump, model);
  const AnimationClip clip = TwoFrameClip(1.5707964f);
  // Halfway to a quarter turn is 45 degrees, whose quaternion has z = sin(22.5 degrees), about
  // 0.383. At the midpoint nlerp and slerp agree, so one value serves both.
  const float half = std::sin(1.5707964f * 0.25f);
  for (bool linear : {true, false}) {
    SCOPED_TRACE(linear ? "nlerp" : "slerp");
    std::vector<xkQuatPos> pose = xk_SkinnedModel_FromLump(&lump)->pose;
    if (linear) {
      xk_Pose_EvaluateNlerp(&lump, model, &clip, 0, 0.5f, &pose);
    } else {
      xk_Pose_EvaluateSlerp(&lump, model, &clip, 0, 0.5f, &pose);
    }
    EXPECT_NEAR(pose[1].q.z, half, 1e-5f);
    EXPECT_NEAR(pose[0].q.z, 0.0f, 1e-6f);
    // The child bone stays at its bind offset from the root.
    EXPECT_NEAR(pose[1].t.x, 1.0f, 1e-5f);
    // The last frame has no successor: the pose is left as it was.
    std::vector<xkQuatPos> last = pose;
    xk_Pose_EvaluateNlerp(&lump, model, &clip, 1, 0.5f, &last);
    EXPECT_EQ(last[1].q.z, pose[1].q.z);
  }
  model->Release();
}

TEST(Skeleton, ClipOfAnotherLayoutDrivesBonesByName) {
  Model* model = MakeSkinnedBar(2);
  Lump lump(XK_LUMP_TYPE_SKINNED_MODEL, "bar");
  Lump_SetNewSkinnedModel(&lump, model);
  // The same two bones in the other order: the clip's track 0 drives bone 1.
  std::vector<SkeletonBone> swapped = model->geometry->skeleton->bones;
  std::swap(swapped[0], swapped[1]);
  // Links are indices, so swapping the records is not enough: bone 1 is now the root and bone 0
  // its child.
  swapped[0].parent = 1, swapped[0].firstChild = -1;
  swapped[1].parent = -1, swapped[1].firstChild = 0;
  AnimationClip clip = TwoFrameClip(1.5707964f);
  clip.layoutId = xk_VertexLayout_Register(swapped);
  // With equal layout ids the clip would not count as one of another layout, and the test would
  // not reach the matching by name.
  ASSERT_NE(clip.layoutId, model->geometry->skeleton->layoutId);
  // Only track 0 of frame 1 turns, by 60 degrees (z = sin 30 = 0.5). Matched by index it would
  // turn bone 0; matched by name it turns bone 1.
  clip.rotations = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0.5f, 0.8660254f}, {0, 0, 0, 1}};
  SkinnedModel* skinned = xk_SkinnedModel_FromLump(&lump);
  skinned->clip = &clip;
  std::vector<xkQuatPos> pose = skinned->pose;
  xk_Pose_EvaluateFrame(&lump, model, 1, &pose);
  EXPECT_NEAR(pose[1].q.z, 0.5f, 1e-6f);
  EXPECT_NEAR(pose[0].q.z, 0.0f, 1e-6f);
  model->Release();
}

TEST(Skeleton, PickMissesAwayFromTheModel) {
  Model* model = MakeSkinnedBar(2);
  Lump lump(XK_LUMP_TYPE_SKINNED_MODEL, "bar");
  Lump_SetNewSkinnedModel(&lump, model);
  // With an identity world matrix the rays below can be given in the model's own coordinates.
  xk_M34_SetIdentity(&lump.world);
  // Starts at z = -10 and heads along +z, crossing the bar at x = 0.25, near the root bone.
  const xkRay through{{0.25f, 0.5f, -10}, {0, 0, 20}, 0};
  EXPECT_EQ(xk_SkinnedLump_PickBone(&lump, through), 0);
  const xkRay away{{100, 100, -10}, {0, 0, 20}, 0};
  EXPECT_EQ(xk_SkinnedLump_PickBone(&lump, away), -1);
  // Inside the pick sphere but beside every bone box.
  const xkRay beside{{1, -1.5f, -10}, {0, 0, 20}, 0};
  EXPECT_EQ(xk_SkinnedLump_PickBone(&lump, beside), -1);
  model->Release();
}

// A weight is a fraction of the vertex: a file holding anything else is refused (the reader then
// gives its placeholder box), whether the weight sits in the skeleton block or in the skin block.
TEST(Skeleton, FileWithWeightOutsideZeroToOneIsRefused) {
  xk_ModelFlags() = XK_MODELFLAGS_KEEP_EDIT_DATA;  // so the skin block is read, not stepped over
  // NaN is listed because every ordered comparison with it is false: a check written as "below 0
  // or above 1" would let it through. The last two are ordinary numbers just outside the range.
  const float bad[] = {std::nanf(""), INFINITY, -INFINITY, 1e30f, -0.5f, 1.5f};
  for (float weight : bad) {
    for (bool inSkin : {false, true}) {
      SCOPED_TRACE(std::to_string(weight) + (inSkin ? " in the skin block" : " in the skeleton block"));
      Model* model = MakeSkinnedBar(1);
      if (inSkin) {
        model->editData->skin->vertices[1].weight[0] = weight;
      } else {
        model->geometry->skeleton->influenceWeights[1] = weight;
      }
      Model* read = RoundTrip(model, inSkin);
      ASSERT_NE(read, nullptr);
      // A refused file still gives a model, so the null check above cannot tell the two apart; the
      // name does.
      EXPECT_STREQ(read->name, "Box") << "a refused file gives the placeholder";
      read->Release();
      model->Release();
    }
  }
  // The same bar with its weights untouched must keep its skeleton, or a reader that refused every
  // file would pass.
  Model* model = MakeSkinnedBar(1);
  Model* read = RoundTrip(model, true);
  ASSERT_NE(read, nullptr);
  EXPECT_NE(read->geometry->skeleton, nullptr);
  read->Release();
  model->Release();
  // The flags are global and outlive this test, so they go back to 0.
  xk_ModelFlags() = 0;
}

// The bar's second bone (slot 0) follows a child lump placed two units up and turned a quarter
// about z: the root turns to point at it and the bone takes its rotation, but only while the
// attachments are on, the model lump has a dynamics object and the attached lump is active.
TEST(Skeleton, AttachedBoneFollowsItsLump) {
  struct Case {
    const char* name;
    // The first case has all three switches on; each of the others turns one off, and that alone
    // must stop the bone from following.
    bool dynamics, active, flag;
    bool follows;
  };
  const Case cases[] = {{"all on", true, true, true, true},
                        {"no dynamics object", false, true, true, false},
                        {"attached lump hidden", true, false, true, false},
                        {"attachments off", true, true, false, false}};
  const float half = std::sqrt(0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model* model = MakeSkinnedBar(4);
    // Ties bone 1 to attachments[0], which is set to the hand below.
    model->geometry->skeleton->bones[1].slot = 0;
    Lump lump(XK_LUMP_TYPE_SKINNED_MODEL, "bar");
    Lump_SetNewSkinnedModel(&lump, model);
    Lump* hand = new Lump(XK_LUMP_TYPE_NULL, "hand");
    Lump_AttachToParent(hand, &lump);
    // Degrees here, whereas the clip's angle is in radians.
    xk_M34_SetRotationZ(&hand->local, 90.0f);
    hand->local.t = {0.0f, 2.0f, 0.0f};
    if (!c.active) hand->Hide();
    // Only the address is used, to make dynObject non-null.
    int body = 0;
    if (c.dynamics) lump.dynObject = &body;
    // An angle of 0 leaves the clip at rest, so any turn in the pose comes from the attachment.
    const AnimationClip clip = TwoFrameClip(0.0f);
    SkinnedModel* skinned = xk_SkinnedModel_FromLump(&lump);
    skinned->clip = &clip;
    skinned->attachments[0] = hand;
    if (c.flag) skinned->poseFlags |= XK_POSE_ATTACHMENTS;
    std::vector<xkQuatPos> pose = skinned->pose;
    xk_Pose_EvaluateFrame(&lump, model, 0, &pose);
    // The bone keeps its distance of 1 from the root: pointing at the hand at (0, 2, 0) puts it at
    // (0, 1, 0), not at the hand itself.
    const xkV3 expected = c.follows ? xkV3{0.0f, 1.0f, 0.0f} : xkV3{1.0f, 0.0f, 0.0f};
    EXPECT_NEAR(pose[1].t.x, expected.x, 1e-5f);
    EXPECT_NEAR(pose[1].t.y, expected.y, 1e-5f);
    EXPECT_NEAR(pose[1].t.z, expected.z, 1e-5f);
    for (int b : {0, 1}) {
      // Compared without sign because q and -q are the same rotation. A quarter turn has z = w =
      // 0.7071; no turn has z = 0 and w = 1.
      EXPECT_NEAR(std::fabs(pose[size_t(b)].q.z), c.follows ? half : 0.0f, 1e-5f) << "bone " << b;
      EXPECT_NEAR(std::fabs(pose[size_t(b)].q.w), c.follows ? half : 1.0f, 1e-5f) << "bone " << b;
    }
    // Cleared before the lump is destroyed at the end of the pass, so it does not go with a
    // pointer to a local variable.
    lump.dynObject = nullptr;
    model->Release();
  }
}

} // namespace
} // namespace XK::Test
