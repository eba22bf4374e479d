/*
 * Binds lumps to ready-made dynamics records drawn from numbered pools and takes the records back
 * afterwards. A pool must exist before a kind can name it, and a kind must be defined before a
 * lump can take it. Binding pops a record from the pool's free list, recycling one when the list
 * is empty, and fills it from the kind and its template body. Unbinding saves what the next
 * binding resumes in the lump's pool flags and pushes the record back. The tables, the service
 * phase and the root of the running bind are shared state without locking.
 */
#include "engine/physics/dynamics/objects/dyn_pool.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/maths/collision/shape_from_points.h"
#include "engine/maths/matrix.h"
#include "engine/physics/coll_model.h"
#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/objects/dyn_action.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dyn_net_states.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/media/media.h"
#include "engine/physics/dynamics/objects/pool_joints.h"
#include "engine/physics/dynamics/objects/pool_replay.h"
#include "engine/physics/dynamics/objects/pool_service.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/dynamics/joints/springs.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

constexpr uint32_t kCollisionParameter0 = XK_PHYS_PARAM0;
// The physics flags a bound body takes from its template; its other bits come from the kind's
// parameter word.
constexpr uint32_t kFromTemplate = XK_PHYS_ROTATION_LOCKED | XK_PHYS_TRANSLATION_LOCKED | 0x4000000 | 0x10000 | 0x40;
constexpr uint32_t kTemplateFlags2 = 0x8;
constexpr uint16_t kFixedJoint = 0x303;
constexpr int kServicePhases = 4;

// Pool numbers start at 1, so pool n sits in slot n - 1; kinds are stored at their own index and
// slot 0 stays undefined.
xkDynPool* g_pools[XK_DYN_POOL_COUNT];
xkDynPoolKind g_kinds[XK_DYN_KIND_COUNT];
bool g_kindDefined[XK_DYN_KIND_COUNT];
// Shapes made from lumps' models for their kinds (xk_DynPool_AssignKind). Bound records may use
// them even after their kind is redefined, so they live until the tables are cleared.
std::vector<xkShape*> g_madeShapes;
int g_servicePhase = 0;
// The topmost lump of the bind in progress, set only while its children are being bound. Recycle
// reads it to spare lower-priority records in that tree.
Lump* g_bindRoot = nullptr;

// Replaces the whole flag half and keeps the kind index: kind 5 with flags 0x43 gives the word
// 0x00430005. Callers that want to add a flag must pass the old ones too.
void SetFlags(Lump* lump, uint16_t flags) { lump->dynamicsWord = (lump->dynamicsWord & 0xFFFFu) | (uint32_t{flags} << 16); }

// Null for index 0 or an undefined kind. The index in the word must be below XK_DYN_KIND_COUNT, a
// range xk_DynPool_SetLumpKind enforces when it writes one.
xkDynPoolKind* KindOf(const Lump* lump) {
  const int index = xk_DynPool_KindIndex(lump);
  return (index > 0 && g_kindDefined[index]) ? &g_kinds[index] : nullptr;
}

// A lump counts as under itself. With a null root the result is false, because the loop ends
// before it could compare a null lump.
bool IsUnder(const Lump* lump, const Lump* root) {
  for (; lump; lump = lump->parent) {
    if (lump == root) return true;
  }
  return false;
}

// A record the step cannot lose: one being woken, the body whose cache the step is gathering
// (it may be the requester) or a body of that body's island.
bool Busy(const xkDynObject& record) {
  if (record.beingWoken) return true;
  const xkDynObject* stepped = xk_PhysCore_RefreshingBody();
  if (!stepped) return false;
  // Island number 0 means no island, so two bodies that both carry 0 are not taken as sharing one.
  return &record == stepped || (stepped->step.islandNumber != 0 && record.step.islandNumber == stepped->step.islandNumber);
}

