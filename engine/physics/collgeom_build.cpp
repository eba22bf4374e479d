/*
 * Builds a tree of boxes over the triangles of a lump and its descendants. xk_CollGeom_Build gives
 * each lump that has triangles an entry, copies the triangles in the root's frame into one face
 * list, and hands that list with its bounds to Builder. There ChooseAxes picks the axes to halve,
 * BuildNode filters the faces into child boxes and recurses, and MakeLeaf stores what is left as
 * encoded words. Leaves name a face by entry and face index, so entryOf must be filled before the
 * recursion starts. A face list that cannot be made or filtered sets failed, which stops the
 * recursion and drops the whole geometry.
 */
#include "engine/physics/collgeom_local.h"

#include "engine/physics/coll_model.h"
#include "engine/physics/face_list.h"
#include "engine/foundation/core/memory.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/scene/lump.h"
#include "engine/scene/progress.h"

#include <cmath>
#include <unordered_map>
#include <vector>

using XK::xkBox;
using XK::xkM34;
using XK::xkV3;

namespace {

// The root is built at depth 1. This cap ends the half-count splitting when faces overlap so much
// that no split thins them out.
constexpr int kMaxHalfCountDepth = 8;
constexpr int kHalfCountFaces = 200;
constexpr int kLargeLeafFaces = 25;
constexpr float kLargeExtent = 100.0f;
constexpr float kBoundsMargin = 0.001f;
// Face indices from 0xFF01 read as run words.
constexpr int kMaxEntryFaces = 0xFF00;

struct Found {
    XK::Lump* lump;
    xkM34 matrix; // lump to root
};

// Model lumps of the subtree in pre-order with their matrices into the root's frame.
void CollectModels(XK::Lump* lump, const xkM34& matrix, std::vector<Found>* out)
{
    // Returning before the loop leaves out the whole subtree, not just this lump.
    if (lump->flags & XK::XK_LUMP_FLAG_NO_BOUNDS)
        return;
    if (XK::xk_CollModel_TriangleCount(lump->GetModel()) > 0)
        out->push_back({lump, matrix});
    for (XK::Lump* child = lump->firstChild; child; child = child->nextSibling) {
        xkM34 childMatrix;
        // A world-space child's local matrix is taken unchanged, so the matrices of its ancestors
        // do not reach it.
        if (child->flags & XK::XK_LUMP_FLAG_WORLD_SPACE)
            childMatrix = child->local;
        else
            XK::xk_M34_Mul(&childMatrix, child->local, matrix);
        CollectModels(child, childMatrix, out);
    }
}

void SetPlane(xkDynFace* face)
{
    // The corners are taken in reverse, so the normal points against the one xk_Model_RayTriangle
    // computes: corners (0,0,0), (1,0,0), (0,1,0) give (0,0,-1) here. A triangle without area
    // keeps a zero normal instead of dividing by zero.
    const xkV3& a = face->corners[2];
    const xkV3& b = face->corners[1];
    const xkV3& c = face->corners[0];
    const xkV3 ab{b.x - a.x, b.y - a.y, b.z - a.z};
    const xkV3 ac{c.x - a.x, c.y - a.y, c.z - a.z};
    xkV3 n;
    XK::xk_V3_Cross(&n, ab, ac);
    const float length = std::sqrt(XK::xk_V3_Dot(n, n));
    if (length > 0.0f)
        n = {n.x / length, n.y / length, n.z / length};
    face->plane = {n, XK::xk_V3_Dot(n, a)};
}

struct Builder {
    xkCollGeom* geometry;
    std::unordered_map<const XK::Lump*, uint16_t> entryOf;
    std::vector<xkCollGeomFaceRef> refs;
    bool failed = false;

