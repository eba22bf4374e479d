/*
 * Gives the collision tests triangle meshes that need no engine model, and writes a built
 * collision geometry as the bytes of a stored chunk. A mesh travels through the engine as a Model
 * pointer that is really a TestMesh, and the installed access callbacks cast it back. They must
 * therefore be installed before any collision code reads such a lump, and engine code that looks
 * inside a Model must not be given one. The generators return meshes by value, while a lump keeps
 * only a pointer, so the mesh has to stay in place as long as its lump is used.
 */
#include "engine/physics/tests/coll_test_mesh.h"

#include "engine/maths/box.h"
#include "engine/physics/coll_model.h"
#include "engine/scene/lump.h"
#include "engine/scene/lump_object.h"

#include <cstring>
#include <string>

namespace XK {
namespace {

// Hands the mesh to the lump without owning it: destroying the object leaves the mesh alone.
class TestMeshObject : public LumpObject {
public:
    explicit TestMeshObject(TestMesh* mesh) : mesh_(mesh) {}
    int Gather(GatherContext*, Lump*) override { return 0; }
    void Save(SaveStream*) override {}
    Model* GetModel() override { return reinterpret_cast<Model*>(mesh_); }

private:
    TestMesh* mesh_;
};

const TestMesh* MeshOf(const Model* model) { return reinterpret_cast<const TestMesh*>(model); }

uint32_t Bits(float f)
{
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    return v;
}

// XORs the bits of every corner coordinate into a start value that includes the mesh's salt, so a
// test can change the sum without moving a corner. Unrotated, the order of the floats does not
// matter and equal values cancel in pairs. Rotated, float number k is turned left by k modulo 32,
// so float 33 turns by 1 and order counts. When no checksum is available, out is left as it was.
bool Checksum(Model* model, bool rotated, uint32_t* out)
{
    const TestMesh* mesh = MeshOf(model);
    if (!mesh->checksumAvailable)
        return false;
    uint32_t sum = 0x9E3779B9u ^ mesh->checksumSalt;
    int k = 0;
    for (const TestTriangle& t : mesh->triangles) {
        for (const xkV3& c : t.corners) {
            for (float f : {c.x, c.y, c.z}) {
                const uint32_t v = Bits(f);
                const int r = rotated ? (k++ & 31) : 0;
                // A turn of 0 is handled apart because shifting a 32-bit value by 32 is undefined.
                sum ^= r ? (v << r | v >> (32 - r)) : v;
            }
        }
    }
    *out = sum;
    return true;
}

// Splits the quad along a-c; both triangles keep the turning sense of a, b, c, d, so they face the
// same way.
void PushQuad(TestMesh* mesh, const xkV3& a, const xkV3& b, const xkV3& c, const xkV3& d)
{
    mesh->triangles.push_back({{a, b, c}});
    mesh->triangles.push_back({{a, c, d}});
}

// Builds the chunk byte by byte with the low byte first, whatever the host's byte order:
// 0x01020304 becomes 04 03 02 01.
struct ChunkOut {
    std::vector<uint8_t> bytes;
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) { bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)}); }
    void U32(uint32_t v)
    {
        for (int s = 0; s < 32; s += 8)
            bytes.push_back(uint8_t(v >> s));
    }
    void F32(float f) { U32(Bits(f)); }
    // Writes groups of 7 bits, highest first, with 0x80 set on all but the last. 300 splits into
    // 0x2C and 2 and is written as 82 2C. Five groups hold any 32-bit value, and the do loop makes
    // 0 one byte.
    void VarInt(uint32_t v)
    {
        uint8_t groups[5];
        int n = 0;
        do {
            groups[n++] = uint8_t(v & 0x7F);
            v >>= 7;
        } while (v);
        while (n-- > 0)
            U8(uint8_t(groups[n] | (n ? 0x80 : 0)));
    }
};

// Counts the end mark too. A new-entry mark is skipped together with the word after it, so that
// word is not taken for a mark: mark, 1, 5, 6, end gives 5. A null list has length 0.
int ListLength(const uint16_t* words)
{
    if (!words)
        return 0;
    int n = 0;
    while (words[n] != COLLGEOM_END)
        n += words[n] == COLLGEOM_NEW_ENTRY ? 2 : 1;
    return n + 1;
}

