/*
 * Answers segment and box queries against a collision geometry. Both begin with StartQuery, which
 * clears the marks left by the query before; then Walk descends into the children the shape
 * touches and decodes each leaf's words into TestFace calls. TestFace filters by lump, marks the
 * entry and the face as visited and runs the exact triangle test, so a face listed in several
 * leaves is tested once. The marks live in the geometry itself: a second query on the same
 * geometry, from another thread or from a callback, wipes those of one still running.
 */
#include "engine/physics/collgeom_local.h"

#include "engine/physics/coll_model.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/scene/lump.h"

#include <algorithm>
#include <cmath>

using XK::xkBox;
using XK::xkM34;
using XK::xkV3;

namespace {

// The last entry on the chain needs a link other than 0, because 0 means the entry is not on the
// chain.
constexpr uint16_t kChainEnd = 0xFFFF;
// Accepts hits slightly outside the edges, so rounding does not let a segment slip between two
// triangles that share one.
constexpr float kBarycentricSlack = 0.0001f;
// Leaves are entered with this share of the geometry's size to spare, so a hit accepted just
// outside its triangle (the barycentric slack) is found from the leaf the hit point lies in.
constexpr float kLeafSlack = 0.0002f;

float Axis(const xkV3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Empties the visited-entry chain, clearing the visit bits of every entry on it, and moves the
// stamp on (never to 0).
void StartQuery(xkCollGeom* geometry)
{
    // Links hold the entry index plus one, so 5 leads to entries[4]. Walking the chain keeps the
    // cost to the entries the last query touched, not to the size of the geometry.
    for (uint16_t at = geometry->visitedHead; at && at != kChainEnd;) {
        xkCollGeomEntry& entry = geometry->entries[at - 1];
        // Rounds up to whole words: 33 faces take two.
        std::fill_n(entry.visitBits, (entry.faceCount + 31u) / 32u, 0u);
        at = entry.nextVisited;
        entry.nextVisited = 0;
    }
    geometry->visitedHead = 0;
    geometry->stamp = geometry->stamp == -1 ? 1 : geometry->stamp + 1;
}

// Puts the entry at the head of the chain, once. Visiting 4 and then 7 gives entry 4 the link
// 0xFFFF and the head 5, then entry 7 the link 5 and the head 8.
void Visit(xkCollGeom* geometry, uint16_t entry)
{
    xkCollGeomEntry& e = geometry->entries[entry];
    if (e.nextVisited)
        return;
    e.nextVisited = geometry->visitedHead ? geometry->visitedHead : kChainEnd;
    geometry->visitedHead = uint16_t(entry + 1);
}

// True the first time the face is met in this query.
bool FirstVisit(xkCollGeomEntry& entry, uint16_t face)
{
    // Face 70 is bit 6 of word 2.
    uint32_t& word = entry.visitBits[face >> 5];
    const uint32_t bit = 1u << (face & 31);
    if (word & bit)
        return false;
    word |= bit;
    return true;
}

// The masked bits must equal value exactly, so a value with bits outside the mask matches no lump,
// and zero for both matches all.
bool LumpPasses(const xkCollGeomEntry& entry, uint32_t mask, uint32_t value)
{
    return (entry.lump->collisionBits & mask) == value;
}

// The part [t0, t1] of start + t * direction inside the box grown by slack; false when none.
bool ClipToBox(const xkV3& start, const xkV3& direction, const xkBox& box, float slack, float* t0, float* t1)
{
    // Narrows the range the caller put in t0 and t1, one axis at a time. A start at 0 with
    // direction 10 is between 2 and 4 for the fractions 0.2 to 0.4.
    for (int axis = 0; axis < 3; ++axis) {
        const float s = Axis(start, axis), d = Axis(direction, axis);
        const float lo = Axis(box.min, axis) - slack, hi = Axis(box.max, axis) + slack;
        // A segment parallel to this pair of sides cannot be divided by d; it either lies between
        // them all the way or misses the box.
        if (d == 0.0f) {
            if (s < lo || s > hi)
                return false;
            continue;
        }
        float a = (lo - s) / d, b = (hi - s) / d;
        if (a > b)
            std::swap(a, b);
        *t0 = std::max(*t0, a);
        *t1 = std::min(*t1, b);
        // A range shrunk to a single point still counts, so touching the box is enough.
        if (*t0 > *t1)
            return false;
    }
    return true;
}

// State of one segment query. best is both limit and result: it starts as the farthest fraction
// allowed and shrinks with each hit, so boxes and faces beyond the nearest hit so far drop out.
struct SegmentQuery {
    xkCollGeom* geometry;
    const xkCollGeomSegment* segment;
    const xkCollGeomFilter* filter;
    float slack;
    float best;
    bool hit = false;
    bool done = false;
    XK::Lump* lump = nullptr;
    int face = -1;
    float uv[2] = {};
    // The segment in the current entry's frame.
    int currentEntry = -1;
    xkCollGeomSegment local{};

    // Carries the segment into the entry's frame, and keeps it there while faces of the same entry
    // follow each other. The direction is not normalised afterwards, so a fraction means the same
    // in each frame and best can be compared across entries.
    void EnterEntry(uint16_t entry)
    {
        if (currentEntry == entry)
            return;
        currentEntry = entry;
        const xkCollGeomEntry& e = geometry->entries[entry];
        local = *segment;
        if (e.inverse) {
            XK::xk_M34_TransformPoint(&local.start, segment->start, *e.inverse);
            XK::xk_M34_RotateVector(&local.direction, segment->direction, *e.inverse);
        }
    }

    void TestFace(uint16_t entry, uint16_t faceIndex)
    {
        if (done)
            return;
        xkCollGeomEntry& e = geometry->entries[entry];
        if (filter && (filter->flags & XK::COLLGEOM_FILTER_LUMPS) && !LumpPasses(e, filter->lumpMask, filter->lumpValue))
            return;
        // The entry must be on the chain before one of its bits is set, or the next StartQuery
        // would leave that bit standing and the face would be skipped.
        Visit(geometry, entry);
        if (!FirstVisit(e, faceIndex))
            return;
        EnterEntry(entry);
        XK::CollModelFace f;
        // The triangle stays in the model's own frame, since the segment was brought there; this
        // saves transforming three corners per face.
        XK::xk_CollModel_GetAccess().triangle(e.model, faceIndex, &f);
        float faceUV[2];
        if (!xk_Model_RayTriangle(f.corners, f.materialFlags, f.materialBits, f.hasMaterial, local, filter, &best,
                                  faceUV))
            return;
        hit = true;
        lump = e.lump;
        face = faceIndex;
        uv[0] = faceUV[0];
        uv[1] = faceUV[1];
        // With the first-hit flag the search ends at whichever face is hit first, which need not
        // be the nearest.
        done = filter && (filter->flags & XK::COLLGEOM_FILTER_FIRST_HIT);
    }

    // Visits the children the segment enters in order of entry, nearest first, so that an early
    // hit can rule out the ones behind it.
    void Walk(const xkCollGeomNode* node, const xkBox& box)
    {
        struct Next {
            float t;
            int i;
        } order[8];
        int n = 0;
        for (int i = 0; i < 8; ++i) {
            if (!node->children[i])
                continue;
            float t0 = 0.0f, t1 = best;
            if (ClipToBox(segment->start, segment->direction, XK::CollGeom_ChildBox(box, node->splitAxes, i), slack,
                          &t0, &t1))
                order[n++] = {t0, i};
        }
        for (int k = 1; k < n; ++k) { // at most eight: insertion sort by entry fraction
            for (int j = k; j > 0 && order[j].t < order[j - 1].t; --j)
                std::swap(order[j], order[j - 1]);
        }
        for (int k = 0; k < n && !done; ++k) {
            // A leaf visited since the sorting may have lowered best. The children left start no
            // nearer than this one, so all of them can be dropped.
            if (order[k].t > best)
                break;
            const int i = order[k].i;
            if (node->leafMask & (1 << i)) {
                const auto* leaf = static_cast<const xkCollGeomLeaf*>(node->children[i]);
                // The word limit is the largest int, so the list itself has to mark its end. The
                // callback captures nothing and gets the query back through the last argument.
                xk_CollGeom_DecodeFaces(
                    leaf->faces, 0x7FFFFFFF, geometry,
                    [](uint16_t entry, uint16_t f, void* self) { static_cast<SegmentQuery*>(self)->TestFace(entry, f); },
                    this);
            } else {
                Walk(static_cast<const xkCollGeomNode*>(node->children[i]), XK::CollGeom_ChildBox(box, node->splitAxes, i));
            }
        }
    }
};

// Whether the segment a-b passes through the closed box.
bool SegmentCrossesBox(const xkV3& a, const xkV3& b, const xkBox& box)
{
    float t0 = 0.0f, t1 = 1.0f;
    return ClipToBox(a, xkV3{b.x - a.x, b.y - a.y, b.z - a.z}, box, 0.0f, &t0, &t1);
}

// Rejects a triangle that lies wholly beyond one side of the box, then accepts one with an edge
// through it, which includes a triangle entirely inside. What remains is a box that meets only the
// triangle's interior, left to the diagonal test.
bool TriangleOverlapsBox(const xkV3 c[3], const xkBox& box)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (Axis(c[0], axis) < Axis(box.min, axis) && Axis(c[1], axis) < Axis(box.min, axis) &&
            Axis(c[2], axis) < Axis(box.min, axis))
            return false;
        if (Axis(c[0], axis) > Axis(box.max, axis) && Axis(c[1], axis) > Axis(box.max, axis) &&
            Axis(c[2], axis) > Axis(box.max, axis))
            return false;
    }
    for (int k = 0; k < 3; ++k) {
        if (SegmentCrossesBox(c[k], c[(k + 1) % 3], box))
            return true;
    }
    // The box diagonal most aligned with the normal, as a two-sided segment against the triangle.
    xkV3 n;
    XK::xk_V3_Cross(&n, xkV3{c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z},
                    xkV3{c[2].x - c[0].x, c[2].y - c[0].y, c[2].z - c[0].z});
    // For a normal of (1, -2, 3) this runs from (min x, max y, min z) to (max x, min y, max z). It
    // spans the box's full depth along the normal, so a plane that cuts through the box also cuts
    // this diagonal.
    const xkV3 from{n.x >= 0 ? box.min.x : box.max.x, n.y >= 0 ? box.min.y : box.max.y, n.z >= 0 ? box.min.z : box.max.z};
    const xkV3 to{n.x >= 0 ? box.max.x : box.min.x, n.y >= 0 ? box.max.y : box.min.y, n.z >= 0 ? box.max.z : box.min.z};
    const xkCollGeomSegment diagonal{from, {to.x - from.x, to.y - from.y, to.z - from.z}, 0};
    const xkCollGeomFilter twoSided{XK::COLLGEOM_FILTER_SIDEDNESS | XK::COLLGEOM_FILTER_TWO_SIDED, 0, 0, 0, 0, 0, 0};
    float best = 1.0f;
    float uv[2];
    return xk_Model_RayTriangle(c, 0, 0, false, diagonal, &twoSided, &best, uv);
}

