#pragma once
// Face lists: flat triangle records gathered from the scene, in their own storage or in slots of a
// shared store, and the box query that decides whether a face touches a (possibly rotated) box.
// The collision-geometry builder uses them as temporary sets of faces.
// Main thread (or the loading thread); the query state is process-wide and not re-entrant.

#include "engine/maths/types.h"

#include <cstdint>

namespace XK {
class Lump;
}

// Face flags.
namespace XK {
inline constexpr uint32_t DYNFACE_NOT_CANDIDATE = 0x1;
inline constexpr uint32_t DYNFACE_EDGE_MASK = 0xE0;      // edges 0-1, 1-2, 2-0 not to be tested
inline constexpr uint32_t DYNFACE_NO_CONTACTS = 0x1000;
inline constexpr uint32_t DYNFACE_BELOW_LEVEL = 0x2000;
inline constexpr uint32_t DYNFACE_TWO_SIDED = 0x8000;

// Result codes of the gathering operations.
inline constexpr int DYNFACE_LIST_FULL = 192;
inline constexpr int DYNFACE_NO_OBJECT = 72;
} // namespace XK

struct xkDynFace {
    XK::Lump* lump;
    int32_t faceIndex;
    uint32_t flags;
    const void* material;  // the face's Material, or null
    XK::xkPlane plane;
    XK::xkV3 corners[3];
};

struct xkDynFaceList {
    int32_t capacity;
    int32_t count;
    int32_t limitOrStep;   // with a store: most entries taken (0 none); own storage: growth step
    uint8_t pointerMode;   // 0 entries are xkDynFace records, 1 pointers to faces held elsewhere
    xkDynFaceList* store;
    int32_t generation;
    void* entries;
};

// A list with own storage for capacity faces (records, or pointers in pointer mode), growing by
// step entries when full (0: never). Null when the memory cannot be had. Free with
// xk_DynFaceList_Free.
xkDynFaceList* xk_DynFaceList_Create(int capacity, int step = 0, bool pointerMode = false);
// A list that takes its entries from the store's free slots (at most limit of them, 0 = no limit).
xkDynFaceList* xk_DynFaceList_CreateInStore(xkDynFaceList* store, int limit);
void xk_DynFaceList_Free(xkDynFaceList* list);

// Starts a fill: count 0; with a store, the list starts at the store's first free slot (the store
// restarts when fewer than five remain).
void xk_DynFaceList_Begin(xkDynFaceList* list);
// Makes room for more entries; true on failure (a fixed list, or a store list at its limit).
bool xk_DynFaceList_Grow(xkDynFaceList* list);
// After a fill in a store: the store hands out the list's entries, the capacity becomes the count.
void xk_DynFaceList_Commit(xkDynFaceList* list);
// A store list is valid while its store has not overwritten its entries.
bool xk_DynFaceList_IsValid(const xkDynFaceList* list);
// Entry i as a face (following the pointer in pointer mode).
xkDynFace* xk_DynFaceList_At(const xkDynFaceList* list, int i);
// Appends a copy (record mode) or the pointer (pointer mode); true on failure (full).
bool xk_DynFaceList_Append(xkDynFaceList* list, xkDynFace* face);

// Sets the query: a box (null: everything) under a matrix (null: identity).
void xk_DynFace_SetQuery(const XK::xkBox* box, const XK::xkM34* matrix);
// The query as set last: its box (null when unbounded), its matrix and that matrix's inverse (null
// for the identity).
const XK::xkBox* xk_DynFace_QueryBox();
const XK::xkM34* xk_DynFace_QueryMatrix();
const XK::xkM34* xk_DynFace_QueryInverse();
// Whether a face in world space touches the query box: plane distance within the query radius,
// not wholly beyond one face of the box, and something left after clipping against its planes.
bool xk_DynFace_TouchesQuery(const xkDynFace& face);
// Empties dst, then appends every face of src that touches the box (under the matrix); true on
// failure (dst full and cannot grow).
bool xk_DynFaceList_Filter(const XK::xkBox* box, const XK::xkM34* matrix, const xkDynFaceList* src,
                           xkDynFaceList* dst);
