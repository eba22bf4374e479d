// Building geometry from edit data, stripifying a 50,000-triangle mesh, and evaluating a 60-bone
// pose against a plain loop of the same quaternion products.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/maths/quat.h"
#include "engine/maths/vector.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_build.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/model/skeleton.h"
#include "engine/scene/model/skinned_model.h"
#include "engine/scene/model/tristrip.h"

namespace XK {
namespace {

// A height-field grid of n x n quads in one smoothing group.
Model* MakeGrid(int n) {
  // n quads in a row need n + 1 vertices: n = 100 gives 101 x 101 = 10,201 vertices and 20,000
  // triangles.
  const int side = n + 1;
  Model* model = xk_Model_Create(side * side, 2 * n * n);
  ModelEditData* e = model->editData;
  for (int z = 0; z < side; ++z) {
    for (int x = 0; x < side; ++x) {
      // The remainder runs from 0 to 4, so heights lie between 0 and 0.4 and the grid is not flat:
      // x = 1, z = 0 gives 7 % 5 = 2 and a height of 0.2.
      e->vertices[size_t(z * side + x)].position = {float(x), 0.1f * float((x * 7 + z * 3) % 5), float(z)};
    }
  }
  for (int z = 0; z < n; ++z) {
    for (int x = 0; x < n; ++x) {
      // a and b are neighbours along x, c and d the same pair one row further in z. Both triangles
      // share the diagonal b-c and walk it in opposite directions, so they face the same way.
      const int a = z * side + x, b = a + 1, c = a + side, d = c + 1;
      EditFace* f = &e->faces[size_t(2 * (z * n + x))];
      f[0].index[0] = a, f[0].index[1] = c, f[0].index[2] = b;
      f[1].index[0] = b, f[1].index[1] = c, f[1].index[2] = d;
      for (int k = 0; k < 2; ++k) {
        f[k].group = 1;
        for (uint32_t& colour : f[k].colour) colour = 0xFFFFFFFF;
      }
    }
  }
  return model;
}

void BM_BuildGeometryFromEditData(benchmark::State& state) {
  Model* model = MakeGrid(int(state.range(0)));
  // Keeps strip building out of this timing; BM_Stripify50kTriangles measures that by itself.
  model->editData->flags |= XK_EDIT_NO_STRIPS;
  int64_t vertices = 0;
  for (auto _ : state) {
    // Rebuilds the same model on each pass, so the edit data must survive a build.
    xk_Model_BuildGeometry(model, nullptr, XK_BUILD_ALL);
    vertices += model->geometry->vertexCount;
  }
  // kIsRate divides the vertex total of all passes by the elapsed time.
  state.counters["vertices/s"] = benchmark::Counter(double(vertices), benchmark::Counter::kIsRate);
  model->Release();
}
BENCHMARK(BM_BuildGeometryFromEditData)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_Stripify50kTriangles(benchmark::State& state) {
  constexpr int n = 158; // 49,928 triangles
  std::vector<uint32_t> grid;
  for (int z = 0; z < n; ++z) {
    for (int x = 0; x < n; ++x) {
      const uint32_t a = uint32_t(z * (n + 1) + x), b = a + 1, c = a + uint32_t(n + 1), d = c + 1;
      grid.insert(grid.end(), {a, c, b, b, c, d});
    }
  }
  TriStripResult strips;
  std::vector<uint32_t> tris;
  for (auto _ : state) {
    // Each pass starts from the untouched grid, whatever the builder does with its input. The copy
    // is part of the measured time, but after the first pass it can reuse the storage of tris.
    tris = grid;
    benchmark::DoNotOptimize(xk_TriStrip_Build(tris.data(), int(tris.size() / 3), &strips));
  }
  state.counters["triangles"] = double(grid.size() / 3);
  state.counters["strips"] = double(strips.lengths.size());
}
BENCHMARK(BM_Stripify50kTriangles)->Unit(benchmark::kMillisecond);

constexpr int kBones = 60;

// A chain of 60 bones one unit apart along y, with a one-frame clip turning each a little.
struct PosedChain {
  PosedChain() {
    model = xk_Model_Create(kBones, 1);
    ModelEditData* e = model->editData;
    // The single face uses the first three vertices; the rest are there only to give each bone
    // one.
    e->faces[0].index[0] = 0, e->faces[0].index[1] = 1, e->faces[0].index[2] = 2;
    e->flags |= XK_EDIT_HAS_SKIN;
    e->skin = new ModelSkin();
    e->skin->bones.resize(kBones);
    e->skin->vertices.resize(kBones);
    for (int b = 0; b < kBones; ++b) {
      // The alternating x keeps that face from collapsing to a line: its corners are (0,0), (1,1)
      // and (0,2).
      e->vertices[size_t(b)].position = {float(b % 2), float(b), 0.0f};
      SkinBone& bone = e->skin->bones[size_t(b)];
      std::snprintf(bone.name, sizeof bone.name, "b%d", b);
      // The parent index: -1 for bone 0, the root, and the previous bone for the others. The
      // largest value, 58, fits in int8_t.
      bone.value = int8_t(b - 1);
      xk_M34_SetIdentity(&bone.bind);
      bone.bind.t = {0.0f, float(b), 0.0f};
      SkinVertex& w = e->skin->vertices[size_t(b)];
      w = SkinVertex{};
      w.count = 1, w.bone[0] = uint16_t(b), w.weight[0] = 1.0f;
    }
    // The skin has to be complete before this call, as the build turns the edit data into the
    // geometry whose skeleton is used later.
    xk_Model_BuildGeometry(model, nullptr, XK_BUILD_ALL);
    clip.frameCount = 1;
    clip.tracks = kBones;
    clip.root = {{0, 0, 0}};
    for (int b = 0; b < kBones; ++b) {
      // A turn about z whose half angle has the tangent 0.02 * b: none for bone 0, about 99
      // degrees for bone 59. The values have unit length only after the normalise.
      xkQuat q{0.0f, 0.0f, 0.02f * float(b), 1.0f};
      xk_Quat_Normalise(&q);
      clip.rotations.push_back(q);
    }
    Lump_SetNewSkinnedModel(&lump, model);
    skinned = xk_SkinnedModel_FromLump(&lump);
    // Points at a member of this struct, so a PosedChain must not be copied or moved.
    skinned->clip = &clip;
    skinned->frame = 0;
  }
  ~PosedChain() { model->Release(); }
  Model* model;
  AnimationClip clip;
  // Declared after clip and therefore destroyed before it, so the clip still exists while the lump
  // is torn down.
  Lump lump{XK_LUMP_TYPE_SKINNED_MODEL, "chain"};
  SkinnedModel* skinned;
};

void BM_Pose60Bones(benchmark::State& state) {
  PosedChain chain;
  for (auto _ : state) {
    // Marks the pose stale on each pass; otherwise later passes could find it up to date and
    // measure almost nothing.
    chain.skinned->poseFlags |= XK_POSE_OUT_OF_DATE;
    xk_SkinnedLump_UpdatePose(&chain.lump, chain.model);
    benchmark::DoNotOptimize(chain.skinned->skinning.data());
  }
}
BENCHMARK(BM_Pose60Bones);

// The same products without the pose machinery: copy each rotation, place each bone from its
// parent, then multiply by the inverse bind transform.
void BM_Pose60BonesPlainLoop(benchmark::State& state) {
  PosedChain chain;
  const ModelSkeleton& s = *chain.model->geometry->skeleton;
  std::vector<xkQuatPos> pose(kBones), skinning(kBones), inverseBind(kBones);
  // The bind poses do not change, so their inverses are computed once, outside the timed loop.
  for (int b = 0; b < kBones; ++b) xk_QuatPos_Invert(&inverseBind[size_t(b)], s.bindPoses[size_t(b)]);
  for (auto _ : state) {
    pose[0].q = chain.clip.rotations[0];
    pose[0].t = chain.clip.root[0];
    // Bone 0 has no parent and takes the clip's root position. The others use b - 1 as parent,
    // which holds only for this chain, and rising order means the parent is already placed.
    for (int b = 1; b < kBones; ++b) {
      pose[size_t(b)].q = chain.clip.rotations[size_t(b)];
      xkV3 offset;
      // Clip rotations are used as they are, without multiplying by the parent's, so they count as
      // model-space rotations. Only the bone's offset is turned by the parent.
      xk_Quat_RotateVector(&offset, s.bindTranslations[size_t(b)], pose[size_t(b - 1)].q);
      xk_V3_AddInto(&pose[size_t(b)].t, pose[size_t(b - 1)].t, offset);
    }
    for (int b = 0; b < kBones; ++b) xk_QuatPos_Mul(&skinning[size_t(b)], inverseBind[size_t(b)], pose[size_t(b)]);
    benchmark::DoNotOptimize(skinning.data());
  }
}
BENCHMARK(BM_Pose60BonesPlainLoop);

} // namespace
} // namespace XK