// Takes a record back to make room for `lump`: the first free one whose kind has no priority,
// else the last whose priority is below the newcomer's, never one of the tree being bound.
void Recycle(xkDynPool* pool, xkDynPoolKind* kind, Lump* lump, xkDynObject* requester) {
  // A newcomer whose kind has no priority callback never displaces anything; its bind then ends as
  // exhausted.
  if (!kind->priority) return;
  const float newcomer = kind->priority(lump, requester);
  xkDynObject* chosen = nullptr;
  for (int i = 0; i < pool->capacity; ++i) {
    xkDynObject* record = &pool->records[i];
    // Children attached to a parent body are passed over, so only records without a parent lump
    // are candidates.
    if (!record->lump || record->parentLump) continue;
    const xkDynPoolKind* own = KindOf(record->lump);
    if (!own || !own->priority) {
      if (!Busy(*record)) {
        chosen = record;
        break;
      }
      continue;
    }
    // The scan goes on after a match, so a later record without priority can still win, and among
    // lower priorities the last one found is kept rather than the lowest.
    if (own->priority(record->lump, nullptr) < newcomer && !Busy(*record) && !IsUnder(record->lump, g_bindRoot)) {
      chosen = record;
    }
  }
  if (chosen) {
    // Must be set before the unbind, which turns it into XK_POOL_RECYCLED on the lump so that a
    // later bind can mark the body unresolved again.
    chosen->physicsFlags |= XK_PHYS_UNRESOLVED;
    xk_DynPool_Unbind(chosen, pool);
  }
}

// Clears a record for its next binding. It keeps what its pool gave it (shape and mass
// properties) and the blocks it owns: its joints, its own face cache and its bounce records.
void Reset(xkDynObject* record) {
  // The copy is taken first because the assignment below wipes the whole record, including its
  // free-list link.
  const xkDynObject kept = *record;
  *record = {};
  record->shape = kept.shape;
  record->mass = kept.mass;
  record->moments = kept.moments;
  record->scalarParameter = kept.scalarParameter;
  record->centreOfMass = kept.centreOfMass;
  record->worldJoint = kept.worldJoint;
  record->parentJoint = kept.parentJoint;
  record->jointOwnership = kept.jointOwnership;
  record->bounces = kept.bounces;
  // A cache shared with the parent is not this record's to keep, so the pointer is dropped. This
  // reads the flags from the copy, since the record's own are already zero.
  if (!(kept.physicsFlags & XK_PHYS_SHARE_PARENT_CACHE)) record->faceCache = kept.faceCache;
}

void SetParameter(Lump* lump, int number, bool on) { xk_CollisionParam_SetOverride(lump, number, on ? 1 : 0); }

// A world joint that holds the body still both ways without weakness becomes the rotation and
// position locks; else the locks and the motion options come from the template, or from the
// record's world without one.
void TakeMotionFreedom(xkDynObject* record, const xkDynObject* source) {
  Lump* lump = record->lump;
  xkDynJoint* joint = record->worldJoint;
  if (joint && xk_Joint_KindWord(*joint) == kFixedJoint && !joint->weakness) {
    SetParameter(lump, XK_COLL_ROTATION_LOCKED, true);
    SetParameter(lump, XK_COLL_TRANSLATION_LOCKED, true);
    // A borrowed joint belongs to another body, so only the pointer and its ownership bit are
    // dropped. The record's own joint stays with it for reuse and is merely neutralised by zeroing
    // both kinds.
    if (record->jointOwnership & XK_JOINT_BORROWED_WORLD) {
      record->worldJoint = nullptr;
      record->jointOwnership &= ~XK_JOINT_BORROWED_WORLD;
    } else {
      joint->translationalKind = joint->rotationalKind = 0;
    }
    SetCollisionParameter(XK_COLL_ROOT_LUMP, lump, 0);
  } else if (source) {
    SetParameter(lump, XK_COLL_ROTATION_LOCKED, source->physicsFlags & XK_PHYS_ROTATION_LOCKED);
    SetParameter(lump, XK_COLL_TRANSLATION_LOCKED, source->physicsFlags & XK_PHYS_TRANSLATION_LOCKED);
    // Clears the masked bits before merging, so a bit that is off in the template also goes off
    // here even if the kind's parameter word had set it.
    record->physicsFlags = (record->physicsFlags & ~kFromTemplate) | (source->physicsFlags & kFromTemplate);
    record->physicsFlags2 = (record->physicsFlags2 & ~kTemplateFlags2) | (source->physicsFlags2 & kTemplateFlags2);
    record->impactCallback = source->impactCallback;
  } else if (record->world) {
    xk_CollisionParam_ApplyDefault(lump, XK_COLL_ROTATION_LOCKED);
    xk_CollisionParam_ApplyDefault(lump, XK_COLL_TRANSLATION_LOCKED);
  }
}

