#pragma once
// Media and regions: every object moves through a medium (air, water) that sets how strongly
// gravity pulls it and how much it is dragged, applied as three persistent actions. Media hang
// on region nodes (volumes) in region sets; the periodic service finds the innermost region of
// each member and applies its medium. At most XK_REGION_SETS sets. Main thread.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

class Lump;
struct xkShape;
struct xkDynRegion;
struct xkDynRegionSet;

inline constexpr int XK_REGION_SETS = 32;
inline constexpr float XK_GRAVITY = 9.80665f;

enum : int {
  DYN_ERR_NO_MEMBERSHIP = 220,
  DYN_ERR_REGION_IN_USE = 221,
};

struct xkDynMedium {
  float density;
  float gravityFactor;
  float dragFactor;
  xkDynMedium* parent;
  uint32_t flags;
};

using xkRegionEnter = void (*)(Lump* lump, xkDynRegion* node, int code);
using xkRegionLeave = void (*)(Lump* lump, xkDynRegion* node, int code);
using xkRegionStay = void (*)(Lump* lump, xkDynRegion* node);
// Told when an object's current medium changes (old, new).
using xkMediumChangeHook = void (*)(xkDynMedium* old, xkDynMedium* now);

// Region node flags.
inline constexpr uint32_t XK_REGION_CHILD_KEEPS_PARENT = 0x1;  // entering a child is not leaving this node
inline constexpr uint32_t XK_REGION_SET_ROOT = 0x2;            // a root made by a set
inline constexpr uint32_t XK_REGION_REPORTS_POINT = 0x4;       // members get their position in the node's frame

struct xkDynRegionHandle {
  xkDynRegion* node;
  xkDynMedium* medium;
};

struct xkDynRegion {
  xkShape* volume;  // null holds everything (a root)
  xkM34 frame;
  uint32_t flags;   // XK_REGION_* bits
  xkRegionEnter enter;
  xkRegionLeave leave;
  xkRegionStay stay;
  xkDynRegionHandle* handle;
  xkDynRegionSet* set;
  xkDynRegion* next;
  xkDynRegion* firstChild;
  xkDynRegion* parent;
};

struct xkDynMembership {
  xkDynRegion* current;
  xkDynRegionSet* set;
  Lump* lump;
  int testKind;  // 0 position, 1 centre of mass, 2 shape against volume, 3 volume against shape
  xkV3 point;    // the position in the current node's frame when it reports one, else zero
  xkDynMembership* nextInSet;
  xkDynMembership* nextOfObject;
};

struct xkDynRegionSet {
  xkDynRegion* root;
  int number;
  xkDynMembership* memberships;
  uint16_t active;
  uint16_t marker;
  float period;
  float nextDue;
  xkRegionEnter enter;
  xkRegionLeave leave;
  xkRegionStay stay;
};

// The membership pool (16 a bunch), air, water, the global region set over a root holding air,
// and gravity. 0 or 14.
int xk_Media_Initialise();
void xk_Media_Shutdown();
xkDynMedium* xk_Media_Air();
xkDynMedium* xk_Media_Water();
xkDynRegionSet* xk_Region_GlobalSet();
void xk_Media_SetGravity(float size);
float xk_Media_Gravity();

// Turns a medium into the object's gravity and drag actions (skipped while it is at rest).
void xk_Media_Apply(Lump* lump, const xkDynMedium* medium, uint32_t mediumFlags, bool withSiblings, bool withChildren);

xkDynRegionSet* xk_Region_CreateSet(xkDynRegion* root, float period);
// A new node with the volume (not linked) whose handle carries the medium; null out of memory.
xkDynRegion* xk_Region_CreateNode(xkShape* volume, xkDynMedium* medium);
// The node (with its subtree) becomes the set's root when it has none, else the root's first child.
void xk_Region_AddNode(xkDynRegion* node, xkDynRegionSet* set);
// Links the node (with its subtree) as the parent's first child, in the parent's set; a node
// linked elsewhere is taken out there first.
void xk_Region_LinkNode(xkDynRegion* node, xkDynRegion* parent);
// Unlinks the node from its parent; memberships whose current node it is lose it.
void xk_Region_RemoveNode(xkDynRegion* node);
// Unlinks and frees the node, its subtree and their handles (not their volumes or media).
// 221 (nothing freed) while a membership is in one of them.
int xk_Region_FreeTree(xkDynRegion* node);
// Membership of the global set with the medium flags (bit 0 gravity, bit 1 drag) and mode (1:
// media reach the object's children); with mode 2 the object's children join too, and with
// withSiblings its next objects. 0, 212 or 14.
int xk_Region_Join(Lump* lump, int mode, uint32_t flags, bool withSiblings = false);
// The same, flags 0 counting as 3 (gravity and drag).
int xk_Region_JoinWithMediumFlags(Lump* lump, int mode, uint32_t flags, bool withSiblings = false);
// The hook told of current-medium changes by the default enter callback and the service's
// default-medium branch; null for none.
void xk_Media_SetMediumChangeHook(xkMediumChangeHook hook);
// The object's medium flags (bit 0 gravity, bit 1 drag), which its media are applied with from
// then on. 0 or 212.
int xk_Media_SetMediumFlags(Lump* lump, uint32_t flags);
int xk_Region_Leave(Lump* lump, xkDynRegionSet* set);
void xk_Region_LeaveAll(Lump* lump);
// The periodic service at `now` seconds of game time.
void xk_Region_Update(float now);

}  // namespace XK