// Visits children 0 to 7 depth first, the same order as WriteNode, so the lengths written there
// cut this one run of words into the right lists.
void CollectWords(const xkCollGeomNode* node, std::vector<uint16_t>* words)
{
    for (int i = 0; i < 8; ++i) {
        if (!node->children[i])
            continue;
        if (node->leafMask & (1 << i)) {
            const uint16_t* list = static_cast<const xkCollGeomLeaf*>(node->children[i])->faces;
            words->insert(words->end(), list, list + ListLength(list));
        } else {
            CollectWords(static_cast<const xkCollGeomNode*>(node->children[i]), words);
        }
    }
}

// Writes three bytes for the node and then its children: a leaf as the length of its list, an
// inner node as a nested record. With a filled leaf at 0, an empty leaf at 3 and a node at 5, the
// child mask is 0x21 and the leaf mask 0x01.
void WriteNode(const xkCollGeomNode* node, ChunkOut* out)
{
    uint8_t childMask = 0;
    for (int i = 0; i < 8; ++i) {
        const bool emptyLeaf = (node->leafMask & (1 << i)) && node->children[i] &&
                               !static_cast<const xkCollGeomLeaf*>(node->children[i])->faces;
        if (node->children[i] && !emptyLeaf)
            childMask |= uint8_t(1 << i); // empty leaves are made again by the reader
    }
    out->U8(childMask);
    out->U8(node->leafMask & childMask);
    out->U8(node->splitAxes);
    for (int i = 0; i < 8; ++i) {
        if (!(childMask & (1 << i)))
            continue;
        if (node->leafMask & (1 << i))
            out->U32(uint32_t(ListLength(static_cast<const xkCollGeomLeaf*>(node->children[i])->faces)));
        else
            WriteNode(static_cast<const xkCollGeomNode*>(node->children[i]), out);
    }
}

} // namespace

void xk_TestMesh_InstallAccess()
{
    CollModelAccess access;
    access.triangleCount = [](const Model* model) { return int(MeshOf(model)->triangles.size()); };
    access.triangle = [](const Model* model, int face, CollModelFace* out) {
        const TestTriangle& t = MeshOf(model)->triangles[size_t(face)];
        *out = {};
        std::memcpy(out->corners, t.corners, sizeof t.corners);
        out->hasMaterial = t.hasMaterial;
        out->materialFlags = t.materialFlags;
        out->material = t.material;
        out->substance = t.substance;
    };
    access.checksum = Checksum;
    access.bounds = [](const Model* model, xkBox* out) {
        const auto& triangles = MeshOf(model)->triangles;
        // An empty mesh has no bounds. Otherwise the box starts at a real corner, since starting
        // from zero would pull the origin in.
        if (triangles.empty())
            return false;
        *out = {triangles[0].corners[0], triangles[0].corners[0]};
        for (const TestTriangle& t : triangles)
            for (const xkV3& p : t.corners)
                xk_Box_UnionInPlace(out, {p, p});
        return true;
    };
    access.material = [](const ReferenceCount* material, CollModelFace* out) {
        // The cast gives null for a null pointer and for any other counted object, which is then
        // reported as no material.
        const auto* test = dynamic_cast<const TestMaterial*>(material);
        out->hasMaterial = test != nullptr;
        if (!test)
            return;
        out->materialFlags = test->flags;
        out->materialBits = test->bits;
        out->substance = test->substance;
    };
    xk_CollModel_SetAccess(access);
}

Lump* xk_TestMesh_MakeLump(TestMesh* mesh, const char* name)
{
    auto* lump = new Lump(XK_LUMP_TYPE_MODEL, name);
    auto* object = new TestMeshObject(mesh);
    Lump_SetObject(lump, object);
    // Drops the reference from creation, which leaves the lump as the holder of the object.
    object->Release();
    return lump;
}

// Neighbouring quads read the same stored heights, so the surface has no gaps. Four cells a side
// use 25 heights and give 32 triangles, wound to face up.
TestMesh xk_TestMesh_Terrain(int cells, float size, std::mt19937& random)
{
    std::uniform_real_distribution<float> height(-size * 0.4f, size * 0.4f);
    std::vector<float> h(size_t((cells + 1) * (cells + 1)));
    for (float& v : h)
        v = height(random);
    const auto at = [&](int x, int z) {
        return xkV3{x * size, h[size_t(z * (cells + 1) + x)], z * size};
    };
    TestMesh mesh;
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x)
            PushQuad(&mesh, at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x + 1, z));
    }
    return mesh;
}

