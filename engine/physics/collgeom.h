#pragma once
// Collision geometry: an adaptive octree over the triangles of a static lump subtree. Leaves list
// the faces that touch them as (model entry, face index) in run-length encoded 16-bit words. A
// geometry is read from a scene file's lump chunk (versions 0 to 5; versions 0 to 3 and chunks
// whose checksum no longer matches the models are rebuilt from the lump tree) or built, and is
// queried by segments (lump picking) and boxes (face gathering).
//
// Coordinates: the geometry frame is the root lump's frame; an entry's matrix carries its model
// into it (null for the identity).
// Queries run on the thread that loads scenes or picks; the visit bits live in the geometry, so
// two threads must not query one geometry at once. Queries are re-entrant from their callbacks.

#include "engine/maths/types.h"

#include <cstdint>

namespace XK {
class Lump;
class Model;
struct MemReader;

inline constexpr int COLLGEOM_VERSION = 5;

// Encoded face-list words.
inline constexpr uint16_t COLLGEOM_RUN_FIRST = 0xFF01; // 0xFF01..0xFFFD: 1..253 more faces
inline constexpr uint16_t COLLGEOM_RUN_LAST = 0xFFFD;
inline constexpr uint16_t COLLGEOM_NEW_ENTRY = 0xFFFE;
inline constexpr uint16_t COLLGEOM_END = 0xFFFF;

// Filter flags.
inline constexpr uint32_t COLLGEOM_FILTER_LUMPS = 0x01;
inline constexpr uint32_t COLLGEOM_FILTER_MATERIALS = 0x02;
inline constexpr uint32_t COLLGEOM_FILTER_SIDEDNESS = 0x04;
inline constexpr uint32_t COLLGEOM_FILTER_TWO_SIDED = 0x08;
inline constexpr uint32_t COLLGEOM_FILTER_FIRST_HIT = 0x20;

// What reading a chunk came to. Truncated: the cursor's overrun flag is set and nothing after the
// chunk can be trusted; the other outcomes leave the cursor after the chunk.
enum class CollGeomRead { Ok, Truncated, Malformed, Unresolved, ChecksumMismatch, Rebuilt };
} // namespace XK

struct xkCollGeomNode {
    uint8_t splitAxes; // bit 0 x, bit 1 y, bit 2 z
    uint8_t leafMask;  // bit i: child i is a leaf
    void* children[8]; // xkCollGeomNode or xkCollGeomLeaf by the leaf mask; null where absent
};

struct xkCollGeomLeaf {
    const uint16_t* faces; // encoded list, null when empty
    void* items;           // attached items; none are ever attached
};

struct xkCollGeomEntry {
    XK::Lump* lump;
    XK::Model* model;
    uint16_t faceCount;
    uint16_t nextVisited; // 1-based; 0 = not on the chain, 0xFFFF = last on it
    XK::xkM34* matrix;    // null for the identity
    XK::xkM34* inverse;
    uint32_t* visitBits;
};

struct CollGeomStorage;

struct xkCollGeom {
    xkCollGeomNode* root; // a node without split axes holds a single leaf at index 0
    XK::Lump* rootLump;
    XK::xkBox bounds;
    int32_t entryCount;
    xkCollGeomEntry* entries;
    int32_t stamp;
    CollGeomStorage* storage; // nodes, leaves, face words, matrices, visit bits
    uint16_t visitedHead;     // 1-based, 0 = empty
};

struct xkCollGeomSegment {
    XK::xkV3 start;
    XK::xkV3 direction;
    uint8_t unbounded; // a ray
};

struct xkCollGeomFilter {
    uint32_t flags;
    uint32_t materialMask, materialValue;
    uint32_t lumpMask, lumpValue;
    uint32_t itemMask, itemValue;
};

using xkCollGeomFaceCallback = int (*)(xkCollGeomEntry* entry, int face, void* user);
using xkCollGeomItemCallback = int (*)(void* item, void* user);

// Reads a chunk at the cursor (version -1: read it first) for the subtree of root. Null when the
// chunk is truncated or its counts exceed it (the cursor's overrun flag is set), when a leaf list
// or an entry path is bad, when its checksum disagrees with the models, or when memory fails. A
// chunk of version 0 to 3 is read to its end and the geometry built from the lump tree instead.
xkCollGeom* xk_CollGeom_Create(XK::MemReader* cursor, int version, XK::Lump* root);
// The same, telling what the read came to.
xkCollGeom* xk_CollGeom_Read(XK::MemReader* cursor, int version, XK::Lump* root, XK::CollGeomRead* outcome);
// Builds a geometry over the model lumps of root's subtree (subtrees flagged NO_BOUNDS left out).
// Null when memory fails.
xkCollGeom* xk_CollGeom_Build(XK::Lump* root);
// Releases the geometry's storage (the nodes, leaves and lists).
void xk_CollGeom_FreeBuffers(xkCollGeom* geometry);
// Releases the storage and the record.
void xk_CollGeom_Free(xkCollGeom* geometry);

// The nearest face hit by the segment. bestFraction in: the limit (null: 1.00001 for a segment,
// unbounded for a ray); out: the hit's fraction. Outputs are written only on a hit.
bool xk_CollGeom_Intersect(xkCollGeom* geometry, const xkCollGeomSegment& segment, const xkCollGeomFilter* filter,
                           bool testFaces, bool testItems, float* bestFraction, XK::Lump** outLump, int* outFace,
                           float outUV[2]);
// Calls the face callback for every face whose triangle overlaps the query box. The box is in the
// query frame: matrix carries the geometry frame into it and inverse back (either may be null;
// both null: the geometry frame). boxInGeometry, when given, is the box already carried into the
// geometry frame. Returns the first non-zero callback result, else 0.
int xk_CollGeom_QueryBox(xkCollGeom* geometry, const XK::xkBox& box, const XK::xkM34* matrix,
                         const XK::xkM34* inverse, const XK::xkBox* boxInGeometry, xkCollGeomFaceCallback faceCallback,
                         xkCollGeomItemCallback itemCallback, void* user, uint32_t lumpMask, uint32_t lumpValue);

// The segment against one triangle (corners in the segment's frame). On a hit nearer than *best,
// *best becomes the fraction and uv the barycentric pair; filter may be null.
bool xk_Model_RayTriangle(const XK::xkV3 corners[3], uint32_t materialFlags, uint32_t materialBits,
                          bool hasMaterial, const xkCollGeomSegment& segment, const xkCollGeomFilter* filter,
                          float* best, float uv[2]);

// ---- Face-list encoding (exposed for tests and the chunk writer of tools)

// Appends the encoded list of (entry, face) pairs, in list order, to out; returns words written.
struct xkCollGeomFaceRef {
    uint16_t entry;
    uint16_t face;
};
int xk_CollGeom_EncodeFaces(const xkCollGeomFaceRef* faces, int count, uint16_t* out);
// Decodes words until 0xFFFF or the end; false when the list is malformed (no end, an entry
// out of range, a face beyond its entry's count).
using xkCollGeomDecodeCallback = void (*)(uint16_t entry, uint16_t face, void* user);
bool xk_CollGeom_DecodeFaces(const uint16_t* words, int wordCount, const xkCollGeom* geometry,
                             xkCollGeomDecodeCallback callback, void* user);
