// The maths library against GLM on the same data: matrix products, inverses, point
// transforms and quaternion slerp. Each benchmark runs over a batch of 1024 inputs.

#include <benchmark/benchmark.h>

#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <random>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/maths/matrix44.h"
#include "engine/maths/quat.h"
#include "engine/maths/vector.h"

using namespace XK;

namespace {

constexpr int kBatch = 1024;

// Parallel arrays: index i holds the same input in the library's form and in GLM's, so each pair
// of benchmarks does the same work.
struct Data {
  std::vector<xkM34> m34;
  std::vector<xkM44> m44;
  std::vector<glm::mat4> affine;  // the same affine maps as m34
  std::vector<glm::mat4> full;    // the same matrices as m44
  std::vector<xkV3> points;
  std::vector<glm::vec4> glmPoints;
  std::vector<xkQuat> quats;
  std::vector<glm::quat> glmQuats;
};

// Builds the inputs once, on the first call, and shares them between all benchmarks. The fixed
// seed repeats the same sequence on each run.
const Data& Inputs() {
  static const Data data = [] {
    Data d;
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), angle(-180.0f, 180.0f), scale(0.5f, 2.0f);
    // One element more than the batch, because the product and slerp benchmarks read i + 1, which
    // reaches index 1024 in the last step.
    for (int i = 0; i < kBatch + 1; ++i) {
      xkM34 m;
      xk_M34_SetScale(&m, scale(rng), scale(rng), scale(rng));
      xkM34 r;
      // The axis has a z between 1 and 3, so its length can never come near zero.
      xk_M34_SetAxisRotation(&r, {u(rng), u(rng), u(rng) + 2.0f}, angle(rng));
      xk_M34_MulInPlace(&m, r);
      xk_M34_Translate(&m, 10 * u(rng), 10 * u(rng), 10 * u(rng));
      d.m34.push_back(m);
      xkM44 m44;
      xk_M34_ToM44(&m44, m);
      // Disturbs the fourth column by up to 0.1, so these matrices are no longer affine and need
      // the general product and inverse.
      for (int k = 0; k < 4; ++k) m44.m[k][3] += 0.1f * u(rng);
      d.m44.push_back(m44);
      // GLM is column-major for column vectors: the same floats give the same maps.
      xkM44 expanded;
      xk_M34_ToM44(&expanded, m);
      glm::mat4 g, f;
      std::memcpy(glm::value_ptr(g), &expanded, sizeof g);
      std::memcpy(glm::value_ptr(f), &m44, sizeof f);
      d.affine.push_back(g);
      d.full.push_back(f);
      const xkV3 p = {10 * u(rng), 10 * u(rng), 10 * u(rng)};
      d.points.push_back(p);
      // A w of 1 makes the 4x4 product apply the translation, as the library's point transform
      // does.
      d.glmPoints.push_back({p.x, p.y, p.z, 1.0f});
      xkQuat q = {u(rng), u(rng), u(rng), u(rng)};
      xk_Quat_Normalise(&q);
      d.quats.push_back(q);
      // This GLM constructor takes w first, while the library's initialiser above has it last.
      d.glmQuats.push_back(glm::quat(q.w, q.x, q.y, q.z));
    }
    return d;
  }();
  return data;
}

// Runs op(i, out) over the batch and reports items per second.
template <typename Out, typename Op>
void RunBatch(benchmark::State& state, Op op) {
  // The output is allocated before timing starts, so the loop measures only the operations and
  // their writes.
  std::vector<Out> out(kBatch);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) op(i, &out[i]);
    // This and the clobber make the compiler treat the results as used. Without them it could
    // remove the whole batch.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_M34_Mul(benchmark::State& state) {
  // Fetched before the timed loop, so the cost of building the inputs is not measured.
  const Data& d = Inputs();
  RunBatch<xkM34>(state, [&](int i, xkM34* out) { xk_M34_Mul(out, d.m34[i], d.m34[i + 1]); });
}

