#pragma once
// Object pools: ready-made dynamics records that lumps naming a pool kind are bound to when
// something comes near them and unbound from when nothing active is near any more. A lump's
// dynamics word holds its kind index (low 16 bits) and its pool flags (high 16 bits).
//
// Bounds: pools are numbered 1 to XK_DYN_POOL_COUNT, kinds 1 to XK_DYN_KIND_COUNT - 1 (index 0
// is no kind). Main thread.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

class Lump;
struct xkDynObject;
struct xkDynWorld;
struct xkShape;

inline constexpr int XK_DYN_POOL_COUNT = 50;
inline constexpr int XK_DYN_KIND_COUNT = 256;
// The pool service takes back a body that has fallen below this height (its lump is moved a
// further 1000 down).
inline constexpr float XK_DYN_KILL_HEIGHT = -1000.0f;
// A body frozen this recently (milliseconds) with mechanics flag 0x8000 is kept by the service.
inline constexpr int32_t XK_DYN_KEEP_FROZEN_MS = 1000;

// Physics flags the pool service reads: a record it passes by, and one it boxes by its lump's
// collision geometry alone.
inline constexpr uint32_t XK_PHYS_SERVICE_SKIPS = 0x8000000;
inline constexpr uint32_t XK_PHYS_GEOMETRY_BOX = 0x10000000;

// Pool flags (high half of the lump's dynamics word).
inline constexpr uint16_t XK_POOL_EVER_BOUND = 0x1;
inline constexpr uint16_t XK_POOL_BOUND = 0x2;
inline constexpr uint16_t XK_POOL_BROKEN = 0x8;
inline constexpr uint16_t XK_POOL_RECYCLED = 0x10;
inline constexpr uint16_t XK_POOL_TOUCHING = 0x20;
inline constexpr uint16_t XK_POOL_BIND_CHILDREN = 0x40;
inline constexpr uint16_t XK_POOL_SUBMERGED = 0x80;

// Results of the binding operations.
enum : int {
  XK_BIND_NO_KIND = 0,
  XK_BIND_HAS_OBJECT = 1,
  XK_BIND_BOUND = 3,
  XK_BIND_EXHAUSTED = 4,
  XK_BIND_FILTERED = 5,
  XK_UNBIND_KIND_WITHOUT_OBJECT = 6,
  XK_UNBIND_DONE = 7,
  XK_UNBIND_NEVER = 8,
};

struct xkDynPool {
  int capacity;
  int bound;
  int lumps;
  xkDynObject* records;   // capacity records
  xkDynObject* freeList;  // chained through their next links
};

using xkDynPriorityCallback = float (*)(Lump* lump, xkDynObject* requester);
using xkDynExhaustedCallback = void (*)(int pool, Lump* lump);
using xkDynBoundCallback = void (*)(Lump* lump, xkDynObject* requester);
using xkDynUnbindingCallback = void (*)(Lump* lump);
using xkDynMatrixCallback = const xkM34* (*)(Lump* lump);

struct xkDynPoolKind {
  Lump* templateLump;
  uint32_t options;
  int pool;
  xkDynWorld* world;
  uint32_t mechanicsFlags;
  uintptr_t faceCacheParameter;  // collision parameter 7 (the root lump); 0: none
  uint32_t mediumFlags;
  int mediumMode;
  xkShape* shape;
  float mass;
  xkV3 moments;
  uint32_t parameterWord;
  float scalarParameter;
  xkV3 centreOfMass;
  int lumpCount;
  xkDynPriorityCallback priority;
  xkDynExhaustedCallback exhausted;
  xkDynBoundCallback bound;
  xkDynUnbindingCallback unbinding;
  xkDynMatrixCallback matrix;
};

// What a lump is given to take a kind: the kind index, the pool flags it starts with, and how
// the kind's shape is made from the lump's model when the kind has none yet (a shape method of
// xk_CollModel_CreateShape), with the density and fill fraction the kind's mass comes from.
struct xkDynPoolKindLink {
  int kind;
  uint16_t poolFlags;
  int shapeMethod;
  float density;
  float fill;
};

// Kind option bits.
inline constexpr uint32_t XK_KIND_COPY_MOMENTS = 0x2;
inline constexpr uint32_t XK_KIND_COPY_CENTRE = 0x20;
inline constexpr uint32_t XK_KIND_COPY_WORLD_JOINT = 0x40;
inline constexpr uint32_t XK_KIND_COPY_WEAKNESS = 0x100;  // the world joint's weakness record
inline constexpr uint32_t XK_KIND_COPY_GROUPS = 0x200;

// Clears the pool and kind tables and registers the binding replay types. Returns 0.
int xk_DynPool_Initialise();
// Frees every pool's records and clears both tables.
void xk_DynPool_Shutdown();

// Sandbox operations (the system itself creates no pool or kind): a pool of `capacity` free
// records (0, 30 for a bad number or capacity or a pool already there, 14 out of memory); a
// kind by index (30 for a bad index or pool number, or a mass or moments it gives its records
// that no body can have, xk_DynObject_MassPropertiesPossible); a lump given a kind (30 for a bad index).
int xk_DynPool_Create(int number, int capacity);
int xk_DynPool_DefineKind(int index, const xkDynPoolKind& kind);
int xk_DynPool_SetLumpKind(Lump* lump, int index);
// Gives a lump without dynamics object the link's kind and pool flags. A kind without shape
// first gets one made from the lump's model, which the pools own from then on, and the shell
// mass of that shape. 0; 30 for an undefined kind, a lump that has an object, or a shape that
// cannot be made (no model, unknown method); nothing changes then.
int xk_DynPool_AssignKind(Lump* lump, const xkDynPoolKindLink& link);
xkDynPool* xk_DynPool_Get(int number);
// The memory block a record's child blocks (joints) hang from: the record array of the pool
// that holds it, else the record itself.
void* xk_DynPool_RecordBlock(xkDynObject* record);
xkDynPoolKind* xk_DynPool_Kind(int index);

int xk_DynPool_BindTree(Lump* lump, xkDynObject* requester);
int xk_DynPool_Bind(Lump* lump, xkDynPoolKind* kind, xkDynObject* requester);
int xk_DynPool_UnbindTree(Lump* lump);
// 226 when the record has no lump; otherwise unbinds it and returns 0.
int xk_DynPool_Unbind(xkDynObject* record, xkDynPool* pool);
void xk_DynPool_UnbindKind(Lump* lump, int index);
void xk_DynPool_ReleaseLump(Lump* lump);
// The pool service of a mechanics frame end: every fourth record from the phase on.
void xk_DynPool_Service();

// Frozen, and no body of its island ring holds bounce records still to be settled.
bool xk_DynPool_FrozenAndSettled(const xkDynObject& object);
// The shape a kind gives its records (null for no kind or none); the box of the shape of the
// lump's kind's template body (null without kind, template body or shape).
xkShape* xk_DynPool_KindShape(int index);
const xkBox* xk_DynPool_TemplateBounds(const Lump* lump);

int xk_DynPool_KindIndex(const Lump* lump);
uint16_t xk_DynPool_Flags(const Lump* lump);
bool xk_DynPool_IsBroken(const Lump* lump);
void xk_DynPool_SetBroken(Lump* lump);

}  // namespace XK
