// Whole frames of model scenes on the headless OpenGL device: boxes standing on a plane under one
// directional light, built with the scene and model tools and drawn through the frame's tasks with
// the engine's own materials and generated shaders, the light's shadow maps drawn by its render
// tasks. A box on a plane drawn once with no task workers and once with two gives the same pixels;
// a long field under a sun that splits the view draws a shadow in every split; a kept shadow
// follows a box that moves; each shadow quality draws its picture. The pictures are written as
// PNG to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/system/render_lock.h"
#include "engine/foundation/tasks/task.h"
#include "engine/materials/material.h"
#include "engine/materials/pass_program.h"
#include "engine/materials/shaders/material_programs.h"
#include "engine/materials/shaders/vertex_shader.h"
#include "engine/maths/matrix.h"
#include "engine/maths/matrix44.h"
#include "engine/maths/vector.h"
#include "engine/render/display.h"
#include "engine/render/draw_layer.h"
#include "engine/render/render_device.h"
#include "engine/render/render_tasks.h"
#include "engine/render/scene_capture.h"
#include "engine/render/scene_view.h"
#include "engine/render/viewport.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/shadow_quality.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/model/model_procedural.h"
#include "engine/scene/model/skeleton.h"
#include "engine/scene/model/skinned_model.h"
#include "engine/scene/model/tests/gl_scene_light.h"
#include "engine/scene/model/tests/gl_skinned_source.h"

