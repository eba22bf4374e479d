/*
 * Passes a change of some rows of an element on to other rows or other elements. A report walks
 * the element's subscriptions and then its class's; those that meet the changed rows touch their
 * target rows through xk_DynAttr_Touch, which can report again, so changes spread in steps. A
 * subscription hangs in its source's list and, if it names a target, in the target element's list
 * too, so either side can free it. Sets hold separate entries pointing at subscriptions, removed
 * before the subscription's memory goes. The pools must be made before anything subscribes.
 */
#include "engine/physics/dynamics/attributes/attributes.h"

#include <initializer_list>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"

namespace XK {

namespace {

constexpr unsigned kPerBunch = 16;

int g_subscriptionPool = 0;
// A second subscription pool kept ready beside the first; nothing draws from it yet.
int g_sparePool = 0;
int g_setPool = 0;
int g_entryPool = 0;
xkDynSubscriptionSet* g_sets[XK_ATTR_SUBSCRIPTION_SETS] = {};

// `previous` holds the address of the pointer that leads to this node, be it the list head or a
// neighbour's `next`, so a node can be unlinked without knowing its list.
void Link(xkDynSubscription** head, xkDynSubscription* s) {
  s->next = *head;
  if (*head) (*head)->previous = &s->next;
  s->previous = head;
  *head = s;
}

xkDynSubscription* Make(xkDynSubscription** head, xkDynHandle target, uint32_t sourceMask, uint32_t targetMask,
                        uint32_t value) {
  xkDynElement* targetElement = target ? xk_DynElement_Of(target) : nullptr;
  // A named target without an element is refused before anything is allocated, so this failure
  // leaves nothing to undo.
  if (target && !targetElement) return nullptr;
  auto* s = g_subscriptionPool ? static_cast<xkDynSubscription*>(xk_Pool_Alloc(g_subscriptionPool, MEM_ZERO)) : nullptr;
  if (!s) return nullptr;
  s->target = target;
  s->sourceMask = sourceMask;
  s->targetMask = targetMask;
  s->value = value;
  Link(head, s);
  if (targetElement) {
    s->nextOfTarget = targetElement->targetedBy;
    if (targetElement->targetedBy) targetElement->targetedBy->previousOfTarget = &s->nextOfTarget;
    s->previousOfTarget = &targetElement->targetedBy;
    targetElement->targetedBy = s;
  }
  return s;
}

// Touches the target's rows of the subscription, from its class's first row upward.
void Touch(xkDynElement& source, const xkDynSubscription& s, uint32_t rows) {
  const xkDynHandle target = s.target ? s.target : source.handle;
  const xkDynElement* e = xk_DynElement_Of(target);
  if (!e) return;
  for (int row = e->cls->firstRow < 0 ? 0 : e->cls->firstRow; row < XK_ATTR_ROWS; ++row) {
    // The changed rows that met sourceMask go along as the value: rows 0b0110 against sourceMask
    // 0b0100 pass on 4.
    if ((s.targetMask >> row) & 1u) xk_DynAttr_Touch(target, row, rows & s.sourceMask, nullptr);
  }
}

void Walk(xkDynElement& element, const xkDynSubscription* list, uint32_t rows) {
  for (const xkDynSubscription* s = list; s;) {
    // Read first, because the touch can run on-set callbacks that may free this subscription.
    const xkDynSubscription* next = s->next;
    if (!s->disabled && (s->sourceMask & rows)) Touch(element, *s, rows);
    s = next;
  }
}

// Frees the entries of every set that match.
template <typename Matches>
void RemoveEntries(Matches matches) {
  for (xkDynSubscriptionSet* set : g_sets) {
    // After a removal `at` stays put, since it then already holds the following entry. A set not
    // yet made gives null and is skipped.
    for (xkDynSubscriptionSetEntry** at = set ? &set->entries : nullptr; at && *at;) {
      xkDynSubscriptionSetEntry* entry = *at;
      if (!matches(*entry)) {
        at = &entry->next;
        continue;
      }
      *at = entry->next;
      xk_Mem_Free(entry);
    }
  }
}

}  // namespace

int xk_DynSubscription_InitPools() {
  if (!g_subscriptionPool) g_subscriptionPool = xk_Pool_Create(sizeof(xkDynSubscription), kPerBunch, 1);
  if (!g_sparePool) g_sparePool = xk_Pool_Create(sizeof(xkDynSubscription), kPerBunch, 2);
  if (!g_setPool) g_setPool = xk_Pool_Create(sizeof(xkDynSubscriptionSet), kPerBunch, 1);
  if (!g_entryPool) g_entryPool = xk_Pool_Create(sizeof(xkDynSubscriptionSetEntry), kPerBunch, 1);
  if (!g_subscriptionPool || !g_sparePool || !g_setPool || !g_entryPool) return ERR_OUT_OF_MEMORY;
  // Sets come from g_setPool, so the pools must exist first. What a failed call did make is kept,
  // and a second call fills only the gaps.
  for (xkDynSubscriptionSet*& set : g_sets) {
    if (!set) set = static_cast<xkDynSubscriptionSet*>(xk_Pool_Alloc(g_setPool, MEM_ZERO));
    if (!set) return ERR_OUT_OF_MEMORY;
  }
  return 0;
}

void xk_DynSubscription_Shutdown() {
  RemoveEntries([](const xkDynSubscriptionSetEntry&) { return true; });
  for (xkDynSubscriptionSet*& set : g_sets) {
    xk_Mem_FreeIfSet(set);
    set = nullptr;
  }
  for (int* pool : {&g_subscriptionPool, &g_sparePool, &g_setPool, &g_entryPool}) {
    if (*pool) xk_Pool_Destroy(*pool);
    *pool = 0;
  }
}

xkDynSubscriptionSet* xk_DynAttr_SubscriptionSet(int index) {
  return index >= 0 && index < XK_ATTR_SUBSCRIPTION_SETS ? g_sets[index] : nullptr;
}

xkDynSubscription* xk_DynElement_Subscribe(xkDynHandle source, xkDynHandle target, uint32_t sourceMask,
                                           uint32_t targetMask, uint32_t value) {
  xkDynElement* e = xk_DynElement_Of(source);
  return e ? Make(&e->subscriptions, target, sourceMask, targetMask, value) : nullptr;
}

xkDynSubscription* xk_DynClass_Subscribe(xkDynClass* cls, xkDynHandle target, uint32_t sourceMask,
                                         uint32_t targetMask, uint32_t value) {
  return cls ? Make(&cls->subscriptions, target, sourceMask, targetMask, value) : nullptr;
}

void xk_DynSubscription_Free(xkDynSubscription* s) {
  if (!s) return;
  if (s->previous) *s->previous = s->next;
  if (s->next) s->next->previous = s->previous;
  if (s->previousOfTarget) *s->previousOfTarget = s->nextOfTarget;
  if (s->nextOfTarget) s->nextOfTarget->previousOfTarget = s->previousOfTarget;
  RemoveEntries([s](const xkDynSubscriptionSetEntry& e) { return e.subscription == s; });
  xk_Mem_Free(s);
}

void xk_DynElement_ReportChange(xkDynElement* element, uint32_t rows) {
  if (!element) return;
  Walk(*element, element->subscriptions, rows);
  // Only the element's own class is asked; subscriptions on parent classes are not walked.
  Walk(*element, element->cls->subscriptions, rows);
}

xkDynSubscriptionSetEntry* xk_DynSubscriptionSet_Add(int index, xkDynClass* cls, xkDynSubscription* subscription) {
  xkDynSubscriptionSet* set = xk_DynAttr_SubscriptionSet(index);
  // Sets are made only after all the pools, so a non-null set also vouches for g_entryPool.
  auto* entry = set ? static_cast<xkDynSubscriptionSetEntry*>(xk_Pool_Alloc(g_entryPool, MEM_ZERO)) : nullptr;
  if (!entry) return nullptr;
  *entry = {cls, subscription, set->entries};
  set->entries = entry;
  return entry;
}

// Each free unlinks the list head, which is what ends these loops. A subscription of the element
// that names the element itself as target is in both lists, and the first loop takes it off the
// second.
void xk_DynElement_FreeSubscriptions(xkDynElement* element) {
  while (element->subscriptions) xk_DynSubscription_Free(element->subscriptions);
  while (element->targetedBy) xk_DynSubscription_Free(element->targetedBy);
}

void xk_DynClass_FreeSubscriptions(xkDynClass* cls) {
  while (cls->subscriptions) xk_DynSubscription_Free(cls->subscriptions);
  RemoveEntries([cls](const xkDynSubscriptionSetEntry& e) { return e.cls == cls; });
}

}  // namespace XK