// State of one box query. Nodes are pruned with box in the geometry frame, while triangles are
// carried into the query frame and tested against queryBox, which keeps the test exact under
// rotation.
struct BoxQuery {
    xkCollGeom* geometry;
    xkBox box;           // in the geometry frame
    xkBox queryBox;      // in the triangle frame
    const xkM34* toQuery; // geometry frame to the query frame, null for none
    xkCollGeomFaceCallback callback;
    void* user;
    uint32_t lumpMask, lumpValue;
    int result = 0;

    void TestFace(uint16_t entry, uint16_t faceIndex)
    {
        if (result)
            return;
        xkCollGeomEntry& e = geometry->entries[entry];
        if (!LumpPasses(e, lumpMask, lumpValue))
            return;
        Visit(geometry, entry);
        if (!FirstVisit(e, faceIndex))
            return;
        XK::CollModelFace f;
        XK::CollGeom_EntryTriangle(e, faceIndex, &f);
        if (toQuery) {
            for (xkV3& corner : f.corners) {
                const xkV3 p = corner;
                XK::xk_M34_TransformPoint(&corner, p, *toQuery);
            }
        }
        // A nonzero value from the callback stops the walk and becomes the query's return value.
        if (TriangleOverlapsBox(f.corners, queryBox))
            result = callback(&e, faceIndex, user);
    }

