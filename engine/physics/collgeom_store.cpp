/*
 * Manages the memory behind a collision geometry and packs lists of its faces into 16-bit words.
 * The geometry is a zeroed block whose `storage` object holds the nodes, leaves, matrices and
 * visit bits; entries and callers get raw pointers into it, which last no longer than the storage
 * does. An entry pairs a lump's model with an optional matrix that is applied when a triangle is
 * fetched. The decoder checks a word stream against the geometry's entry and face counts while it
 * hands the faces to a callback.
 */
#include "engine/physics/collgeom_local.h"

#include "engine/physics/coll_model.h"
#include "engine/foundation/core/memory.h"
#include "engine/maths/matrix.h"
#include "engine/scene/lump.h"

#include <new>

namespace XK {

xkCollGeom* CollGeom_Allocate(Lump* root)
{
    auto* geometry = static_cast<xkCollGeom*>(xk_Mem_Alloc(sizeof(xkCollGeom), MEM_ZERO));
    if (!geometry)
        return nullptr;
    // The storage is a C++ object made by new and ended by delete, while the geometry is raw
    // memory; nothrow turns a failed allocation into the null return below.
    geometry->storage = new (std::nothrow) CollGeomStorage;
    if (!geometry->storage) {
        xk_Mem_Free(geometry);
        return nullptr;
    }
    geometry->rootLump = root;
    return geometry;
}

// Returns false for a singular matrix before anything is written, so the entry stays as it was.
// `entries` must already have room for index i, and `lump` must not be null.
bool CollGeom_SetEntry(xkCollGeom* geometry, int i, Lump* lump, const xkM34* matrix)
{
    bool singular = false;
    if (matrix)
        xk_M34_Determinant(*matrix, &singular);
    if (singular)
        return false;
    xkCollGeomEntry& entry = geometry->entries[i];
    entry.lump = lump;
    entry.model = lump->GetModel();
    const int faces = xk_CollModel_TriangleCount(entry.model);
    // The count is 16 bits wide: a model of 70000 triangles is entered with 65535.
    entry.faceCount = static_cast<uint16_t>(faces > 0xFFFF ? 0xFFFF : faces);
    if (matrix) {
        auto& matrices = geometry->storage->matrices;
        matrices.push_back(*matrix);
        entry.matrix = &matrices.back();
        matrices.push_back({});
        entry.inverse = &matrices.back();
        xk_M34_Invert(entry.inverse, *matrix);
    }
    auto& bits = geometry->storage->visitBits[size_t(i)];
    // One bit per face, rounded up to whole words: 32 faces take 1 word, 33 take 2.
    bits.assign((entry.faceCount + 31u) / 32u, 0u);
    entry.visitBits = bits.data();
    return true;
}

xkCollGeomNode* CollGeom_NewNode(xkCollGeom* geometry, uint8_t splitAxes)
{
    geometry->storage->nodes.push_back({});
    xkCollGeomNode* node = &geometry->storage->nodes.back();
    node->splitAxes = splitAxes;
    return node;
}

xkCollGeomLeaf* CollGeom_NewLeaf(xkCollGeom* geometry, const uint16_t* faces)
{
    geometry->storage->leaves.push_back({faces, nullptr});
    return &geometry->storage->leaves.back();
}

// Bit n of both masks stands for axis n. With splitAxes 5 (x and z) and i 4, the child gets the
// lower half in x, the upper half in z and the full extent in y; bits of i on unsplit axes are
// ignored.
xkBox CollGeom_ChildBox(const xkBox& box, uint8_t splitAxes, int i)
{
    xkBox child = box;
    const xkV3 centre{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f};
    float* lo[3] = {&child.min.x, &child.min.y, &child.min.z};
    float* hi[3] = {&child.max.x, &child.max.y, &child.max.z};
    const float mid[3] = {centre.x, centre.y, centre.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (!(splitAxes & (1 << axis)))
            continue;
        if (i & (1 << axis))
            *lo[axis] = mid[axis];
        else
            *hi[axis] = mid[axis];
    }
    return child;
}

void CollGeom_EntryTriangle(const xkCollGeomEntry& entry, int face, CollModelFace* out)
{
    xk_CollModel_GetAccess().triangle(entry.model, face, out);
    if (entry.matrix) {
        for (xkV3& corner : out->corners) {
            // The copy keeps the input intact while the result is written over the same corner.
            const xkV3 local = corner;
            xk_M34_TransformPoint(&corner, local, *entry.matrix);
        }
    }
}

} // namespace XK

