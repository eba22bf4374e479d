/*
 * Gathers world triangles around an object and reuses them while its box stays inside the gathered
 * one. An update that finds the cache too small stores the new frame, widens the box and collects
 * again: the query is set, the lump tree is walked depth first, and the list is committed.
 * Triangles from collision geometries and from models meet in one function that filters by
 * material and appends. The walk reads the query from shared state, so it has to be set before the
 * walk starts and stay unchanged until it ends.
 */
#include "engine/physics/dynamics/collision/face_cache.h"

#include <cmath>

#include "engine/foundation/core/memory.h"
#include "engine/maths/box.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/coll_model.h"
#include "engine/physics/collgeom.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dyn_pool.h"
#include "engine/physics/substance.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

constexpr uint8_t kModelLump = 1;

// The lump's material override, unless the lump keeps it from faces without a material.
const ReferenceCount* OverrideOf(const Lump* lump) {
  return (lump->flags & XK_LUMP_FLAG_OVERRIDE_NOT_FALLBACK) ? nullptr : lump->materialOverride;
}

bool SubstanceTakesNoContacts(int32_t number) {
  const xkSubstance* substance = xk_Substance_Record(number);
  return substance && (substance->faceMask & SUBSTANCE_FACE_NO_CONTACTS);
}

// The normal is (corner 1 - corner 2) x (corner 0 - corner 2), the opposite of the common (1 - 0)
// x (2 - 0). With corner 2 at the origin, corner 1 on +x and corner 0 on +y it points along +z.
void SetPlane(xkDynFace* face, bool mirrored) {
  const xkV3& a = face->corners[2];
  xkV3 ab, ac, n;
  xk_V3_SubtractInto(&ab, face->corners[1], a);
  xk_V3_SubtractInto(&ac, face->corners[0], a);
  xk_V3_Cross(&n, ab, ac);
  const float length = xk_V3_Length(n);
  // A triangle without area keeps a zero normal, and so a zero plane distance, instead of dividing
  // by zero.
  if (length > 0.0f) xk_V3_Scale(&n, 1.0f / length);
  face->plane = {n, xk_V3_Dot(n, a)};
  // Normal and distance change sign together: the plane stays where it is and only its front side
  // swaps. The corners keep their order.
  if (mirrored) {
    xk_V3_Negate(&face->plane.n);
    face->plane.d = -face->plane.d;
  }
}

// The model face as a cached face; the corners are carried by the matrix (null: identity).
void MakeFace(const CollModelFace& source, const xkM34* matrix, Lump* lump, int index, bool mirrored, xkDynFace* out) {
  *out = {};
  out->lump = lump;
  out->faceIndex = index;
  for (int k = 0; k < 3; ++k) {
    out->corners[k] = source.corners[k];
    if (matrix) xk_M34_TransformPointInPlace(&out->corners[k], *matrix);
  }
  // Runs after the corners are carried, so the plane is in the same coordinates as they are.
  SetPlane(out, mirrored);
  // Only the edge bits come over from the source; the two-sided and no-contact bits are worked out
  // from the material below.
  out->flags = source.flags & DYNFACE_EDGE_MASK;
  out->material = source.material;
  if (source.hasMaterial && (source.materialFlags & COLL_MATERIAL_TWO_SIDED)) out->flags |= DYNFACE_TWO_SIDED;
  if (source.hasMaterial &&
      ((source.materialFlags & COLL_MATERIAL_NO_CONTACTS) || SubstanceTakesNoContacts(source.substance))) {
    out->flags |= DYNFACE_NO_CONTACTS;
  }
}

// Face callback of a collision geometry's box query.
int AddGeometryFace(xkCollGeomEntry* entry, int face, void* user) {
  const auto& outer = *static_cast<const xkDynFaceAddContext*>(user);
  CollModelFace source;
  xk_CollModel_GetAccess().triangle(entry->model, face, &source);
  xkM34 matrix;
  const xkM34* carry = outer.accumulated;
  // The entry's matrix is applied first and the outer one after it, on a copy so the shared entry
  // stays unchanged. An entry without a matrix uses the outer one alone.
  if (entry->matrix) {
    matrix = *entry->matrix;
    if (outer.accumulated) xk_M34_MulInPlace(&matrix, *outer.accumulated);
    carry = &matrix;
  }
  // Each face gets its own copy of the context, because the lump, mirroring and override belong to
  // the entry and not to the lump whose geometry is being queried.
  xkDynFaceAddContext context = outer;
  context.lump = entry->lump;
  context.mirrored = (entry->lump->flags & XK_LUMP_FLAG_MIRRORED) != 0;
  context.override = OverrideOf(entry->lump);
  return xk_DynFaceList_AddModelFace(context, source, carry, face);
}

