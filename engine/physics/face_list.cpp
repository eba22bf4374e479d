/*
 * Collects triangle faces in lists and tests them against one box. A list either owns its array or
 * is a window into a shared store: Begin takes the store's free tail, Append and Grow fill it, and
 * Commit moves the store's count past it. The store is reused from its start, and a generation
 * number lets older windows find out that they may have been overwritten. The box test reads the
 * file-wide query, so SetQuery has to run before TouchesQuery; Filter does both and appends the
 * faces that pass.
 */
#include "engine/physics/face_list.h"

#include "engine/foundation/core/memory.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"

#include <cmath>
#include <cstring>

using XK::xkBox;
using XK::xkM34;
using XK::xkV3;

namespace {

constexpr int kStoreReserve = 5; // a store restarts when fewer slots than this remain

struct Query {
    bool bounded = false;
    xkBox box{};
    xkV3 centre{};   // in world space
    float radius = 0.0f;
    bool hasMatrix = false;
    xkM34 matrix{}, inverse{};
} g_query;

size_t EntrySize(const xkDynFaceList* list) { return list->pointerMode ? sizeof(xkDynFace*) : sizeof(xkDynFace); }

// Uses the inverse matrix to bring a world-space point into the box's own axes, so the clipping
// can work with axis-aligned planes even when the box is rotated.
xkV3 ToQueryFrame(const xkV3& p)
{
    if (!g_query.hasMatrix)
        return p;
    xkV3 out;
    XK::xk_M34_TransformPoint(&out, p, g_query.inverse);
    return out;
}

float Axis(const xkV3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Keeps the part of the polygon on the inner side of one box plane; returns the new corner count.
int ClipPolygon(const xkV3* in, int n, xkV3* out, int axis, float limit, bool keepBelow)
{
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const xkV3& a = in[i];
        const xkV3& b = in[(i + 1) % n];
        // Distances are zero or positive on the kept side: with limit 2 and keepBelow, a corner at
        // 3 gives -1 and is dropped.
        const float da = keepBelow ? limit - Axis(a, axis) : Axis(a, axis) - limit;
        const float db = keepBelow ? limit - Axis(b, axis) : Axis(b, axis) - limit;
        if (da >= 0.0f)
            out[m++] = a;
        if ((da >= 0.0f) != (db >= 0.0f)) {
            // The new corner lies where the distance falls to zero: da = 1 and db = -3 give s =
            // 0.25. The two ends are on different sides here, so the divisor cannot be zero.
            const float s = da / (da - db);
            out[m++] = {a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s};
        }
    }
    return m;
}

} // namespace

xkDynFaceList* xk_DynFaceList_Create(int capacity, int step, bool pointerMode)
{
    auto* list = static_cast<xkDynFaceList*>(xk_Mem_Alloc(sizeof(xkDynFaceList), XK::MEM_ZERO));
    if (!list)
        return nullptr;
    // EntrySize reads pointerMode, so it must be set before the entries are allocated.
    list->pointerMode = pointerMode ? 1 : 0;
    list->limitOrStep = step;
    if (capacity > 0) {
        list->entries = xk_Mem_Alloc(size_t(capacity) * EntrySize(list), XK::MEM_ZERO);
        if (!list->entries) {
            xk_Mem_Free(list);
            return nullptr;
        }
        list->capacity = capacity;
    }
    return list;
}

xkDynFaceList* xk_DynFaceList_CreateInStore(xkDynFaceList* store, int limit)
{
    auto* list = static_cast<xkDynFaceList*>(xk_Mem_Alloc(sizeof(xkDynFaceList), XK::MEM_ZERO));
    if (list) {
        list->store = store;
        list->limitOrStep = limit;
    }
    return list;
}

void xk_DynFaceList_Free(xkDynFaceList* list)
{
    if (!list || xk_Mem_IsShutDown())
        return;
    // A store list only borrows its entries, so just the list record is released for it.
    if (!list->store)
        xk_Mem_FreeIfSet(list->entries);
    xk_Mem_Free(list);
}

