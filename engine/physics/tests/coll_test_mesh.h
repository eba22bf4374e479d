#pragma once
// Test meshes for the collision layer: lump objects that stand for models through the collision
// accessors, generators of terrain, triangle soups and boxes, and a writer of collision chunks in
// the scene file's layout (the engine has none: chunks come from the content tools).

#include "engine/foundation/core/reference_count.h"
#include "engine/maths/types.h"
#include "engine/physics/collgeom.h"

#include <cstdint>
#include <random>
#include <vector>

namespace XK {
class Lump;
class Material;

struct TestTriangle {
    xkV3 corners[3];
    uint32_t materialFlags = 0;
    bool hasMaterial = false;
    const Material* material = nullptr;
    int32_t substance = 0;
};

// A material the test accessors describe when a lump's override stands in for a face's.
struct TestMaterial : ReferenceCount {
    uint32_t flags = 0;
    uint32_t bits = 0;
    int32_t substance = 0;
};

struct TestMesh {
    std::vector<TestTriangle> triangles;
    bool checksumAvailable = true;
    uint32_t checksumSalt = 0; // changes the checksum as an edited model would
};

// Installs accessors that read TestMesh models. Call before building or reading.
void xk_TestMesh_InstallAccess();
// A new model lump (type 1) named name whose object stands for the mesh (kept by pointer).
Lump* xk_TestMesh_MakeLump(TestMesh* mesh, const char* name);

// A grid terrain of cells x cells squares of the given size with random heights.
TestMesh xk_TestMesh_Terrain(int cells, float size, std::mt19937& random);
// count random triangles with corners in a cube of the given size around the origin.
TestMesh xk_TestMesh_Soup(int count, float size, std::mt19937& random);
// A box from min to max whose six sides are cut into about faces triangles in all.
TestMesh xk_TestMesh_Box(const xkV3& min, const xkV3& max, int faces);

// The chunk of the geometry (version 4 or 5) with the models' current checksum, the version
// word first.
std::vector<uint8_t> xk_TestMesh_WriteChunk(const xkCollGeom& geometry, int version);

} // namespace XK
