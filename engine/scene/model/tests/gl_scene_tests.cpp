// A whole frame of a model scene on the headless OpenGL device: a box standing on a plane under
// one directional light, built with the scene and model tools and drawn through the frame's tasks
// with the engine's own materials and generated shaders, the light's shadow map drawn by its render
// task. Drawn once with no task workers and once with two, the pictures are the same to the pixel;
// both are written as PNG to look at.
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
#include "engine/scene/model/tests/gl_scene_light.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/model/model_procedural.h"

namespace XK::Test {
namespace {

constexpr int kSize = 256;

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
    ASSERT_EQ(xk_Display_Initialise(0, kSize, kSize, kSize, kSize, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr), 0);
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

// The scene, its world and viewport, and the camera's projection.
struct BoxOnPlane {
  BoxOnPlane() {
    scene = new Lump(XK_LUMP_TYPE_NULL, "scene");
    Lump* plane = BoxLump(scene, "plane", {-12, -0.2f, -12}, {12, 0, 12}, 0xFFB0B0B0);
    // The ground receives shadows and casts none.
    static_cast<Model*>(plane->object)->geometry->meshes[0].material->flags |= XK_MATFLAG_NO_CAST_SHADOWS;
    BoxLump(scene, "box", {-1.5f, 0, -1.5f}, {1.5f, 3, 1.5f}, 0xFFC06030);

    xkM34 view;
    xk_M34_SetIdentity(&view);
    xkV3 ahead{0, -0.55f, 1};
    xk_V3_Normalise(&ahead);
    xk_M34_LookAlong(&view, {0, 1, 0}, ahead, true);
    view.t = {0, 9, -15};
    camera = Lump_CreateCamera(&view, 50.0f);
    world = CreateSunlitWorld("GlScene", scene, camera, {0.5f, -1.0f, 0.35f}, &light);
    viewport = xk_Viewport_Create(camera, 0, scene, 0, 0, kSize, kSize, 0, true, world);
    viewport->flags = kViewportClearColour | kViewportClearDepth;
    viewport->clearColour = 0xFF202040;
    viewport->ambientColour = 0xFF404040;
  }
  ~BoxOnPlane() {
    xk_Viewport_Destroy(viewport);
    delete camera;
    delete scene;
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
    return {(clip.x / clip.w * 0.5f + 0.5f) * kSize - 0.5f, (0.5f - clip.y / clip.w * 0.5f) * kSize - 0.5f};
  }
  World* world;
  Lump* scene;
  Lump* light;
  Lump* camera;
  Viewport* viewport;
};

TEST_F(GlScene, ABoxOnAPlaneDrawsTheSameWithAndWithoutWorkers) {
  BoxOnPlane s;
  xk_Task_InitScheduler(-1);
  const Picture single = s.Render("scene_single_thread.png");
  xk_Task_ShutdownScheduler();
  xk_Task_InitScheduler(2);
  const Picture workers = s.Render("scene_worker_tasks.png");
  xk_Task_ShutdownScheduler();
  ASSERT_EQ(single.argb.size(), workers.argb.size());
  EXPECT_TRUE(single.argb == workers.argb) << "the worker tasks change no pixel";

  const uint32_t background = 0xFF202040;
  const uint32_t boxTop = single.At(s.Project({0, 3, 0}));
  const uint32_t planeLit = single.At(s.Project({-5, 0, 0}));
  const uint32_t planeShadowed = single.At(s.Project({2.2f, 0, 1.0f}));
  EXPECT_NE(boxTop, background);
  EXPECT_NE(planeLit, background);
  EXPECT_GT((boxTop >> 16) & 0xFF, boxTop & 0xFF) << "the box is orange";
  EXPECT_GT(Brightness(planeLit), 60.0f) << std::hex << planeLit;
  EXPECT_LT(Brightness(planeShadowed), 0.7f * Brightness(planeLit))
      << "the box's shadow: " << std::hex << planeShadowed << " against " << planeLit;
}

} // namespace
} // namespace XK::Test
