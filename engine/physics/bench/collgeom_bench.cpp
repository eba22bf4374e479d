// Segment queries against the collision geometry of a 100,352-triangle terrain, against a
// brute-force loop over every triangle with the same triangle test.

#include "engine/physics/coll_model.h"
#include "engine/physics/collgeom.h"
#include "engine/physics/tests/coll_test_mesh.h"
#include "engine/scene/lump.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kCells = 224; // 2 x 224 x 224 = 100,352 triangles

// Input shared by both benchmarks: a terrain under a root lump, its octree and 1,024 rays. The
// fixed seed repeats the same mesh and rays from run to run.
struct Fixture {
    XK::TestMesh mesh;
    XK::Lump* root = nullptr;
    xkCollGeom* geometry = nullptr;
    std::vector<xkCollGeomSegment> rays;

    Fixture()
    {
        std::mt19937 random(100);
        mesh = XK::xk_TestMesh_Terrain(kCells, 4.0f, random);
        XK::xk_TestMesh_InstallAccess();
        root = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "root");
        XK::Lump_AttachAsLastChild(XK::xk_TestMesh_MakeLump(&mesh, "terrain"), root);
        geometry = xk_CollGeom_Build(root);
        std::uniform_real_distribution<float> across(0.0f, kCells * 4.0f), height(-100.0f, 300.0f);
        for (int i = 0; i < 1024; ++i) {
            const XK::xkV3 from{across(random), height(random), across(random)};
            const XK::xkV3 to{across(random), height(random), across(random)};
            // The direction is not normalised, so fraction 1 lies at the second point; the ray is
            // unbounded, and a hit beyond that point has a fraction above 1.
            rays.push_back({from, {to.x - from.x, to.y - from.y, to.z - from.z}, 1});
        }
    }
    // The mesh is a member and is destroyed after this body, once the geometry and the root are
    // gone.
    ~Fixture()
    {
        xk_CollGeom_Free(geometry);
        delete root;
    }
};

// Built on the first call, which comes before the timed loop, so neither benchmark counts the
// octree build.
Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_CollGeom_RayOctree(benchmark::State& state)
{
    Fixture& f = Shared();
    size_t i = 0;
    for (auto _ : state) {
        // This is both limit and result, so it starts afresh for each ray; a kept value would cut
        // off later hits.
        float best = 3.4e38f, uv[2];
        XK::Lump* lump = nullptr;
        int face = -1;
        benchmark::DoNotOptimize(
            xk_CollGeom_Intersect(f.geometry, f.rays[i++ & 1023], nullptr, true, false, &best, &lump, &face, uv));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_CollGeom_RayOctree);

void BM_CollGeom_RayBruteForce(benchmark::State& state)
{
    Fixture& f = Shared();
    const auto& access = XK::xk_CollModel_GetAccess();
    const XK::Model* model = f.geometry->entries[0].model;
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index over the 1,024 rays: 1024 reads ray 0 again.
        const xkCollGeomSegment& ray = f.rays[i++ & 1023];
        float best = 3.4e38f, uv[2];
        int hit = -1;
        for (int face = 0; face < f.geometry->entries[0].faceCount; ++face) {
            XK::CollModelFace triangle;
            access.triangle(model, face, &triangle);
            // Each accepted hit lowers the limit, so the last face accepted is the nearest: with
            // hits at 0.8, 0.3 and 0.5, the third is refused.
            if (xk_Model_RayTriangle(triangle.corners, triangle.materialFlags, triangle.materialBits,
                                     triangle.hasMaterial, ray, nullptr, &best, uv))
                hit = face;
        }
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_CollGeom_RayBruteForce);

} // namespace