namespace XK::Test {
namespace {

constexpr int kSceneSize = 256;

struct Picture {
  std::vector<uint8_t> argb;
  uint32_t width = 0, height = 0;
  uint32_t At(xkV2 p) const {
    const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
    const uint8_t* b = &argb[(size_t(y) * width + size_t(x)) * 4];
    return uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
  }
};

float Brightness(uint32_t argb) { return float(((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF)) / 3.0f; }

// A model lump built from a box of two corners, with a material of that colour.
Lump* BoxLump(Lump* parent, const char* name, xkV3 lo, xkV3 hi, uint32_t colour) {
  Model* model = xk_Model_Create(0, 0);
  xk_Model_SetName(model, name);
  auto* material = new Material(name, colour);
  // Lit per pixel, so that shadows fall (the scene has no fog: fogged materials draw unfogged).
  material->flags2 |= XK_MATFLAG2_PER_PIXEL;
  xk_Material_BuildPasses(material);
  xk_Model_BuildBox(lo, hi, model);
  for (ModelMesh& mesh : model->geometry->meshes) {
    ReferenceCount::Release(mesh.material);
    mesh.material = material;
    material->AddRef();
  }
  material->Release();
  auto* lump = new Lump(XK_LUMP_TYPE_MODEL, name);
  Lump_SetObject(lump, model);
  model->Release();
  Lump_AttachAsLastChild(lump, parent);
  return lump;
}

class GlScene : public ::testing::Test {
protected:
  void SetUp() override {
    int result = 0;
    auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
    if (!system) GTEST_SKIP() << "no headless OpenGL device";
    xk_Render_SetSystem(std::move(system));
    xk_Render_InstallSceneServices(true);
    ASSERT_EQ(xk_Display_Initialise(0, kSceneSize, kSceneSize, kSceneSize, kSceneSize, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr), 0);
    xk_DepthSort_Init();
    xk_MaterialShaders_Install();
    xk_Models_InstallSceneHooks();
    xk_Material_CreateDefault();
    open_ = true;
  }
  void TearDown() override {
    if (!open_) return;
    xk_Material_ReleaseDefault();
    xk_Material_SetShaderHooks({});
    xk_DepthSort_Shutdown();
    xk_Render_InstallSceneServices(false);
    xk_Display_Release();
    xk_Render_ReleaseSystem();
  }
  bool open_ = false;
};

// A sunlit scene of boxes on a ground plane, its world and viewport, and the camera's projection.
struct SunlitScene {
  SunlitScene(xkV3 eye, xkV3 ahead) {
    scene = new Lump(XK_LUMP_TYPE_NULL, "scene");
    xkM34 view;
    xk_M34_SetIdentity(&view);
    xk_V3_Normalise(&ahead);
    xk_M34_LookAlong(&view, {0, 1, 0}, ahead, true);
    view.t = eye;
    camera = Lump_CreateCamera(&view, 50.0f);
    world = CreateSunlitWorld("GlScene", scene, camera, kSun, &light);
    viewport = xk_Viewport_Create(camera, 0, scene, 0, 0, kSceneSize, kSceneSize, 0, true, world);
    viewport->flags = kViewportClearColour | kViewportClearDepth;
    viewport->clearColour = kBackground;
    viewport->ambientColour = 0xFF404040;
  }
  ~SunlitScene() {
    xk_Viewport_Destroy(viewport);
    delete camera;
    delete scene;
  }
  // The ground receives shadows and casts none.
  void Ground(xkV3 lo, xkV3 hi) {
    Lump* plane = BoxLump(scene, "plane", lo, hi, 0xFFB0B0B0);
    static_cast<Model*>(plane->object)->geometry->meshes[0].material->flags |= XK_MATFLAG_NO_CAST_SHADOWS;
  }
  // A box standing on the ground about (x, z); a ground point in its shadow and a lit one beside it.
  struct Probes {
    xkV3 shadowed, lit;
  };
  Probes Box(float x, float z, float half, float height) {
    BoxLump(scene, "box", {x - half, 0, z - half}, {x + half, height, z + half}, 0xFFC06030);
    return {{x + half + 0.25f * height, 0, z + 0.3f * height}, {x - half - 3.0f, 0, z}};
  }
  // Two frames: the first finds the shadow casters (their flags come with their first capture).
  Picture Render(const char* png) {
    Frame();
    Frame();
    Picture p;
    RenderLockScope lock;
    EXPECT_EQ(xk_Render_Device()->ReadRenderTarget(&p.argb, &p.width, &p.height), kGpuOk);
    xk_Gpu_WritePng(png, p.argb.data(), p.width, p.height);
    return p;
  }
  void Frame() {
    {
      RenderLockScope lock;
      xk_Render_BeginScene();
      xk_DepthSort_BeginFrame();
      xk_SetUtilityShaderConstants();
    }
    xk_Frame_RenderWorlds();
    RenderLockScope lock;
    xk_Render_EndScene();
  }
  // Where the CPU puts a world point on the screen (pixel centres, y down).
  xkV2 Project(xkV3 point) const {
    xkM44 vp;
    xk_Camera_GetViewProjectionMatrixForAspect(static_cast<Camera*>(camera->object), &vp, viewport->aspect);
    xkV4 clip;
    xk_M44_TransformV4(&clip, {point.x, point.y, point.z, 1}, vp);
    return {(clip.x / clip.w * 0.5f + 0.5f) * kSceneSize - 0.5f, (0.5f - clip.y / clip.w * 0.5f) * kSceneSize - 0.5f};
  }
  // The point's depth along the camera's view.
  float ViewDepth(xkV3 point) const {
    xkV3 v;
    xk_M34_TransformPoint(&v, point, viewport->viewMatrix);
    return v.z;
  }
  static constexpr xkV3 kSun{0.5f, -1.0f, 0.35f};
  static constexpr uint32_t kBackground = 0xFF202040;
  World* world;
  Lump* scene;
  Lump* light;
  Lump* camera;
  Viewport* viewport;
};

TEST_F(GlScene, ABoxOnAPlaneDrawsTheSameWithAndWithoutWorkers) {
  SunlitScene s({0, 9, -15}, {0, -0.55f, 1});
  s.Ground({-12, -0.2f, -12}, {12, 0, 12});
  const SunlitScene::Probes probes = s.Box(0, 0, 1.5f, 3);
  xk_Task_InitScheduler(-1);
  const Picture single = s.Render("scene_single_thread.png");
  xk_Task_ShutdownScheduler();
  xk_Task_InitScheduler(2);
  const Picture workers = s.Render("scene_worker_tasks.png");
  xk_Task_ShutdownScheduler();
  ASSERT_EQ(single.argb.size(), workers.argb.size());
  EXPECT_TRUE(single.argb == workers.argb) << "the worker tasks change no pixel";

  const uint32_t boxTop = single.At(s.Project({0, 3, 0}));
  const uint32_t planeLit = single.At(s.Project(probes.lit));
  const uint32_t planeShadowed = single.At(s.Project(probes.shadowed));
  EXPECT_NE(boxTop, SunlitScene::kBackground);
  EXPECT_NE(planeLit, SunlitScene::kBackground);
  EXPECT_GT((boxTop >> 16) & 0xFF, boxTop & 0xFF) << "the box is orange";
  EXPECT_GT(Brightness(planeLit), 60.0f) << std::hex << planeLit;
  EXPECT_LT(Brightness(planeShadowed), 0.7f * Brightness(planeLit))
      << "the box's shadow: " << std::hex << planeShadowed << " against " << planeLit;
}

// Three boxes down a long field, one in each of the sun's three splits of the camera's view: each
// casts its shadow through its own split's map, cropped to it on a worker.
TEST_F(GlScene, EachSplitOfASplitSunDrawsItsOwnBoxesShadow) {
  SunlitScene s({0, 30, -25}, {0, -0.75f, 1});
  s.Ground({-80, -0.2f, -40}, {80, 0, 160});
  const SunlitScene::Probes probes[3] = {s.Box(0, -12, 1.5f, 3), s.Box(-3, 25, 3, 6), s.Box(-8, 85, 5, 10)};
  SplitSunShadows(s.light, s.camera, 3);
  xk_Task_InitScheduler(2);
  const Picture single = s.Render("scene_split_shadows.png");
  xk_Task_ShutdownScheduler();

  const std::vector<float> splits = SunSplitDistances(s.light);
  ASSERT_EQ(splits.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const float depth = s.ViewDepth(probes[i].shadowed);
    EXPECT_TRUE(depth < splits[size_t(i)] && (i == 0 || depth > splits[size_t(i) - 1]))
        << "box " << i << " at depth " << depth << " lies in split " << i;
    const uint32_t lit = single.At(s.Project(probes[i].lit));
    const uint32_t shadowed = single.At(s.Project(probes[i].shadowed));
    EXPECT_GT(Brightness(lit), 60.0f) << i << ": " << std::hex << lit;
    EXPECT_LT(Brightness(shadowed), 0.7f * Brightness(lit))
        << "split " << i << ": " << std::hex << shadowed << " against " << lit;
  }
}

// The sun's map is kept while nothing moves and drawn again when a caster does: after frames at
// rest the far box of four moves across the plane, a step a frame, and its shadow goes with it, none
// left where it stood, while the others' shadows (drawn once into the still map and copied under
// the moving box each frame) stay.
TEST_F(GlScene, AShadowKeptAtRestFollowsTheBoxThatMoves) {
  SunlitScene s({0, 9, -15}, {0, -0.55f, 1});
  s.Ground({-12, -0.2f, -12}, {12, 0, 12});
  const SunlitScene::Probes probes = s.Box(-4, 0, 1.5f, 3);
  Lump* box = Lump_FindByName(s.scene, "box");
  ASSERT_NE(box, nullptr);
  const SunlitScene::Probes still[3] = {s.Box(-8, -6, 1, 2), s.Box(0, -7, 1, 2), s.Box(7, -6, 1, 2)};
  SplitSunShadows(s.light, s.camera, 1);
  xk_Task_InitScheduler(2);
  for (int frame = 0; frame < 12; ++frame) s.Frame();
  const Picture before = s.Render("scene_shadow_at_rest.png");
  for (int step = 1; step <= 7; ++step) {
    box->local.t.x = float(step);
    s.Frame();
  }
  const Picture after = s.Render("scene_shadow_moved.png");
  xk_Task_ShutdownScheduler();
  const xkV3 movedShadow{probes.shadowed.x + 7.0f, 0, probes.shadowed.z};
  const float lit = Brightness(before.At(s.Project(probes.lit)));
  EXPECT_LT(Brightness(before.At(s.Project(probes.shadowed))), 0.7f * lit) << "the shadow at rest";
  EXPECT_GT(Brightness(after.At(s.Project(probes.shadowed))), 0.9f * lit) << "no shadow left where the box stood";
  EXPECT_LT(Brightness(after.At(s.Project(movedShadow))), 0.7f * lit) << "the shadow went with the box";
  for (const SunlitScene::Probes& p : still)
    EXPECT_LT(Brightness(after.At(s.Project(p.shadowed))), 0.7f * lit) << "a box at rest keeps its shadow at " << p.shadowed.x;
}

// One picture per shadow quality: the top draws the sun's map at the size its record gives, the
// lower at half of it with the shadow still in place, and with no shadowed light the plane is lit
// where the shadow fell.
TEST_F(GlScene, EachShadowQualityDrawsItsPicture) {
  struct Level {
    const char* png;
    ShadowQuality quality;
    uint32_t mapSize;
    bool shadowed;
  };
  const Level levels[] = {{"scene_quality_top.png", {3, 0}, 512, true},
                          {"scene_quality_half.png", {3, 1}, 256, true},
                          {"scene_quality_no_shadows.png", {0, 0}, 512, false}};
  for (const Level& level : levels) {
    SCOPED_TRACE(level.png);
    xk_Shadow_SetQuality(level.quality);
    SunlitScene s({0, 9, -15}, {0, -0.55f, 1});
    s.Ground({-12, -0.2f, -12}, {12, 0, 12});
    const SunlitScene::Probes probes = s.Box(0, 0, 1.5f, 3);
    const auto* light = static_cast<const Light*>(s.light->object);
    EXPECT_EQ(light->mapWidth, level.mapSize);
    EXPECT_EQ(Light::CastsShadows(light), level.shadowed);
    xk_Task_InitScheduler(2);
    const Picture picture = s.Render(level.png);
    xk_Task_ShutdownScheduler();
    const float lit = Brightness(picture.At(s.Project(probes.lit)));
    const float shadowed = Brightness(picture.At(s.Project(probes.shadowed)));
    EXPECT_GT(lit, 60.0f);
    if (level.shadowed)
      EXPECT_LT(shadowed, 0.7f * lit);
    else
      EXPECT_GT(shadowed, 0.9f * lit);
  }
  xk_Shadow_SetQuality({});
}

// A skinned-model lump in the scene, bent by its pose: the frame's capture brings the pose up to
// date and its meshes draw with the pose's bone palette through the engine's own materials; the
// shadow it casts is bent too.
TEST_F(GlScene, ASkinnedLumpDrawsInItsPose) {
  SunlitScene s({2, 3, -4}, {-0.4f, -0.55f, 1});
  s.Ground({-6, -0.2f, -6}, {6, 0, 6});
  Model* model = BuildSkinnedTestModel();
  ASSERT_NE(model, nullptr);
  for (ModelMesh& mesh : model->geometry->meshes) {
    mesh.material->flags2 |= XK_MATFLAG2_PER_PIXEL;
    xk_Material_BuildPasses(mesh.material);
  }
  auto* lump = new Lump(XK_LUMP_TYPE_SKINNED_MODEL, "bent");
  Lump_SetNewSkinnedModel(lump, model);
  Lump_AttachAsLastChild(lump, s.scene);
  const AnimationClip clip = BentClip();
  SkinnedModel* skinned = xk_SkinnedModel_FromLump(lump);
  skinned->clip = &clip;
  skinned->frame = 0;
  skinned->poseFlags |= XK_POSE_OUT_OF_DATE;
  xk_Task_InitScheduler(2);
  const Picture picture = s.Render("scene_skinned_lump.png");
  xk_Task_ShutdownScheduler();

  const ModelSkeleton& skeleton = *model->geometry->skeleton;
  xkV3 posedTip{};
  for (int v = 0; v < model->geometry->vertexCount; ++v) {
    const xkV3& rest = skeleton.bindPositions[size_t(v)];
    if (rest.x == 0.0f && rest.z == 0.0f && rest.y == 2.0f) xk_SkinMesh_ComputeVertexPosition(lump, model, v, &posedTip);
  }
  ASSERT_LT(posedTip.x, -0.5f) << "the tip leans left";
  const uint32_t tip = picture.At(s.Project({posedTip.x, posedTip.y - 0.05f, posedTip.z}));
  EXPECT_GT((tip >> 16) & 0xFF, tip & 0xFF) << "the bent tip is drawn in the model's colour: " << std::hex << tip;
  EXPECT_EQ(picture.At(s.Project({0, 1.95f, 0})), SunlitScene::kBackground) << "nothing where the unposed tip would be";
  // The sun throws the bent tip's shadow, not the straight one's.
  const auto onGround = [](xkV3 p) {
    xkV3 sun = SunlitScene::kSun;
    xk_V3_Normalise(&sun);
    const float t = p.y / -sun.y;
    return xkV3{p.x + sun.x * t, 0, p.z + sun.z * t};
  };
  const uint32_t bentShadow = picture.At(s.Project(onGround(posedTip)));
  const uint32_t straightShadow = picture.At(s.Project(onGround({0, 2, 0})));
  EXPECT_LT(Brightness(bentShadow), 0.7f * Brightness(straightShadow))
      << std::hex << bentShadow << " against " << straightShadow;
  model->Release();
}

} // namespace
} // namespace XK::Test