void xk_DynFaceList_Begin(xkDynFaceList* list)
{
    list->count = 0;
    xkDynFaceList* store = list->store;
    if (!store)
        return;
    // A store of 100 slots carries on at count 95 but restarts at 96. Raising the generation is
    // what tells the lists filled earlier about the restart.
    if (store->count > store->capacity - kStoreReserve) {
        ++store->generation;
        store->count = 0;
    }
    // Nothing is reserved until Commit, so two fills begun in one store without a Commit between
    // them would share the same slots.
    list->entries = static_cast<xkDynFace*>(store->entries) + store->count;
    list->capacity = store->capacity - store->count;
    if (list->limitOrStep > 0 && list->capacity > list->limitOrStep)
        list->capacity = list->limitOrStep;
    list->generation = store->generation;
}

bool xk_DynFaceList_Grow(xkDynFaceList* list)
{
    if (xkDynFaceList* store = list->store) {
        // A window at the store's start already spans all it can get, so moving it would gain
        // nothing.
        const bool atStart = list->entries == store->entries;
        if (atStart || (list->limitOrStep > 0 && list->capacity >= list->limitOrStep))
            return true;
        // The two ranges can overlap, hence memmove: 40 entries going from slot 30 to slot 0
        // overlap in slots 30 to 39.
        std::memmove(store->entries, list->entries, size_t(list->count) * sizeof(xkDynFace));
        list->entries = store->entries;
        list->capacity = store->capacity;
        if (list->limitOrStep > 0 && list->capacity > list->limitOrStep)
            list->capacity = list->limitOrStep;
        // The move counts as a restart: the other lists become one generation older, and the
        // store's count stays 0 until Commit adds this list.
        ++store->generation;
        list->generation = store->generation;
        store->count = 0;
        return false;
    }
    if (list->limitOrStep <= 0)
        return true;
    const int capacity = list->capacity + list->limitOrStep;
    void* entries = xk_Mem_Alloc(size_t(capacity) * EntrySize(list), XK::MEM_ZERO);
    if (!entries)
        return true;
    // The old block is released only after the copy, and a failed allocation above leaves the list
    // as it was. Record pointers taken from At before this point no longer hold.
    if (list->entries) {
        std::memcpy(entries, list->entries, size_t(list->count) * EntrySize(list));
        xk_Mem_Free(list->entries);
    }
    list->entries = entries;
    list->capacity = capacity;
    return false;
}

void xk_DynFaceList_Commit(xkDynFaceList* list)
{
    if (list->store)
        list->store->count += list->count;
    // With no spare capacity left, a later Append has to go through Grow instead of writing into
    // slots the store may hand to another list.
    list->capacity = list->count;
}

bool xk_DynFaceList_IsValid(const xkDynFaceList* list)
{
    const xkDynFaceList* store = list->store;
    if (!store || list->generation == store->generation)
        return true;
    // One restart later, a list still counts as valid while the refilled part ends at or before
    // its first entry: a list starting at slot 60 passes while the store's count is at most 60.
    // After two restarts it fails wherever it lies.
    const auto* firstFree = static_cast<const xkDynFace*>(store->entries) + store->count;
    return list->generation + 1 == store->generation && static_cast<const xkDynFace*>(list->entries) >= firstFree;
}

xkDynFace* xk_DynFaceList_At(const xkDynFaceList* list, int i)
{
    return list->pointerMode ? static_cast<xkDynFace**>(list->entries)[i] : static_cast<xkDynFace*>(list->entries) + i;
}

bool xk_DynFaceList_Append(xkDynFaceList* list, xkDynFace* face)
{
    if (list->count >= list->capacity && xk_DynFaceList_Grow(list))
        return true;
    if (list->pointerMode)
        static_cast<xkDynFace**>(list->entries)[list->count++] = face;
    else
        static_cast<xkDynFace*>(list->entries)[list->count++] = *face;
    return false;
}