xkBox Enclosing(const xkBox& box, const xkM34& matrix) {
  xkBox out;
  xk_Box_Transform(&out, box, matrix);
  return out;
}

bool StrictlyInside(const xkBox& inner, const xkBox& outer) {
  return inner.min.x > outer.min.x && inner.min.y > outer.min.y && inner.min.z > outer.min.z &&
         inner.max.x < outer.max.x && inner.max.y < outer.max.y && inner.max.z < outer.max.z;
}

int Gather(xkDynFaceCache* cache, Lump* owner) {
  // Set even when the list fills up, so a cut-short list is kept until the box leaves the gathered
  // one or the flag is cleared.
  cache->valid = 1;
  int result = 0;
  if (cache->rootLump) {
    result = xk_DynFaceList_Collect(cache->gatherBox, cache->gatherMatrix, cache->list, owner, cache->rootLump,
                                    cache->lumpMask, cache->lumpValue, cache->materialMask, cache->materialValue);
  } else {
    xk_DynFaceList_Begin(cache->list);
  }
  if (cache->filtered) xk_DynFaceList_Filter(&cache->filteredBox, &cache->filteredMatrix, cache->list, cache->filtered);
  return result;
}

// A pooled lump is bound when its geometry, or its kind's template shape, reaches the query box.
int ActivatePooled(Lump* lump, const xkM34* accumulated, Lump* owner, bool* ordinary) {
  *ordinary = false;
  // A lump that already has a body is left alone. As it is not reported as ordinary, the caller
  // skips its model and children too.
  if (xk_DynObject_Of(lump)) return 0;
  xkDynPoolKind* kind = xk_DynPool_Kind(xk_DynPool_KindIndex(lump));
  const xkBox* query = xk_DynFace_QueryBox();
  const xkM34* queryMatrix = xk_DynFace_QueryMatrix();
  const xkBox* bounds = (lump->flags & XK_LUMP_FLAG_HAS_COLLISION) && lump->collisionData
                            ? &static_cast<xkCollGeom*>(lump->collisionData)->bounds
                            : xk_DynPool_TemplateBounds(lump);
  if (!bounds) {
    *ordinary = true;
    // Without any box to test, the caller goes on to walk it like a plain lump.
    return 0;
  }
  if (query && !xk_Box_OverlapsUnderMatrices(*bounds, accumulated, *query, queryMatrix)) return 0;
  xk_DynPool_Bind(lump, kind, xk_DynObject_Of(owner));
  return 0;
}

// False when the model's box, placed by the lump's matrix, misses the query box: none of its
// triangles can touch it. A model without a box is read triangle by triangle.
bool ModelMayTouchQuery(const Lump* lump, const xkM34* accumulated) {
  xkBox bounds;
  const xkBox* query = xk_DynFace_QueryBox();
  // The order matters: the second test fills the bounds that the third one reads, and without a
  // query box neither runs.
  return !query || !xk_CollModel_Bounds(lump->GetModel(), &bounds) ||
         xk_Box_OverlapsUnderMatrices(bounds, accumulated, *query, xk_DynFace_QueryMatrix());
}

}  // namespace

int xk_DynFaceList_AddModelFace(const xkDynFaceAddContext& context, const CollModelFace& modelFace,
                                const xkM34* matrix, int index) {
  // A copy, because the override's material is written into it and the caller's face is const.
  CollModelFace source = modelFace;
  const auto describe = xk_CollModel_GetAccess().material;
  if (!source.hasMaterial && context.override && describe) describe(context.override, &source);
  // A face still without a material after the override skips the filter and is kept.
  if (source.hasMaterial) {
    // With mask 6 and value 2, bits 3 pass (3 & 6 = 2) and bits 7 fail (7 & 6 = 6). A dropped face
    // returns 0 so that the walk carries on.
    if ((source.materialBits & context.materialMask) != context.materialValue) return 0;
    if (source.materialFlags & COLL_MATERIAL_NO_COLLISION) return 0;
  }
  xkDynFace face;
  MakeFace(source, matrix, context.lump, index, context.mirrored, &face);
  return xk_DynFaceList_Append(context.list, &face) ? DYNFACE_LIST_FULL : 0;
}