    // Returns the axes to halve as bits, 1 for x, 2 for y and 4 for z; 0 asks for a leaf. A list
    // long enough for the half-count rule is judged by that rule alone, even when it picks
    // nothing.
    uint8_t ChooseAxes(const xkDynFaceList& faces, const xkBox& box, int depth) const
    {
        const float centre[3] = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                                 (box.min.z + box.max.z) * 0.5f};
        uint8_t axes = 0;
        if (depth <= kMaxHalfCountDepth && faces.count >= kHalfCountFaces) {
            for (int axis = 0; axis < 3; ++axis) {
                int below = 0, above = 0;
                for (int i = 0; i < faces.count; ++i) {
                    const xkDynFace* f = xk_DynFaceList_At(&faces, i);
                    // Steps from x to the wanted component, which relies on x, y and z lying next
                    // to each other as floats.
                    const auto at = [&](int k) { return (&f->corners[k].x)[axis]; };
                    below += at(0) < centre[axis] && at(1) < centre[axis] && at(2) < centre[axis];
                    above += at(0) > centre[axis] && at(1) > centre[axis] && at(2) > centre[axis];
                }
                // Splits only when more than half the faces lie clear of the centre plane: of 200
                // faces, 60 below and 40 above are not enough, one more is. Faces touching the
                // plane count for neither side.
                if (2 * (below + above) > faces.count)
                    axes |= uint8_t(1 << axis);
            }
            return axes;
        }
        // Smaller lists become leaves however large their box. Height never causes a split here,
        // as only x and z are measured.
        if (faces.count > kLargeLeafFaces) {
            if (box.max.x - box.min.x > kLargeExtent)
                axes |= 1;
            if (box.max.z - box.min.z > kLargeExtent)
                axes |= 4;
        }
        return axes;
    }

    xkCollGeomLeaf* MakeLeaf(const xkDynFaceList& faces)
    {
        if (faces.count == 0)
            return XK::CollGeom_NewLeaf(geometry, nullptr);
        refs.clear();
        for (int i = 0; i < faces.count; ++i) {
            const xkDynFace* f = xk_DynFaceList_At(&faces, i);
            refs.push_back({entryOf[f->lump], uint16_t(f->faceIndex)});
        }
        // Sized to three words per face plus three, so 78 for 25 faces, then cut to the length the
        // encoder returns. Neither the cut nor later lists move the words, because shrinking a
        // vector keeps its buffer and a deque keeps its elements in place.
        auto& words = geometry->storage->leafLists.emplace_back(size_t(3 * faces.count + 3));
        words.resize(size_t(xk_CollGeom_EncodeFaces(refs.data(), faces.count, words.data())));
        return XK::CollGeom_NewLeaf(geometry, words.data());
    }

    // Builds a node, or a leaf (isLeaf set) when no axis is worth splitting.
    void* Build(const xkDynFaceList& faces, const xkBox& box, int depth, bool* isLeaf)
    {
        const uint8_t axes = ChooseAxes(faces, box, depth);
        *isLeaf = axes == 0;
        // The returned pointer has no type, so isLeaf is what lets the caller set the matching
        // leafMask bit.
        if (*isLeaf)
            return MakeLeaf(faces);
        return BuildNode(faces, box, depth, axes);
    }

    xkCollGeomNode* BuildNode(const xkDynFaceList& faces, const xkBox& box, int depth, uint8_t axes)
    {
        xkCollGeomNode* node = XK::CollGeom_NewNode(geometry, axes);
        XK::xk_Progress_BeginStage(8);
        for (int i = 0; i < 8 && !failed; ++i) {
            XK::xk_Progress_Step();
            if (!XK::CollGeom_ChildExists(axes, i))
                continue;
            const xkBox childBox = XK::CollGeom_ChildBox(box, axes, i);
            // One child box may take every face of the parent, hence the full count as capacity.
            xkDynFaceList* part = xk_DynFaceList_Create(faces.count > 0 ? faces.count : 1, 0, true);
            failed = !part || xk_DynFaceList_Filter(&childBox, nullptr, &faces, part);
            if (!failed) {
                bool leaf = false;
                node->children[i] = Build(*part, childBox, depth + 1, &leaf);
                if (leaf)
                    node->leafMask |= uint8_t(1 << i);
            }
            // Freed before the next child, so only the lists on the current path down the tree are
            // held at once.
            xk_DynFaceList_Free(part);
        }
        XK::xk_Progress_EndStage();
        return node;
    }
};

} // namespace

