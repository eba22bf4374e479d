// Picking a ray against a 100,000-triangle model, and the per-frame shadow work of a split light
// over 1,000 casters (filling each split's caster and receiver buckets, then its crop).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/maths/matrix44.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/lump_pick.h"
#include "engine/scene/model/model_build.h"
#include "engine/scene/model/model_procedural.h"
#include "engine/scene/model/shadow_split.h"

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

// 1,000 unit cubes spread over a 200 x 200 field, each a caster and a receiver, seen from a camera
// above it; per split: the split frustum, the two buckets and the crop.
void BM_ShadowSplitFrame1000Casters(benchmark::State& state) {
  const int splits = int(state.range(0));
  Lump root;
  Model* cube = xk_Model_CreateCube("caster", 1.0f);
  std::vector<Lump*> lumps;
  for (int i = 0; i < 1000; ++i) {
    auto* lump = new Lump(XK_LUMP_TYPE_MODEL);
    lump->world.t = lump->local.t = {float(i % 32) * 6.0f - 96.0f, 0.5f, float(i / 32) * 6.0f - 96.0f};
    lump->flags |= XK_LUMP_FLAG_SHADOW_CASTER | XK_LUMP_FLAG_SHADOW_RECEIVER;
    Lump_SetObject(lump, cube);
    Lump_AttachAsLastChild(lump, &root);
    lumps.push_back(lump);
  }
  cube->Release();
  const std::vector<float> d = xk_Shadow_SplitDistances(splits, 1.0f, 300.0f, 0.5f);
  xkM44 light{{{0.0025f, 0, 0, 0}, {0, 0, 0.0028571428f, 0}, {0, 0.0025f, 0, 0}, {0, 0, 0.14285715f, 1}}};
  std::vector<Frustum> frusta(static_cast<size_t>(splits));
  for (int i = 0; i < splits; ++i) {
    xkM44 projection;
    xk_M44_SetPerspective(&projection, 30.0f, d[size_t(i)], d[size_t(i) + 1], 1.0f);
    xk_Frustum_FromMatrix(projection, &frusta[size_t(i)]);
  }
  std::vector<Lump*> casters, receivers;
  for (auto _ : state) {
    for (int i = 0; i < splits; ++i) {
      casters.clear();
      receivers.clear();
      xk_Shadow_FillReceivers(&receivers, lumps, &frusta[size_t(i)]);
      xk_Shadow_FillCasters(&casters, lumps, CastableFilter{&frusta[size_t(i)], {0, -100000, 0}});
      xkM44 crop, shadow, texture;
      xk_Light_ComputeCropBounds(&crop, casters, receivers, light, frusta[size_t(i)]);
      xk_Shadow_CropMatrices(light, crop, &shadow, &texture);
      benchmark::DoNotOptimize(texture);
    }
  }
  state.counters["casters"] = 1000;
}
BENCHMARK(BM_ShadowSplitFrame1000Casters)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace XK
