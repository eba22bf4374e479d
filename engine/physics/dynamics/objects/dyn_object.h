#pragma once
// Dynamics objects and worlds: the rigid body a scene lump carries, the worlds that hold them,
// and the operations that attach a body to a lump, put it into a world or under a parent and
// take it out again.
//
// Records come zero-filled from the engine allocator. A world's top-level lumps are chained
// through their objects' next-object links; the simulated (active) hierarchy is chained through
// the xkDynObject links next / firstChild / parent. Main thread only.

#include <cstdint>

#include "engine/maths/collision/form.h"
#include "engine/maths/types.h"

namespace XK {

class Lump;
struct xkDynWorld;
struct xkDynAction;
struct xkDynActionData;
struct xkJointBlock;
struct xkPairBlock;
struct xkConstraintRow;
struct xkDynFaceCache;
struct xkDynJoint;
struct xkBounceRecord;
struct xkDynObject;

// Result codes of the dynamics operations (no text in the engine's error table).
enum : int {
  DYN_ERR_NO_ELEMENT = 212,     // the lump carries no dynamics object
  DYN_ERR_UNDER_PARENT = 213,   // the record is still under a parent
  DYN_ERR_IN_WORLD = 214,       // the object is already in a world
  DYN_ERR_NOT_IN_WORLD = 215,   // the object is in no world
  DYN_ERR_STILL_IN_WORLD = 218, // the record is still in a world
  DYN_ERR_NO_FORM = 219,        // simulation asked for a shape without a form
  DYN_ERR_NO_LUMP = 226,        // a pool record without a lump
};

// Mechanics flags.
inline constexpr uint32_t XK_MECH_POSITION = 0x1;
inline constexpr uint32_t XK_MECH_ORIENTATION = 0x2;
inline constexpr uint32_t XK_MECH_SUBSTEP = 0x4;
inline constexpr uint32_t XK_MECH_SIMULATED = 0x800;
inline constexpr uint32_t XK_MECH_SUMMARISE = 0x1000;
inline constexpr uint32_t XK_MECH_NOTIFY = 0x4000;
inline constexpr uint32_t XK_MECH_NET_HISTORY = 0x8000;
inline constexpr uint32_t XK_MECH_DRIVEN = 0x10000;
inline constexpr uint32_t XK_MECH_NET_STAMP = 0x20000;
inline constexpr uint32_t XK_MECH_RECORDING = 0x40000;
inline constexpr uint32_t XK_MECH_INTEGRATED = XK_MECH_POSITION | XK_MECH_ORIENTATION | XK_MECH_SUBSTEP | XK_MECH_DRIVEN;

// Physics flags (the collision and simulation options of the step).
inline constexpr uint32_t XK_PHYS_LEVEL = 0x1;
inline constexpr uint32_t XK_PHYS_SHARE_PARENT_CACHE = 0x2;
inline constexpr uint32_t XK_PHYS_NO_COLLISION = 0x4;
inline constexpr uint32_t XK_PHYS_NO_OBJECT_SEARCH = 0x8;
inline constexpr uint32_t XK_PHYS_NO_SAME_FLAG_COLLISION = 0x10;
inline constexpr uint32_t XK_PHYS_START_FROZEN = 0x40;
inline constexpr uint32_t XK_PHYS_PARAM0 = 0x80;
inline constexpr uint32_t XK_PHYS_UNRESOLVED = 0x200;
inline constexpr uint32_t XK_PHYS_UNRESOLVED_NOW = 0x400;
inline constexpr uint32_t XK_PHYS_ATTACHED = 0x800;
inline constexpr uint32_t XK_PHYS_PASS_TO_ATTACHED = 0x1000;
inline constexpr uint32_t XK_PHYS_ROTATION_LOCKED = 0x2000;
inline constexpr uint32_t XK_PHYS_TRANSLATION_LOCKED = 0x4000;
inline constexpr uint32_t XK_PHYS_EXTERNAL_NO_WORLD = 0x10000;
inline constexpr uint32_t XK_PHYS_SECOND_BOX = 0x20000;
inline constexpr uint32_t XK_PHYS_IMMOVABLE = 0x40000;
inline constexpr uint32_t XK_PHYS_SKIP_WORLD = 0x80000;
inline constexpr uint32_t XK_PHYS_FREEZE_NOW = 0x100000;
inline constexpr uint32_t XK_PHYS_NEVER_REST = 0x200000;
inline constexpr uint32_t XK_PHYS_NO_CORNER_TEST = 0x2000000;
inline constexpr uint32_t XK_PHYS_REFINE_JOINTS = 0x400000;
inline constexpr uint32_t XK_PHYS_HIGH_SPIN = 0x4000000;
inline constexpr uint32_t XK_PHYS_NOT_ROTATING = 0x20000000;
inline constexpr uint32_t XK_PHYS_SPIN_CAPPED = 0x80000000;  // spin capped by inertia, not by rows
// Physics flags 2.
inline constexpr uint32_t XK_PHYS2_WORLD_JOINT_INTEGRATES = 0x1;  // the world joint only integrates

// Called after the step moved the body again; non-zero asks for more work.
using xkDynPostMoveCallback = int (*)(xkDynObject* body);
using xkDynPairCallback = int (*)(Lump* lump, Lump* other);
using xkDynImpactCallback = int (*)(Lump* lump, float shock, float total);
using xkDynExtraContactsCallback = int (*)(Lump* lump, void* rows);
// Called by the friction pass: the other body's lump (null against the world), the touched face
// (against the world), the friction impulse, the sliding speed, the normal impulse, the
// direction of the impulse in the body's frame, the contact point and the other body's (each
// from its body's origin, in its frame; zero against the world).
using xkDynFrictionCallback = void (*)(Lump* lump, Lump* other, const void* face, float impulse, float speed,
                                       float normalImpulse, const xkV3& direction, const xkV3& point,
                                       const xkV3& otherPoint);

// The fields only the physics step uses; valid during a step unless stated.
struct xkDynStepFields {
  float inertiaScale;
  xkV3 bodyLinearVelocity;  // the linear velocity in body axes
  xkV3 movedSpin;           // the spin the body was last moved with, kept while a pass resets it
  xkV3 worldCentreOfMass;
  // The push (solver/phys_push.h): moves the body over the tick without entering its velocities.
  xkV3 pushLinear;          // world axes
  xkV3 pushSpin;            // body axes
  xkM34 workingMatrix;      // the pose at the end of the tick
  xkBox sweptBox;           // over the committed and working poses, grown by 0.015
  xkBox hierarchyBox;       // the swept box joined with the descendants' hierarchy boxes
  xkBox secondBox;          // a root's: the swept boxes of its bodies with XK_PHYS_SECOND_BOX
  int islandNumber;
  int16_t touchedStamp, searchedStamp;
  uint8_t contactBits, settleContactBits, settleCounter, restState;
  uint8_t frozenAtStart;
  uint8_t stuckAgainstWorld;  // a world contact was still unresolved when the passes ran out
  float lastLinearSpeedSq, lastAngularSpeedSq;
  int bounceRecords;
  // Articulation: the root of a jointed hierarchy holds its block and the block's rows for the
  // step; every body of the hierarchy records the body its parent joint's rows pair it with.
  xkJointBlock* block;
  xkConstraintRow* blockRows;
  uint8_t blockRowCount;   // the low byte of the block's row count
  uint8_t resolveMark;     // the hierarchy's joint rows are to be solved again
  uint8_t pairBlockMark;   // the body wants (or holds) a hinge pair block
  xkPairBlock* pairBlock;  // the body's half of the pair block it holds, or null
  xkDynObject* articulationOwner;
  xkDynObject* touchingBody;  // the body found overlapping it this tick, or null
};

struct xkDynObject {
  Lump* lump;
  float mass;
  float scalarParameter;
  xkShape* shape;
  xkV3 linearVelocity;
  xkV3 angularVelocity;          // body axes
  xkV3 previousAngularVelocity;
  xkV3 centreOfMass;
  xkV3 moments;
  float mediumFraction;
  void* triggerZones;
  xkM34 dynamicsMatrix;
  xkM34* lumpMatrix;
  Lump* nextObject;
  Lump* firstChildLump;
  Lump* parentLump;
  Lump** previousLink;
  xkDynWorld* world;
  uint32_t mechanicsFlags;
  uint32_t changedAttributes;
  int32_t substance;
  xkDynActionData* pendingActions;  // oldest first: applied in the order posted
  xkDynAction* actions;             // newest first
  void* regionMemberships;
  void* currentMedium;
  int mediumMode;
  uint32_t mediumFlags;
  void* springs;
  void* defaultMedium;
  xkV3 linearVelocityChange, angularVelocityChange;
  xkV3 lastGravity;
  xkDynAction* gravityAction;
  xkDynAction* linearDragAction;
  xkDynAction* angularDragAction;
  uint32_t parameterOverrides;
  int networkStamp;
  int networkStateSize;
  void* networkState;
  uint8_t atRest;
  uint8_t touching;
  int restTime;
  uint8_t beingWoken;
  int externalMode;
  xkDynFaceCache* faceCache;
  // With XK_PHYS_LEVEL: the height above the hierarchy's lowest point under which the cached
  // faces count as below the body; 0 none.
  float levelHeight;
  float boundingBox[6];
  float proximityRadius;  // 0: none; bodies closer than the sum of their radii are kept apart
  xkV3 worldAnchor;
  xkDynJoint* parentJoint;
  xkDynJoint* worldJoint;
  Lump* secondPartner;
  xkDynJoint* secondJoint;
  xkDynPostMoveCallback postMoveCallback;
  xkDynPairCallback pairCallback;
  xkDynImpactCallback impactCallback;
  xkDynExtraContactsCallback extraContactsCallback;
  xkDynFrictionCallback frictionCallback;
  uint32_t physicsFlags;
  uint32_t physicsFlags2;
  uint32_t jointOwnership;
  uint32_t collisionGroup;
  uint32_t collisionMaskComplement;
  xkV3 stepStartLinearVelocity, stepStartAngularVelocity;
  xkM34 relativeMatrix;
  xkV3 inverseMoments;
  float inverseMass;
  xkDynObject* islandRing;
  xkDynObject* next;
  xkDynObject* firstChild;
  xkDynObject* parent;
  xkDynObject** previous;
  xkBounceRecord* bounces;  // XK_BOUNCE_RECORDS, a child block made on the first bounce
  // A jointed hierarchy's root: the mechanical energy its joints may not raise it, with the
  // hierarchies joined to it, above (step/phys_energy_guard.h), valid while energyCeilingSet
  // and the joined group still has energyGroupRoots roots.
  float energyCeiling;
  uint8_t energyCeilingSet;
  uint16_t energyGroupRoots;
  xkDynStepFields step;
};

// Number of collision parameters a world keeps defaults for.
inline constexpr int XK_DYN_PARAMETER_COUNT = 17;

// At most this many boundless roots a world are kept out of the swept extents; any more count in
// them (every search then walks the whole world list, as it must).
inline constexpr int XK_BOUNDLESS_ROOTS = 4;

struct xkDynWorld {
  Lump* firstObject;
  xkDynObject* firstActive;
  uint32_t defaultMechanicsFlags;
  int enabled;
  uintptr_t defaultParameters[XK_DYN_PARAMETER_COUNT];
  xkDynWorld* next;
  xkDynWorld** previousLink;
  // The world's list of its objects' face caches. A cache record has no link of its own and
  // nothing adds one, so the list stays empty and removing an object has nothing to take out.
  xkDynFaceCache* faceCaches;
  // Step scratch: roots whose boxes span all of X (a ground standing for the world), kept out
  // of the swept extents; the searches along X meet them apart from their walks.
  xkDynObject* boundless[XK_BOUNDLESS_ROOTS];
  int boundlessCount;
};

// The lump's object, or null.
xkDynObject* xk_DynObject_Of(const Lump* lump);

// True when a rigid body can have the mass and principal moments: all finite and above 0, and
// no moment larger than the other two together (beyond rounding). Moments that break this let
// one rotation step change the spin many times over, and the simulation ends in infinities.
bool xk_DynObject_MassPropertiesPossible(float mass, const xkV3& moments);

// Gives the lump `record`, or a new zero-filled record with `shape`, as its object; the lump's
// local matrix becomes the lump matrix and is copied into the dynamics matrix. Returns the lump,
// or null when no record can be had.
Lump* xk_DynObject_AttachToLump(Lump* lump, xkDynObject* record, xkShape* shape);
// Puts the lump's object at the head of the world's list (codes 212, 214, 219; 0 success), its
// mechanics flags `flags` with the world's defaults. A position or an offset, when given, places
// it at position less offset; with an offset alone the object moves back by it from where it is,
// rather than to the offset's opposite about the origin.
int xk_DynObject_AddToWorld(xkDynWorld* world, Lump* lump, const xkV3* position, const xkV3* offset, uint32_t flags);
// Links the child under the parent (212 when either has no object). A child without parent joint
// is given one, and an own parent joint is anchored where the child is now (a borrowed one
// keeps its owner's anchors).
int xk_DynObject_AttachChild(Lump* parent, Lump* child);
// Unlinks the lump from its parent and lets go of its parent joint (an own one is freed, a
// borrowed one only dropped); a lump still in a world goes back to it at top level.
int xk_DynObject_DetachFromParent(Lump* lump);
int xk_DynObject_RemoveFromWorld(Lump* lump);
// Removes the lump's first children, next objects and finally the lump from their world.
void xk_DynObject_RemoveTree(Lump* lump);
// Detaches and removes the lump's object; with `free` the record is freed too.
int xk_DynObject_Remove(Lump* lump, bool free);
// Sets the mechanics flags (linking into and out of the active hierarchy); returns flags.
uint32_t xk_DynObject_SetMechanicsFlags(Lump* lump, uint32_t flags);

// Worlds: the global list, newest first.
xkDynWorld* xk_DynWorld_Create();
void xk_DynWorld_Free(xkDynWorld* world);
xkDynWorld* xk_DynWorld_First();

// True when pred holds for a body of the island ring that starts at ring; stops at the first.
// A body outside any ring is its own island.
template <class Body, class Pred>
bool xk_DynObject_AnyInIsland(Body* ring, Pred pred) {
  Body* member = ring;
  do {
    if (pred(member)) return true;
    member = member->islandRing;
  } while (member && member != ring);
  return false;
}

// Calls visit on each body of the island ring that starts at ring.
template <class Body, class Visit>
void xk_DynObject_EachInIsland(Body* ring, Visit visit) {
  xk_DynObject_AnyInIsland(ring, [&](Body* member) {
    visit(member);
    return false;
  });
}

}  // namespace XK