// A jointed template's body hangs from its lump's parent, borrowing the template's parent joint
// when it has none; any other goes into its kind's world where it stands.
void Place(xkDynObject* record, const xkDynObject* source, const xkDynPoolKind* kind) {
  Lump* lump = record->lump;
  // Needs the parent lump to have a body already, which xk_DynPool_BindTree arranges by binding
  // the parent first. Without one the body falls through to the kind's world.
  if (source && source->parentJoint && xk_DynObject_Of(lump->parent)) {
    if (!record->parentJoint) {
      record->parentJoint = source->parentJoint;
      record->jointOwnership |= XK_JOINT_BORROWED_PARENT;
    }
    xk_DynObject_AttachChild(lump->parent, lump);
  } else if (kind->world) {
    xk_DynObject_AddToWorld(kind->world, lump, nullptr, nullptr, 0);
  }
}

// The state a newly bound body starts in: asleep (or as its parent), its collision settings,
// media and face cache.
void Settle(xkDynObject* record, const xkDynObject* source, const xkDynPoolKind* kind) {
  Lump* lump = record->lump;
  // These are the flags the last unbind left; the touching and submerged tests below use this
  // saved copy to restore the body's state.
  const uint16_t flags = xk_DynPool_Flags(lump);
  SetFlags(lump, flags | XK_POOL_EVER_BOUND | XK_POOL_BOUND);
  const xkDynObject* parent = xk_DynObject_Of(record->parentLump);
  // A child joining an awake parent starts awake, so the two do not begin in different rest
  // states.
  record->atRest = parent ? parent->atRest : 1;
  if (source && (kind->options & XK_KIND_COPY_GROUPS)) {
    for (int number : {XK_COLL_MASK, XK_COLL_GROUP}) {
      uintptr_t value;
      GetCollisionParameter(number, kind->templateLump, &value);
      xk_CollisionParam_SetOverride(lump, number, value);
    }
  }
  // The kind's own root lump wins over the template's override, which in turn wins over the
  // default.
  if (kind->faceCacheParameter) {
    xk_CollisionParam_SetOverride(lump, XK_COLL_ROOT_LUMP, kind->faceCacheParameter);
  } else if (source && (source->parameterOverrides & 1u << XK_COLL_ROOT_LUMP)) {
    xk_CollisionParam_SetOverride(lump, XK_COLL_ROOT_LUMP, 0);
  } else {
    xk_CollisionParam_ApplyDefault(lump, XK_COLL_ROOT_LUMP);
  }
  if (kind->mediumFlags) xk_Region_Join(lump, kind->mediumMode, kind->mediumFlags);
  // A cache kept from the record's previous binding describes another body's surroundings, so it
  // must be rebuilt before use.
  if (record->faceCache) record->faceCache->valid = 0;
  if (flags & XK_POOL_TOUCHING) xk_CollisionParam_SetOverride(lump, XK_COLL_TOUCHING, 1);
  else record->touching = 0;
  if (flags & XK_POOL_SUBMERGED) record->defaultMedium = xk_Media_Water();
}

void ClearTables() {
  for (xkDynPool*& pool : g_pools) pool = nullptr;
  for (int i = 0; i < XK_DYN_KIND_COUNT; ++i) {
    g_kinds[i] = {};
    g_kindDefined[i] = false;
  }
  // Shapes go last: by now the shutdown path has removed the bodies that used them and the kinds
  // that pointed at them are cleared.
  for (xkShape* shape : g_madeShapes) xk_Shape_Free(shape);
  g_madeShapes.clear();
  g_servicePhase = 0;
}

}  // namespace

