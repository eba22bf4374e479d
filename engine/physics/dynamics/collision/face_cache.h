#pragma once
// Face caches: each dynamics object keeps a copy of the world triangles near it, gathered from
// the scene's lump tree and its collision geometries into flat face records in world
// coordinates, so that world collision never walks the scene. A cache is gathered again only
// when the object's predicted box leaves the box it was gathered for.
//
// Gathering and filtering use the face lists' process-wide query state: not re-entrant. Main
// thread (or the thread that loads scenes).

#include <cstdint>

#include "engine/maths/collision/form.h"
#include "engine/maths/types.h"
#include "engine/physics/face_list.h"

namespace XK {

class Lump;
class ReferenceCount;
struct CollModelFace;
struct xkDynObject;

struct xkDynFaceCache {
  Lump* rootLump;                 // the tree faces are gathered from
  xkDynFaceList* list;            // the gathered faces
  xkDynFaceList* filtered;        // a second list refiltered from the first, normally null
  uint32_t lumpMask, lumpValue;   // a lump takes part when (collision bits & mask) == value
  uint32_t materialMask, materialValue;
  uint32_t valid;                 // set by every gather, cleared to gather again
  xkBox margins;                  // added to the gather box's minimum and maximum
  xkM34 filteredMatrix;
  xkBox filteredBox;
  xkM34 gatherMatrix, gatherInverse;
  xkBox gatherBox;                // in the gather matrix's frame
};

// Default gather margins: the float just below 0.1 on every side.
inline constexpr float XK_FACE_CACHE_MARGIN = 0.099999994f;

// What adding a face needs while a lump is walked.
struct xkDynFaceAddContext {
  xkDynFaceList* list;
  Lump* lump;
  const xkM34* accumulated;  // root-to-lump, null for the identity
  bool mirrored;
  uint32_t materialMask, materialValue;
  const ReferenceCount* override;  // stands in for a face without material, or null
};

// A zero-filled cache with an empty list without storage; null when memory fails. The object
// is its owner (its shape is not read). Free with xk_DynFaceCache_Free.
xkDynFaceCache* xk_DynFaceCache_Create(xkDynObject* object);
void xk_DynFaceCache_Free(xkDynFaceCache* cache);
// Gathers again when the box under the gather matrix (extended by the pose at the committed
// matrix and the velocity offset) is not strictly inside the stored gather box. Returns 0,
// DYNFACE_LIST_FULL when the list filled up (the faces so far stay), DYNFACE_NO_OBJECT never (a
// model lump without object counts as full).
int xk_DynFaceCache_Update(xkDynFaceCache* cache, const xkBox& box, const xkM34& gather, const xkM34* committed,
                           const xkV3* velocityOffset, Lump* owner);
// True when the cache's faces still serve the box under the matrix.
bool xk_DynFaceCache_Covers(const xkDynFaceCache& cache, const xkBox& box, const xkM34& gather);

// Gathers the faces of the root's tree that touch the box under the matrix into the list (or
// into none when the owner's object has XK_PHYS_PARAM0 set: pooled lumps are still activated).
int xk_DynFaceList_Collect(const xkBox& box, const xkM34& matrix, xkDynFaceList* list, Lump* owner, Lump* root,
                           uint32_t lumpMask, uint32_t lumpValue, uint32_t materialMask, uint32_t materialValue);
// Walks a lump depth first (accumulated: the root-to-lump matrix, null for the identity).
int xk_DynFaceList_GatherLump(Lump* lump, xkDynFaceList* list, const xkM34* accumulated, uint32_t lumpMask,
                              uint32_t lumpValue, uint32_t materialMask, uint32_t materialValue, Lump* owner);
// The model lump's triangles that touch the query box (DYNFACE_NO_OBJECT without a model).
int xk_DynFaceList_GatherModel(Lump* lump, xkDynFaceList* list, const xkM34* accumulated, uint32_t materialMask,
                               uint32_t materialValue);

// ---- Single faces (world coordinates)

// Points a form may have for the face tests.
inline constexpr int XK_FACE_TEST_POINTS = 256;

// True when the form, placed by the matrix (null: identity), touches the face.
bool xk_DynFace_IntersectsForm(const xkM34* matrix, const xkForm& form, const xkDynFace& face);
// The segment start + f * direction, 0 <= f <= maxFraction, against the triangle; unless
// ignoreSides, a segment leaving the front of a one-sided face misses. Writes the fraction.
bool xk_DynFace_SegmentHits(const xkDynFace& face, const xkV3& start, const xkV3& direction, float maxFraction,
                            bool ignoreSides, float* fraction);
// True when the sphere reaches the triangle.
bool xk_DynFace_SphereTouches(const xkDynFace& face, const xkV3& centre, float radius);

// Appends a model face that passes the material filter (the lump's override stands in for a face
// without material), its corners carried by the matrix (null: identity); 0, or DYNFACE_LIST_FULL
// when the list cannot take it.
int xk_DynFaceList_AddModelFace(const xkDynFaceAddContext& context, const CollModelFace& modelFace,
                                const xkM34* matrix, int index);

}  // namespace XK