xkDynFaceCache* xk_DynFaceCache_Create(xkDynObject*) {
  // Zero filling leaves the cache invalid, so the first update gathers. Zero masks and values let
  // every lump and material through.
  auto* cache = static_cast<xkDynFaceCache*>(xk_Mem_Alloc(sizeof(xkDynFaceCache), MEM_ZERO));
  if (!cache) return nullptr;
  cache->list = xk_DynFaceList_Create(0);
  if (!cache->list) {
    xk_Mem_Free(cache);
    return nullptr;
  }
  return cache;
}

void xk_DynFaceCache_Free(xkDynFaceCache* cache) {
  if (!cache) return;
  xk_DynFaceList_Free(cache->list);
  xk_Mem_Free(cache);
}

bool xk_DynFaceCache_Covers(const xkDynFaceCache& cache, const xkBox& box, const xkM34& gather) {
  if (!cache.valid || !xk_DynFaceList_IsValid(cache.list)) return false;
  xkM34 toStored;
  // Carries the box from its own frame to the world and on into the stored gather frame. Turning
  // can enlarge the enclosing box there, so an object that only rotates may also need a new
  // gather.
  xk_M34_Mul(&toStored, gather, cache.gatherInverse);
  // With a box from -1 to 1 and margins of 0.1, a shift of 0.05 reaches 1.05 and is covered, while
  // one of 0.12 reaches 1.12 and is not.
  return StrictlyInside(Enclosing(box, toStored), cache.gatherBox);
}

int xk_DynFaceCache_Update(xkDynFaceCache* cache, const xkBox& box, const xkM34& gather, const xkM34* committed,
                           const xkV3* velocityOffset, Lump* owner) {
  // Stored before the test, since the second list is filtered to the present box whether or not
  // the faces are gathered again.
  if (cache->filtered) {
    cache->filteredBox = box;
    cache->filteredMatrix = gather;
  }
  if (xk_DynFaceCache_Covers(*cache, box, gather)) {
    if (cache->filtered) xk_DynFaceList_Filter(&cache->filteredBox, &cache->filteredMatrix, cache->list, cache->filtered);
    return 0;
  }
  // The matrix and its inverse are replaced first, because the committed pose below is carried
  // into the new frame with that inverse.
  cache->gatherMatrix = gather;
  xk_M34_Invert(&cache->gatherInverse, gather);
  xkBox extended = box;
  if (velocityOffset) {
    xkV3 local;
    xk_M34_InverseRotateVector(&local, *velocityOffset, gather);
    for (int axis = 0; axis < 3; ++axis) {
      // Only the side the object moves towards is pushed out: an offset of 0.5 on x turns -1..1
      // into -1..1.5, and -0.5 turns it into -1.5..1.
      const float v = (&local.x)[axis];
      (v > 0.0f ? (&extended.max.x)[axis] : (&extended.min.x)[axis]) += v;
    }
  }
  // Includes the box at the committed pose as well, so the faces serve both that pose and the one
  // being gathered for.
  if (committed) {
    xkM34 toGather;
    xk_M34_Mul(&toGather, *committed, cache->gatherInverse);
    xk_Box_UnionInPlace(&extended, Enclosing(box, toGather));
  }
  // Margins are added as they stand, so the minimum has to be negative to widen the box.
  xk_V3_Add(&extended.min, cache->margins.min);
  xk_V3_Add(&extended.max, cache->margins.max);
  cache->gatherBox = extended;
  return Gather(cache, owner);
}

int xk_DynFaceList_Collect(const xkBox& box, const xkM34& matrix, xkDynFaceList* list, Lump* owner, Lump* root,
                           uint32_t lumpMask, uint32_t lumpValue, uint32_t materialMask, uint32_t materialValue) {
  xk_DynFace_SetQuery(&box, &matrix);
  xk_DynFaceList_Begin(list);
  const xkDynObject* object = owner ? xk_DynObject_Of(owner) : nullptr;
  xkDynFaceList* into = object && (object->physicsFlags & XK_PHYS_PARAM0) ? nullptr : list;
  // The walk starts without a matrix: the root's own local matrix is not applied, and its
  // children's matrices count from the root.
  const int result = xk_DynFaceList_GatherLump(root, into, nullptr, lumpMask, lumpValue, materialMask, materialValue, owner);
  // Runs whatever the walk returned, so faces gathered before the list filled up are kept.
  xk_DynFaceList_Commit(list);
  return result;
}