int xk_DynPool_Initialise() {
  ClearTables();
  xk_DynPool_RegisterReplayTypes();
  return 0;
}

void xk_DynPool_Shutdown() {
  for (xkDynPool*& pool : g_pools) {
    if (!pool) continue;
    for (int i = 0; i < pool->capacity; ++i) {
      xkDynObject& record = pool->records[i];
      if (record.lump) xk_DynObject_Remove(record.lump, false);
      // A shared cache is left alone here, since it is the parent's and freeing it through the
      // child as well would release it twice.
      if (!(record.physicsFlags & XK_PHYS_SHARE_PARENT_CACHE)) xk_DynFaceCache_Free(record.faceCache);
      xk_NetStates_Free(&record);
    }
    xk_Mem_Free(pool->records);
    xk_Mem_Free(pool);
    pool = nullptr;
  }
  ClearTables();
  xk_DynPool_ForgetReplayTypes();
}

int xk_DynPool_Create(int number, int capacity) {
  if (number < 1 || number > XK_DYN_POOL_COUNT || capacity < 1 || g_pools[number - 1]) return ERR_INVALID_PARAMETER;
  auto* pool = static_cast<xkDynPool*>(xk_Mem_Alloc(sizeof(xkDynPool), MEM_ZERO));
  auto* records = pool ? static_cast<xkDynObject*>(xk_Mem_AllocArray(static_cast<size_t>(capacity), sizeof(xkDynObject))) : nullptr;
  if (!records) {
    xk_Mem_Free(pool);
    return ERR_OUT_OF_MEMORY;
  }
  pool->capacity = capacity;
  pool->records = records;
  // Chaining from the end backwards leaves record 0 at the head, so a new pool hands its records
  // out in array order.
  for (int i = capacity - 1; i >= 0; --i) {
    records[i].next = pool->freeList;
    pool->freeList = &records[i];
  }
  g_pools[number - 1] = pool;
  return 0;
}

int xk_DynPool_DefineKind(int index, const xkDynPoolKind& kind) {
  if (index < 1 || index >= XK_DYN_KIND_COUNT || !xk_DynPool_Get(kind.pool)) return ERR_INVALID_PARAMETER;
  // What the kind gives its records must be a body's: a mass of 0 and moments not copied leave
  // the record's own.
  const float mass = kind.mass != 0.0f ? kind.mass : 1.0f;
  const xkV3 moments = (kind.options & XK_KIND_COPY_MOMENTS) ? kind.moments : xkV3{1.0f, 1.0f, 1.0f};
  // Tests the values with 1 standing in for whatever the kind leaves to the record, so a kind mass
  // of 0 is accepted while an impossible explicit mass or set of moments is refused.
  if (!xk_DynObject_MassPropertiesPossible(mass, moments)) return ERR_INVALID_PARAMETER;
  g_kinds[index] = kind;
  g_kinds[index].lumpCount = 0;
  g_kindDefined[index] = true;
  return 0;
}

int xk_DynPool_SetLumpKind(Lump* lump, int index) {
  if (index < 1 || index >= XK_DYN_KIND_COUNT || !g_kindDefined[index]) return ERR_INVALID_PARAMETER;
  // The old kind must be released before the word is overwritten, because the release finds the
  // counters to lower through the old index.
  xk_DynPool_ReleaseLump(lump);
  lump->dynamicsWord = (lump->dynamicsWord & 0xFFFF0000u) | static_cast<uint32_t>(index);
  ++g_kinds[index].lumpCount;
  ++xk_DynPool_Get(g_kinds[index].pool)->lumps;
  return 0;
}

