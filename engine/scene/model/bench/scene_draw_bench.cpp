// Picking a ray against a 100,000-triangle model, and the shadow frame of a split light over 1,000
// casters (each split's buckets and crop on the task workers, its map drawn on the device).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/foundation/system/render_lock.h"
#include "engine/foundation/tasks/task.h"
#include "engine/materials/material.h"
#include "engine/maths/matrix.h"
#include "engine/render/display.h"
#include "engine/render/render_device.h"
#include "engine/render/scene_view.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/lump_pick.h"
#include "engine/scene/model/model_build.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/model/model_procedural.h"
#include "engine/scene/world.h"

namespace XK {
namespace {

// A gently bumped grid of n x n quads (2 n^2 triangles) in the x-z plane.
Model* MakeTerrain(int n) {
  const int side = n + 1;
  Model* model = xk_Model_Create(side * side, 2 * n * n);
  ModelEditData* e = model->editData;
  for (int z = 0; z < side; ++z)
    for (int x = 0; x < side; ++x)
      e->vertices[size_t(z * side + x)].position = {float(x), 0.1f * float((x * 7 + z * 3) % 5), float(z)};
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      const int a = z * side + x, b = a + 1, c = a + side, d = c + 1;
      EditFace* f = &e->faces[size_t(2 * (z * n + x))];
      f[0].index[0] = a, f[0].index[1] = c, f[0].index[2] = b;
      f[1].index[0] = b, f[1].index[1] = c, f[1].index[2] = d;
      f[0].group = f[1].group = 1;
    }
  e->flags |= XK_EDIT_NO_STRIPS;
  xk_Model_BuildGeometry(model, nullptr, XK_BUILD_ALL);
  return model;
}

void BM_PickRay100kTriangles(benchmark::State& state) {
  constexpr int n = 224;  // 100,352 triangles
  Lump lump(XK_LUMP_TYPE_MODEL);
  Model* model = MakeTerrain(n);
  Lump_SetObject(&lump, model);
  model->Release();
  int hits = 0, i = 0;
  for (auto _ : state) {
    const float x = float((i * 37) % n) + 0.3f, z = float((i * 91) % n) + 0.6f;
    ++i;
    const xkRay ray{{x, 10, z}, {0, -20, 0}, 0};
    float t = 0;
    hits += Lump_FindRayIntersection(&lump, ray, nullptr, &t, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  state.counters["triangles"] = double(2 * n * n);
  state.counters["hit share"] = state.iterations() ? double(hits) / double(state.iterations()) : 0.0;
}
BENCHMARK(BM_PickRay100kTriangles)->Unit(benchmark::kMicrosecond);

// A shadow frame of a sun over 1,000 unit cubes spread over a 200 x 200 field, each a caster and a
// receiver, whose view is split for a camera above the field: the light's split path queues a crop
// task per split (two task workers) and the render tasks draw every split's map on the headless
// OpenGL device; each iteration ends with a read of the 16 x 16 back buffer, so the device's work is
// inside the time.
void BM_ShadowSplitFrame1000Casters(benchmark::State& state) {
  const int splits = int(state.range(0));
  int result = 0;
  auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
  if (!system) {
    state.SkipWithError("no headless OpenGL device");
    return;
  }
  xk_Render_SetSystem(std::move(system));
  xk_Render_InstallSceneServices(true);
  if (xk_Display_Initialise(0, 16, 16, 16, 16, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr) != 0) {
    state.SkipWithError("the display does not start");
    xk_Render_ReleaseSystem();
    return;
  }
  xk_Models_InstallSceneHooks();
  xk_Task_InitScheduler(2);
  {
    Lump root(XK_LUMP_TYPE_NULL, "field");
    World* world = xk_World_Create("ShadowBench");
    Model* cube = xk_Model_CreateCube("caster", 1.0f);
    auto* material = new Material("caster", 0xFFC0C0C0);
    for (ModelMesh& mesh : cube->geometry->meshes) {
      ReferenceCount::Release(mesh.material);
      mesh.material = material;
      material->AddRef();
    }
    material->Release();
    for (int i = 0; i < 1000; ++i) {
      auto* lump = new Lump(XK_LUMP_TYPE_MODEL);
      lump->world.t = lump->local.t = {float(i % 32) * 6.0f - 96.0f, 0.5f, float(i / 32) * 6.0f - 96.0f};
      lump->flags |= XK_LUMP_FLAG_SHADOW_CASTER | XK_LUMP_FLAG_SHADOW_RECEIVER;
      Lump_SetObject(lump, cube);
      Lump_AttachAsLastChild(lump, &root);
      world->shadowCasters.push_back(lump);
    }
    world->shadowReceivers = world->shadowCasters;
    cube->Release();
    xkM34 placement;
    xk_M34_SetIdentity(&placement);
    xk_M34_LookAlong(&placement, {0, 1, 0}, {0, -0.6f, 0.8f}, true);
    placement.t = {0, 60, -130};
    Lump* camera = Lump_CreateCamera(&placement, 50.0f);
    camera->world = camera->local;
    Lump_AttachAsLastChild(camera, &root);
    xk_Camera_SetClipPlanes(static_cast<Camera*>(camera->object), 1.0f, 300.0f);
    auto* sun = new Lump(XK_LUMP_TYPE_LIGHT, "sun");
    xk_M34_SetIdentity(&sun->local);
    xk_M34_LookAlong(&sun->local, {0, 1, 0}, {0.45f, -0.8f, 0.4f}, true);
    sun->local.t = {-90, 160, -80};
    sun->world = sun->local;
    Light* light = xk_Light_Create(nullptr, FloatColour(1, 1, 1, 1), sun, XK_LIGHT_DIRECTIONAL, 1000, 0, 0, 1,
                                   XK_SHADOW_CASTS, nullptr, 1024, 1024, 0.002f, 40, 40);
    Lump_SetObject(sun, light);
    light->Release();
    Lump_AttachAsLastChild(sun, &root);
    Light::SetNumShadowMaps(light, splits);
    Light::SetSplitShadowMaps(light, true);
    Light::SetShadowCamera(light, camera);
    light->world = world;
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
    for (auto _ : state) {
      xk_Light_Update(light, sun, &sun->world);
      xk_Task_RunAll();
      RenderLockScope lock;
      xk_Render_Device()->ReadRenderTarget(&pixels, &width, &height);
    }
    xk_Light_ReleaseShadows(light);
    light->world = nullptr;
    world->shadowCasters.clear();
    world->shadowReceivers.clear();
  }
  xk_Task_ShutdownScheduler();
  xk_Render_InstallSceneServices(false);
  xk_Display_Release();
  xk_Render_ReleaseSystem();
  state.counters["casters"] = 1000;
  state.counters["splits"] = splits;
}
BENCHMARK(BM_ShadowSplitFrame1000Casters)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace XK