    void Walk(const xkCollGeomNode* node, const xkBox& nodeBox)
    {
        // No sorting here, since each overlapping face is reported rather than the nearest.
        for (int i = 0; i < 8 && !result; ++i) {
            if (!node->children[i])
                continue;
            const xkBox child = XK::CollGeom_ChildBox(nodeBox, node->splitAxes, i);
            if (child.min.x > box.max.x || child.max.x < box.min.x || child.min.y > box.max.y ||
                child.max.y < box.min.y || child.min.z > box.max.z || child.max.z < box.min.z)
                continue;
            if (node->leafMask & (1 << i)) {
                const auto* leaf = static_cast<const xkCollGeomLeaf*>(node->children[i]);
                xk_CollGeom_DecodeFaces(
                    leaf->faces, 0x7FFFFFFF, geometry,
                    [](uint16_t entry, uint16_t f, void* self) { static_cast<BoxQuery*>(self)->TestFace(entry, f); },
                    this);
            } else {
                Walk(static_cast<const xkCollGeomNode*>(node->children[i]), child);
            }
        }
    }
};

// The box enclosing box carried by m.
xkBox CarryBox(const xkBox& box, const xkM34& m)
{
    xkBox out{{3.4e38f, 3.4e38f, 3.4e38f}, {-3.4e38f, -3.4e38f, -3.4e38f}};
    for (int k = 0; k < 8; ++k) {
        // The bits of k choose the corner: 5 is max x, min y, max z. All eight are needed, as a
        // rotation can make any of them the extreme one.
        const xkV3 corner{k & 1 ? box.max.x : box.min.x, k & 2 ? box.max.y : box.min.y, k & 4 ? box.max.z : box.min.z};
        xkV3 p;
        XK::xk_M34_TransformPoint(&p, corner, m);
        out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y), std::min(out.min.z, p.z)};
        out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y), std::max(out.max.z, p.z)};
    }
    return out;
}

} // namespace

