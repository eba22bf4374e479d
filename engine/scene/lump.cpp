// Node construction and destruction, the per-type counters, linking, names, objects and the
// material override.

#include "engine/scene/lump.h"

#include "engine/foundation/core/reference_count.h"
#include "engine/maths/matrix.h"
#include "engine/scene/light.h"
#include "engine/scene/lump_object.h"

#include <cstring>

namespace XK {
namespace {

// Builds, links and destroys the nodes of the scene tree and keeps process-wide totals of them.
// The constructor counts a lump under its type, Lump_SetType moves that count, and the base
// destructor removes it, so writing the type byte directly would unbalance the totals. The attach
// functions and Lump_Unlink maintain the sibling list through back links, and the destructor
// relies on them to empty its child list. Objects and material overrides are held by counted
// references, which the setters exchange in an order that survives being given the value already
// held.
struct Counters {
  int live[XK_LUMP_TYPE_COUNT];
  int processed[XK_LUMP_TYPE_COUNT];
  int liveLumps;
  int64_t liveBytes;
};
Counters g_counters{};
LumpHooks g_hooks;

// Callers skip the -1, so a type such as 30 changes no counter and reads back as 0.
int CounterIndex(int type) { return type >= 0 && type < XK_LUMP_TYPE_COUNT ? type : -1; }

void CountType(int type, int delta) {
  if (int i = CounterIndex(type); i >= 0) {
    g_counters.live[i] += delta;
  }
}

char* CopyName(const char* text) {
  const size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

} // namespace

void xk_Lump_SetHooks(const LumpHooks& hooks) { g_hooks = hooks; }
const LumpHooks& xk_Lump_GetHooks() { return g_hooks; }

LumpSmall::LumpSmall(uint8_t lumpType, const char* lumpName) : type(lumpType) {
  ++g_counters.liveLumps;
  // Counts the size of a whole Lump although only the base is being built; the base destructor
  // subtracts the same constant. Names and payloads are not included.
  g_counters.liveBytes += sizeof(Lump);
  CountType(type, 1);
  flags = XK_LUMP_FLAG_ACTIVE;
  xk_M34_SetIdentity(&local);
  xk_M34_SetIdentity(&world);
  if (lumpName) {
    name = CopyName(lumpName);
  }
}

LumpSmall::~LumpSmall() {
  // Runs after the Lump destructor and uncounts the type the lump has now, which may differ from
  // the one it was built with.
  CountType(type, -1);
  --g_counters.liveLumps;
  g_counters.liveBytes -= sizeof(Lump);
}

Lump::Lump(uint8_t lumpType, const char* lumpName) : LumpSmall(lumpType, lumpName) {}

Lump::Lump(const Lump& source) : LumpSmall(XK_LUMP_TYPE_NULL, nullptr) { Lump_Clone(&source, this); }

Lump::~Lump() {
  // The hooks come first, while the lump still has its children, name, object and place in the
  // tree.
  if (g_hooks.removeDynamics) {
    g_hooks.removeDynamics(this);
  }
  if (g_hooks.releaseAnimations) {
    g_hooks.releaseAnimations(this);
  }
  if (flags & XK_LUMP_FLAG_HAS_COLLISION) {
    if (collisionData && g_hooks.freeCollision) {
      g_hooks.freeCollision(collisionData);
    }
    // Cleared at once so that the steps still to come, such as the stopEmitters hook, do not find
    // freed collision data.
    collisionData = nullptr;
    flags &= ~XK_LUMP_FLAG_HAS_COLLISION;
  }
  if (g_hooks.stopEmitters) {
    g_hooks.stopEmitters(this);
  }
  ReferenceCount::Release(materialOverride);
  materialOverride = nullptr;
  // The node part: children (each unlinks itself), the link, the name, the object, the light set.
  while (firstChild) {
    // The child's Lump_Unlink writes its next sibling into firstChild, which is what ends this
    // loop. Deletion recurses one level per tree level.
    delete firstChild;
  }
  Lump_Unlink(this);
  delete[] name;
  name = nullptr;
  if (LumpObject* held = object) {
    // The field is cleared before the callback, so during OnDetach the lump no longer shows the
    // object; the release comes last because it may destroy it.
    object = nullptr;
    held->OnDetach(this);
    held->Release();
  }
  delete lightSet;
  lightSet = nullptr;
}

Model* Lump::GetModel() const { return object ? object->GetModel() : nullptr; }
Model* Lump::GetObjectAsModel() const { return xk_LumpObject_AsModel(object); }

// ---- Counters

void Lump_ResetTypeCounters() { std::memset(g_counters.live, 0, sizeof g_counters.live); }
int Lump_GetTypeCount(int type) {
  int i = CounterIndex(type);
  return i >= 0 ? g_counters.live[i] : 0;
}
int Lump_GetLiveCount() { return g_counters.liveLumps; }
int64_t Lump_GetLiveBytes() { return g_counters.liveBytes; }
void Lump_CountProcessed(int type) {
  if (int i = CounterIndex(type); i >= 0) {
    ++g_counters.processed[i];
  }
}
int Lump_GetProcessedCount(int type) {
  int i = CounterIndex(type);
  return i >= 0 ? g_counters.processed[i] : 0;
}
void Lump_ClearProcessedCounters() { std::memset(g_counters.processed, 0, sizeof g_counters.processed); }

// ---- Linking

Lump* Lump_Unlink(Lump* lump) {
  // A lump without a parent has a null back link, which the code below would dereference.
  if (!lump || !lump->parent) {
    return lump;
  }
  // With children A, B, C, unlinking B points C's back link at A's nextSibling and stores C there.
  // For a first child the word is the parent's firstChild, so no special case is needed.
  if (lump->nextSibling) {
    lump->nextSibling->backLink = lump->backLink;
  }
  *lump->backLink = lump->nextSibling;
  lump->nextSibling = nullptr;
  lump->backLink = nullptr;
  lump->parent = nullptr;
  return lump;
}

// Only the same lump is refused; the parent must not lie inside the child's subtree, or the links
// would form a cycle.
int Lump_AttachToParent(Lump* child, Lump* parent) {
  if (!child || !parent || child == parent) {
    return 30;
  }
  // Must precede the read of firstChild: a child that is already first would otherwise become its
  // own next sibling.
  Lump_Unlink(child);
  if (parent->firstChild) {
    parent->firstChild->backLink = &child->nextSibling;
  }
  child->nextSibling = parent->firstChild;
  parent->firstChild = child;
  child->parent = parent;
  child->backLink = &parent->firstChild;
  return 0;
}

int Lump_AttachAsLastChild(Lump* child, Lump* parent) {
  if (!child || !parent || child == parent) {
    return 30;
  }
  Lump_Unlink(child);
  // Walks the link words rather than the lumps, so an empty list works the same way. The cost
  // grows with the number of children. Had the child not been unlinked first, a last child would
  // end up linked to itself.
  Lump** link = &parent->firstChild;
  while (*link) {
    link = &(*link)->nextSibling;
  }
  *link = child;
  child->backLink = link;
  child->parent = parent;
  return 0;
}

void Lump_SetObject(Lump* lump, LumpObject* newObject) {
  // Without the equality test, setting the same object again could release its last reference
  // before the new one is taken.
  if (!lump || lump->object == newObject) {
    return;
  }
  if (LumpObject* old = lump->object) {
    lump->object = nullptr;
    old->OnDetach(lump);
    old->Release();
  }
  lump->object = newObject;
  if (newObject) {
    newObject->AddRef();
    newObject->OnAttach(lump); // objects that point back at their lump store it here
  }
}

void Lump_SetName(Lump* lump, const char* text) {
  if (!lump) {
    return;
  }
  // Copied before the old name is freed, so text may point into the lump's own name.
  char* copy = text ? CopyName(text) : nullptr;
  delete[] lump->name;
  lump->name = copy;
}

// Changes only the byte and the counters; the object stays, and code that casts by type relies on
// the two matching.
void Lump_SetType(Lump* lump, uint8_t type) {
  if (!lump) {
    return;
  }
  CountType(lump->type, -1);
  CountType(type, 1);
  lump->type = type;
}

// ---- Material override

void Lump_SetMaterial(Lump* lump, ReferenceCount* material) {
  if (!lump) {
    return;
  }
  // The new reference is taken before the old one is released, so assigning the current material
  // again cannot destroy it.
  if (material) {
    material->AddRef();
  }
  ReferenceCount::Release(lump->materialOverride);
  lump->materialOverride = material;
  if (material) {
    lump->flags |= XK_LUMP_FLAG_HAS_OVERRIDE | XK_LUMP_FLAG_OVERRIDE_NOT_FALLBACK;
  } else {
    lump->flags &= ~(XK_LUMP_FLAG_HAS_OVERRIDE | XK_LUMP_FLAG_OVERRIDE_NOT_FALLBACK);
  }
}

void Lump_AssignMaterial(Lump* lump, ReferenceCount* material) { Lump_SetMaterial(lump, material); }

// Each lump in the subtree, the root included, takes its own reference.
void Lump_SetMaterialOnTree(Lump* root, ReferenceCount* material) {
  for (Lump* lump = root; lump; lump = Lump_NextInTree(lump, root)) {
    Lump_SetMaterial(lump, material);
  }
}

void Lump_SetFallbackMaterial(Lump* lump, ReferenceCount* material) {
  if (!lump) {
    return;
  }
  if (material) {
    material->AddRef();
  }
  ReferenceCount::Release(lump->materialOverride);
  // With this bit clear, Lump_RemapMaterials may replace the override.
  lump->flags &= ~XK_LUMP_FLAG_OVERRIDE_NOT_FALLBACK;
  lump->materialOverride = material;
}

void Lump_RemapMaterials(Lump* lump, const MaterialRemap& table) {
  if (!lump || (lump->flags & XK_LUMP_FLAG_OVERRIDE_NOT_FALLBACK)) {
    return;
  }
  for (int i = 0; i < table.count; ++i) {
    // The first match ends the search, so with A to B and B to C in the table, A becomes B, not C.
    // The lump will later release to[i] instead of from[i], so the owner of the table has to
    // balance the references.
    if (lump->materialOverride == table.from[i]) {
      lump->materialOverride = table.to[i];
      return;
    }
  }
}

// ---- Queries

bool Lump_IsModelOrLOD(const Lump* lump) {
  return lump && lump->object && (lump->type == XK_LUMP_TYPE_MODEL || lump->type == XK_LUMP_TYPE_LOD);
}

int Lump_GetLightKind(const Lump* lump) {
  if (!lump || lump->type != XK_LUMP_TYPE_LIGHT || !lump->object) {
    return -1;
  }
  // The cast is unchecked: it relies on type 17 lumps holding a Light. The old light types 6 to 10
  // give -1 even with an object.
  return static_cast<const Light*>(lump->object)->kind;
}

const char* Lump_GetTypeName(int type) {
  // A name's position is its type number, so the null entries for 21 and 22 must stay to keep 23
  // in place.
  static constexpr const char* kNames[XK_LUMP_TYPE_COUNT] = {
      "XK_LUMP_TYPE_NULL",         "XK_LUMP_TYPE_MODEL",           "XK_LUMP_TYPE_SPLINE",
      "XK_LUMP_TYPE_SKINNED_MODEL", "XK_LUMP_TYPE_POLYLINE",        "XK_LUMP_TYPE_LOD",
      "XK_LUMP_TYPE_DIRLIGHT",     "XK_LUMP_TYPE_POINTLIGHT",      "XK_LUMP_TYPE_SPOTLIGHT",
      "XK_LUMP_TYPE_FLARELIGHT",   "XK_LUMP_TYPE_AMBIENTLIGHT",    "XK_LUMP_TYPE_CAMERA",
      "XK_LUMP_TYPE_BOUNDS",       "XK_LUMP_TYPE_SOUND",           "XK_LUMP_TYPE_PARTICLE_EMITTER",
      "XK_LUMP_TYPE_STENCIL_SHADOW", "XK_LUMP_TYPE_CLIPPED_MODEL", "XK_LUMP_TYPE_LIGHT",
      "XK_LUMP_TYPE_PORTALS_ROOT", "XK_LUMP_TYPE_SKIDMARKS",       "XK_LUMP_TYPE_QUADBLOCKARRAY",
      nullptr,                     nullptr,                        "XK_LUMP_TYPE_PARTICLE_EMITTER2",
  };
  const int i = CounterIndex(type);
  return i >= 0 && kNames[i] ? kNames[i] : "XK_LUMP_TYPE_UNKNOWN";
}

const char* Lump_GetSourceName(const Lump* lump) {
  if (!lump) {
    return nullptr;
  }
  // A function registered for the type takes precedence over the rules below.
  if (auto fn = xk_LumpType_GetSourceNameFn(lump->type)) {
    return fn(lump);
  }
  switch (lump->type) {
  // These types have no source name of their own here, so their lump name is not passed off as
  // one; type 9, the flare light, is not in the list and returns its lump name.
  case 5: case 6: case 7: case 8: case 10: case 11: case 17: case 23:
    return nullptr;
  default:
    return lump->name;
  }
}

} // namespace XK
