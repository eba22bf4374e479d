/*
 * Creates, polls and destroys attribute links. Each link has a node that sits on its trigger
 * type's list and, when the holder has an element, on a second list headed in that element.
 * Polling walks one of these lists and updates each link, which tests the trigger, runs the
 * behaviour and may end with the link destroyed. The pools must be made before the first link, and
 * a pool id of 0 stands for no pool throughout.
 */
#include "engine/physics/dynamics/attributes/attr_links.h"

#include <cstring>
#include <initializer_list>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/physics/dynamics/objects/dyn_object.h"

namespace XK {

namespace {

constexpr unsigned kLinksPerBunch = 16, kLinkBunches = 4;
constexpr unsigned kNodesPerBunch = 16, kNodeBunches = 3;
constexpr unsigned kSecondNodeBunches = 2;
constexpr uint32_t kInlineData = 4;
constexpr unsigned kDataPerBunch = 16;

int g_linkPool = 0;
int g_nodePool = 0;
int g_secondNodePool = 0;

// The element's untyped `links` word is itself the list head, so its address can be stored in a
// node's back pointer.
xkAttrLinkNode** HolderList(xkDynHandle holder) {
  xkDynElement* e = xk_DynElement_Of(holder);
  return e ? reinterpret_cast<xkAttrLinkNode**>(&e->links) : nullptr;
}

// The type's data for a new link: a pool block, or the link's word (returned as its address).
void* TakeData(int pool, void** word) {
  // Without a pool, the enter callback must fill the link's own word, hence the address. A failed
  // pool allocation yields null, which is passed on to the enter callback.
  if (!pool) return word;
  *word = xk_Pool_Alloc(pool, MEM_ZERO);
  return *word;
}

template <typename T, typename C>
T* MakeType(const C* callbacks, uint32_t dataSize) {
  T* type = static_cast<T*>(xk_Mem_Alloc(sizeof(T), MEM_ZERO));
  if (!type) return nullptr;
  type->dataSize = dataSize;
  // Data of 4 bytes makes no pool, 5 bytes does. If the pool fails, the type is given back, so a
  // caller never gets a type that lacks its pool.
  if (dataSize > kInlineData && !(type->pool = xk_Pool_Create(dataSize, kDataPerBunch, 1))) {
    xk_Mem_Free(type);
    return nullptr;
  }
  if (callbacks) type->callbacks = *callbacks;
  return type;
}

// Takes the node off the lists it is on.
void Unlink(xkAttrLinkNode* node) {
  // The back pointer holds the address of whatever points at this node, either the list head or
  // the earlier node's next field, so removing the first node needs no special case. Null means
  // the node is not on that list.
  if (node->previousOfTrigger) {
    *node->previousOfTrigger = node->nextOfTrigger;
    if (node->nextOfTrigger) node->nextOfTrigger->previousOfTrigger = node->previousOfTrigger;
  }
  if (node->previousOfHolder) {
    *node->previousOfHolder = node->nextOfHolder;
    if (node->nextOfHolder) node->nextOfHolder->previousOfHolder = node->previousOfHolder;
  }
}

}  // namespace

int xk_AttrLink_InitPools() {
  // Only missing pools are made, so a call after a partial failure retries just those.
  if (!g_linkPool) g_linkPool = xk_Pool_Create(sizeof(xkAttrLink), kLinksPerBunch, kLinkBunches);
  if (!g_nodePool) g_nodePool = xk_Pool_Create(sizeof(xkAttrLinkNode), kNodesPerBunch, kNodeBunches);
  if (!g_secondNodePool) g_secondNodePool = xk_Pool_Create(sizeof(xkAttrLinkNode), kNodesPerBunch, kSecondNodeBunches);
  return g_linkPool && g_nodePool && g_secondNodePool ? 0 : ERR_OUT_OF_MEMORY;
}

void xk_AttrLink_ShutdownPools() {
  for (int* pool : {&g_linkPool, &g_nodePool, &g_secondNodePool}) {
    // Clearing the id lets xk_AttrLink_InitPools make the pool again later.
    if (*pool) xk_Pool_Destroy(*pool);
    *pool = 0;
  }
}

xkAttrLink* xk_AttrLink_Create(xkDynHandle holder, xkAttrTriggerType* trigger, xkAttrBehaviourType* behaviour,
                               const void* parameters) {
  auto* link = g_linkPool ? static_cast<xkAttrLink*>(xk_Pool_Alloc(g_linkPool, MEM_ZERO)) : nullptr;
  auto* node = link ? static_cast<xkAttrLinkNode*>(xk_Pool_Alloc(g_nodePool, MEM_ZERO)) : nullptr;
  // Covers both failures: the link is null when its own allocation failed, and is returned to its
  // pool when only the node's did.
  if (!node) {
    xk_Mem_FreeIfSet(link);
    return nullptr;
  }
  link->holder = holder;
  link->behaviour = behaviour;
  link->trigger = trigger;
  link->autoDestroy = 1;
  void* behaviourData = TakeData(behaviour->pool, &link->behaviourData);
  void* triggerData = TakeData(trigger->pool, &link->triggerData);
  if (behaviour->callbacks.enter)
    behaviour->callbacks.enter(holder, behaviour, trigger, parameters, behaviourData);
  else if (parameters && behaviour->dataSize && behaviourData)
    std::memcpy(behaviourData, parameters, behaviour->dataSize);
  // Both enter callbacks run before the node joins a list, so a poll started from inside them
  // cannot reach the half-made link.
  if (trigger->callbacks.enter) trigger->callbacks.enter(holder, behaviour, trigger, 1, triggerData);
  node->link = link;
  link->node = node;
  // New nodes go to the front, so a walk already under way does not meet links created during it.
  node->nextOfTrigger = trigger->links;
  if (trigger->links) trigger->links->previousOfTrigger = &node->nextOfTrigger;
  node->previousOfTrigger = &trigger->links;
  trigger->links = node;
  // A holder without an element still gets a link, but only on the trigger's list, where
  // xk_AttrLink_DestroyAll does not find it.
  if (xkAttrLinkNode** list = holder ? HolderList(holder) : nullptr) {
    node->nextOfHolder = *list;
    if (*list) (*list)->previousOfHolder = &node->nextOfHolder;
    node->previousOfHolder = list;
    *list = node;
  }
  return link;
}

int xk_AttrLink_Destroy(xkAttrLink* link) {
  xkAttrBehaviourType* b = link->behaviour;
  xkAttrTriggerType* t = link->trigger;
  // The leave callbacks come first because they still need the link's data; the memory goes only
  // after the nodes are off their lists. Unlinking may write into the holder's element, so that
  // must still exist.
  if (b->callbacks.leave) b->callbacks.leave(link->holder, b, t, link->behaviourData);
  if (t->callbacks.leave) t->callbacks.leave(link->holder, b, t, link->triggerData);
  Unlink(link->node);
  if (link->secondNode) {
    Unlink(link->secondNode);
    xk_Mem_Free(link->secondNode);
  }
  // Without a pool the word is the data itself, not a block to free.
  if (b->pool) xk_Mem_FreeIfSet(link->behaviourData);
  if (t->pool) xk_Mem_FreeIfSet(link->triggerData);
  xk_Mem_Free(link->node);
  xk_Mem_Free(link);
  return 0;
}

// The link may be gone when this returns, and a result of 0 does not tell whether it ran, so
// callers must not touch it afterwards.
int xk_AttrLink_Update(xkAttrLink* link) {
  if (link->holder) {
    const int state = xk_DynElement_State(link->holder);
    if (state == 0) return DYN_ERR_NO_ELEMENT;
    if (state == 2) return DYN_ERR_DEAD;
  }
  xkAttrTriggerType* t = link->trigger;
  xkAttrBehaviourType* b = link->behaviour;
  // A trigger type without a test lets the behaviour run at every poll.
  if (t->callbacks.test && !t->callbacks.test(link->holder, b, t, link->triggerData)) return 0;
  if (b->callbacks.update && b->callbacks.update(link->holder, b, t, link->behaviourData) && link->autoDestroy)
    xk_AttrLink_Destroy(link);
  return 0;
}

void xk_AttrLink_DestroyAll(xkDynHandle holder) {
  // Destroying a link takes its node off the front, so the head is read again until the list is
  // empty.
  xkAttrLinkNode** list = HolderList(holder);
  while (list && *list) xk_AttrLink_Destroy((*list)->link);
}

void xk_AttrLink_UpdateForType(xkDynHandle holder, xkAttrTriggerType* trigger) {
  if (!holder) {
    xk_AttrLink_UpdateList(trigger);
    return;
  }
  xkAttrLinkNode** list = HolderList(holder);
  for (xkAttrLinkNode* node = list ? *list : nullptr; node;) {
    // Read before the update, which may free this node along with its link.
    xkAttrLinkNode* next = node->nextOfHolder;
    if (node->link->trigger == trigger) xk_AttrLink_Update(node->link);
    node = next;
  }
}

// Reaches links with and without a holder, since creation puts every link on its trigger type's
// list.
void xk_AttrLink_UpdateList(xkAttrTriggerType* trigger) {
  for (xkAttrLinkNode* node = trigger->links; node;) {
    xkAttrLinkNode* next = node->nextOfTrigger;
    xk_AttrLink_Update(node->link);
    node = next;
  }
}

xkAttrBehaviourType* xk_AttrLink_MakeBehaviourType(const xkAttrBehaviourCallbacks* callbacks, uint32_t dataSize) {
  return MakeType<xkAttrBehaviourType>(callbacks, dataSize);
}

xkAttrTriggerType* xk_AttrLink_MakeTriggerType(const xkAttrTriggerCallbacks* callbacks, uint32_t dataSize) {
  return MakeType<xkAttrTriggerType>(callbacks, dataSize);
}

xkAttrSetEntry xk_AttrLink_MakeSetEntry(xkAttrBehaviourType* behaviour, xkAttrTriggerType* trigger, uint8_t flag) {
  return {behaviour, trigger, flag};
}

}  // namespace XK