// Tests one triangle against the segment. Only a hit no farther than best counts; it lowers best
// and writes uv, while a miss leaves both as they were. Fractions are in units of the segment's
// direction.
bool xk_Model_RayTriangle(const xkV3 corners[3], uint32_t materialFlags, uint32_t materialBits, bool hasMaterial,
                          const xkCollGeomSegment& segment, const xkCollGeomFilter* filter, float* best, float uv[2])
{
    const uint32_t flags = filter ? filter->flags : 0;
    if (hasMaterial && ((materialFlags & XK::COLL_MATERIAL_NO_COLLISION) ||
                        ((flags & XK::COLLGEOM_FILTER_MATERIALS) &&
                         (materialBits & filter->materialMask) != filter->materialValue)))
        return false;
    const xkV3& c0 = corners[0];
    const xkV3 e1{corners[1].x - c0.x, corners[1].y - c0.y, corners[1].z - c0.z};
    const xkV3 e2{corners[2].x - c0.x, corners[2].y - c0.y, corners[2].z - c0.z};
    xkV3 n;
    XK::xk_V3_Cross(&n, e1, e2);
    // Positive when the segment runs along the normal and so meets the back. The filter's
    // sidedness flag, when set, overrides the material's two-sided flag.
    float s = XK::xk_V3_Dot(n, segment.direction);
    const bool oneSided = (flags & XK::COLLGEOM_FILTER_SIDEDNESS)
                              ? !(flags & XK::COLLGEOM_FILTER_TWO_SIDED)
                              : !(hasMaterial && (materialFlags & XK::COLL_MATERIAL_TWO_SIDED));
    if (oneSided && s > 0.0f)
        return false;
    float h = XK::xk_V3_Dot(n, xkV3{c0.x - segment.start.x, c0.y - segment.start.y, c0.z - segment.start.z});
    // Flipping both signs lets a hit from behind share the comparisons below.
    if (s < 0.0f) {
        s = -s;
        h = -h;
    }
    // Drops triangles at or behind the start and those past best, without dividing: h = 6 and s =
    // 3 mean fraction 2, too far for a best of 1. A parallel segment has s = 0 and goes out here
    // too, so the division below is never by zero.
    if (h <= 0.0f || h > s * *best)
        return false;
    const float t = h / s;
    const xkV3 p{segment.start.x + segment.direction.x * t - c0.x, segment.start.y + segment.direction.y * t - c0.y,
                 segment.start.z + segment.direction.z * t - c0.z};
    // Barycentric coordinates in the two axes left after dropping the normal's largest.
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Dropping the largest component keeps the projected triangle as large as it can be. A normal
    // of (0, 0, 2) leaves x and y.
    const int drop = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
    const int i = drop == 0 ? 1 : 0, j = drop == 2 ? 1 : 2;
    const float det = Axis(e1, i) * Axis(e2, j) - Axis(e1, j) * Axis(e2, i);
    if (det == 0.0f)
        return false;
    // Solves p = u * e1 + v * e2, so u is the weight of corner 1 and v that of corner 2.
    const float u = (Axis(p, i) * Axis(e2, j) - Axis(p, j) * Axis(e2, i)) / det;
    const float v = (Axis(e1, i) * Axis(p, j) - Axis(e1, j) * Axis(p, i)) / det;
    if (u < -kBarycentricSlack || v < -kBarycentricSlack || u + v > 1.0f + kBarycentricSlack)
        return false;
    *best = t;
    uv[0] = u;
    uv[1] = v;
    return true;
}