int xk_DynFaceList_GatherLump(Lump* lump, xkDynFaceList* list, const xkM34* accumulated, uint32_t lumpMask,
                              uint32_t lumpValue, uint32_t materialMask, uint32_t materialValue, Lump* owner) {
  // Skips the lump together with everything below it.
  if (lump->flags & XK_LUMP_FLAG_NO_BOUNDS) return 0;
  // A pooled lump's geometry is the shape of the body it becomes: while a body gathers, the lump
  // is bound when the geometry reaches the query (or left alone once bound) rather than read as
  // fixed world faces, which would never let it move and would have bodies meet themselves.
  if ((lump->flags & XK_LUMP_FLAG_HAS_COLLISION) && lump->collisionData && !(owner && xk_DynPool_KindIndex(lump))) {
    auto* geometry = static_cast<xkCollGeom*>(lump->collisionData);
    const xkM34* queryInverse = xk_DynFace_QueryInverse();
    xkM34 toQuery, fromQuery;
    const xkM34* toQueryPtr = nullptr;
    const xkM34* fromQueryPtr = nullptr;
    // The query box is axis aligned only in its own frame, so the lump's matrix is followed by the
    // query's inverse. When both are missing the frames coincide and null pointers say so.
    if (accumulated || queryInverse) {
      toQuery = accumulated ? *accumulated : *xk_M34_GetIdentity();
      if (queryInverse) xk_M34_MulInPlace(&toQuery, *queryInverse);
      xk_M34_Invert(&fromQuery, toQuery);
      toQueryPtr = &toQuery;
      fromQueryPtr = &fromQuery;
    }
    // Mirroring and override are left blank here because the face callback sets them for each
    // entry.
    xkDynFaceAddContext context{list, lump, accumulated, false, materialMask, materialValue, nullptr};
    const xkBox* query = xk_DynFace_QueryBox();
    const xkBox everything{{-3.4e38f, -3.4e38f, -3.4e38f}, {3.4e38f, 3.4e38f, 3.4e38f}};
    // The geometry answers for the whole lump: the function returns here and the children are not
    // walked. Without a list there is no face callback and nothing is added.
    return xk_CollGeom_QueryBox(geometry, query ? *query : everything, toQueryPtr, fromQueryPtr, nullptr,
                                list ? AddGeometryFace : nullptr, nullptr, &context, lumpMask, lumpValue);
  }
  if (owner && xk_DynPool_KindIndex(lump)) {
    bool ordinary = false;
    const int result = ActivatePooled(lump, accumulated, owner, &ordinary);
    if (!ordinary) return result;
  }
  // The mask decides only about this lump's own model; its children are walked even when it does
  // not match.
  if (lump->GetType() == kModelLump && list && (lump->collisionBits & lumpMask) == lumpValue && ModelMayTouchQuery(lump, accumulated)) {
    // Anything but 0 is passed on as a full list, which ends the walk.
    if (xk_DynFaceList_GatherModel(lump, list, accumulated, materialMask, materialValue)) return DYNFACE_LIST_FULL;
  }
  for (Lump* child = lump->GetFirstChild(); child; child = child->nextSibling) {
    xkM34 matrix = child->local;
    // A child flagged as world space uses its local matrix as it stands, since its parents must
    // not move it again.
    if (accumulated && !(child->flags & XK_LUMP_FLAG_WORLD_SPACE)) xk_M34_MulInPlace(&matrix, *accumulated);
    const int result = xk_DynFaceList_GatherLump(child, list, &matrix, lumpMask, lumpValue, materialMask, materialValue, owner);
    if (result) return result;
  }
  return 0;
}

int xk_DynFaceList_GatherModel(Lump* lump, xkDynFaceList* list, const xkM34* accumulated, uint32_t materialMask,
                               uint32_t materialValue) {
  const Model* model = lump->GetModel();
  if (!model) return DYNFACE_NO_OBJECT;
  const CollModelAccess& access = xk_CollModel_GetAccess();
  const int count = xk_CollModel_TriangleCount(model);
  const bool mirrored = (lump->flags & XK_LUMP_FLAG_MIRRORED) != 0;
  xkDynFaceAddContext context{list, lump, accumulated, mirrored, materialMask, materialValue, OverrideOf(lump)};
  for (int f = 0; f < count; ++f) {
    CollModelFace source;
    access.triangle(model, f, &source);
    xkDynFace face;
    // A trial face, made just to test the corners' place before the material work. The add below
    // builds the final one with mirroring and override.
    MakeFace(source, accumulated, lump, f, false, &face);
    if (!xk_DynFace_TouchesQuery(face)) continue;
    if (const int result = xk_DynFaceList_AddModelFace(context, source, accumulated, f)) return result;
  }
  return 0;
}

}  // namespace XK