// Scatters separate small triangles through a cube of the given size. Every third has a material
// and every sixth is two-sided as well: 0 and 6 are two-sided, 3 and 9 are not, 1 and 2 have no
// material.
TestMesh xk_TestMesh_Soup(int count, float size, std::mt19937& random)
{
    std::uniform_real_distribution<float> centre(-size * 0.5f, size * 0.5f);
    std::uniform_real_distribution<float> spread(-size * 0.05f, size * 0.05f);
    TestMesh mesh;
    for (int i = 0; i < count; ++i) {
        const xkV3 c{centre(random), centre(random), centre(random)};
        TestTriangle t;
        for (xkV3& corner : t.corners)
            corner = {c.x + spread(random), c.y + spread(random), c.z + spread(random)};
        t.hasMaterial = i % 3 == 0;
        t.materialFlags = i % 6 == 0 ? COLL_MATERIAL_TWO_SIDED : 0;
        mesh.triangles.push_back(t);
    }
    return mesh;
}

TestMesh xk_TestMesh_Box(const xkV3& min, const xkV3& max, int faces)
{
    // Each side is an n x n grid of quads: 6 sides x n^2 x 2 triangles.
    int n = 1;
    // Takes the finest grid that fits: 100 faces give n = 2 with 48 triangles, as n = 3 would need
    // 108. Fewer than 12 still gives 12.
    while (12 * (n + 1) * (n + 1) <= faces)
        ++n;
    TestMesh mesh;
    const auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    const auto point = [&](float u, float v) {
                        float p[3];
                        const float lo[3] = {min.x, min.y, min.z}, hi[3] = {max.x, max.y, max.z};
                        p[axis] = side ? hi[axis] : lo[axis];
                        // The other two axes follow in cyclic order, so the corners run
                        // counter-clockwise seen from the high side. The low side reverses them to
                        // face outwards too.
                        const int a = (axis + 1) % 3, b = (axis + 2) % 3;
                        p[a] = lerp(lo[a], hi[a], u / float(n));
                        p[b] = lerp(lo[b], hi[b], v / float(n));
                        return xkV3{p[0], p[1], p[2]};
                    };
                    const xkV3 q[4] = {point(float(i), float(j)), point(float(i + 1), float(j)),
                                       point(float(i + 1), float(j + 1)), point(float(i), float(j + 1))};
                    if (side)
                        PushQuad(&mesh, q[0], q[1], q[2], q[3]);
                    else
                        PushQuad(&mesh, q[3], q[2], q[1], q[0]);
                }
            }
        }
    }
    // Makes up the exact count with copies of the first twelve triangles in turn, which adds faces
    // without changing the surface.
    while (int(mesh.triangles.size()) < faces)
        mesh.triangles.push_back(mesh.triangles[mesh.triangles.size() % 12]);
    return mesh;
}

std::vector<uint8_t> xk_TestMesh_WriteChunk(const xkCollGeom& geometry, int version)
{
    ChunkOut out;
    out.U32(uint32_t(version));
    out.U32(uint32_t(geometry.entryCount));
    uint32_t checksum = 0;
    for (int i = 0; i < geometry.entryCount; ++i) {
        const xkCollGeomEntry& entry = geometry.entries[i];
        std::vector<uint32_t> path;
        // Climbs to the root and puts each sibling index in front, so the path reads downwards:
        // the second child of the root's first child is 0, 1. The root itself gives an empty path.
        // An entry's lump must lie under rootLump.
        for (const Lump* lump = entry.lump; lump != geometry.rootLump; lump = lump->parent) {
            uint32_t index = 0;
            for (const Lump* sibling = lump->parent->firstChild; sibling != lump; sibling = sibling->nextSibling)
                ++index;
            path.insert(path.begin(), index);
        }
        out.VarInt(uint32_t(path.size()));
        for (uint32_t index : path)
            out.VarInt(index);
        out.U8(entry.matrix ? 1 : 0);
        if (entry.matrix) {
            for (const auto& row : entry.matrix->m) {
                for (float v : row)
                    out.F32(v);
            }
            out.F32(entry.matrix->t.x);
            out.F32(entry.matrix->t.y);
            out.F32(entry.matrix->t.z);
        }
        // Stays 0 for a mesh without a checksum, which then leaves the total unchanged. Versions
        // from 5 on use the rotated sum.
        uint32_t value = 0;
        Checksum(entry.model, version >= 5, &value);
        checksum ^= value;
    }
    for (const xkV3& c : {geometry.bounds.min, geometry.bounds.max}) {
        out.F32(c.x);
        out.F32(c.y);
        out.F32(c.z);
    }
    std::vector<uint16_t> words;
    CollectWords(geometry.root, &words);
    out.U32(uint32_t(words.size()));
    for (uint16_t w : words)
        out.U16(w);
    WriteNode(geometry.root, &out);
    out.U32(checksum);
    return out.bytes;
}

} // namespace XK