xkCollGeom* xk_CollGeom_Build(XK::Lump* root)
{
    if (!root)
        return nullptr;
    std::vector<Found> models;
    // Starting from the identity leaves out the root's own local matrix, which puts everything in
    // the root's frame.
    CollectModels(root, *XK::xk_M34_GetIdentity(), &models);
    xkCollGeom* geometry = XK::CollGeom_Allocate(root);
    if (!geometry)
        return nullptr;
    Builder builder;
    builder.geometry = geometry;
    // The visited chain stores entry + 1 in 16 bits and keeps 0xFFFF as its end, so the last
    // usable entry is 0xFFFD.
    const size_t count = models.size() > 0xFFFE ? 0xFFFE : models.size();
    geometry->entryCount = int32_t(count);
    geometry->entries = static_cast<xkCollGeomEntry*>(
        xk_Mem_Alloc(sizeof(xkCollGeomEntry) * (count ? count : 1), XK::MEM_ZERO));
    if (!geometry->entries) {
        xk_CollGeom_Free(geometry);
        return nullptr;
    }
    geometry->storage->visitBits.resize(count);
    int total = 0;
    for (size_t i = 0; i < count; ++i) {
        const bool identity = XK::xk_M34_IsIdentity(models[i].matrix);
        xkCollGeomEntry& entry = geometry->entries[i];
        // A lump flattened by a scale of 0 gives no faces.
        if (!XK::CollGeom_SetEntry(geometry, int(i), models[i].lump, identity ? nullptr : &models[i].matrix))
            entry.lump = models[i].lump;
        if (entry.faceCount > kMaxEntryFaces)
            entry.faceCount = kMaxEntryFaces;
        builder.entryOf[entry.lump] = uint16_t(i);
        total += entry.faceCount;
    }

    xkDynFaceList* all = xk_DynFaceList_Create(total + 100);
    if (!all) {
        xk_CollGeom_Free(geometry);
        return nullptr;
    }
    xkBox bounds{{3.4e38f, 3.4e38f, 3.4e38f}, {-3.4e38f, -3.4e38f, -3.4e38f}};
    for (int e = 0; e < geometry->entryCount; ++e) {
        const xkCollGeomEntry& entry = geometry->entries[e];
        for (int f = 0; f < entry.faceCount; ++f) {
            XK::CollModelFace source;
            XK::CollGeom_EntryTriangle(entry, f, &source);
            xkDynFace face{};
            face.lump = entry.lump;
            face.faceIndex = f;
            for (int k = 0; k < 3; ++k) {
                const xkV3& c = source.corners[k];
                face.corners[k] = c;
                bounds.min = {std::fmin(bounds.min.x, c.x), std::fmin(bounds.min.y, c.y), std::fmin(bounds.min.z, c.z)};
                bounds.max = {std::fmax(bounds.max.x, c.x), std::fmax(bounds.max.y, c.y), std::fmax(bounds.max.z, c.z)};
            }
            SetPlane(&face);
            xk_DynFaceList_Append(all, &face);
        }
    }
    // Without faces the bounds are still inside out; a zero box replaces them and the margin then
    // widens it.
    if (all->count == 0)
        bounds = {};
    bounds.min = {bounds.min.x - kBoundsMargin, bounds.min.y - kBoundsMargin, bounds.min.z - kBoundsMargin};
    bounds.max = {bounds.max.x + kBoundsMargin, bounds.max.y + kBoundsMargin, bounds.max.z + kBoundsMargin};
    geometry->bounds = bounds;

    bool leaf = false;
    void* top = builder.Build(*all, bounds, 1, &leaf);
    // Queries start from a node, so a lone leaf is wrapped in one without split axes, whose only
    // child is index 0.
    if (leaf) {
        geometry->root = XK::CollGeom_NewNode(geometry, 0);
        geometry->root->leafMask = 1;
        geometry->root->children[0] = top;
    } else {
        geometry->root = static_cast<xkCollGeomNode*>(top);
    }
    xk_DynFaceList_Free(all);
    if (builder.failed) {
        xk_CollGeom_Free(geometry);
        return nullptr;
    }
    geometry->stamp = 0;
    return geometry;
}
