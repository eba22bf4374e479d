// Collision-geometry chunks: any bytes through the chunk reader against a small fixed scene of
// two test meshes; a geometry it accepts is queried by a few segments and boxes and freed.

#include "engine/foundation/bits/bit_pack.h"
#include "engine/physics/collgeom.h"
#include "engine/physics/tests/coll_test_mesh.h"
#include "engine/scene/lump.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>

namespace {

XK::Lump* Scene()
{
    static XK::TestMesh terrain, box;
    static XK::Lump* root = nullptr;
    if (!root) {
        std::mt19937 random(1);
        terrain = XK::xk_TestMesh_Terrain(6, 10.0f, random);
        terrain.checksumAvailable = false; // mutations past the checksum reach the tree
        box = XK::xk_TestMesh_Box({0, 0, 0}, {20, 5, 20}, 24);
        XK::xk_TestMesh_InstallAccess();
        root = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "root");
        XK::Lump_AttachAsLastChild(XK::xk_TestMesh_MakeLump(&terrain, "terrain"), root);
        XK::Lump* moved = XK::xk_TestMesh_MakeLump(&box, "box");
        moved->local.t = {5, 2, 5};
        XK::Lump_AttachAsLastChild(moved, root);
    }
    return root;
}

} // namespace

// Seeds the corpus folder (the last argument) with a whole version-5 chunk of the scene.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    xkCollGeom* built = xk_CollGeom_Build(Scene());
    if (built && *argc > 1 && (*argv)[*argc - 1][0] != '-') {
        const std::vector<uint8_t> chunk = XK::xk_TestMesh_WriteChunk(*built, 5);
        std::ofstream(std::string((*argv)[*argc - 1]) + "/seed-chunk", std::ios::binary)
            .write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(chunk.size()));
    }
    xk_CollGeom_Free(built);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XK::Lump* root = Scene();
    XK::MemReader cursor{data, data + size};
    xkCollGeom* geometry = xk_CollGeom_Create(&cursor, -1, root);
    if (!geometry)
        return 0;
    for (const xkCollGeomSegment& segment : {xkCollGeomSegment{{-5, 30, -5}, {1, -0.5f, 1}, 1},
                                             xkCollGeomSegment{{30, 1, 30}, {-40, 0.5f, -35}, 0}}) {
        float best = 2.0f, uv[2];
        XK::Lump* lump = nullptr;
        int face = -1;
        xk_CollGeom_Intersect(geometry, segment, nullptr, true, false, &best, &lump, &face, uv);
    }
    const XK::xkBox box{{0, -5, 0}, {30, 10, 30}};
    xk_CollGeom_QueryBox(geometry, box, nullptr, nullptr, nullptr, [](xkCollGeomEntry*, int, void*) { return 0; },
                         nullptr, nullptr, 0, 0);
    xk_CollGeom_Free(geometry);
    return 0;
}
