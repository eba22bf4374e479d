// Time to gather one body's face cache in a scene of 64 model lumps of 200 triangles each, laid
// out 5 units apart, for a box that reaches one of them: with the models' boxes checked first
// (argument 1) and with every triangle read (argument 0). The models' boxes are known, as a
// loaded model's are. The counter "faces" is the number of faces gathered, the same either way.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/maths/box.h"
#include "engine/maths/matrix.h"
#include "engine/physics/coll_model.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/tests/coll_test_mesh.h"
#include "engine/scene/lump.h"

namespace {

constexpr int kGrid = 8;
constexpr float kSpacing = 5.0f;
XK::xkBox g_soupBox;

void BM_FaceCacheGatherAmongModels(benchmark::State& state) {
  std::mt19937 random(11);
  XK::TestMesh soup = XK::xk_TestMesh_Soup(200, 2.0f, random);
  XK::xk_TestMesh_InstallAccess();
  XK::CollModelAccess access = XK::xk_CollModel_GetAccess();
  g_soupBox = {soup.triangles[0].corners[0], soup.triangles[0].corners[0]};
  for (const XK::TestTriangle& t : soup.triangles) {
    for (const XK::xkV3& p : t.corners) XK::xk_Box_UnionInPlace(&g_soupBox, {p, p});
  }
  access.bounds = [](const XK::Model*, XK::xkBox* out) {
    *out = g_soupBox;
    return true;
  };
  if (state.range(0) == 0) access.bounds = nullptr;
  XK::xk_CollModel_SetAccess(access);
  XK::Lump root;
  for (int i = 0; i < kGrid * kGrid; ++i) {
    XK::Lump* part = XK::xk_TestMesh_MakeLump(&soup, "part");
    part->local = *XK::xk_M34_GetIdentity();
    part->local.t = {kSpacing * float(i % kGrid), 0.0f, kSpacing * float(i / kGrid)};
    XK::Lump_AttachToParent(part, &root);
  }
  xkDynFaceList* store = xk_DynFaceList_Create(1000);
  XK::xkDynFaceCache* cache = XK::xk_DynFaceCache_Create(nullptr);
  cache->list->store = store;
  cache->rootLump = &root;
  const XK::xkBox box = {{9.0f, -0.5f, 9.0f}, {10.0f, 0.5f, 10.0f}};
  for (auto _ : state) {
    cache->valid = 0;
    benchmark::DoNotOptimize(XK::xk_DynFaceCache_Update(cache, box, *XK::xk_M34_GetIdentity(), nullptr, nullptr, nullptr));
  }
  state.counters["faces"] = cache->list->count;
  XK::xk_DynFaceCache_Free(cache);
  xk_DynFaceList_Free(store);
  XK::xk_TestMesh_InstallAccess();
}
BENCHMARK(BM_FaceCacheGatherAmongModels)->Arg(1)->Arg(0);

}  // namespace
