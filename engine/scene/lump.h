#pragma once
// The lump tree: the scene's nodes (XK::Lump), their flags and type numbers, and every operation
// on the tree itself (linking, searches, walks, world matrices, clone, per-type counters).
//
// A lump has a local matrix relative to its parent, a cached world matrix, a flag word, a type
// byte, an optional name and an optional payload (XK::LumpObject, engine/scene/lump_object.h) of
// which it holds one reference. A lump owns its children: deleting it deletes its subtree.
// Children form a singly linked list through the next-sibling word; each lump's back link points
// at the word that points at it, so a lump unlinks without a search.
//
// Rules for callers:
// - Lumps are made with new and destroyed with delete (the destructor unlinks the lump).
// - The tree has no lock. It is built and changed on the main thread or on a loading thread while
//   no frame renders it; the renderer's capture pass writes only the per-frame fields (world
//   matrix and stamp, XK_LUMP_FLAG_MOVED, the clip flags, the shadow flags, the light set, the
//   captured frame).
// - The per-type counters and the world-matrix list filter are process-wide and not re-entrant.

#include "engine/maths/types.h"

#include <cstdint>
#include <vector>

namespace XK {

class LumpObject;
class Model;
class ReferenceCount;
class World;
struct LightSet;
struct MemReader;

// ---- Flag bits

inline constexpr uint32_t XK_LUMP_FLAG_ACTIVE = 0x00000001;
inline constexpr uint32_t XK_LUMP_FLAG_MIRRORED = 0x00000002;
inline constexpr uint32_t XK_LUMP_FLAG_4 = 0x00000004;
inline constexpr uint32_t XK_LUMP_FLAG_BILLBOARD = 0x00000010;
inline constexpr uint32_t XK_LUMP_FLAG_SCALED = 0x00000020;
inline constexpr uint32_t XK_LUMP_FLAG_DRAWING_2D = 0x00000040;
inline constexpr uint32_t XK_LUMP_FLAG_SHADOW_CASTER = 0x00000080;
inline constexpr uint32_t XK_LUMP_FLAG_SHADOW_RECEIVER = 0x00000100;
inline constexpr uint32_t XK_LUMP_FLAG_HAS_OVERRIDE = 0x00000200;
inline constexpr uint32_t XK_LUMP_FLAG_OVERRIDE_NOT_FALLBACK = 0x00000400;
inline constexpr uint32_t XK_LUMP_FLAG_NO_BOUNDS = 0x00000800;
inline constexpr uint32_t XK_LUMP_FLAG_SORT_WITH_PARENT = 0x00001000;
inline constexpr uint32_t XK_LUMP_FLAG_INSIDE = 0x00004000;
inline constexpr uint32_t XK_LUMP_FLAG_CROSSING = 0x00008000;
inline constexpr uint32_t XK_LUMP_FLAG_ALT_MATERIAL = 0x00010000;
inline constexpr uint32_t XK_LUMP_FLAG_MOVED = 0x00020000;
inline constexpr uint32_t XK_LUMP_FLAG_NO_PICK = 0x00040000;
inline constexpr uint32_t XK_LUMP_FLAG_ABSOLUTE_ROTATION = 0x00080000;
inline constexpr uint32_t XK_LUMP_FLAG_IN_PORTAL_ROOM = 0x00200000;
inline constexpr uint32_t XK_LUMP_FLAG_HAS_COLLISION = 0x00400000;
inline constexpr uint32_t XK_LUMP_FLAG_USER1 = 0x00800000;
inline constexpr uint32_t XK_LUMP_FLAG_USER2 = 0x01000000;
inline constexpr uint32_t XK_LUMP_FLAG_USER3 = 0x02000000;
inline constexpr uint32_t XK_LUMP_FLAG_USER4 = 0x04000000;
inline constexpr uint32_t XK_LUMP_FLAG_USER5 = 0x08000000;
inline constexpr uint32_t XK_LUMP_FLAG_NOT_CAPTURED = 0x10000000;
inline constexpr uint32_t XK_LUMP_FLAG_SKIP_CHILDREN = 0x20000000;
inline constexpr uint32_t XK_LUMP_FLAG_WORLD_SPACE = 0x40000000;
inline constexpr uint32_t XK_LUMP_FLAG_FORCE_MATERIAL = 0x80000000;

// ---- Type numbers (the type byte)

enum LumpType : uint8_t {
  XK_LUMP_TYPE_NULL = 0,
  XK_LUMP_TYPE_MODEL = 1,
  XK_LUMP_TYPE_SPLINE = 2,
  XK_LUMP_TYPE_SKINNED_MODEL = 3,
  XK_LUMP_TYPE_POLYLINE = 4,
  XK_LUMP_TYPE_LOD = 5,
  XK_LUMP_TYPE_DIRLIGHT = 6,
  XK_LUMP_TYPE_POINTLIGHT = 7,
  XK_LUMP_TYPE_SPOTLIGHT = 8,
  XK_LUMP_TYPE_FLARELIGHT = 9,
  XK_LUMP_TYPE_AMBIENTLIGHT = 10,
  XK_LUMP_TYPE_CAMERA = 11,
  XK_LUMP_TYPE_BOUNDS = 12,
  XK_LUMP_TYPE_SOUND = 13,
  XK_LUMP_TYPE_PARTICLE_EMITTER = 14,
  XK_LUMP_TYPE_STENCIL_SHADOW = 15,
  XK_LUMP_TYPE_CLIPPED_MODEL = 16,
  XK_LUMP_TYPE_LIGHT = 17,
  XK_LUMP_TYPE_PORTALS_ROOT = 18,
  XK_LUMP_TYPE_SKIDMARKS = 19,
  XK_LUMP_TYPE_QUADBLOCKARRAY = 20,
  XK_LUMP_TYPE_PROC_PARTICLE_EMITTER = 21,  // unnamed: Lump_GetTypeName gives "XK_LUMP_TYPE_UNKNOWN"
  XK_LUMP_TYPE_PARTICLE_EMITTER2 = 23,
};
inline constexpr int XK_LUMP_TYPE_COUNT = 24;

// ---- The node

// The dynamics layer's reference to a node (or material): two words it owns.
struct DynElementRef {
  void* element = nullptr;
  void* data = nullptr;
};
// Marker bases of the node record: allocation is zero-filled by the engine allocator (every
// object from new is), and the two list markers carry nothing.
struct ClearMemory {};
struct LumpParentList {};
struct LumpChildrenList {};

class Lump;
// Per-lump hook of the capture pass: (capture user value, lump) -> bit 0 handled (the object's
// capture is skipped), bit 1 do not descend.
using LumpCaptureCallback = uint32_t (*)(void* user, Lump* lump);

// The node's fields and the part of destruction every node needs.
// Only XK::Lump is ever made; the node's links, name and object are released by its destructor,
// while the node is still a whole Lump.
class LumpSmall : public DynElementRef, public ClearMemory, public LumpParentList, public LumpChildrenList {
public:
  LumpSmall(const LumpSmall&) = delete;
  LumpSmall& operator=(const LumpSmall&) = delete;
  // Uncounts the lump.
  virtual ~LumpSmall();

protected:
  // Counts the lump, sets XK_LUMP_FLAG_ACTIVE, stores the type and a copy of the name (or none),
  // identity local matrix, sort bias 0, world stamp 0.
  LumpSmall(uint8_t type, const char* name);

public:
  xkM34 local;
  xkM34 world;
  uint32_t flags = 0;
  uint32_t updateOptions = 0;   // bit 0: refresh the world matrix only when the world's lights changed
  uint32_t worldStamp = 0;
  uint8_t reserved = 0;
  uint8_t type = 0;
  uint16_t debugBits = 0;       // which debug drawings a model makes for this lump
  LumpObject* object = nullptr; // one counted reference
  char* name = nullptr;         // own copy, or null
  uint32_t capturedFrame = 0;
  float sortBias = 0.0f;
  Lump* listLink = nullptr;     // next lump of a flat list built by a gather pass
  Lump* firstChild = nullptr;
  Lump* parent = nullptr;
  Lump* nextSibling = nullptr;
  Lump** backLink = nullptr;    // the word that points at this lump
  LightSet* lightSet = nullptr; // made on demand, freed with the lump
  LumpCaptureCallback captureCallback = nullptr;
  ReferenceCount* materialOverride = nullptr; // an XK::Material or XK::FloatColour; one reference
  void* dynObject = nullptr;    // the dynamics layer's rigid body bound to the lump
  uint32_t pickGroup = 0;
  uint32_t clearedOnClone = 0;
  uint32_t sceneValue = 0;      // the word after a scene record's flag codes
  uint32_t dynamicsWord = 0;    // the pool kind index (low 16 bits) and the pool flags (high 16 bits)
  uint32_t collisionBits = 0;   // tested with the collision lump mask and value
  void* collisionData = nullptr; // present when XK_LUMP_FLAG_HAS_COLLISION is set
};

class Lump : public LumpSmall {
public:
  explicit Lump(uint8_t type = XK_LUMP_TYPE_NULL, const char* name = nullptr);
  // Constructs as type 0 without a name, then clones the source (Lump_Clone).
  Lump(const Lump& source);
  // Releases the lump's dynamics, animation instances and collision data (physics hooks), stops
  // its emitters, releases the material override; deletes the children, unlinks the lump, frees
  // the name, detaches and releases the object and frees the light set; then the LumpSmall part
  // uncounts it.
  ~Lump() override;