void xk_DynFace_SetQuery(const xkBox* box, const xkM34* matrix)
{
    g_query.bounded = box != nullptr;
    g_query.hasMatrix = matrix != nullptr;
    // The inverse is worked out once here because the touch test needs it for each corner of each
    // face.
    if (matrix) {
        g_query.matrix = *matrix;
        XK::xk_M34_Invert(&g_query.inverse, *matrix);
    }
    if (!box)
        return;
    g_query.box = *box;
    const xkV3 centre{(box->min.x + box->max.x) * 0.5f, (box->min.y + box->max.y) * 0.5f,
                      (box->min.z + box->max.z) * 0.5f};
    // The radius is half the box diagonal: a 2 x 4 x 4 box has half sizes 1, 2, 2 and radius 3. It
    // is not passed through the matrix, so the matrix must keep lengths.
    const xkV3 half{box->max.x - centre.x, box->max.y - centre.y, box->max.z - centre.z};
    g_query.radius = std::sqrt(XK::xk_V3_Dot(half, half));
    g_query.centre = centre;
    if (matrix)
        XK::xk_M34_TransformPoint(&g_query.centre, centre, *matrix);
}

const xkBox* xk_DynFace_QueryBox() { return g_query.bounded ? &g_query.box : nullptr; }
const xkM34* xk_DynFace_QueryMatrix() { return g_query.hasMatrix ? &g_query.matrix : nullptr; }
const xkM34* xk_DynFace_QueryInverse() { return g_query.hasMatrix ? &g_query.inverse : nullptr; }

bool xk_DynFace_TouchesQuery(const xkDynFace& face)
{
    if (!g_query.bounded)
        return true;
    // Cheap rejection in world space: a plane farther from the centre than the radius cannot reach
    // the box. The face normal must have unit length for this to be a distance.
    const float distance = XK::xk_V3_Dot(face.plane.n, g_query.centre) - face.plane.d;
    if (std::fabs(distance) > g_query.radius)
        return false;
    // Each of the six planes can add at most one corner to a convex polygon, so a triangle ends
    // with no more than nine.
    xkV3 polygon[9], scratch[9];
    for (int i = 0; i < 3; ++i)
        polygon[i] = ToQueryFrame(face.corners[i]);
    const xkBox& box = g_query.box;
    for (int axis = 0; axis < 3; ++axis) {
        bool allBelow = true, allAbove = true;
        for (int i = 0; i < 3; ++i) {
            allBelow = allBelow && Axis(polygon[i], axis) < Axis(box.min, axis);
            allAbove = allAbove && Axis(polygon[i], axis) > Axis(box.max, axis);
        }
        if (allBelow || allAbove)
            return false;
    }
    int n = 3;
    // The two clips of an axis swap the buffers, so the result is back in polygon before the next
    // axis starts.
    for (int axis = 0; axis < 3 && n >= 3; ++axis) {
        n = ClipPolygon(polygon, n, scratch, axis, Axis(box.min, axis), false);
        if (n < 3)
            return false;
        n = ClipPolygon(scratch, n, polygon, axis, Axis(box.max, axis), true);
    }
    return n >= 3;
}

bool xk_DynFaceList_Filter(const xkBox* box, const xkM34* matrix, const xkDynFaceList* src, xkDynFaceList* dst)
{
    dst->count = 0;
    xk_DynFace_SetQuery(box, matrix);
    for (int i = 0; i < src->count; ++i) {
        xkDynFace* face = xk_DynFaceList_At(src, i);
        // In pointer mode dst keeps the address of the face inside src, so src's faces must
        // outlive dst's use of them.
        if (xk_DynFace_TouchesQuery(*face) && xk_DynFaceList_Append(dst, face))
            return true;
    }
    return false;
}