int xk_DynPool_AssignKind(Lump* lump, const xkDynPoolKindLink& link) {
  xkDynPoolKind* kind = xk_DynPool_Kind(link.kind);
  if (!kind || xk_DynObject_Of(lump)) return ERR_INVALID_PARAMETER;
  // Only the first lump to take a shapeless kind pays for this; later ones share the stored shape
  // and its mass, and their links' shape method, density and fill are ignored.
  if (!kind->shape) {
    xkShape* shape = xk_CollModel_CreateShape(lump->GetModel(), link.shapeMethod);
    if (!shape) return ERR_INVALID_PARAMETER;
    g_madeShapes.push_back(shape);
    kind->shape = shape;
    kind->mass = xk_Shape_Mass(shape, link.density, link.fill);
  }
  xk_DynPool_SetLumpKind(lump, link.kind);
  // Comes after the kind is set and replaces any flags the lump had, including those saved by an
  // earlier unbind.
  SetFlags(lump, link.poolFlags);
  return 0;
}

xkDynPool* xk_DynPool_Get(int number) {
  return (number >= 1 && number <= XK_DYN_POOL_COUNT) ? g_pools[number - 1] : nullptr;
}

void* xk_DynPool_RecordBlock(xkDynObject* record) {
  for (xkDynPool* pool : g_pools) {
    // Built-in comparison of pointers into different arrays is unspecified; std::less gives a
    // total order, which this range test across pools relies on.
    const std::less<const xkDynObject*> before;
    if (pool && !before(record, pool->records) && before(record, pool->records + pool->capacity)) return pool->records;
  }
  return record;
}

xkDynPoolKind* xk_DynPool_Kind(int index) {
  return (index > 0 && index < XK_DYN_KIND_COUNT && g_kindDefined[index]) ? &g_kinds[index] : nullptr;
}

xkShape* xk_DynPool_KindShape(int index) {
  const xkDynPoolKind* kind = xk_DynPool_Kind(index);
  return kind ? kind->shape : nullptr;
}

const xkBox* xk_DynPool_TemplateBounds(const Lump* lump) {
  const xkDynPoolKind* kind = KindOf(lump);
  const xkDynObject* source = kind ? xk_DynObject_Of(kind->templateLump) : nullptr;
  return source && source->shape ? &source->shape->bounds : nullptr;
}

int xk_DynPool_KindIndex(const Lump* lump) { return static_cast<int>(lump->dynamicsWord & 0xFFFFu); }
uint16_t xk_DynPool_Flags(const Lump* lump) { return static_cast<uint16_t>(lump->dynamicsWord >> 16); }
bool xk_DynPool_IsBroken(const Lump* lump) { return (xk_DynPool_Flags(lump) & XK_POOL_BROKEN) != 0; }
void xk_DynPool_SetBroken(Lump* lump) { SetFlags(lump, xk_DynPool_Flags(lump) | XK_POOL_BROKEN); }

