// Split shadow arithmetic: the split distances, crops that stay inside the split (and no crop
// when there is nothing to fit), each bucket filter admitting its own role, the crop task of a
// split and the slots a light's split path writes, and the map state of a split that empties,
// fills and empties again.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/foundation/tasks/task.h"
#include "engine/images/image.h"
#include "engine/materials/material.h"
#include "engine/maths/matrix.h"
#include "engine/render/scene_capture.h"
#include "engine/render/shadow_maps.h"
#include "engine/render/shadow_tasks.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_procedural.h"
#include "engine/scene/model/shadow_crop_task.h"
#include "engine/scene/model/shadow_split.h"
#include "engine/scene/world.h"

namespace XK::Test {
namespace {

TEST(ShadowSplit, DistancesMixUniformAndLogarithmicPoints) {
  const std::vector<float> d = xk_Shadow_SplitDistances(3, 0.1f, 2000.0f, 0.5f);
  ASSERT_EQ(d.size(), 4u);
  EXPECT_FLOAT_EQ(d[0], 0.1f);
  EXPECT_FLOAT_EQ(d[3], 2000.0f);
  for (int i = 1; i < 3; ++i) {
    const float t = float(i) / 3;
    const float uniform = 0.1f + t * (2000.0f - 0.1f), logarithmic = 0.1f * std::pow(20000.0f, t);
    EXPECT_NEAR(d[size_t(i)], (uniform + logarithmic) / 2, 1e-3f) << "split " << i;
  }
  const std::vector<float> folded = xk_Shadow_SplitDistances(1, 50.0f, 10.0f, 0.5f);
  EXPECT_FLOAT_EQ(folded[1], 51.0f) << "a far not beyond the near becomes near + 1";

  Light light;
  light.shadowMaps.assign(3, nullptr);
  light.splitNear = 0.1f, light.splitFar = 2000.0f, light.splitBlend = 0.5f;
  xk_Light_ComputeSplitDistances(&light, 0.01f, 5000.0f);
  ASSERT_EQ(light.splitDistances.size(), 3u);
  EXPECT_FLOAT_EQ(light.splitDistances[0], d[1]);
  EXPECT_FLOAT_EQ(light.splitDistances[2], 2000.0f);
}

Lump* BoxLump(const xkBox& box, uint32_t flags) {
  Model* model = xk_Model_CreateCube("box", 1.0f);
  model->box = box;
  auto* lump = new Lump(XK_LUMP_TYPE_MODEL);
  Lump_SetObject(lump, model);
  model->Release();
  lump->flags |= flags;
  return lump;
}

// The split: x and y in [-5, 5], z in [0, 10]; the light's projection is the identity.
class ShadowCrop : public ::testing::Test {
protected:
  void SetUp() override {
    const xkM44 box{{{0.2f, 0, 0, 0}, {0, 0.2f, 0, 0}, {0, 0, 0.1f, 0}, {0, 0, 0, 1}}};
    xk_Frustum_FromMatrix(box, &split_);
  }
  const xkM44 identity_{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  Frustum split_{};
};

TEST_F(ShadowCrop, TheCropNeverExceedsTheSplitBox) {
  Lump* wide = BoxLump({{-20, -20, -4}, {20, 2, 3}}, 0);
  Lump* ground = BoxLump({{-30, -30, 1}, {30, 30, 40}}, 0);
  xkM44 crop;
  xk_Light_ComputeCropBounds(&crop, {wide}, {ground}, identity_, split_);
  // x: [-5, 5] (the split), y: [-5, 2] (the caster), z: from the caster's -4 to the split's 10.
  EXPECT_NEAR(crop.m[0][0], 2.0f / 10, 1e-4f);
  EXPECT_NEAR(crop.m[3][0], 0.0f, 1e-4f);
  EXPECT_NEAR(crop.m[1][1], 2.0f / 7, 1e-4f);
  EXPECT_NEAR(crop.m[3][1], 3.0f / 7, 1e-4f);
  EXPECT_NEAR(crop.m[2][2], 1.0f / 14, 1e-4f);
  EXPECT_NEAR(crop.m[3][2], 4.0f / 14, 1e-4f);
  xkM44 shadow, texture;
  xk_Shadow_CropMatrices(identity_, crop, &shadow, &texture);
  EXPECT_NEAR(texture.m[3][0], 0.5f * crop.m[3][0] + 0.50048828125f, 1e-5f) << "half a texel past the centre";
  delete wide;
  delete ground;
}

TEST_F(ShadowCrop, NothingToFitMeansNoCrop) {
  Lump* caster = BoxLump({{-1, -1, 0}, {1, 1, 1}}, 0);
  Lump* elsewhere = BoxLump({{30, 30, 1}, {40, 40, 2}}, 0);
  struct Case {
    std::vector<Lump*> casters, receivers;
  } cases[] = {{{}, {caster}}, {{caster}, {}}, {{caster}, {elsewhere}}};
  for (const Case& c : cases) {
    xkM44 crop;
    xk_Light_ComputeCropBounds(&crop, c.casters, c.receivers, identity_, split_);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(crop.m[r][k], r == k ? 1.0f : 0.0f);
  }
  delete caster;
  delete elsewhere;
}

TEST_F(ShadowCrop, EachBucketAdmitsItsOwnRole) {
  Lump* caster = BoxLump({{-1, -1, 2}, {1, 1, 3}}, XK_LUMP_FLAG_SHADOW_CASTER);
  Lump* receiver = BoxLump({{-1, -1, 2}, {1, 1, 3}}, XK_LUMP_FLAG_SHADOW_RECEIVER);
  Lump* hidden = BoxLump({{-1, -1, 2}, {1, 1, 3}}, XK_LUMP_FLAG_SHADOW_CASTER | XK_LUMP_FLAG_SHADOW_RECEIVER);
  hidden->flags &= ~XK_LUMP_FLAG_ACTIVE;
  std::vector<Lump*> receivers, casters;
  xk_Shadow_FillReceivers(&receivers, {caster, receiver, hidden}, &split_);
  xk_Shadow_FillCasters(&casters, {caster, receiver, hidden}, CastableFilter{&split_, {0, 0, 100}});
  EXPECT_EQ(receivers, std::vector<Lump*>{receiver});
  EXPECT_EQ(casters, std::vector<Lump*>{caster});
  for (Lump* l : {caster, receiver, hidden}) delete l;
}

// Casters whose shadow cannot reach what the split sees are not drawn: beside the split, or
// beyond it against the light, or past the deepest receiver. A caster above the split keeps
// its place: its shadow falls into it. The crop, made before from every caster, is not moved.
TEST_F(ShadowCrop, CastersWhoseShadowMissesTheSplitAreDropped) {
  Lump* ground = BoxLump({{-30, -30, 8}, {30, 30, 9}}, XK_LUMP_FLAG_SHADOW_RECEIVER);
  struct Case {
    const char* what;
    xkBox box;
    bool kept;
  };
  const Case cases[] = {
      {"inside the split", {{-1, -1, 2}, {1, 1, 3}}, true},
      {"before the split, shadow falls in", {{-1, -1, -20}, {1, 1, -18}}, true},
      {"beside the split", {{12, -1, 2}, {14, 1, 3}}, false},
      {"beside the split, reaching into it", {{4, -1, 2}, {14, 1, 3}}, true},
      {"behind the deepest receiver", {{-1, -1, 12}, {1, 1, 13}}, false},
  };
  for (const Case& c : cases) {
    Lump* caster = BoxLump(c.box, XK_LUMP_FLAG_SHADOW_CASTER);
    std::vector<Lump*> casters{caster};
    xk_Shadow_KeepSeenCasters(&casters, {ground}, identity_, split_);
    EXPECT_EQ(casters.size(), c.kept ? 1u : 0u) << c.what;
    delete caster;
  }
  // A lump without a model proves nothing and stays.
  auto* empty = new Lump(XK_LUMP_TYPE_NULL);
  empty->world.t = {40, 0, 5};
  std::vector<Lump*> casters{empty};
  xk_Shadow_KeepSeenCasters(&casters, {ground}, identity_, split_);
  EXPECT_EQ(casters.size(), 1u);
  delete empty;
  delete ground;
}

// The crop task of one split: the split's buckets filled by their own filters from the world's
// lists, and the light's two slots of the split written with the crop of what they hold.
TEST_F(ShadowCrop, TheCropTaskFillsItsSplitAndWritesItsSlots) {
  Lump* caster = BoxLump({{-1, -1, 2}, {1, 1, 3}}, XK_LUMP_FLAG_SHADOW_CASTER);
  Lump* receiver = BoxLump({{-4, -4, 1}, {4, 4, 9}}, XK_LUMP_FLAG_SHADOW_RECEIVER);
  Lump* outside = BoxLump({{-1, -1, 2}, {1, 1, 3}}, XK_LUMP_FLAG_SHADOW_CASTER | XK_LUMP_FLAG_SHADOW_RECEIVER);
  outside->world.t = {30, 30, 5};
  const std::vector<Lump*> casters{caster, outside}, receivers{receiver, outside};
  LumpBucket<ShadowableFilter> receiverBucket;
  LumpBucket<CastableFilter> casterBucket;
  receiverBucket.lumps = casterBucket.lumps = {outside};  // last frame's
  xkM44 shadow{}, texture{};
  TaskCompletion job;
  xk_Task_Run(new CalculateCropMatrixTask({0, 0, 100}, &casters, &receivers, split_, &receiverBucket, &casterBucket,
                                          identity_, &shadow, &texture, &job));
  EXPECT_TRUE(job.done && !job.failed);
  EXPECT_EQ(receiverBucket.lumps, std::vector<Lump*>{receiver});
  EXPECT_EQ(casterBucket.lumps, std::vector<Lump*>{caster});
  EXPECT_FLOAT_EQ(casterBucket.sweep.z, 100.0f);
  xkM44 crop, expectedShadow, expectedTexture;
  xk_Light_ComputeCropBounds(&crop, {caster}, {receiver}, identity_, split_);
  xk_Shadow_CropMatrices(identity_, crop, &expectedShadow, &expectedTexture);
  EXPECT_NEAR(crop.m[2][2], 1.0f / 7, 1e-5f) << "depth from the caster to the receiver";
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(shadow.m[r][k], expectedShadow.m[r][k]);
      EXPECT_FLOAT_EQ(texture.m[r][k], expectedTexture.m[r][k]);
    }
  for (Lump* l : {caster, receiver, outside}) delete l;
}

// A sun with a projected texture and two split maps has three samplers: slot 0 stays the texture's,
// the splits' crop tasks write slots 1 and 2.
TEST(ShadowSplitPath, ASunWithAProjectedTextureCropsItsSplitsIntoTheSlotsAfterIt) {
  World world("SplitPath");
  Lump root(XK_LUMP_TYPE_NULL, "root");
  xkM34 placement;
  xk_M34_SetIdentity(&placement);
  placement.t = {0, 5, -20};
  Lump* camera = Lump_CreateCamera(&placement, 50.0f);
  camera->world = camera->local;
  Lump_AttachAsLastChild(camera, &root);
  Lump* box = BoxLump({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, XK_LUMP_FLAG_SHADOW_CASTER | XK_LUMP_FLAG_SHADOW_RECEIVER);
  box->world.t = {0, 0, 10};
  Lump_AttachAsLastChild(box, &root);
  world.shadowCasters = world.shadowReceivers = {box};
  auto* sun = new Lump(XK_LUMP_TYPE_LIGHT, "sun");
  xk_M34_SetIdentity(&sun->world);
  xk_M34_LookAlong(&sun->world, {0, 0, 1}, {0, -1, 0}, true);
  sun->world.t = {0, 100, 10};
  auto* light = new Light();
  Lump_SetObject(sun, light);
  light->Release();
  Lump_AttachAsLastChild(sun, &root);
  light->kind = XK_LIGHT_DIRECTIONAL;
  light->shadowFlags = XK_SHADOW_CASTS | XK_SHADOW_SPLIT | XK_SHADOW_PROJECTED_TEXTURE;
  Light::SetNumShadowMaps(light, 2);
  ASSERT_EQ(Light::CountShadowMaps(light), 3);
  ASSERT_EQ(light->lightMatrices.size(), 3u);
  Light::SetShadowCamera(light, camera);
  light->world = &world;
  xk_Task_InitScheduler(-1);
  xk_Light_QueueSplitShadows(light);
  ShadowJobs& jobs = xk_Light_ShadowJobs(light, 2);
  xk_RenderJobs_WaitAll({jobs.crop.get(), jobs.count});
  xk_Task_ShutdownScheduler();  // the render tasks are dropped unrun: the maps do not exist here
  EXPECT_EQ(light->lightMatrices[0].m[3][3], 0.0f) << "slot 0 belongs to the projected texture";
  for (size_t slot = 1; slot < 3; ++slot) {
    EXPECT_EQ(light->lightMatrices[slot].m[3][3], 1.0f) << slot;
    EXPECT_EQ(light->textureMatrices[slot].m[3][3], 1.0f) << slot;
  }
  EXPECT_EQ(light->casterBuckets[0].lumps, std::vector<Lump*>{box}) << "the box is in the first split";
  EXPECT_TRUE(light->casterBuckets[1].lumps.empty());
  // The box leaves the world's lists: nothing is cropped, and its split's bucket empties so that
  // the split's map is cleared rather than keeping the box's shadow.
  world.shadowCasters.clear();
  xk_Task_InitScheduler(-1);
  xk_Light_QueueSplitShadows(light);
  xk_Task_ShutdownScheduler();
  EXPECT_TRUE(light->casterBuckets[0].lumps.empty() && light->receiverBuckets[0].lumps.empty());
  light->world = nullptr;
}

// A map is drawn again only when what it would show changes: the same casters in the same places
// under the same matrix keep it; a caster that moves, one that leaves and a new matrix each
// change what it shows.
TEST(ShadowContent, TheStampChangesWithTheCastersAndTheMatrixOnly) {
  World world("ShadowContent");
  Lump root(XK_LUMP_TYPE_NULL, "root");
  Lump* a = BoxLump({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, XK_LUMP_FLAG_SHADOW_CASTER);
  Lump* b = BoxLump({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, XK_LUMP_FLAG_SHADOW_CASTER);
  Lump_AttachAsLastChild(a, &root);
  Lump_AttachAsLastChild(b, &root);
  for (Lump* caster : {a, b}) static_cast<Model*>(caster->object)->geometry->meshes[0].material = new Material("caster");
  a->local.t = {1, 0, 5};
  b->local.t = {-1, 0, 5};
  ::xkImage map{};
  map.width = map.height = 512;
  const xkM44 box{{{0.2f, 0, 0, 0}, {0, 0.2f, 0, 0}, {0, 0, 0.1f, 0}, {0, 0, 0, 1}}};
  xkM34 view;
  xk_M34_SetIdentity(&view);
  uint32_t frame = 1;
  const auto stamp = [&](const xkM44& projection, std::initializer_list<Lump*> casters) {
    ShadowSceneCapture capture(projection, view, nullptr, &world, ++frame);
    xk_Frustum_FromMatrix(projection, &capture.frustum);
    for (Lump* lump : casters) capture.CaptureLump(lump);
    EXPECT_EQ(capture.lists[kCaptureOpaque].size(), casters.size());
    return xk_Shadow_ContentStamp(capture, &map);
  };
  const uint64_t atRest = stamp(box, {a, b});
  EXPECT_EQ(stamp(box, {a, b}), atRest);
  a->local.t.x = 1.5f;
  const uint64_t moved = stamp(box, {a, b});
  EXPECT_NE(moved, atRest);
  EXPECT_NE(stamp(box, {a}), moved) << "a caster left";
  xkM44 wider = box;
  wider.m[0][0] = 0.1f;
  EXPECT_NE(stamp(wider, {a, b}), moved) << "the light's frustum moved";
  map.width = 1024;
  EXPECT_NE(stamp(box, {a, b}), moved) << "the map was made anew at another size";
}

TEST(ShadowSplitWork, AMapThatEmptiesAgainIsClearedAgain) {
  uint32_t flags = 0;
  const bool empty[] = {true, true, false, true, true};
  const ShadowSplitWork expected[] = {ShadowSplitWork::Clear, ShadowSplitWork::Nothing, ShadowSplitWork::Draw,
                                      ShadowSplitWork::Clear, ShadowSplitWork::Nothing};
  for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(xk_Shadow_SplitWork(empty[frame], &flags), expected[frame]) << frame;
}

} // namespace
} // namespace XK::Test