void xk_CollGeom_FreeBuffers(xkCollGeom* geometry)
{
    if (!geometry)
        return;
    // The root node lives in the storage and the entries point into it, so all of them are cleared
    // together; the geometry itself stays allocated.
    delete geometry->storage;
    geometry->storage = nullptr;
    geometry->root = nullptr;
    geometry->entryCount = 0;
    xk_Mem_FreeIfSet(geometry->entries);
    geometry->entries = nullptr;
    geometry->visitedHead = 0;
}

void xk_CollGeom_Free(xkCollGeom* geometry)
{
    if (!geometry || xk_Mem_IsShutDown())
        return;
    xk_CollGeom_FreeBuffers(geometry);
    xk_Mem_Free(geometry);
}

// Writes the first entry and face, then a word for each later face that starts a run, a marker and
// entry number where the entry changes, and an end word. `out` needs at most 3 * count words,
// reached when every face changes entry. An empty list writes nothing, not even the end word.
int xk_CollGeom_EncodeFaces(const xkCollGeomFaceRef* faces, int count, uint16_t* out)
{
    if (count == 0)
        return 0;
    int n = 0;
    int run = 0; // faces after the first of the current run
    const auto closeRun = [&] {
        // A run word holds at most 253 further faces, so 300 become 0xFFFD (253) and 0xFF2F (47).
        for (; run > 0; run -= run > 253 ? 253 : run)
            out[n++] = static_cast<uint16_t>(0xFF00 + (run > 253 ? 253 : run));
    };
    out[n++] = faces[0].entry;
    out[n++] = faces[0].face;
    for (int i = 1; i < count; ++i) {
        const xkCollGeomFaceRef& previous = faces[i - 1];
        const xkCollGeomFaceRef& face = faces[i];
        if (face.entry == previous.entry && face.face == previous.face + 1) {
            ++run;
            continue;
        }
        closeRun();
        if (face.entry != previous.entry) {
            out[n++] = XK::COLLGEOM_NEW_ENTRY;
            out[n++] = face.entry;
        }
        out[n++] = face.face;
    }
    closeRun();
    out[n++] = XK::COLLGEOM_END;
    return n;
}

// Null words count as an empty list and succeed; otherwise the stream must reach its end word
// within wordCount. Faces already passed to the callback are not taken back when a later word
// fails.
bool xk_CollGeom_DecodeFaces(const uint16_t* words, int wordCount, const xkCollGeom* geometry,
                             xkCollGeomDecodeCallback callback, void* user)
{
    if (!words)
        return true;
    int at = 0;
    const auto next = [&](uint16_t* w) {
        if (at >= wordCount)
            return false;
        *w = words[at++];
        return true;
    };
    uint16_t entry = 0, face = 0;
    if (!next(&entry) || entry >= geometry->entryCount || !next(&face))
        return false;
    for (;;) {
        if (face >= geometry->entries[entry].faceCount)
            return false;
        callback(entry, face, user);
        uint16_t w = 0;
        if (!next(&w))
            return false;
        if (w == XK::COLLGEOM_END)
            return true;
        if (w >= XK::COLLGEOM_RUN_FIRST && w <= XK::COLLGEOM_RUN_LAST) {
            const int more = w - 0xFF00;
            // Tests the run's last face before any of it is reported. From face 10, 0xFF03 needs
            // face 13 to exist; the loop reports 11 and 12, and 13 follows at the top.
            if (face + more >= geometry->entries[entry].faceCount)
                return false;
            for (int k = 0; k < more - 1; ++k)
                callback(entry, ++face, user);
            ++face; // the run's last face goes through the check and callback above
            continue;
        }
        if (w == XK::COLLGEOM_NEW_ENTRY) {
            if (!next(&entry) || entry >= geometry->entryCount || !next(&w))
                return false;
        }
        face = w;
    }
}