// Binds a single lump, without its children or the kind's bound callback. The kind's values go in
// first, then the template's, then the body is attached and placed, and its resting state is set
// last.
int xk_DynPool_Bind(Lump* lump, xkDynPoolKind* kind, xkDynObject* requester) {
  if (xk_DynObject_Of(lump)) return XK_BIND_HAS_OBJECT;
  xkDynPool* pool = xk_DynPool_Get(kind->pool);
  if (!pool) return XK_BIND_EXHAUSTED;
  if (!pool->freeList) Recycle(pool, kind, lump, requester);
  if (!pool->freeList) {
    if (kind->exhausted) kind->exhausted(kind->pool, lump);
    return XK_BIND_EXHAUSTED;
  }
  xkDynObject* record = pool->freeList;
  // Records the binding while the record still holds its old contents and free-list link; the pop
  // and the reset follow.
  xk_DynPool_RecordBinding(lump, record, true);
  // The pop must precede Reset, which clears the next link and would otherwise lose the rest of
  // the free list.
  pool->freeList = record->next;
  Reset(record);
  record->shape = kind->shape ? kind->shape : record->shape;
  // Zero means not given: the record keeps the mass Reset carried over, just as a null shape or a
  // zero scalar parameter leaves the record's own.
  record->mass = kind->mass != 0.0f ? kind->mass : record->mass;
  if (kind->options & XK_KIND_COPY_MOMENTS) record->moments = kind->moments;
  // Overwrites the flags, so it has to come before the steps below that add single bits or merge
  // the template's.
  record->physicsFlags = kind->parameterWord;
  if (kind->scalarParameter != 0.0f) record->scalarParameter = kind->scalarParameter;
  if (kind->options & XK_KIND_COPY_CENTRE) record->centreOfMass = kind->centreOfMass;
  const xkDynObject* source = xk_DynObject_Of(kind->templateLump);
  if (source) {
    if (kind->options & XK_KIND_COPY_WORLD_JOINT) xk_DynPool_TakeWorldJoint(record, *source, *kind, lump);
    record->defaultMedium = source->defaultMedium;
    if (xk_DynPool_Flags(lump) & XK_POOL_RECYCLED) record->physicsFlags |= XK_PHYS_UNRESOLVED;
  }
  xk_DynObject_AttachToLump(lump, record, record->shape);
  if (source) {
    xk_Spring_CopyFrom(kind->templateLump, lump);
    xk_DynAction_CopyFrom(kind->templateLump, lump);
    xk_CollisionParam_SetOverride(lump, XK_COLL_STEP_FLAG, (source->physicsFlags & kCollisionParameter0) != 0);
    record->networkStateSize = source->networkStateSize;
  }
  TakeMotionFreedom(record, source);
  Place(record, source, kind);
  Settle(record, source, kind);
  ++pool->bound;
  return XK_BIND_BOUND;
}

int xk_DynPool_BindTree(Lump* lump, xkDynObject* requester) {
  // An inactive lump gets the same result as one that already has an object, so this code does not
  // prove that a body exists.
  if (xk_DynObject_Of(lump) || !(lump->flags & XK_LUMP_FLAG_ACTIVE)) return XK_BIND_HAS_OBJECT;
  xkDynPoolKind* kind = KindOf(lump);
  if (!kind) return XK_BIND_NO_KIND;
  const xkDynObject* source = xk_DynObject_Of(kind->templateLump);
  // A jointed child needs its parent's body: the parent is bound instead, and the child follows
  // with the parent's children.
  if (source && source->parentJoint && lump->parent && !xk_DynObject_Of(lump->parent)) {
    return xk_DynPool_BindTree(lump->parent, requester);
  }
  // The pair is filtered if either side's complement mask overlaps the other's group. With no
  // requester or no template body there is nothing to compare and the bind goes ahead.
  if (requester && source &&
      ((source->collisionMaskComplement & requester->collisionGroup) || (requester->collisionMaskComplement & source->collisionGroup))) {
    return XK_BIND_FILTERED;
  }
  const int result = xk_DynPool_Bind(lump, kind, requester);
  if (result != XK_BIND_BOUND) return result;
  if (kind->bound) kind->bound(lump, requester);
  xk_DynObject_SetMechanicsFlags(lump, kind->mechanicsFlags);
  if (xk_DynPool_Flags(lump) & XK_POOL_BIND_CHILDREN) {
    // Only the outermost call sets and clears the root, so nested calls for grandchildren leave it
    // in place until the whole tree is done.
    const bool root = g_bindRoot == nullptr;
    if (root) g_bindRoot = lump;
    for (Lump* child = lump->firstChild; child; child = child->nextSibling) xk_DynPool_BindTree(child, requester);
    if (root) g_bindRoot = nullptr;
  }
  return XK_BIND_BOUND;
}

