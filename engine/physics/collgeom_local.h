#pragma once
// Shared between the collision-geometry reader, builder and queries.

#include "engine/physics/collgeom.h"

#include <deque>
#include <vector>

struct CollGeomStorage {
    std::deque<xkCollGeomNode> nodes;
    std::deque<xkCollGeomLeaf> leaves;
    std::vector<uint16_t> faceWords;              // a read chunk's words, shared by its leaves
    std::deque<std::vector<uint16_t>> leafLists;  // a built geometry's lists, one per leaf
    std::deque<XK::xkM34> matrices;
    std::vector<std::vector<uint32_t>> visitBits; // one per entry
};

namespace XK {

// A zero-filled geometry with its storage; null when memory fails.
xkCollGeom* CollGeom_Allocate(Lump* root);
// Sets up entry i for lump (with its model), its matrix (null for the identity) and its visit
// bits. False, leaving the entry empty, for a matrix without inverse.
bool CollGeom_SetEntry(xkCollGeom* geometry, int i, Lump* lump, const xkM34* matrix);
xkCollGeomNode* CollGeom_NewNode(xkCollGeom* geometry, uint8_t splitAxes);
xkCollGeomLeaf* CollGeom_NewLeaf(xkCollGeom* geometry, const uint16_t* faces);
// The box of child index i of a node over box.
xkBox CollGeom_ChildBox(const xkBox& box, uint8_t splitAxes, int i);
// True when child index i uses only the node's split axes.
inline bool CollGeom_ChildExists(uint8_t splitAxes, int i) { return (i & ~splitAxes) == 0; }
// The corners of an entry's face carried into the geometry frame, with the face's material.
struct CollModelFace;
void CollGeom_EntryTriangle(const xkCollGeomEntry& entry, int face, CollModelFace* out);

} // namespace XK
