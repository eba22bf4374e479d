#pragma once
// Attribute links: a behaviour type (what to do) paired with a trigger type (when), attached to
// an element's holder or global (no holder). Whoever owns a trigger type polls its links; a
// link whose trigger test passes runs its behaviour's update and, when that reports it has
// finished, destroys itself. A type whose data is 4 bytes or less keeps it in the link's own
// data word: its enter callback gets the word's address and its other callbacks the word
// itself; larger data comes from the type's pool. Main thread.

#include <cstdint>

#include "engine/physics/dynamics/attributes/attributes.h"

namespace XK {

struct xkAttrBehaviourType;
struct xkAttrTriggerType;
struct xkAttrLinkNode;

using xkAttrBehaviourEnter = void (*)(xkDynHandle holder, xkAttrBehaviourType* behaviour, xkAttrTriggerType* trigger,
                                      const void* parameters, void* data);
using xkAttrTriggerEnter = void (*)(xkDynHandle holder, xkAttrBehaviourType* behaviour, xkAttrTriggerType* trigger,
                                    int first, void* data);
using xkAttrLeave = void (*)(xkDynHandle holder, xkAttrBehaviourType* behaviour, xkAttrTriggerType* trigger, void* data);
// The behaviour's update (true: finished) and the trigger's test (true: run now).
using xkAttrRun = bool (*)(xkDynHandle holder, xkAttrBehaviourType* behaviour, xkAttrTriggerType* trigger, void* data);

struct xkAttrBehaviourCallbacks {
  xkAttrBehaviourEnter enter;
  xkAttrLeave leave;
  xkAttrRun update;
};
struct xkAttrTriggerCallbacks {
  xkAttrTriggerEnter enter;
  xkAttrLeave leave;
  xkAttrRun test;
};

struct xkAttrBehaviourType {
  uint32_t dataSize;
  int pool;
  xkAttrBehaviourCallbacks callbacks;
};

struct xkAttrTriggerType {
  uint32_t dataSize;
  int pool;
  xkAttrTriggerCallbacks callbacks;
  xkAttrLinkNode* links;
};

struct xkAttrLink {
  xkDynHandle holder;
  xkAttrBehaviourType* behaviour;
  xkAttrTriggerType* trigger;
  uint8_t autoDestroy;
  void* behaviourData;  // a pool block, or the data itself
  void* triggerData;
  xkAttrLinkNode* node;
  xkAttrLinkNode* secondNode;  // optional; nothing gives a link one yet, Destroy returns it
};

struct xkAttrLinkNode {
  xkAttrLink* link;
  xkAttrLinkNode* nextOfTrigger;
  xkAttrLinkNode** previousOfTrigger;
  xkAttrLinkNode* nextOfHolder;
  xkAttrLinkNode** previousOfHolder;
};

struct xkAttrSetEntry {
  xkAttrBehaviourType* behaviour;
  xkAttrTriggerType* trigger;
  uint8_t flag;
};

// The link and node pools; 0, or 14 when one cannot be made.
int xk_AttrLink_InitPools();
void xk_AttrLink_ShutdownPools();
// A new link (null without memory); parameters are handed to the behaviour's enter callback, or
// copied into its data when it has none.
xkAttrLink* xk_AttrLink_Create(xkDynHandle holder, xkAttrTriggerType* trigger, xkAttrBehaviourType* behaviour,
                               const void* parameters);
int xk_AttrLink_Destroy(xkAttrLink* link);
// Runs the link when its trigger allows: 0, DYN_ERR_NO_ELEMENT (212) when its holder lost its
// element, DYN_ERR_DEAD when the element is dead.
int xk_AttrLink_Update(xkAttrLink* link);
void xk_AttrLink_DestroyAll(xkDynHandle holder);
// The holder's links of the trigger type, or every link of it without a holder.
void xk_AttrLink_UpdateForType(xkDynHandle holder, xkAttrTriggerType* trigger);
void xk_AttrLink_UpdateList(xkAttrTriggerType* trigger);
// Zero-filled types with their pools when their data is 5 bytes or more (null without memory).
xkAttrBehaviourType* xk_AttrLink_MakeBehaviourType(const xkAttrBehaviourCallbacks* callbacks, uint32_t dataSize);
xkAttrTriggerType* xk_AttrLink_MakeTriggerType(const xkAttrTriggerCallbacks* callbacks, uint32_t dataSize);
xkAttrSetEntry xk_AttrLink_MakeSetEntry(xkAttrBehaviourType* behaviour, xkAttrTriggerType* trigger, uint8_t flag);

}  // namespace XK