int xk_DynPool_Unbind(xkDynObject* record, xkDynPool* pool) {
  Lump* lump = record->lump;
  if (!lump) return DYN_ERR_NO_LUMP;
  xk_NetStates_Empty(record);
  // The callback runs while the lump still has its body, so it can read the object's final state.
  if (const xkDynPoolKind* kind = KindOf(lump); kind && kind->unbinding) kind->unbinding(lump);
  xk_Spring_DeleteAll(lump);
  xk_DynAction_RemoveAllButMedia(lump);
  // Drops the state of the last binding and rebuilds it from the record, which must happen before
  // the body is removed. Flags 0x43 become 0x41, and 0x51 if the record was recycled; a medium
  // fraction of exactly 0.5 already counts as submerged.
  uint16_t flags = xk_DynPool_Flags(lump) & ~(XK_POOL_BOUND | XK_POOL_RECYCLED | XK_POOL_TOUCHING | XK_POOL_SUBMERGED);
  if (record->physicsFlags & XK_PHYS_UNRESOLVED) flags |= XK_POOL_RECYCLED;
  if (record->touching) flags |= XK_POOL_TOUCHING;
  if (record->mediumFraction >= 0.5f) flags |= XK_POOL_SUBMERGED;
  xk_DynObject_Remove(lump, false);
  SetFlags(lump, flags);
  xk_DynPool_RecordBinding(lump, record, false);
  record->next = pool->freeList;
  pool->freeList = record;
  xk_DynPool_GiveBackJoints(record);
  --pool->bound;
  return 0;
}

int xk_DynPool_UnbindTree(Lump* lump) {
  xkDynObject* record = xk_DynObject_Of(lump);
  const xkDynPoolKind* kind = KindOf(lump);
  // Stops at a lump without a body, so bodies further down that branch are not reached from here.
  if (!record) return kind ? XK_UNBIND_KIND_WITHOUT_OBJECT : XK_BIND_NO_KIND;
  if (!kind) return XK_BIND_HAS_OBJECT;
  const xkForm* first = record->shape ? record->shape->forms : nullptr;
  if (first && first->kind == xkFormKind::CrushableCuboid) {
    const xkCrushableCuboidForm* crushable = xk_Form_As<xkCrushableCuboidForm>(first);
    // Looks only at the shape's first form: a crushable cuboid with any owner word set keeps its
    // record, and the children are then left bound too.
    if (std::any_of(std::begin(crushable->ownerWords), std::end(crushable->ownerWords), [](uint32_t w) { return w != 0; })) {
      return XK_UNBIND_NEVER;
    }
  }
  // Children go back before their parent, and their results are ignored.
  for (Lump* child = lump->firstChild; child; child = child->nextSibling) xk_DynPool_UnbindTree(child);
  xk_DynPool_Unbind(record, xk_DynPool_Get(kind->pool));
  return XK_UNBIND_DONE;
}

void xk_DynPool_UnbindKind(Lump* lump, int index) {
  // Does nothing if the lump has moved to another kind since the caller chose the index.
  if (xk_DynPool_KindIndex(lump) != index || !xk_DynPool_Kind(index)) return;
  xkDynPoolKind* kind = &g_kinds[index];
  if (xkDynObject* record = xk_DynObject_Of(lump)) {
    xk_DynObject_ClearVelocities(record);
    xk_DynPool_Unbind(record, xk_DynPool_Get(kind->pool));
  }
  xk_DynPool_ReleaseLump(lump);
}

// Lowers the counts that xk_DynPool_SetLumpKind raised and clears the index, so a second call
// changes no count. The flags survive; a bound record is not returned, so unbind first.
void xk_DynPool_ReleaseLump(Lump* lump) {
  if (xkDynPoolKind* kind = KindOf(lump)) {
    --kind->lumpCount;
    if (xkDynPool* pool = xk_DynPool_Get(kind->pool)) --pool->lumps;
  }
  lump->dynamicsWord &= 0xFFFF0000u;
}

void xk_DynPool_Service() {
  for (xkDynPool* pool : g_pools) {
    if (!pool) continue;
    // Each call visits a quarter of every pool, spreading the cost over four calls: with capacity
    // 10 and phase 1 it serves records 1, 5 and 9.
    for (int i = g_servicePhase; i < pool->capacity; i += kServicePhases) xk_DynPool_ServiceRecord(&pool->records[i], pool);
  }
  g_servicePhase = (g_servicePhase + 1) % kServicePhases;
}

}  // namespace XK