  uint8_t GetType() const { return type; }
  LumpObject* GetObject() const { return object; }
  Lump* GetFirstChild() const { return firstChild; }
  // The model standing for the object (its GetModel), null without object.
  Model* GetModel() const;
  // The object as a model (run-time cast), null for other objects.
  Model* GetObjectAsModel() const;
  void SetFlags(uint32_t bits) { flags |= bits; }
  void ClearFlags(uint32_t bits) { flags &= ~bits; }
  void Show() { flags |= XK_LUMP_FLAG_ACTIVE; }
  void Hide() { flags &= ~XK_LUMP_FLAG_ACTIVE; }
};

// Services of the layers above the scene that a lump's life calls. The dynamics layer installs
// them; a null member is skipped (reading collision geometry without a reader fails the load).
struct LumpHooks {
  void (*removeDynamics)(Lump* lump) = nullptr;        // every dynamics object bound to the lump
  void (*releaseAnimations)(Lump* lump) = nullptr;     // animation instances made on or posing it
  void (*freeCollision)(void* collision) = nullptr;    // a lump's collision geometry
  // Reads collision geometry from the cursor (advancing it); null when none was built. Sets the
  // cursor's overrun flag on truncated data.
  void* (*readCollision)(MemReader* cursor, int format, Lump* lump) = nullptr;
  void (*stopEmitters)(Lump* lump) = nullptr;          // emitters along the first-child chain
  // Called for every lump whose local/world space changes (action replay); flag 1 to world.
  void (*recordSpaceChange)(Lump* lump, uint8_t toWorld) = nullptr;
};
void xk_Lump_SetHooks(const LumpHooks& hooks);
const LumpHooks& xk_Lump_GetHooks();

// ---- Tree editing (0, or 30 when either lump is null or both are the same lump)

// Unlinks the child, then makes it the parent's FIRST child.
int Lump_AttachToParent(Lump* child, Lump* parent);
// Unlinks the child, then makes it the parent's LAST child (file order).
int Lump_AttachAsLastChild(Lump* child, Lump* parent);
// Removes the lump, with its subtree, from its parent; returns the lump.
Lump* Lump_Unlink(Lump* lump);
// Detaches the old object (OnDetach, release) and attaches the new one (OnAttach, one reference).
void Lump_SetObject(Lump* lump, LumpObject* object);
// Replaces the name by a copy of text, or none for null.
void Lump_SetName(Lump* lump, const char* text);
// Moves the lump between the per-type counters and stores the type.
void Lump_SetType(Lump* lump, uint8_t type);

// ---- Searches and walks (pre-order: a node, then its children in sibling order)

// First lump of the subtree (root first) whose name equals name without regard to case.
Lump* Lump_FindByName(Lump* root, const char* name);
// Follows a path read from the cursor: a depth n, then n child indices (variable-length numbers).
// Null when a child is missing or the cursor runs out.
Lump* Lump_FindByIndexPath(Lump* root, MemReader* cursor);
Lump* Lump_GetChild(Lump* lump, int index);
int Lump_CountChildren(const Lump* lump);
// Pre-order successor within root's subtree; null at the end.
Lump* Lump_NextInTree(Lump* lump, Lump* root);
// The same without entering the lump's own children.
Lump* Lump_NextSkippingChildren(Lump* lump, Lump* root);
using LumpCallback = int (*)(Lump* lump, void* user);
// Pre-order; a non-zero callback result stops the walk and is returned.
int Lump_ForEach(Lump* root, LumpCallback callback, void* user);
// Pre-order; a result with bit 1 skips that lump's children and is returned from its level.
int Lump_VisitTree(Lump* root, LumpCallback callback, void* user);
using LumpMatrixCallback = int (*)(Lump* lump, const xkM34& matrix, void* user);
// Pre-order with each lump's matrix accumulated from `matrix` at the root.
int Lump_ForEachWithMatrix(Lump* root, LumpMatrixCallback callback, const xkM34& matrix, void* user);
void Lump_SetFlagsOnTree(Lump* root, uint32_t bits);
void Lump_ClearFlagsOnTree(Lump* root, uint32_t bits);

// ---- Material override (reference counted; XK::Material or XK::FloatColour)

// Releases the old override, takes a reference to the new one and sets HAS_OVERRIDE and
// OVERRIDE_NOT_FALLBACK; null clears both bits.
void Lump_SetMaterial(Lump* lump, ReferenceCount* material);
void Lump_AssignMaterial(Lump* lump, ReferenceCount* material);
void Lump_SetMaterialOnTree(Lump* root, ReferenceCount* material);
// Releases the old override, clears OVERRIDE_NOT_FALLBACK (HAS_OVERRIDE keeps its state), stores
// the new one with a reference.
void Lump_SetFallbackMaterial(Lump* lump, ReferenceCount* material);
struct MaterialRemap {
  int count;
  ReferenceCount* const* from;
  ReferenceCount* const* to;
};
// Where the override equals from[i] and OVERRIDE_NOT_FALLBACK is clear it becomes to[i] (no
// reference counting).
void Lump_RemapMaterials(Lump* lump, const MaterialRemap& table);

// ---- Matrices

// Refreshes the lump's world matrix from its parent's (which must be current), once per stamp.
void Lump_UpdateWorldMatrix(World* world, Lump* lump, uint32_t stamp);
struct LumpMatrixJob {
  uint32_t stamp;
  Lump* lump;
  World* world;
};
// The same for the lump and its ancestors below the world's root, outermost first.
void Lump_UpdateWorldMatrixPath(const LumpMatrixJob& job);
// The matrix from `from`'s space to `to`'s space (null: world space). A singular chain gives the
// uninverted side (the program never stops on scene data).
void Lump_GetRelativeMatrix(xkM34* out, const Lump* from, const Lump* to);
void Lump_ConvertToWorldSpace(Lump* lump);
void Lump_ConvertToLocalSpace(Lump* lump);
using LumpFilter = bool (*)(const Lump* lump);
// Filter and counter of Lump_BuildWorldMatrixList (null filter: every lump).
void Lump_SetListFilter(LumpFilter filter);
int Lump_GetListCount();
// Pushes every accepted lump of the subtree on the list (through listLink) with its matrix
// accumulated from identity copied into its world matrix. Returns 0.
int Lump_BuildWorldMatrixList(Lump* root, Lump** listHead);
// The model (and level-of-detail) lumps of a subtree as a list; count out.
Lump* Lump_BuildModelList(Lump* root, int* count);
// mirrored = parent mirrored XOR det(local) < 0; returns the new value.
bool Lump_UpdateMirrored(Lump* lump);

// ---- Visibility and capture support

// Asks the object's TestVisibility and turns the clip bits into XK_LUMP_FLAG_INSIDE (bit 1) and
// XK_LUMP_FLAG_CROSSING (bit 0); 0 without object.
struct Frustum;
uint32_t Lump_TestVisibility(Lump* lump, uint32_t* result, const Frustum* frustum);
uint32_t Lump_TestSweptVisibility(Lump* lump, uint32_t* result, const xkV3& movement, const Frustum* frustum);
// For a moved model or skinned-model lump: its shadow flags (models hook) and its light set from
// the world.
void Lump_UpdateMovedModel(World* world, Lump* lump);
// Installed by the models layer: sets or clears a model lump's shadow caster/receiver flags.
void xk_Lump_SetModelShadowFlagsHook(void (*hook)(Lump* lump));
// Installed by the models layer: builds a model lump's light set from the world's light lumps,
// keeping the lights that reach it. Without it every active light is kept.
void xk_Lump_SetModelLightSetHook(void (*hook)(const std::vector<Lump*>& lightLumps, Lump* lump));

// ---- Creation and clone

// A lump named "camera" of type 11 with a new camera; identity matrix for null.
Lump* Lump_CreateCamera(const xkM34* matrix, float fieldOfView);
// A lump named "DirLight" of type 17 with a new white directional light of the given range.
Lump* Lump_CreateDirectionalLight(const xkM34* matrix, float range);
// Copies object, matrices, override, type, flags, name and the copied words, then the children.
void Lump_Clone(const Lump* source, Lump* target);

// ---- Queries and counters

bool Lump_IsModelOrLOD(const Lump* lump);
// The light kind of a type-17 lump, else -1.
int Lump_GetLightKind(const Lump* lump);
// "XK_LUMP_TYPE_NULL" ... ; "XK_LUMP_TYPE_UNKNOWN" for 21, 22 and above 23.
const char* Lump_GetTypeName(int type);
// Counts (and prints) type-0 lumps with at most one child.
int Lump_CountSuperfluousNullLumps(Lump* root);
// The name under which the lump's content was stored (see lump_object.h for the object kinds'
// source names).
const char* Lump_GetSourceName(const Lump* lump);

// Zeroes the live-lump counters of every type (engine start-up).
void Lump_ResetTypeCounters();
int Lump_GetTypeCount(int type);
int Lump_GetLiveCount();
int64_t Lump_GetLiveBytes();
// Processed counters: the gather traversal counts each active, captured lump it visits.
void Lump_CountProcessed(int type);
int Lump_GetProcessedCount(int type);
void Lump_ClearProcessedCounters();

} // namespace XK