// Finds the nearest hit, or any hit with the first-hit flag. bestFraction, when given, is the
// limit on entry and replaces the default one, unbounded segments included. The outputs are
// written only on a hit.
bool xk_CollGeom_Intersect(xkCollGeom* geometry, const xkCollGeomSegment& segment, const xkCollGeomFilter* filter,
                           bool testFaces, bool testItems, float* bestFraction, XK::Lump** outLump, int* outFace,
                           float outUV[2])
{
    if (!geometry || !geometry->root || (!testFaces && !testItems))
        return false;
    StartQuery(geometry);
    if (!testFaces)
        return false; // no item is ever attached to a leaf
    const xkBox& b = geometry->bounds;
    const xkV3 size{b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z};
    // The slack grows with the bounds: a diagonal of 500 gives 0.1. The default limit lies just
    // past 1, so rounding does not lose a hit at the very end of the segment.
    SegmentQuery query{geometry, &segment, filter, kLeafSlack * std::sqrt(XK::xk_V3_Dot(size, size)),
                       bestFraction ? *bestFraction : (segment.unbounded ? 3.4028235e38f : 1.00001f)};
    query.Walk(geometry->root, geometry->bounds);
    if (!query.hit)
        return false;
    if (bestFraction)
        *bestFraction = query.best;
    if (outLump)
        *outLump = query.lump;
    if (outFace)
        *outFace = query.face;
    if (outUV) {
        outUV[0] = query.uv[0];
        outUV[1] = query.uv[1];
    }
    return true;
}

// Calls faceCallback for the faces that overlap box until it returns nonzero, and returns that
// value, or 0 when nothing stopped it.
int xk_CollGeom_QueryBox(xkCollGeom* geometry, const xkBox& box, const xkM34* matrix, const xkM34* inverse,
                         const xkBox* boxInGeometry, xkCollGeomFaceCallback faceCallback, xkCollGeomItemCallback itemCallback,
                         void* user, uint32_t lumpMask, uint32_t lumpValue)
{
    if (!geometry || !geometry->root)
        return 0;
    StartQuery(geometry);
    if (!faceCallback && !itemCallback)
        return 0;
    if (!faceCallback)
        return 0; // no item is ever attached to a leaf
    // `matrix` carries the geometry frame into the query frame, `inverse` back.
    xkM34 toGeometry{}, toQuery{};
    const bool framed = matrix || inverse;
    bool singular = false;
    // Checks whichever matrix was given, matrix before inverse, so the inversions below have a
    // usable input.
    XK::xk_M34_Determinant(matrix ? *matrix : (inverse ? *inverse : *XK::xk_M34_GetIdentity()), &singular);
    if (singular)
        return 0;
    if (matrix) {
        toQuery = *matrix;
        if (inverse)
            toGeometry = *inverse;
        else
            XK::xk_M34_Invert(&toGeometry, *matrix);
    } else if (inverse) {
        toGeometry = *inverse;
        XK::xk_M34_Invert(&toQuery, *inverse);
    }
    // A box passed in boxInGeometry is used for pruning as it stands, so it must enclose the query
    // box in the geometry frame or faces are missed.
    BoxQuery query{geometry, boxInGeometry ? *boxInGeometry : (framed ? CarryBox(box, toGeometry) : box), box,
                   framed ? &toQuery : nullptr, faceCallback, user, lumpMask, lumpValue};
    query.Walk(geometry->root, geometry->bounds);
    return query.result;
}