void BM_Glm_AffineMul(benchmark::State& state) {
  const Data& d = Inputs();
  // The operands are swapped compared with the library call. With column vectors the map applied
  // first stands on the right, so `d.affine[i + 1] * d.affine[i]` matches the library's product of
  // i and i + 1.
  RunBatch<glm::mat4>(state, [&](int i, glm::mat4* out) { *out = d.affine[i + 1] * d.affine[i]; });
}

void BM_M44_Mul(benchmark::State& state) {
  const Data& d = Inputs();
  RunBatch<xkM44>(state, [&](int i, xkM44* out) { xk_M44_Mul(out, d.m44[i], d.m44[i + 1]); });
}

void BM_Glm_Mat4Mul(benchmark::State& state) {
  const Data& d = Inputs();
  RunBatch<glm::mat4>(state, [&](int i, glm::mat4* out) { *out = d.full[i + 1] * d.full[i]; });
}

void BM_M34_Invert(benchmark::State& state) {
  const Data& d = Inputs();
  RunBatch<xkM34>(state, [&](int i, xkM34* out) { xk_M34_Invert(out, d.m34[i]); });
}

void BM_Glm_AffineInverse(benchmark::State& state) {
  const Data& d = Inputs();
  // GLM's affine inverse is the fair partner for the 3x4 version, since both can rely on the fixed
  // last component. The general inverse is paired with the 4x4 version instead.
  RunBatch<glm::mat4>(state, [&](int i, glm::mat4* out) { *out = glm::affineInverse(d.affine[i]); });
}

void BM_M44_Invert(benchmark::State& state) {
  const Data& d = Inputs();
  RunBatch<xkM44>(state, [&](int i, xkM44* out) { xk_M44_Invert(out, d.m44[i]); });
}

void BM_Glm_Mat4Inverse(benchmark::State& state) {
  const Data& d = Inputs();
  RunBatch<glm::mat4>(state, [&](int i, glm::mat4* out) { *out = glm::inverse(d.full[i]); });
}

void BM_M34_TransformPoint(benchmark::State& state) {
  const Data& d = Inputs();
  RunBatch<xkV3>(state, [&](int i, xkV3* out) { xk_M34_TransformPoint(out, d.points[i], d.m34[i]); });
}

void BM_Glm_TransformPoint(benchmark::State& state) {
  const Data& d = Inputs();
  // GLM multiplies a full 4x4 matrix by a four-component vector here, so it computes one component
  // more than the library's three.
  RunBatch<glm::vec4>(state, [&](int i, glm::vec4* out) { *out = d.affine[i] * d.glmPoints[i]; });
}

void BM_Quat_Slerp(benchmark::State& state) {
  const Data& d = Inputs();
  RunBatch<xkQuat>(state, [&](int i, xkQuat* out) { xk_Quat_Slerp(out, d.quats[i], d.quats[i + 1], 0.3f, 0); });
}

void BM_Glm_Slerp(benchmark::State& state) {
  const Data& d = Inputs();
  // `glm::slerp` negates one input when the dot product is negative, so it takes the shorter arc,
  // and it changes to linear interpolation when the two are nearly equal.
  RunBatch<glm::quat>(state, [&](int i, glm::quat* out) { *out = glm::slerp(d.glmQuats[i], d.glmQuats[i + 1], 0.3f); });
}

}  // namespace

// Registered in pairs, the library first and GLM right after it, so the two results to compare
// stand next to each other in the report.
BENCHMARK(BM_M34_Mul);
BENCHMARK(BM_Glm_AffineMul);
BENCHMARK(BM_M44_Mul);
BENCHMARK(BM_Glm_Mat4Mul);
BENCHMARK(BM_M34_Invert);
BENCHMARK(BM_Glm_AffineInverse);
BENCHMARK(BM_M44_Invert);
BENCHMARK(BM_Glm_Mat4Inverse);
BENCHMARK(BM_M34_TransformPoint);
BENCHMARK(BM_Glm_TransformPoint);
BENCHMARK(BM_Quat_Slerp);
BENCHMARK(BM_Glm_Slerp);
